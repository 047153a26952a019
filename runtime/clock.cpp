#include "runtime/clock.h"

namespace zopl {

double Clock::timerSeconds() {
  if (!source_) source_ = chooseClockSource();
  return source_->seconds();
}

Clock& processClock() {
  static Clock clock;
  return clock;
}

double timerSeconds() {
  return processClock().timerSeconds();
}

}  // namespace zopl
