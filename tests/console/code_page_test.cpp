// Reading UTF-8, judging a script's text, and the columns characters take.
#include "console/code_page.h"

#include <gtest/gtest.h>

#include <string>

#if defined(ZOPL_HAVE_UTF8PROC)
#include <utf8proc.h>
#endif

namespace zopl {
namespace {

TEST(CharacterColumns, AsTerminalsDrawThem) {
  struct Case {
    char32_t character;
    int columns;
  };
  const Case cases[] = {
      {U'a', 1},      {U'é', 1},          {U'€', 1},      {U'┌', 1},
      {U'\u0301', 0}, {U'\u200D', 0},     {U'\uFE0F', 0}, {U'中', 2},
      {U'\u3000', 2}, {U'Ａ', 2},         {U'😀', 2},      {U'가', 2},
      {U'ｱ', 1},      {U'\U00020000', 2}, {U'\u0E31', 0}, {U'Ω', 1},
  };
  for (const Case& given : cases) {
    EXPECT_EQ(characterColumns(given.character), given.columns)
        << std::hex << static_cast<uint32_t>(given.character);
  }
}

#if defined(ZOPL_HAVE_UTF8PROC)
// The table kept in the sources is the installed utf8proc's: a newer one
// calls for console/character_widths.py to be run again.
TEST(CharacterColumns, AreUtf8procsEverywhere) {
  int differences = 0;
  for (char32_t character = 0xA0; character <= 0x10FFFF; ++character) {
    if (character >= 0xD800 && character <= 0xDFFF) continue;
    const int width = utf8proc_charwidth(static_cast<utf8proc_int32_t>(character));
    const int expected = width == 0 ? 0 : width == 2 ? 2 : 1;
    if (characterColumns(character) != expected && ++differences <= 10) {
      ADD_FAILURE() << std::hex << static_cast<uint32_t>(character) << ": utf8proc " << width;
    }
  }
  EXPECT_EQ(differences, 0);
}
#endif

TEST(ReadUtf8, TakesWholeSequencesAndSingleBytesOtherwise) {
  struct Case {
    std::string bytes;
    char32_t character;
    int length;
    bool valid;
  };
  const Case cases[] = {
      {"a", U'a', 1, true},
      {"\xC3\xA9z", U'é', 2, true},
      {"\xE2\x82\xAC", U'€', 3, true},
      {"\xF0\x9F\x98\x80", U'😀', 4, true},
      {"\xE9", 0xE9, 1, false},              // a lead byte without its continuation
      {"\xE2\x82", 0xE2, 1, false},          // cut off
      {"\xE2\x82 ", 0xE2, 1, false},         // broken off
      {"\x82", 0x82, 1, false},              // a continuation byte alone
      {"\xC0\xAF", 0xC0, 1, false},          // overlong
      {"\xE0\x80\xAF", 0xE0, 1, false},      // overlong
      {"\xED\xA0\x80", 0xED, 1, false},      // a surrogate
      {"\xF4\x90\x80\x80", 0xF4, 1, false},  // past U+10FFFF
      {"\xF5\x80\x80\x80", 0xF5, 1, false},
      {"\xC2\x85", 0xC2, 1, false},  // a control of the C1 range would act on a terminal
      {"\xC2\xA0", 0xA0, 2, true},
      {"\x1B", 0x1B, 1, true},
  };
  for (const Case& given : cases) {
    const Utf8Character read = readUtf8(given.bytes);
    EXPECT_EQ(read.character, given.character) << given.bytes;
    EXPECT_EQ(read.length, given.length) << given.bytes;
    EXPECT_EQ(read.valid, given.valid) << given.bytes;
  }
}

TEST(ReadUtf8, TellsASequenceCutOffAtTheEnd) {
  EXPECT_EQ(cutOffUtf8(""), 0u);
  EXPECT_EQ(cutOffUtf8("abc"), 0u);
  EXPECT_EQ(cutOffUtf8("ab\xC3"), 1u);
  EXPECT_EQ(cutOffUtf8("ab\xC3\xA9"), 0u);
  EXPECT_EQ(cutOffUtf8("a\xE2\x82"), 2u);
  EXPECT_EQ(cutOffUtf8("\xF0\x9F\x98"), 3u);
  EXPECT_EQ(cutOffUtf8("\xF0\x9F\x98\x80"), 0u);
  EXPECT_EQ(cutOffUtf8("a\x82"), 0u);  // no lead: nothing to complete
  EXPECT_EQ(cutOffUtf8("\x82\x82\x82"), 0u);
}

// A file is judged as it is read: in pieces cut anywhere, the same answer.
TEST(Utf8Judge, JudgesTextInAnyPieces) {
  struct Case {
    std::string text;
    bool utf8;
  };
  const Case cases[] = {
      {"print \"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\"\n", true},
      {"print \"plain\"\n", false},
      {"", false},
      {"print \"\xDA\xC4\xBF\"\n", false},
      {"print \"\xB3\x82\xB3\"\n", false},
      {"caf\xC3\xA9 \x82", false},
      {"caf\xC3", false},
      {"\xED\xA0\x80", false},
      {"\xC2\x85 is a control but valid UTF-8", true},
  };
  for (const Case& given : cases) {
    EXPECT_EQ(isUtf8Text(given.text), given.utf8) << given.text;
    for (size_t cut = 0; cut <= given.text.size(); ++cut) {
      for (size_t second = cut; second <= given.text.size(); ++second) {
        Utf8Judge judge;
        judge.feed(std::string_view(given.text).substr(0, cut));
        judge.feed(std::string_view(given.text).substr(cut, second - cut));
        judge.feed(std::string_view(given.text).substr(second));
        EXPECT_EQ(judge.isUtf8Text(), given.utf8)
            << given.text << " cut at " << cut << ", " << second;
      }
    }
  }
}

}  // namespace
}  // namespace zopl
