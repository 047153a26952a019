// The Windows clock source: the performance counter.
#include <windows.h>

#include "runtime/clock.h"

namespace zopl {
namespace {

class PerformanceCounterClock final : public ClockSource {
 public:
  explicit PerformanceCounterClock(double period) : period_(period) {}
  // A multiplication by the stored period, not a division by the frequency.
  double seconds() override {
    LARGE_INTEGER count;
    QueryPerformanceCounter(&count);
    return static_cast<double>(count.QuadPart) * period_;
  }

 private:
  double period_;
};

// Milliseconds since system start; wraps to 0 after about 49.7 days.
class TickCountClock final : public ClockSource {
 public:
  double seconds() override { return static_cast<double>(GetTickCount()) * 0.001; }
};

}  // namespace

std::unique_ptr<ClockSource> chooseClockSource() {
  LARGE_INTEGER frequency;
  if (!QueryPerformanceFrequency(&frequency) || frequency.QuadPart == 0) {
    return std::make_unique<TickCountClock>();
  }
  return std::make_unique<PerformanceCounterClock>(1.0 / static_cast<double>(frequency.QuadPart));
}

}  // namespace zopl
