// Tests of ConsoleWriter: control bytes, placing, zones, scrolling and byte streams.
#include "console/console_writer.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "console/emulated_console.h"
#include "support/emulated_screen.h"

namespace zopl {
namespace {

// --- Control bytes and placing, on a 20 x 3 console ---

struct PlacingCase {
  const char* name;
  // A std::string rather than a C string, because one case holds a zero byte and needs an explicit
  // length to keep it.
  std::string bytes;
  std::vector<std::string> rows;
  CellPosition cursor;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// type. It makes a failure show the case name instead of a dump of the object's bytes.
void PrintTo(const PlacingCase& c, std::ostream* out) {
  *out << c.name;
}

class WriterPlacing : public testing::TestWithParam<PlacingCase> {};

TEST_P(WriterPlacing, ShowsTheBytesAsTheTerminalModelDoes) {
  const PlacingCase& c = GetParam();
  EmulatedConsole console(20, 3);
  ConsoleWriter writer(console);
  writer.writeConsole(c.bytes, 0);
  EXPECT_TRUE(screenIs(console, c.rows));
  EXPECT_EQ(console.cursor(), c.cursor);
}

// Tab stops lie 8 columns apart and a tab writes blanks up to the next one. At column 16 of 20
// that is 8 blanks: 4 finish the row, 4 open the next, and X lands in column 4. A row that is
// filled wraps at once, so after 20 characters the cursor is already at the left of row 1, and a
// backspace there has nowhere to go.
INSTANTIATE_TEST_SUITE_P(
    Bytes, WriterPlacing,
    testing::Values(
        PlacingCase{"TabPadsToTheNextStop", "a\tb", {"a       b", "", ""}, {9, 0}},
        PlacingCase{"TabAtColumn7PlacesOneSpace", "1234567\tX", {"1234567 X", "", ""}, {9, 0}},
        PlacingCase{
            "TabAtColumn8PlacesEight", "12345678\tX", {"12345678        X", "", ""}, {17, 0}},
        PlacingCase{"TabNearTheEdgeWraps",
                    "0123456789abcdef\tX",
                    {"0123456789abcdef", "    X", ""},
                    {5, 1}},
        PlacingCase{"BackspaceOverwritesNothing", "abc\bX", {"abX", "", ""}, {3, 0}},
        PlacingCase{"BackspaceAtTheLeftEdgeStays", "\bX", {"X", "", ""}, {1, 0}},
        PlacingCase{"BackspaceNeverGoesToTheRowAbove",
                    "01234567890123456789\bX",
                    {"01234567890123456789", "X", ""},
                    {1, 1}},
        PlacingCase{"CarriageReturnGoesToTheLeft", "abc\rX", {"Xbc", "", ""}, {1, 0}},
        PlacingCase{"LineFeedStartsTheNextRowAtTheLeft", "abc\nX", {"abc", "X", ""}, {1, 1}},
        PlacingCase{"CrLfActsAsLineFeed", "ab\r\ncd", {"ab", "cd", ""}, {2, 1}},
        PlacingCase{"BellPlacesNothing", "ab\aX", {"abX", "", ""}, {3, 0}},
        PlacingCase{
            "FormFeedVerticalTabEscapeAreGlyphs", "\f\v\x1b[2J", {"\f\v\x1b[2J", "", ""}, {6, 0}},
        PlacingCase{"ZeroAndHighBytesAreGlyphs",
                    std::string("\0\x80\xff", 3),
                    {std::string("\0\x80\xff", 3), "", ""},
                    {3, 0}},
        PlacingCase{"LongTextWrapsAtTheRightEdge",
                    "abcdefghijklmnopqrstuvwxyz",
                    {"abcdefghijklmnopqrst", "uvwxyz", ""},
                    {6, 1}}),
    [](const testing::TestParamInfo<PlacingCase>& info) { return info.param.name; });

// The tone sits between the two letters, yet they end up side by side: the bell splits the output
// without using a cell.
TEST(WriterBell, SoundsATwoHundredFiftyMillisecondToneAndMovesNothing) {
  EmulatedConsole console(20, 3);
  ConsoleWriter writer(console);
  writer.printText("a\ab", 0);
  ASSERT_EQ(console.beeps().size(), 1u);
  EXPECT_EQ(console.beeps()[0].frequency, 1000);
  EXPECT_EQ(console.beeps()[0].milliseconds, 250);
  EXPECT_EQ(console.now(), 250);  // the call returns when the tone ends
  EXPECT_TRUE(screenIs(console, {"ab", "", ""}));
}

// --- A text exactly as wide as the buffer, on a 10 x 4 console ---

struct WideCase {
  const char* name;
  int linesBefore;
  int32_t flags;
  std::vector<std::string> rows;
  CellPosition cursor;
  bool owesLineFeed;
  int scrolls;
};
void PrintTo(const WideCase& c, std::ostream* out) {
  *out << c.name;
}

class WriterWideText : public testing::TestWithParam<WideCase> {};

TEST_P(WriterWideText, WrapsOrOwesTheLineFeed) {
  const WideCase& c = GetParam();
  EmulatedConsole console(10, 4);
  ConsoleWriter writer(console);
  // Leaves the cursor at the left of row linesBefore: row 1 is in the middle of the screen, row 3
  // is the bottom.
  for (int line = 1; line <= c.linesBefore; ++line) writer.printText(std::to_string(line), 1);
  console.resetCalls();
  writer.printText("XXXXXXXXXX", c.flags);
  EXPECT_TRUE(screenIs(console, c.rows));
  EXPECT_EQ(console.cursor(), c.cursor);
  EXPECT_EQ(writer.pendingLineFeed(), c.owesLineFeed);
  EXPECT_EQ(console.calls().scrollUp, c.scrolls);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, WriterWideText,
    testing::Values(
        WideCase{"MiddleAlone", 1, 0, {"1", "XXXXXXXXXX", "", ""}, {0, 2}, false, 0},
        WideCase{"MiddleWithLineEndLeavesAnEmptyRow",
                 1,
                 1,
                 {"1", "XXXXXXXXXX", "", ""},
                 {0, 3},
                 false,
                 0},
        WideCase{
            "BottomAloneOwesTheLineFeed", 3, 0, {"1", "2", "3", "XXXXXXXXXX"}, {9, 3}, true, 0},
        WideCase{
            "BottomWithLineEndScrollsTwice", 3, 1, {"3", "XXXXXXXXXX", "", ""}, {0, 3}, false, 2}),
    [](const testing::TestParamInfo<WideCase>& info) { return info.param.name; });

// Starts each test with rows 1, 2, 3 and a full bottom row, the state in which a line feed is
// owed.
class WriterOwedLineFeed : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* line : {"1", "2", "3"}) writer.printText(line, 1);
    writer.printText("XXXXXXXXXX", 0);
    ASSERT_TRUE(writer.pendingLineFeed());
  }
  // Declared before writer, which is constructed on it and must be destroyed first.
  EmulatedConsole console{10, 4};
  ConsoleWriter writer{console};
};

