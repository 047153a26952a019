// The browser's standard console: the page's default context writes to the standard output.
#include "console/standard_console.h"

#include <cstdio>

#include "console/console_device.h"

namespace zopl {
namespace {

// The page runs its scripts on emulated consoles. A script in the default
// context writes to the standard output, which the browser shows in its
// developer console, has no keyboard, and waits take no time: a page must
// never block.
class PageOutput final : public ConsoleDevice {
 public:
  bool isInputConsole() override { return false; }
  bool writeRaw(std::string_view bytes) override {
    return std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size();
  }
  void flush() override { std::fflush(stdout); }
  void sleep(int) override {}
  bool nextInputEvent(InputEvent&) override { return false; }
  void setControlHandler(ControlHandler) override {}
};

}  // namespace

std::unique_ptr<ConsoleDevice> openStandardConsole() {
  return std::make_unique<PageOutput>();
}

bool standardStreamsAreConsole() {
  return false;
}

bool standardConsoleShowsUtf8() {
  return false;
}

}  // namespace zopl
