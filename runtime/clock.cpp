// Clock: the run's timer in seconds, from the platform's clock source.
#include "runtime/clock.h"

namespace zopl {

double Clock::timerSeconds() {
  // Skipped while a source from useSource is held.
  if (!source_) source_ = chooseClockSource();
  return source_->seconds();
}

}  // namespace zopl
