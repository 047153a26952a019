// Positions in a document as editors count them, in UTF-8 bytes and UTF-16 units, and edits to it.
#include "lsp/document.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zopl::lsp {
namespace {

// Checks how a Document turns line and character positions into byte offsets and back, splits its
// text into lines, and applies edits. The position cases are a table run against a fresh Document
// each, while the other tests state their texts inline. Lines and characters count from 0, and
// offsets are bytes from the start of the whole text.
struct PositionCase {
  const char* name;
  std::string text;
  Position position;
  Encoding encoding;
  std::size_t offset;
  // False when the position lies outside the text; offsetOf must still give the nearest usable
  // offset then.
  bool inside;
};

TEST(Document, PositionsMapToBytes) {
  // "é" is 2 bytes and 1 unit, "€" 3 bytes and 1 unit, "😀" 4 bytes and 2 units.
  const std::string text = "print \"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\"; x\r\ndim y\n";
  // The first line's x is byte 19, its CR 20 and its LF 21, so "dim y" starts at 22 and {1, 3} is
  // 22 + 3 = 25. A character past the line's end stops at the LF, 21, and a line past the last one
  // at the text's length, 28.
  const std::vector<PositionCase> cases = {
      {"the start", text, {0, 0}, Encoding::utf16, 0, true},
      {"after e-acute in units", text, {0, 8}, Encoding::utf16, 9, true},
      {"after the euro in units", text, {0, 9}, Encoding::utf16, 12, true},
      {"after the emoji in units", text, {0, 11}, Encoding::utf16, 16, true},
      {"after the emoji in bytes", text, {0, 16}, Encoding::utf8, 16, true},
      {"inside the emoji's two units takes all of it", text, {0, 10}, Encoding::utf16, 16, true},
      {"the line's end, before its CR", text, {0, 15}, Encoding::utf16, 20, true},
      {"past the line's end", text, {0, 99}, Encoding::utf16, 21, false},
      {"the second line", text, {1, 3}, Encoding::utf16, 25, true},
      {"the empty last line", text, {2, 0}, Encoding::utf8, 28, true},
      {"past the last line", text, {7, 0}, Encoding::utf8, 28, false},
      {"a byte that starts no character counts as one",
       "a\xFF"
       "b",
       {0, 2},
       Encoding::utf16,
       2,
       true},
      {"a cut sequence counts byte by byte", "\xE2\x82z", {0, 2}, Encoding::utf16, 2, true},
  };
  for (const PositionCase& test : cases) {
    const Document document(test.text);
    std::size_t offset = 0;
    EXPECT_EQ(document.offsetOf(test.position, test.encoding, offset), test.inside) << test.name;
    EXPECT_EQ(offset, test.offset) << test.name;
  }
}

TEST(Document, LinesEndAtLfWithoutTheirCr) {
  const Document document("a\r\nb\rc\nlast\r");
  ASSERT_EQ(document.lineCount(), 3u);
  EXPECT_EQ(document.line(0), "a");
  // A CR alone is part of the line, as a script file reads it.
  EXPECT_EQ(document.line(1), "b\rc");
  // With no LF after it, the final CR is text and not part of a line ending.
  EXPECT_EQ(document.line(2), "last\r");
  // An index past the last line gives an empty line.
  EXPECT_EQ(document.line(3), "");
}

TEST(Document, BytesMapBackToPositions) {
  const Document document("x \xF0\x9F\x98\x80 y\n");
  // The y is byte 7; before it stand x, a blank, the emoji's two units and a blank, which makes 5
  // units.
  EXPECT_EQ(document.positionOf(0, 7, Encoding::utf16), (Position{0, 5}));
  EXPECT_EQ(document.positionOf(0, 7, Encoding::utf8), (Position{0, 7}));
  EXPECT_EQ(document.endPosition(Encoding::utf16), (Position{1, 0}));
}

TEST(Document, EditsReplaceBytesAndReindexLines) {
  Document document("dim a\nprint a\n");
  document.edit(4, 5, "count\ndim b");
  EXPECT_EQ(document.text(), "dim count\ndim b\nprint a\n");
  // The LF at the end opens a fourth, empty line, which counts.
  EXPECT_EQ(document.lineCount(), 4u);
  EXPECT_EQ(document.line(1), "dim b");
  // Offsets past the end are brought back to it, so this edit appends.
  document.edit(500, 900, "end\n");
  EXPECT_EQ(document.text(), "dim count\ndim b\nprint a\nend\n");
}

}  // namespace
}  // namespace zopl::lsp