TEST_F(WriterOwedLineFeed, NextTextStartsOnANewBottomRow) {
  writer.printText("Y", 0);
  EXPECT_TRUE(screenIs(console, {"2", "3", "XXXXXXXXXX", "Y"}));
  EXPECT_EQ(console.cursor(), (CellPosition{1, 3}));
  EXPECT_FALSE(writer.pendingLineFeed());
}

// With this flag an empty run still goes through the writer, so the debt is paid although no
// character follows.
TEST_F(WriterOwedLineFeed, EmptyRunWithBit3PerformsItAndSettlesTheCursor) {
  writer.writeConsole("", writeEvenIfEmpty);
  EXPECT_TRUE(screenIs(console, {"2", "3", "XXXXXXXXXX", ""}));
  EXPECT_EQ(console.cursor(), (CellPosition{0, 3}));
  EXPECT_FALSE(writer.pendingLineFeed());
}

// An empty run without flags returns before it reaches the device, so the debt must still be there
// for the next real text.
TEST_F(WriterOwedLineFeed, EmptyRunWithoutFlagsDoesNothing) {
  console.resetCalls();
  writer.writeConsole("", 0);
  writer.printText("", 0);
  EXPECT_EQ(console.calls().total(), 0);
  EXPECT_TRUE(writer.pendingLineFeed());
}

