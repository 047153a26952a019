// The Windows standard console: the Windows console device.
#include "console/standard_console.h"

#include <windows.h>

#include "terminal/windows/windows_console.h"

namespace zopl {

// Supplies the Windows console device and probes the standard handles for what they can do.
std::unique_ptr<ConsoleDevice> openStandardConsole() {
  return std::make_unique<WindowsConsole>();
}

bool standardStreamsAreConsole() {
  DWORD mode = 0;
  // GetConsoleMode fails on a file or pipe, so redirecting either stream gives false.
  return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != FALSE &&
         GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != FALSE;
}

bool standardConsoleShowsUtf8() {
  DWORD mode = 0;
  // The code page is the console's, whatever the handle, so redirected output is ruled out first.
  return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != FALSE &&
         GetConsoleOutputCP() == CP_UTF8;
}

}  // namespace zopl
