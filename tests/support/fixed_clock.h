// FixedClock: a clock that always reads the same seconds.
#pragma once

#include "runtime/clock.h"

namespace zopl {

// A clock that always reads the same seconds, for tests of what reads it.
class FixedClock final : public ClockSource {
 public:
  explicit FixedClock(double seconds) : seconds_(seconds) {}
  double seconds() override { return seconds_; }

 private:
  double seconds_;
};

}  // namespace zopl
