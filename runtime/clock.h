// Clock and ClockSource: the run's timer in seconds, and the platform clock behind it.
#pragma once

#include <memory>

namespace zopl {

// One of the platform's clocks, read in seconds with a fraction.
class ClockSource {
 public:
  virtual ~ClockSource() = default;
  virtual double seconds() = 0;
};

// The platform's best monotonic clock counted from system start; each
// platform folder has its own.
std::unique_ptr<ClockSource> chooseClockSource();

// The clock behind "timer", one per run context. The source is decided by the
// first reading and kept from then on.
class Clock {
 public:
  double timerSeconds();
  // Back to undecided, so that the next reading chooses the source again.
  void reset() { source_.reset(); }
  // Tests and hosts may give a source of their own.
  void useSource(std::unique_ptr<ClockSource> source) { source_ = std::move(source); }

 private:
  std::unique_ptr<ClockSource> source_;
};

}  // namespace zopl
