// How messages show bytes: control bytes written out, every other byte as it is.
#include "runtime/shown_bytes.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zopl {
namespace {

std::string shown(std::string_view bytes) {
  std::string to;
  appendShown(to, bytes);
  return to;
}

TEST(ShownBytes, ControlBytesAreWrittenOut) {
  struct Case {
    std::string bytes;
    std::string shown;
  };
  const Case cases[] = {
      {"", ""},
      {"plain text", "plain text"},
      {"a\tb", "a\\tb"},
      {"a\rb", "a\\rb"},
      {"\n", "\\x0A"},
      {std::string("\0", 1), "\\x00"},
      {"\x1b[2J", "\\x1B[2J"},
      {"\x1f\x20\x7e\x7f", "\\x1F ~\\x7F"},
      {"\x80\xff\xc3\xa9", "\x80\xff\xc3\xa9"},
      {"back\\slash", "back\\slash"},
      {std::string(45, 'n'), std::string(45, 'n')},
      {"a long line of text that ends in a bell\x07",
       "a long line of text that ends in a bell\\x07"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shown(c.bytes), c.shown) << c.shown;
  }
}

// Control bytes alone fill all the room they are given, and no more.
TEST(ShownBytes, WritesWithinItsRoom) {
  for (std::size_t size = 0; size <= 40; ++size) {
    const std::string bytes(size, '\x1b');
    std::vector<char> room(shownRoom(size));
    char* end = writeShown(room.data(), bytes);
    std::string expected;
    for (std::size_t i = 0; i < size; ++i) expected += "\\x1B";
    EXPECT_EQ(std::string(room.data(), end), expected) << size;
  }
}

TEST(ShownBytes, AppendsToWhatIsThere) {
  std::string to = "name:";
  appendShown(to, "a\tb");
  EXPECT_EQ(to, "name:a\\tb");
}

// Bytes are looked at four, eight or sixteen at a time: a control byte in any
// place of texts of many lengths is seen, and the bytes that border on the
// controls (space, ~, 128, 255) are not taken for them.
TEST(ShownBytes, ASingleControlByteAnywhereIsSeen) {
  for (std::size_t size = 1; size <= 40; ++size) {
    for (std::size_t at = 0; at < size; ++at) {
      const std::pair<char, const char*> controls[] = {{'\0', "\\x00"},
                                                       {'\x01', "\\x01"},
                                                       {'\x1f', "\\x1F"},
                                                       {'\x7f', "\\x7F"},
                                                       {'\n', "\\x0A"}};
      for (const auto& [control, written] : controls) {
        std::string bytes(size, ' ');
        bytes[at] = control;
        std::string expected(size, ' ');
        expected.replace(at, 1, written);
        EXPECT_FALSE(showsAsItIs(bytes)) << size << " " << at << " " << written;
        EXPECT_EQ(shown(bytes), expected) << size << " " << at << " " << written;
      }
      for (char border : {' ', '~', '\x80', '\xff', '!'}) {
        std::string bytes(size, 'x');
        bytes[at] = border;
        EXPECT_TRUE(showsAsItIs(bytes)) << size << " " << at << " " << int(border);
        EXPECT_EQ(shown(bytes), bytes) << size << " " << at << " " << int(border);
      }
    }
  }
}

}  // namespace
}  // namespace zopl