// A new writer has yet to capture its region, and even that query must not happen for an empty
// text.
TEST(WriterEmptyText, WithoutFlagsTouchesNothingEvenAtFirstUse) {
  EmulatedConsole console;
  ConsoleWriter writer(console);
  writer.printText("", 0);
  EXPECT_EQ(console.calls().total(), 0);
}

// --- Scrolling at the bottom of the window ---

struct LinesCase {
  int lines;
  int16_t windowTop;
  std::string bufferTopRow;
  CellPosition cursor;
};
void PrintTo(const LinesCase& c, std::ostream* out) {
  *out << c.lines << " lines";
}

class WriterScrolling : public testing::TestWithParam<LinesCase> {};

// A 10 x 8 buffer showing 4 rows: the first lines past the window move it
// down; once it shows the last rows, the buffer content moves up instead.
TEST_P(WriterScrolling, MovesTheWindowThenTheContent) {
  // After n lines the cursor is in row n, but at most 7, and the window top is that row minus 3,
  // but at least 0. Each line beyond 7 drops one row off the top: 10 lines lose L0 to L2, so L3
  // comes first.
  const LinesCase& c = GetParam();
  auto console = makeEmulatedConsole(10, 8, 0, 4);
  ConsoleWriter writer(*console);
  for (int line = 0; line < c.lines; ++line)
    writer.printText(std::string("L").append(std::to_string(line)), 1);
  // Both corners of a CellRect are inclusive, hence 9 for ten columns and top plus 3 for four
  // rows.
  EXPECT_EQ(console->window(),
            (CellRect{0, c.windowTop, 9, static_cast<int16_t>(c.windowTop + 3)}));
  EXPECT_EQ(console->rows()[0], c.bufferTopRow);
  EXPECT_EQ(console->cursor(), c.cursor);
}

INSTANTIATE_TEST_SUITE_P(Lines, WriterScrolling,
                         testing::Values(LinesCase{3, 0, "L0", {0, 3}},
                                         LinesCase{4, 1, "L0", {0, 4}},
                                         LinesCase{7, 4, "L0", {0, 7}},
                                         LinesCase{8, 4, "L1", {0, 7}},
                                         LinesCase{10, 4, "L3", {0, 7}}));

TEST(WriterScrollingDetail, WindowMovesWithoutMovingContent) {
  auto console = makeEmulatedConsole(10, 8, 0, 4);
  ConsoleWriter writer(*console);
  for (const char* line : {"L0", "L1", "L2", "L3"}) writer.printText(line, 1);
  // The four lines before this already moved the window down to row 1; only the move caused by L4
  // is to be counted.
  console->resetCalls();
  writer.printText("L4", 1);
  EXPECT_TRUE(screenIs(*console, {"L0", "L1", "L2", "L3", "L4", "", "", ""}, ScreenPart::buffer));
  EXPECT_TRUE(screenIs(*console, {"L2", "L3", "L4", ""}));
  EXPECT_EQ(console->calls().scrollUp, 0);
  EXPECT_EQ(console->calls().setWindow, 1);
}

TEST(WriterScrollingDetail, ContentMovesUpAndTheTopRowIsLost) {
  auto console = makeEmulatedConsole(10, 8, 0, 4);
  ConsoleWriter writer(*console);
  for (int line = 0; line < 10; ++line)
    writer.printText(std::string("L").append(std::to_string(line)), 1);
  EXPECT_TRUE(
      screenIs(*console, {"L3", "L4", "L5", "L6", "L7", "L8", "L9", ""}, ScreenPart::buffer));
  EXPECT_TRUE(screenIs(*console, {"L7", "L8", "L9", ""}));
}

