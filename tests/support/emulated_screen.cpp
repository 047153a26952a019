// Emulated screens for tests: made to a size, and compared with the expected rows.
#include "support/emulated_screen.h"

#include <cstdio>

namespace zopl {

// Builds emulated consoles whose window spans the full width, and checks what they show. screenIs
// takes the rows from the console and compares them as one vector, so a missing or extra row fails
// just as different text does. Only on a mismatch does it call framedRows, once for each side.
std::unique_ptr<EmulatedConsole> makeEmulatedConsole(int16_t width, int16_t height,
                                                     int16_t windowTop, int16_t windowRows) {
  if (windowRows == 0) windowRows = static_cast<int16_t>(height - windowTop);
  // The edges are inclusive, hence each - 1: height 25 and windowTop 5 with windowRows 0 give 20
  // rows, 5 to 24.
  const CellRect window{0, windowTop, static_cast<int16_t>(width - 1),
                        static_cast<int16_t>(windowTop + windowRows - 1)};
  return std::make_unique<EmulatedConsole>(width, height, window);
}

std::string framedRows(const std::vector<std::string>& rows) {
  std::string text;
  for (const std::string& row : rows) {
    text += "  |";
    for (unsigned char byte : row) {
      if (byte >= 32 && byte < 127) {
        text += static_cast<char>(byte);
      } else {
        // The byte is unsigned, so %02X writes two digits; with "\x" and the null that is five
        // chars.
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
        text += escaped;
      }
    }
    text += "|\n";
  }
  return text;
}

testing::AssertionResult screenIs(const EmulatedConsole& console,
                                  const std::vector<std::string>& expected, ScreenPart part) {
  const std::vector<std::string> actual = console.rows(part);
  if (actual == expected) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "screen rows:\n"
                                     << framedRows(actual) << "expected:\n"
                                     << framedRows(expected);
}

}  // namespace zopl
