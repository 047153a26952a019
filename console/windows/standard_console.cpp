/*
 * Each call makes a new WindowsConsole that the caller then owns.
 */
#include "console/standard_console.h"

#include "console/windows/windows_console.h"

namespace zopl {

std::unique_ptr<ConsoleDevice> openStandardConsole() {
  return std::make_unique<WindowsConsole>();
}

}  // namespace zopl