// Line feeds that follow one another are added up and performed as one scroll. Two of them turn a,
// b, c, d into c, d and two empty rows with a single call. Six exceed the 4 rows, so nothing of
// the old content remains, and 100000 must end the same way, with just z on the bottom row.
TEST(WriterScrollingDetail, ManyLineFeedsScrollOnceAndBlankWhenPastTheBuffer) {
  EmulatedConsole console(10, 4);
  ConsoleWriter writer(console);
  writer.writeConsole("a\nb\nc\nd", 0);
  console.resetCalls();
  writer.writeConsole("\n\n", 0);
  EXPECT_TRUE(screenIs(console, {"c", "d", "", ""}));
  EXPECT_EQ(console.calls().scrollUp, 1);
  writer.writeConsole("x\n\n\n\n\n\n", 0);
  EXPECT_TRUE(screenIs(console, {"", "", "", ""}));
  EXPECT_EQ(console.cursor(), (CellPosition{0, 3}));
  writer.writeConsole(std::string("y").append(100000, '\n').append("z"), 0);
  EXPECT_TRUE(screenIs(console, {"", "", "", "z"}));
}

// The region keeps the height it had at first use; when the window has grown
// since, only the region's rows move and the window stays.
TEST(WriterScrollingDetail, RegionThatNoLongerMatchesTheWindowScrollsAlone) {
  auto console = makeEmulatedConsole(10, 8, 0, 4);
  ConsoleWriter writer(*console);
  for (const char* line : {"A", "B", "C"}) writer.printText(line, 1);
  // The window now shows rows 0 to 5 while the region still covers rows 0 to 3, so row 3 is the
  // region's bottom though not the window's.
  ASSERT_TRUE(console->placeWindow({0, 0, 9, 5}));
  console->preset({0, 4}, "keep4");
  console->preset({0, 5}, "keep5");
  writer.printText("D", 0);  // the write after which the new window is known
  // The cursor is in row 3 behind the D, so this line end scrolls the region: A is lost, and rows
  // 4 and 5 must keep their text.
  writer.printText("", 1);
  EXPECT_TRUE(screenIs(*console, {"B", "C", "D", "", "keep4", "keep5"}));
  EXPECT_EQ(console->cursor(), (CellPosition{0, 3}));
  EXPECT_EQ(console->window(), (CellRect{0, 0, 9, 5}));
  EXPECT_EQ(writer.region().height, 4);
}

// --- Clearing ---

struct ClearCase {
  const char* name;
  int32_t mode;
  std::vector<std::string> rows;
  CellPosition cursor;
};
void PrintTo(const ClearCase& c, std::ostream* out) {
  *out << c.name;
}

class WriterClearing : public testing::TestWithParam<ClearCase> {};

// A 10 x 8 buffer whose window showed rows 4 to 7 at first use (so the region
// is 4 rows high) and now shows rows 2 to 7: the region is rows 2 to 5, the
// console area rows 2 to 7, and rows 0 and 1 are scroll-back.
TEST_P(WriterClearing, ClearsTheRowsOfTheMode) {
  const ClearCase& c = GetParam();
  auto console = makeEmulatedConsole(10, 8, 4, 4);
  ConsoleWriter writer(*console);
  // Counts as the first use, which fixes the region height at 4 rows. It has to come before the
  // window is enlarged below.
  ASSERT_FALSE(writer.isByteStream());
  for (int16_t row = 0; row < 8; ++row)
    console->preset({0, row}, std::string("r").append(std::to_string(row)));
  ASSERT_TRUE(console->placeWindow({0, 2, 9, 7}));
  // Writes no text; it lets the writer take notice of the moved window before the clear relies on
  // it.
  writer.writeConsole("", writeEvenIfEmpty);
  // Differs from the 7 that the preset rows carry, so that cleared cells can be told from
  // untouched ones.
  console->setAttribute(0x1e);
  writer.clearScreen(c.mode);
  EXPECT_TRUE(screenIs(*console, c.rows, ScreenPart::buffer));
  EXPECT_EQ(console->cursor(), c.cursor);
  for (int16_t row = 0; row < 8; ++row) {
    const bool blanked = c.rows[row].empty();
    // Column 9 lies beyond the two-letter row texts, so it shows that a clear fills the full width
    // and not just the cells that held text.
    EXPECT_EQ(console->cell({9, row}).attribute, blanked ? 0x1e : 7) << "row " << row;
  }
}

