// What an emulated screen shows of the same bytes in code page 437 and in UTF-8.
#include <gtest/gtest.h>
#include <zopl/zopl.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "embed/shown_rows.h"

namespace {

using zopl::CodePage;

void appendUtf8(std::string& out, char32_t character) {
  if (character < 0x80) {
    out += static_cast<char>(character);
  } else if (character < 0x800) {
    out += static_cast<char>(0xC0 | (character >> 6));
    out += static_cast<char>(0x80 | (character & 0x3F));
  } else if (character < 0x10000) {
    out += static_cast<char>(0xE0 | (character >> 12));
    out += static_cast<char>(0x80 | ((character >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (character & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (character >> 18));
    out += static_cast<char>(0x80 | ((character >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((character >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (character & 0x3F));
  }
}

// What a user sees on the screen, row by row, written as UTF-8: the
// character of every cell (a wide one once), trailing blanks dropped.
Rows seenRows(const zopl::Context& context) {
  Rows rows;
  for (int row = 0; row < context.height(); ++row) {
    std::string text;
    for (int column = 0; column < context.width(); ++column) {
      const zopl::Context::Cell cell = context.cell(row, column);
      if (cell.columns != 0) appendUtf8(text, cell.codePoint);
    }
    text.erase(text.find_last_not_of(' ') + 1);
    rows.push_back(text);
  }
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  return rows;
}

std::string repeated(std::string_view text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

struct CodePageCase {
  const char* name;
  std::string script;
  int width;
  Rows in437;
  Rows inUtf8;
  // The cursor after the script in UTF-8: row, column.
  int utf8Row = -1;
  int utf8Column = -1;
};

class CodePages : public testing::TestWithParam<CodePageCase> {};

TEST_P(CodePages, ShowTheBytesAsTheirCharacters) {
  const CodePageCase& given = GetParam();
  for (const CodePage page : {CodePage::cp437, CodePage::utf8}) {
    zopl::Context context =
        zopl::Context::emulated(given.width, 6, zopl::Context::Input::text, page);
    EXPECT_EQ(context.codePage(), page);
    zopl::ScriptRun::fromText(given.script, context).run();
    const bool utf8 = page == CodePage::utf8;
    EXPECT_EQ(seenRows(context), utf8 ? given.inUtf8 : given.in437) << (utf8 ? "UTF-8" : "437");
    if (utf8 && given.utf8Row >= 0) {
      EXPECT_EQ(context.cursorRow(), given.utf8Row);
      EXPECT_EQ(context.cursorColumn(), given.utf8Column);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, CodePages,
    testing::Values(
        CodePageCase{"BoxArtOf437",
                     "print \"\xDA\xC4\xC4\xBF\"\nprint \"\xB3\x82\x82\xB3\"\n",
                     20,
                     {"┌──┐", "│éé│"},
                     // DA leads no sequence with C4, C4 none with C4; C4 BF is Ŀ.
                     {"┌─Ŀ", "│éé│"}},
        CodePageCase{"AccentsAndSymbols",
                     "print \"caf\xC3\xA9 \xE2\x82\xAC\";\n",
                     20,
                     {"caf├⌐ Γé¼"},
                     {"café €"},
                     0,
                     6},
        CodePageCase{"WideAtTheLastColumnMovesToTheNextRow",
                     "print \"123456789\xE4\xB8\xAD\";\n",
                     10,
                     {"123456789Σ", "╕¡"},
                     {"123456789", "中"},
                     1,
                     2},
        CodePageCase{"WideFillingTheRow",
                     "print \"12345678\xE4\xB8\xAD\";\n",
                     10,
                     {"12345678Σ╕", "¡"},
                     {"12345678中"},
                     1,
                     0},
        CodePageCase{"Emoji", "print \"\xF0\x9F\x98\x80!\";\n", 20, {"≡ƒÿÇ!"}, {"😀!"}, 0, 3},
        CodePageCase{"EightyAccentedLettersWrapAtEighty",
                     "print \"" + repeated("\xC3\xA9", 80) + "x\"\n",
                     80,
                     {repeated("├⌐", 40), repeated("├⌐", 40), "x"},
                     {repeated("é", 80), "x"}},
        CodePageCase{"ALoneByteShowsItsGlyph", "print \"a\xE9z\";\n", 20, {"aΘz"}, {"aΘz"}, 0, 3},
        CodePageCase{"ACutSequenceShowsItsBytes",
                     "print \"\xE2\x82 \xC3\";\n",
                     20,
                     {"Γé ├"},
                     {"Γé ├"},
                     0,
                     4},
        CodePageCase{"ControlsOfBothRangesShowTheirGlyphs",
                     "print \"\x01\xC2\x85\x1B\";\n",
                     20,
                     {"☺┬à←"},
                     {"☺┬à←"},
                     0,
                     4},
        CodePageCase{"ALetterOverAWideCharacterBlanksItsOtherHalf",
                     "print \"\xE4\xB8\xAD\xE6\x96\x87\";\nprint \"\r\";\nprint \"\x08\";\n"
                     "print \"ab\rx\";\n",
                     20,
                     {"xb¡µûç"},
                     {"xb文"}},
        CodePageCase{"ALetterOverTheRightHalf",
                     "print \"\xE4\xB8\xAD\";\nprint \"\x08y\";\n",
                     20,
                     {"Σ╕y"},
                     {" y"},
                     0,
                     2}),
    [](const testing::TestParamInfo<CodePageCase>& info) { return std::string(info.param.name); });

// A mark joins the character before it, also across a row's end and
// across prints; the row reads back as the bytes printed.
TEST(CodePages, MarksJoinTheCharacterBefore) {
  struct Case {
    std::string script;
    Rows rows;
  };
  const std::string accent = "\xCC\x81";
  const Case cases[] = {
      {"print \"e" + accent + "x\"\n", {"e" + accent + "x"}},
      {"print \"e\";\nprint \"" + accent + "\"\n", {"e" + accent}},
      {"print \"" + repeated("e" + accent, 10) + "z\"\n", {repeated("e" + accent, 10), "z"}},
      {"print \"\xE4\xB8\xAD" + accent + "\"\n", {"\xE4\xB8\xAD" + accent}},
      // With nothing before it on its row, it stands over a blank.
      {"print \"" + accent + "a\"\n", {" " + accent + "a"}},
  };
  for (const Case& given : cases) {
    zopl::Context context =
        zopl::Context::emulated(10, 4, zopl::Context::Input::text, CodePage::utf8);
    zopl::ScriptRun::fromText(given.script, context).run();
    EXPECT_EQ(shownRows(context), given.rows) << given.script;
  }
}

// The rows of a UTF-8 screen read back as the bytes printed, a byte
// outside any sequence as itself; a 437 screen's as its bytes, as always.
TEST(CodePages, RowsReadBackAsPrinted) {
  const std::string text = "a\xE9 caf\xC3\xA9 \xE4\xB8\xAD\xF0\x9F\x98\x80\xDA\xC4";
  for (const CodePage page : {CodePage::cp437, CodePage::utf8}) {
    zopl::Context context = zopl::Context::emulated(40, 3, zopl::Context::Input::text, page);
    zopl::ScriptRun::fromText("print \"" + text + "\"\n", context).run();
    EXPECT_EQ(shownRows(context), Rows{text});
  }
}

// A cell tells its byte as before, its character and its columns.
TEST(CodePages, ACellTellsItsByteCharacterAndColumns) {
  zopl::Context context =
      zopl::Context::emulated(20, 3, zopl::Context::Input::text, CodePage::utf8);
  zopl::ScriptRun::fromText("print \"\xC3\xA9\xE4\xB8\xAD\xE9\x01\"\n", context).run();
  struct Expected {
    unsigned char character;
    char32_t codePoint;
    int columns;
  };
  const Expected expected[] = {
      {0x82, U'é', 1}, {'?', U'中', 2}, {'?', U'中', 0}, {0xE9, U'Θ', 1}, {0x01, U'☺', 1}};
  for (int column = 0; column < 5; ++column) {
    const zopl::Context::Cell cell = context.cell(0, column);
    EXPECT_EQ(cell.character, expected[column].character) << column;
    EXPECT_EQ(cell.codePoint, expected[column].codePoint) << column;
    EXPECT_EQ(cell.columns, expected[column].columns) << column;
  }
}

// A character is never cut where the writer gathers its bytes in blocks.
TEST(CodePages, ACharacterAcrossTheWritersBlocksStaysWhole) {
  for (const int before : {1021, 1022, 1023, 1024, 2047}) {
    zopl::Context context =
        zopl::Context::emulated(1000, 6, zopl::Context::Input::text, CodePage::utf8);
    zopl::ScriptRun::fromText("print \"" + std::string(before, 'a') + "\xE2\x82\xAC\"\n", context)
        .run();
    const int at = before % 1000;
    EXPECT_EQ(context.cell(before / 1000, at).codePoint, U'€') << before;
  }
}

// Setting the code page changes how the next output shows; what was drawn stays.
TEST(CodePages, TheCodePageCanChangeBetweenPrints) {
  zopl::Context context = zopl::Context::emulated(20, 3);
  EXPECT_EQ(context.codePage(), CodePage::cp437);
  zopl::ScriptRun run =
      zopl::ScriptRun::fromText("print \"\xC3\xA9\"\nprint \"\xC3\xA9\"\n", context);
  run.step();
  context.setCodePage(CodePage::utf8);
  run.step();
  EXPECT_EQ(seenRows(context), (Rows{"├⌐", "é"}));
}

// Where the text goes to a host's console, the bytes pass unchanged.
TEST(CodePages, AHostConsoleGetsTheBytesInEither) {
  struct Collect : zopl::HostConsole {
    std::string* out;
    explicit Collect(std::string* out) : out(out) {}
    void write(std::string_view bytes) override { out->append(bytes); }
  };
  for (const CodePage page : {CodePage::cp437, CodePage::utf8}) {
    std::string out;
    zopl::Context context(std::make_unique<Collect>(&out));
    context.setCodePage(page);
    zopl::ScriptRun::fromText("print \"\xE9\xC3\xA9\x01\"\n", context).run();
    EXPECT_EQ(out, "\xE9\xC3\xA9\x01\r\n");
  }
}

// The choice for a script's text on an emulated screen, which shows anything.
TEST(CodePages, TheChoiceFollowsTheScriptsText) {
  const zopl::Context context = zopl::Context::emulated(20, 3);
  EXPECT_EQ(context.codePageFor("print \"caf\xC3\xA9\"\n"), CodePage::utf8);
  EXPECT_EQ(context.codePageFor("print \"plain\"\n"), CodePage::cp437);
  EXPECT_EQ(context.codePageFor("print \"\xDA\xC4\xBF\"\n"), CodePage::cp437);
  EXPECT_EQ(context.codePageFor("print \"caf\xC3\xA9 \x82\"\n"), CodePage::cp437);
  EXPECT_EQ(context.codePageFor("print \"\xC3\""), CodePage::cp437);
  EXPECT_EQ(context.codePageFor("print \"\xED\xA0\x80\"\n"), CodePage::cp437);  // a surrogate
  EXPECT_EQ(context.codePageFor("print \"\xC0\xAF\"\n"), CodePage::cp437);      // overlong
  struct Quiet : zopl::HostConsole {
    void write(std::string_view) override {}
  };
  const zopl::Context host(std::make_unique<Quiet>());
  EXPECT_EQ(host.codePageFor("print \"caf\xC3\xA9\"\n"), CodePage::cp437);
}

}  // namespace

// A key of an entry: text typed (in UTF-8, and as a 437 console's user
// types it), or a key that is no character.
struct Typed {
  Typed(const char* text) : utf8(text), in437(text) {}
  Typed(const char* utf8, const char* in437) : utf8(utf8), in437(in437) {}
  Typed(zopl::Key key) : key(key) {}
  std::string utf8;
  std::string in437;
  std::optional<zopl::Key> key;
};

struct EntryCase {
  const char* name;
  std::vector<Typed> keys;  // Enter follows
  int width;
  // What the screen shows, the entry's bytes and the number it reads as.
  Rows seen437;
  std::string entry437;
  double value437;
  Rows seenUtf8;
  std::string entryUtf8;
  double valueUtf8;
};

void PrintTo(const EntryCase& given, std::ostream* out) {
  *out << given.name;
}

class Entries : public testing::TestWithParam<EntryCase> {};

// On a 437 console a key typed is one byte of 437; on a UTF-8 console a
// character typed is its UTF-8, one step of the cursor and one Backspace
// however many bytes and columns it takes. The number is read from the
// bytes as typed.
TEST_P(Entries, TypeCharactersAsTheConsoleReadsThem) {
  const EntryCase& given = GetParam();
  for (const CodePage page : {CodePage::cp437, CodePage::utf8}) {
    const bool utf8 = page == CodePage::utf8;
    zopl::Context context =
        zopl::Context::emulated(given.width, 6, zopl::Context::Input::keys, page);
    for (const Typed& typed : given.keys) {
      if (typed.key) {
        EXPECT_TRUE(context.pressKey(*typed.key));
      } else {
        const std::string& text = utf8 ? typed.utf8 : typed.in437;
        EXPECT_EQ(context.typeText(text), text.size());
      }
    }
    context.pressKey(zopl::Key::enter);
    zopl::ScriptRun script = zopl::ScriptRun::fromText("dim v\ninput v\n", context);
    script.run();
    const char* pageName = utf8 ? "UTF-8" : "437";
    EXPECT_EQ(seenRows(context), utf8 ? given.seenUtf8 : given.seen437) << pageName;
    std::string entry;
    for (const std::string& row : shownRows(context)) entry += row;
    ASSERT_TRUE(entry.starts_with("?")) << pageName;
    EXPECT_EQ(entry.substr(std::min<std::size_t>(entry.size(), 2)),
              utf8 ? given.entryUtf8 : given.entry437)
        << pageName;
    EXPECT_EQ(script.variable("v"), utf8 ? given.valueUtf8 : given.value437) << pageName;
  }
}

using zopl::Key;
INSTANTIATE_TEST_SUITE_P(
    Keys, Entries,
    testing::Values(EntryCase{"AnAccentBeforeTheDigits",
                              {{"é12",
                                "\x82"
                                "12"}},
                              20,
                              {"? é12"},
                              "\x82"
                              "12",
                              0,
                              {"? é12"},
                              "é12",
                              0},
                    EntryCase{"BackspaceTakesTheAccentWhole",
                              {{"1é2",
                                "1\x82"
                                "2"},
                               Key::left,
                               Key::backspace},
                              20,
                              {"? 12"},
                              "12",
                              12,
                              {"? 12"},
                              "12",
                              12},
                    EntryCase{"LeftStepsOverTheAccent",
                              {{"12é", "12\x82"}, Key::left, Key::backspace},
                              20,
                              {"? 1é"},
                              "1\x82",
                              1,
                              {"? 1é"},
                              "1é",
                              1},
                    EntryCase{"InsertedBetweenDigits",
                              {"12", Key::left, {"ü", "\x81"}},
                              20,
                              {"? 1ü2"},
                              "1\x81"
                              "2",
                              1,
                              {"? 1ü2"},
                              "1ü2",
                              1},
                    EntryCase{"HomeRightAndBackspace",
                              {{"ö5",
                                "\x94"
                                "5"},
                               Key::home,
                               Key::right,
                               Key::backspace},
                              20,
                              {"? 5"},
                              "5",
                              5,
                              {"? 5"},
                              "5",
                              5},
                    // 437 has no euro sign: its user has no key for it.
                    EntryCase{"ACharacterOutside437",
                              {{"€5", "5"}, Key::home, Key::deleteKey},
                              20,
                              {"?"},
                              "",
                              0,
                              {"? 5"},
                              "5",
                              5},
                    // 437's accent is no UTF-8: that byte types the character it shows.
                    EntryCase{"AByteOutsideAnySequence",
                              {"\x82"
                               "5"},
                              20,
                              {"? é5"},
                              "\x82"
                              "5",
                              0,
                              {"? é5"},
                              "é5",
                              0},
                    EntryCase{"UpMovesARowOfAccents",
                              {{"éééééé12",
                                "\x82\x82\x82\x82\x82\x82"
                                "12"},
                               Key::up,
                               "3"},
                              8,
                              {"? 3ééééé", "é12"},
                              "3\x82\x82\x82\x82\x82\x82"
                              "12",
                              3,
                              {"? 3ééééé", "é12"},
                              "3éééééé12",
                              3},
                    EntryCase{"AWideCharacterIsOneStep",
                              {{"中1", "1"}, Key::left, Key::left, "2"},
                              20,
                              {"? 21"},
                              "21",
                              21,
                              {"? 2中1"},
                              "2中1",
                              2},
                    // The wide character does not fit the last column and starts the
                    // next row; Left over it goes back to the blank it left.
                    EntryCase{"AWideCharacterAtTheRowsEnd",
                              {{"12345中6", "123456"}, Key::left, Key::left, "7"},
                              8,
                              {"? 123475", "6"},
                              "1234756",
                              1234756,
                              {"? 123457", "中6"},
                              "123457中6",
                              123457},
                    // A mark typed after its letter joins it in its cell.
                    EntryCase{"AMarkJoinsTheLetterBeforeIt",
                              {"e", {"\xCC\x81", ""}, "7", Key::left, Key::left, "x"},
                              20,
                              {"? xe7"},
                              "xe7",
                              0,
                              {"? xe7"},
                              "xe\xCC\x81"
                              "7",
                              0},
                    EntryCase{"BackspaceTakesALetterWithItsMark",
                              {{"e\xCC\x81"
                                "7",
                                "e7"},
                               Key::left,
                               Key::backspace},
                              20,
                              {"? 7"},
                              "7",
                              7,
                              {"? 7"},
                              "7",
                              7}),
    [](const testing::TestParamInfo<EntryCase>& info) { return std::string(info.param.name); });

// A host's text in UTF-8 is taken a character at a time, each whole.
TEST(Entries, TypedTextCountsItsBytesAndTakesCharactersWhole) {
  zopl::Context context =
      zopl::Context::emulated(20, 3, zopl::Context::Input::keys, CodePage::utf8);
  context.limitQueuedKeys(2);
  EXPECT_EQ(context.typeText("\xE4\xB8\xAD\xC3\xA9z"), 5u);
  EXPECT_EQ(context.typeText("1"), 0u);
}
