#pragma once

#include <optional>

#include "console/console_device.h"
#include "console/key_reader.h"
#include "runtime/text.h"

namespace zopl {

class ConsoleWriter;

// Lets the user edit one line on the console, in insert mode, and hands it
// back when Enter (or Ctrl+Enter) ends the entry. The line end itself is not
// written.
Text editLine(ConsoleDevice& device, ConsoleWriter& writer, KeyReader& keys);

// As editLine, for a prompt that can be left: Ctrl+D on an empty line ends
// the entry with no line at all.
std::optional<Text> editLineOrLeave(ConsoleDevice& device, ConsoleWriter& writer, KeyReader& keys);

}  // namespace zopl
