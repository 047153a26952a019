// openStandardConsole: the device for the process's own streams, as the platform gives it.
#pragma once

#include <memory>

#include "console/console_device.h"

namespace zopl {

// The device for the process's own standard input and output, as the build's
// platform provides it.
std::unique_ptr<ConsoleDevice> openStandardConsole();

// True when the standard input and output are both a console the user types
// at and reads, asked without opening the console or changing anything.
bool standardStreamsAreConsole();

// True when the process's own console draws on a screen that shows UTF-8: a
// terminal whose locale takes UTF-8, or a Windows console whose output code
// page is 65001. Asked without opening the console.
bool standardConsoleShowsUtf8();

}  // namespace zopl
