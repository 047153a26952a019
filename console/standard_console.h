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

}  // namespace zopl
