// Emulated screens for tests: made to a size, and compared with the expected rows.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "console/emulated_console.h"

namespace zopl {

// An emulated console of `width` x `height` cells whose window shows
// `windowRows` rows from `windowTop` (all rows when windowRows is 0).
std::unique_ptr<EmulatedConsole> makeEmulatedConsole(int16_t width, int16_t height,
                                                     int16_t windowTop = 0, int16_t windowRows = 0);

// Compares the screen (trailing spaces dropped) with the expected rows and,
// on a mismatch, shows both as framed rows.
testing::AssertionResult screenIs(const EmulatedConsole& console,
                                  const std::vector<std::string>& expected,
                                  ScreenPart part = ScreenPart::window);

// So that a failing comparison of positions reads (column, row).
inline void PrintTo(const CellPosition& position, std::ostream* out) {
  *out << "(" << position.column << ", " << position.row << ")";
}

// The rows framed in '|' with control bytes shown as \xNN, for messages.
std::string framedRows(const std::vector<std::string>& rows);

}  // namespace zopl
