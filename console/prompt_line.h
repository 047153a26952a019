// readPromptLine: one line typed at a prompt, with its history.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "console/console.h"
#include "runtime/text.h"

namespace zopl {

// One line typed at a prompt: the prompt at the start of a row, the line
// edited with the console's line editor, a line end after it; Up and Down
// recall the lines of `history` (oldest first) when there is one. None when
// the user leaves with Ctrl+D on an empty line, or when the input is no
// console. A Ctrl+C that the key reader's interrupt handler took drops the
// line: "^C" shows after it, and the line comes back empty.
std::optional<Text> readPromptLine(Console& console, const Text& prompt,
                                   const std::vector<std::string>* history = nullptr);

}  // namespace zopl
