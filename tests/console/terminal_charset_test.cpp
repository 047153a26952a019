// Tests of TerminalCharset: what a VT terminal is shown for each byte.
#include "terminal/terminal_charset.h"

#include <gtest/gtest.h>

#include <string>

namespace zopl {
namespace {

struct ShownCase {
  const char* name;
  std::string bytes;
  TerminalCharset charset;
  PassedControls passed;
  std::string shown;
};

// Code page 437 shows ESC as a left arrow (U+2190), DEL as a house (U+2302)
// and byte 0x82 as e acute (U+00E9).
const ShownCase shownCases[] = {
    {"text and line ends pass", "a\r\nb", TerminalCharset::ascii, PassedControls::lineEnds,
     "a\r\nb"},
    {"motion bytes are glyphs beside the line ends", "\t\b\a\x1b[2J", TerminalCharset::ascii,
     PassedControls::lineEnds, "????[2J"},
    {"motion bytes pass for plain text", "\t\b\a\x1b[2J\r\n", TerminalCharset::ascii,
     PassedControls::textMotion, "\t\b\a?[2J\r\n"},
    {"an escape is an arrow in UTF-8", std::string("\x1b\x7f\x82", 3), TerminalCharset::utf8,
     PassedControls::textMotion, "\xE2\x86\x90\xE2\x8C\x82\xC3\xA9"},
    {"byte 0 is a blank", std::string("a\0b", 3), TerminalCharset::ascii,
     PassedControls::textMotion, "a b"},
};

TEST(ShownAsText, NoByteReachesTheTerminalAsAControlItWasNotMeantAs) {
  for (const ShownCase& c : shownCases) {
    EXPECT_EQ(shownAsText(c.bytes, c.charset, c.passed), c.shown) << c.name;
  }
}

}  // namespace
}  // namespace zopl
