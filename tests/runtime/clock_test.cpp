// Tests of Clock and the platform's clock source.
#include "runtime/clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace zopl {
namespace {

class CountingClock final : public ClockSource {
 public:
  double seconds() override { return ++readings_ * 0.5; }

 private:
  int readings_ = 0;
};

double steadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The platform's clock counts seconds, with their fraction, from the same
// start as the standard's steady clock (the system's start): a reading lies
// between a steady reading taken just before it and one just after. A
// millisecond of slack allows for the rounding of two clocks of one counter.
TEST(Clock, ThePlatformsClockIsTheSteadyClockInSeconds) {
  Clock clock;
  for (int i = 0; i < 100; ++i) {
    const double before = steadySeconds();
    const double reading = clock.timerSeconds();
    const double after = steadySeconds();
    ASSERT_GE(reading, before - 0.001);
    ASSERT_LE(reading, after + 0.001);
  }
}

TEST(Clock, AGivenSourceIsKeptUntilReset) {
  Clock clock;
  clock.useSource(std::make_unique<CountingClock>());
  EXPECT_EQ(clock.timerSeconds(), 0.5);
  EXPECT_EQ(clock.timerSeconds(), 1.0);
  clock.reset();
  const double before = steadySeconds();
  EXPECT_GE(clock.timerSeconds(), before - 0.001);
}

}  // namespace
}  // namespace zopl
