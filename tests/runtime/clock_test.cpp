#include "runtime/clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

namespace zopl {
namespace {

class CountingClock final : public ClockSource {
 public:
  double seconds() override { return ++readings_ * 0.5; }

 private:
  int readings_ = 0;
};

class ClockTest : public ::testing::Test {
 protected:
  double timerSeconds() { return clock.timerSeconds(); }

  Clock clock;
};

TEST_F(ClockTest, NeverGoesBackwards) {
  double previous = timerSeconds();
  for (int i = 0; i < 1000; ++i) {
    double now = timerSeconds();
    ASSERT_GE(now, previous);
    previous = now;
  }
}

// Only a lower bound: a sleep lasts at least its time, but may last longer.
TEST_F(ClockTest, MovesOnWithAWait) {
  double before = timerSeconds();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_GE(timerSeconds() - before, 0.049);
}

// Counted from the system's start like the standard steady clock, not the
// time of day (which would be far beyond 10^9 seconds).
TEST_F(ClockTest, CountsFromTheSystemStart) {
  double standard =
      std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
  double ours = timerSeconds();
  EXPECT_GT(ours, 0.0);
  EXPECT_LT(ours, 1e9);
  EXPECT_NEAR(ours, standard, 1.0);
  EXPECT_NE(ours, std::trunc(ours)) << "expected a fraction of a second";
}

TEST_F(ClockTest, AGivenSourceIsKeptUntilReset) {
  clock.useSource(std::make_unique<CountingClock>());
  EXPECT_EQ(timerSeconds(), 0.5);
  EXPECT_EQ(timerSeconds(), 1.0);
  clock.reset();
  EXPECT_LT(timerSeconds(), 1e9);
}

}  // namespace
}  // namespace zopl