// The default mode and 2 clear only the 4 rows of the region, so r6 and r7 survive; 0 and negative
// values clear down to the window's last row. The clearing modes put the cursor at the region's
// first row, while mode 1 leaves it at the top of the buffer.
INSTANTIATE_TEST_SUITE_P(
    Modes, WriterClearing,
    testing::Values(
        ClearCase{"DefaultClearsTheRegion",
                  clearDefaultMode,
                  {"r0", "r1", "", "", "", "", "r6", "r7"},
                  {0, 2}},
        ClearCase{"TwoClearsTheRegion", 2, {"r0", "r1", "", "", "", "", "r6", "r7"}, {0, 2}},
        ClearCase{"OneClearsNothing", 1, {"r0", "r1", "r2", "r3", "r4", "r5", "r6", "r7"}, {0, 0}},
        ClearCase{"OtherClearsTheWholeArea", 0, {"r0", "r1", "", "", "", "", "", ""}, {0, 2}},
        ClearCase{"NegativeClearsTheWholeArea", -7, {"r0", "r1", "", "", "", "", "", ""}, {0, 2}}),
    [](const testing::TestParamInfo<ClearCase>& info) { return info.param.name; });

// Here the clear is itself the writer's first use, so it must capture the region, rows 3 to 5,
// before it blanks anything.
TEST(WriterClearingDetail, ScrollBackAboveTheWindowSurvives) {
  auto console = makeEmulatedConsole(10, 6, 3, 3);
  ConsoleWriter writer(*console);
  for (int16_t row = 0; row < 6; ++row) console->preset({0, row}, "old" + std::to_string(row));
  writer.clearScreen(clearDefaultMode);
  EXPECT_TRUE(screenIs(*console, {"old0", "old1", "old2", "", "", ""}, ScreenPart::buffer));
  EXPECT_EQ(console->cursor(), (CellPosition{0, 3}));
}

// If the debt outlived the clear, the Z would be pushed to row 1 instead of standing at the top
// left.
TEST(WriterClearingDetail, ForgetsTheOwedLineFeedAndTheColumn) {
  EmulatedConsole console(10, 2);
  ConsoleWriter writer(console);
  writer.printText("abc", 1);
  writer.printText("XXXXXXXXXX", 0);
  ASSERT_TRUE(writer.pendingLineFeed());
  writer.clearScreen(clearDefaultMode);
  EXPECT_FALSE(writer.pendingLineFeed());
  EXPECT_EQ(writer.columnCounter(), 0);
  writer.printText("Z", 0);
  EXPECT_TRUE(screenIs(console, {"Z", ""}));
}

// --- Output that is not a console ---

TEST(WriterRaw, PassesTheBytesUnchanged) {
  EmulatedConsole console;
  console.setOutputConsole(false);
  ConsoleWriter writer(console);
  EXPECT_TRUE(writer.isByteStream());
  writer.printText("ab\acd\t\b\f", 1);
  writer.printText("", 1);
  writer.clearScreen(clearDefaultMode);
  writer.clearScreen(0);
  EXPECT_EQ(console.rawOutput(), "ab\acd\t\b\f\r\n\r\n");
  EXPECT_TRUE(console.beeps().empty());
  EXPECT_EQ(console.calls().writeCells + console.calls().fillCharacters, 0);
  EXPECT_EQ(writer.region().height, 25);
}

