// The POSIX clock source: CLOCK_MONOTONIC.
#include <time.h>

#include "runtime/clock.h"

namespace zopl {
namespace {

// CLOCK_MONOTONIC counts from an unspecified point, which on Linux is the
// system's start; it never jumps with the time of day.
class MonotonicClock final : public ClockSource {
 public:
  double seconds() override {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
  }
};

}  // namespace

std::unique_ptr<ClockSource> chooseClockSource() {
  return std::make_unique<MonotonicClock>();
}

}  // namespace zopl
