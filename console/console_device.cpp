// ConsoleDevice: the steady clock every device has unless it keeps its own.
#include "console/console_device.h"

#include <chrono>

namespace zopl {

int64_t ConsoleDevice::milliseconds() {
  // The epoch is arbitrary, so only differences between readings mean anything.
  const auto sinceStart = std::chrono::steady_clock::now().time_since_epoch();
  return std::chrono::duration_cast<std::chrono::milliseconds>(sinceStart).count();
}

}  // namespace zopl