// A screen too small to draw on, one column wide or with a window of one
// row, is no console to draw on: the bytes go out as they are, and neither a
// print nor a clear touches a cell. The buffer's width still bounds the print
// zones: a zone past it is the next line.
struct TooSmallCase {
  const char* name;
  int16_t width;
  int16_t height;
  CellRect window;
};

TEST(WriterRaw, AScreenTooSmallToDrawOnTakesTheBytes) {
  for (const TooSmallCase& c : {TooSmallCase{"one column", 1, 5, {0, 0, 0, 4}},
                                TooSmallCase{"one row", 20, 1, {0, 0, 19, 0}},
                                TooSmallCase{"a window of one row", 20, 5, {0, 2, 19, 2}}}) {
    EmulatedConsole console(c.width, c.height, c.window);
    ConsoleWriter writer(console);
    writer.printText("ab\a", 1);
    writer.printText("c", 2);
    writer.clearScreen(0);
    EXPECT_TRUE(writer.isByteStream()) << c.name;
    EXPECT_EQ(console.rawOutput(), "ab\a\r\nc\r\n") << c.name;
    EXPECT_TRUE(console.beeps().empty()) << c.name;
    EXPECT_EQ(console.calls().writeCells + console.calls().fillCharacters, 0) << c.name;
  }
}

// The failed write loses both its text and its line end. It leaves no lasting error state, so the
// next write goes out normally.
TEST(WriterRaw, FailingWriteDropsThatWriteSilently) {
  EmulatedConsole console;
  console.setOutputConsole(false);
  console.setRawWritesFail(true);
  ConsoleWriter writer(console);
  writer.printText("lost", 1);
  console.setRawWritesFail(false);
  writer.printText("kept", 0);
  EXPECT_EQ(console.rawOutput(), "kept");
}

// A console whose window is all of it, as a terminal's is: the writer
// captures its area again at the start of every write.
class WholeWindowConsole : public EmulatedConsole {
 public:
  using EmulatedConsole::EmulatedConsole;
  bool windowIsWholeBuffer() const override { return true; }
};

// A console that stops answering in the middle of the run (and gives up its
// screen): that write falls back to the left of the region's first row in
// attribute 7, and the area it then captures is degenerate, so the next write
// goes raw. Also when the screen is given up at the capture that starts the write.
TEST(WriterFallback, FailingQueryInsideAWrite) {
  for (const bool wholeWindow : {false, true}) {
    std::unique_ptr<EmulatedConsole> owned = wholeWindow
                                                 ? std::make_unique<WholeWindowConsole>(20, 5)
                                                 : std::make_unique<EmulatedConsole>(20, 5);
    EmulatedConsole& console = *owned;
    ConsoleWriter writer(console);
    console.setAttribute(0x1f);
    writer.printText("hello", 1);
    console.setOutputConsole(false);
    writer.printText("ab", 0);
    EXPECT_TRUE(screenIs(console, {"abllo", "", "", "", ""})) << wholeWindow;
    EXPECT_EQ(console.cell({0, 0}).attribute, 7) << wholeWindow;
    EXPECT_EQ(console.cell({2, 0}).attribute, 0x1f) << wholeWindow;
    writer.printText("raw", 0);
    EXPECT_EQ(console.rawOutput(), "raw") << wholeWindow;
  }
}

// --- Gathering and device calls ---

TEST(WriterDeviceCalls, OneCellWritePerRowSegmentAndOneCursorMove) {
  EmulatedConsole console(10, 5);
  ConsoleWriter writer(console);
  // Takes the queries of the first use out of the way, so that the counts below belong to the
  // write alone.
  ASSERT_FALSE(writer.isByteStream());
  console.resetCalls();
  writer.writeConsole("abcdefghijklmnopqrstuvwxy", 0);
  EXPECT_EQ(console.calls().writeCells, 3);
  EXPECT_EQ(console.calls().setCursorPosition, 1);
  EXPECT_EQ(console.calls().queryScreen, 2);  // once before, once after
}

