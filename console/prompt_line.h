#pragma once

#include <optional>

#include "console/console.h"
#include "runtime/text.h"

namespace zopl {

// One line typed at a prompt: the prompt at the start of a row, the line
// edited with the console's line editor, a line end after it. None when the
// user leaves with Ctrl+D on an empty line, or when the input is no console.
std::optional<Text> readPromptLine(Console& console, const Text& prompt);

}  // namespace zopl
