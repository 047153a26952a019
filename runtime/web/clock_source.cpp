// The browser's clock source: the page's performance clock.
#include <emscripten.h>

#include "runtime/clock.h"

namespace zopl {
namespace {

// The browser's performance clock, in milliseconds from the page's loading:
// a page has no system start to count from, and this clock never jumps.
class PageClock final : public ClockSource {
 public:
  double seconds() override { return emscripten_get_now() / 1000; }
};

}  // namespace

std::unique_ptr<ClockSource> chooseClockSource() {
  return std::make_unique<PageClock>();
}

}  // namespace zopl