TEST(WriterDeviceCalls, GathersAtMost1024Bytes) {
  // The row is wider than the text, so only the gathering limit can split it: 1024 bytes, then the
  // remaining 476.
  EmulatedConsole console(2000, 2);
  ConsoleWriter writer(console);
  ASSERT_FALSE(writer.isByteStream());
  console.resetCalls();
  writer.writeConsole(std::string(1500, 'q'), 0);
  EXPECT_EQ(console.calls().writeCells, 2);
  EXPECT_EQ(console.cursor(), (CellPosition{1500, 0}));
}

// Random runs heavy in control bytes, with the window moved and resized now
// and then: nothing crashes and the cursor always ends inside the buffer.
TEST(WriterRandomRuns, CursorStaysInsideTheBuffer) {
  auto console = makeEmulatedConsole(7, 9, 2, 3);
  ConsoleWriter writer(*console);
  // The fixed seed gives the same runs each time, so a run number in a failure message can be
  // reproduced.
  std::mt19937 random(12345);
  const std::string alphabet = "ab\t\b\r\n\a\x1b";
  for (int run = 0; run < 3000; ++run) {
    if (run % 97 == 0) {
      const auto top = static_cast<int16_t>(random() % 9);
      // The divisor is at least 1, as top is at most 8, and the result keeps bottom between top
      // and the last row, 8.
      const auto bottom = static_cast<int16_t>(top + random() % (9 - top));
      console->placeWindow({0, top, 6, bottom});
    }
    std::string bytes(random() % 40, ' ');
    for (char& byte : bytes) byte = alphabet[random() % alphabet.size()];
    // Lengths start at 0, so with the flag on every fifth run some empty runs still go through the
    // writer after a window change.
    writer.writeConsole(bytes, run % 5 == 0 ? writeEvenIfEmpty : 0);
    const CellPosition cursor = console->cursor();
    ASSERT_TRUE(cursor.column >= 0 && cursor.column < 7 && cursor.row >= 0 && cursor.row < 9)
        << "run " << run;
  }
}

// --- Column counter and print zones ---

TEST(WriterColumnCounter, StartsAtTheCursorAndFollowsTheBytes) {
  EmulatedConsole console(80, 5);
  console.setCursorPosition({5, 0});
  ConsoleWriter writer(console);
  writer.printText("ab", 0);
  EXPECT_EQ(writer.columnCounter(), 7);
  writer.printText("abc\r\nde", 0);
  EXPECT_EQ(writer.columnCounter(), 2);
  writer.printText(std::string(83, 'w'), 0);
  EXPECT_EQ(writer.columnCounter(), 5);  // 85 modulo the width
}

// On a stream the text and its line end go out together, and the zones
// after them count from where the last line end left the column.
TEST(WriterColumnCounterRaw, FollowsLineEndsInsideAndAfterTheText) {
  EmulatedConsole console;
  console.setOutputConsole(false);
  ConsoleWriter writer(console);
  writer.printText("abc", 0);
  EXPECT_EQ(writer.columnCounter(), 3);
  writer.printText("abcdef", 1);
  EXPECT_EQ(writer.columnCounter(), 0);
  writer.printText("x\ryz", 0);
  EXPECT_EQ(writer.columnCounter(), 2);
  // An empty text with flag 2 still pads: from column 2 to the zone start at 14, the 12 blanks in
  // the expected output.
  writer.printText("", 2);
  EXPECT_EQ(writer.columnCounter(), 14);
  writer.printText("q\n", 0);
  EXPECT_EQ(writer.columnCounter(), 0);
  EXPECT_EQ(console.rawOutput(), "abcabcdef\r\nx\ryz" + std::string(12, ' ') + "q\n");
}

// Runs of every length up to 70 with line ends anywhere (or none), on a
// console and on a stream: the counter follows the plain rule, the bytes
// after the last CR or LF, or the old column plus the whole run, modulo
// the width on a console.
TEST(WriterColumnCounter, FollowsTheLastLineEndOfRunsOfAnyLength) {
  std::mt19937 random(7);
  for (const bool onConsole : {true, false}) {
    EmulatedConsole console(50, 5);
    console.setOutputConsole(onConsole);
    ConsoleWriter writer(console);
    // The test's own count, carried from run to run like the writer's, so that one wrong step also
    // shows in later runs.
    int64_t column = 0;
    for (int run = 0; run < 3000; ++run) {
      std::string bytes(random() % 71, 'x');
      const int lineEnds = static_cast<int>(random() % 3);
      // An empty run is skipped because the modulo by its size would divide by zero. Two line ends
      // may hit the same position.
      for (int i = 0; i < lineEnds && !bytes.empty(); ++i) {
        bytes[random() % bytes.size()] = random() % 2 == 0 ? '\n' : '\r';
      }
      writer.printText(bytes, 0);
      const std::size_t last = bytes.find_last_of("\r\n");
      // In ab, LF, cd the last line end is at index 2 of 5 bytes, so the column becomes 5 - 2 - 1
      // = 2.
      column = last == std::string::npos ? column + static_cast<int64_t>(bytes.size())
                                         : static_cast<int64_t>(bytes.size() - last - 1);
      // A stream has no width, so its column keeps growing until a line end comes.
      if (onConsole) column %= 50;
      ASSERT_EQ(writer.columnCounter(), column) << "run " << run << " [" << bytes << "]";
    }
  }
}

struct ZoneCase {
  const char* name;
  std::vector<std::string> texts;  // each printed with flag bit 1
  CellPosition cursor;
};
void PrintTo(const ZoneCase& c, std::ostream* out) {
  *out << c.name;
}

class WriterZones : public testing::TestWithParam<ZoneCase> {};

TEST_P(WriterZones, AdvanceToTheNextZone) {
  const ZoneCase& c = GetParam();
  EmulatedConsole console(80, 5);
  ConsoleWriter writer(console);
  for (const std::string& text : c.texts) writer.printText(text, 2);
  EXPECT_EQ(console.cursor(), c.cursor);
  EXPECT_EQ(writer.columnCounter(), c.cursor.column);
}

// Zones are 14 columns wide. Thirteen letters need one blank, but fourteen already stand at a zone
// start and are padded by a whole zone to 28. From column 60 the next start is 70, which leaves 10
// of the 80 columns, too few for a zone, so the line ends instead.
INSTANTIATE_TEST_SUITE_P(
    Zones, WriterZones,
    testing::Values(ZoneCase{"ShortText", {"ab"}, {14, 0}},
                    ZoneCase{"TwoZones", {"ab", "cd"}, {28, 0}},
                    ZoneCase{"ThirteenColumnsGetOneSpace", {"abcdefghijklm"}, {14, 0}},
                    ZoneCase{"FullZoneGoesToTheNext", {"abcdefghijklmn"}, {28, 0}},
                    ZoneCase{"NoRoomForAZoneEndsTheLine", {std::string(60, 'x')}, {0, 1}}),
    [](const testing::TestParamInfo<ZoneCase>& info) { return info.param.name; });

// Eight zones reach column 112, past the 80 at which the console case above would have ended the
// line; on a stream each x is simply followed by 13 blanks.
TEST(WriterZonesRaw, NeverWrapWithoutAWidth) {
  EmulatedConsole console;
  console.setOutputConsole(false);
  ConsoleWriter writer(console);
  for (int zone = 0; zone < 8; ++zone) writer.printText("x", 2);
  std::string expected;
  for (int zone = 0; zone < 8; ++zone) expected.append("x").append(13, ' ');
  EXPECT_EQ(console.rawOutput(), expected);
}

}  // namespace
}  // namespace zopl
