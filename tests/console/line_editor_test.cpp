// Tests of LineEditor: one line edited key by key on an emulated console.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/console_writer.h"
#include "console/emulated_console.h"
#include "console/key_layout.h"
#include "console/key_reader.h"
#include "console/line_editor.h"
#include "support/emulated_screen.h"
#include "support/key_script.h"

namespace zopl {
namespace {

// Counts the cells written while the cursor showed, and the key waits that
// began with it hidden.
class WatchedConsole : public EmulatedConsole {
 public:
  using EmulatedConsole::EmulatedConsole;

  void writeCells(CellPosition at, std::string_view bytes, uint16_t attribute) override {
    if (cursorVisible()) ++writesWithCursorShown;
    EmulatedConsole::writeCells(at, bytes, attribute);
  }
  bool nextInputEvent(InputEvent& event) override {
    if (!cursorVisible()) ++pollsWithCursorHidden;
    return EmulatedConsole::nextInputEvent(event);
  }

  // The test that reads these two counts expects 0 from both: the cursor has to be hidden before
  // cells are written and shown again before the editor polls for the next key.
  int writesWithCursorShown = 0;
  int pollsWithCursorHidden = 0;
};

// Runs an entry on the console to its end, waiting for each key.
Text editLine(Console& console) {
  LineEditor editor(console.device(), console.writer(), console.keys());
  // start() comes before the first key and takeLine() after feed() has answered false, which it
  // does for the key that ends the entry. The loop has no body because feed() does the work;
  // without an Enter in the script takeKey() would go on waiting.
  editor.start();
  while (editor.feed(console.keys().takeKey())) {
  }
  return editor.takeLine();
}

class LineEditorTest : public testing::Test {
 protected:
  explicit LineEditorTest(int16_t width = 40, int16_t height = 4)
      : parts(std::make_unique<WatchedConsole>(width, height)) {}

  std::string edit() { return editLine(parts).str(); }
  // Output before the entry, as a prompt would be.
  void print(const char* text) { writer.printText(text, 0); }

  // The console the editor works on, and the parts of it the tests reach.
  Console parts;
  // The cast holds because the constructor gave parts a WatchedConsole. These references and the
  // script point into parts, which is therefore declared before them.
  WatchedConsole& console = static_cast<WatchedConsole&>(parts.device());
  ConsoleWriter& writer = parts.writer();
  KeyReader& keys = parts.keys();
  KeyScript script{console};
};

struct EditCase {
  const char* name;
  std::function<void(KeyScript&)> keys;
  std::string line;
  size_t beeps = 0;
};

// Each line is the text after the last key. A tab puts in blanks up to the next multiple of 8: at
// position 3 it adds 5, and at 8 it adds a full 8 to reach 16. They become characters of the line,
// and the text behind the cursor moves along.
const EditCase editCases[] = {
    {"typing", [](KeyScript& k) { k.type("12.5e3"); }, "12.5e3"},
    {"insert before the cursor",
     [](KeyScript& k) { k.type("123").press(virtualKey::left).press(virtualKey::left).type("9"); },
     "1923"},
    {"home then delete",
     [](KeyScript& k) { k.type("abc").press(virtualKey::home).press(virtualKey::deleteKey); },
     "bc"},
    {"escape empties the line",
     [](KeyScript& k) { k.type("abc").press(virtualKey::left).press(virtualKey::escape); }, ""},
    {"escape, then typing", [](KeyScript& k) { k.type("abc").press(virtualKey::escape).type("x"); },
     "x"},
    {"backspace at the start",
     [](KeyScript& k) { k.type("abc").press(virtualKey::home).press(virtualKey::back); }, "abc"},
    {"backspace in the middle",
     [](KeyScript& k) { k.type("abcd").press(virtualKey::left).press(virtualKey::back); }, "abd"},
    {"backspace at the end", [](KeyScript& k) { k.type("abc").press(virtualKey::back); }, "ab"},
    {"delete at the end beeps", [](KeyScript& k) { k.type("abc").press(virtualKey::deleteKey); },
     "abc", 1},
    {"delete on an empty line beeps", [](KeyScript& k) { k.press(virtualKey::deleteKey); }, "", 1},
    {"tab at position 3", [](KeyScript& k) { k.type("abc\t"); }, "abc     "},
    {"tab at position 8", [](KeyScript& k) { k.type("abcdefgh\t!"); }, "abcdefgh        !"},
    {"tab at the start", [](KeyScript& k) { k.type("ab").press(virtualKey::home).type("\t"); },
     "        ab"},
    {"alt with keypad 6 and 5", [](KeyScript& k) { k.altKeypad("65"); }, "A"},
    {"home and end",
     [](KeyScript& k) {
       k.type("bc").press(virtualKey::home).type("a").press(virtualKey::end).type("d");
     },
     "abcd"},
    {"right stops at the end",
     [](KeyScript& k) { k.type("ab").press(virtualKey::right).type("c"); }, "abc"},
    {"left stops at the start",
     [](KeyScript& k) { k.type("b").press(virtualKey::left).press(virtualKey::left).type("a"); },
     "ab"},
    {"keys without an action",
     [](KeyScript& k) {
       k.type("ab").press(virtualKey::f1).press(virtualKey::prior).press(virtualKey::insert);
       k.press('A', keyState::leftCtrl).type("c");
     },
     "abc"},
    {"keypad navigation with num lock off",
     [](KeyScript& k) {
       KeyEvent home = keyDownEvent(virtualKey::home, 0);
       home.modifiers &= ~keyState::enhancedKey;
       k.type("bc").push(home).type("a");
     },
     "abc"},
    {"code page characters", [](KeyScript& k) { k.push(characterEvent(0xE9)).type("t"); }, "\xE9t"},
};

TEST_F(LineEditorTest, EditsByTheKeyTable) {
  for (const EditCase& c : editCases) {
    Console freshParts(std::make_unique<WatchedConsole>(40, 4));
    auto& fresh = static_cast<WatchedConsole&>(freshParts.device());
    KeyScript keysOf(fresh);
    c.keys(keysOf);
    keysOf.press(virtualKey::returnKey);
    EXPECT_EQ(editLine(freshParts).str(), c.line) << c.name;
    // The rows come back without trailing blanks, so those of the expected line are cut too: "abc"
    // and 5 blanks become "abc". For an empty line find_last_not_of() gives npos, npos + 1 wraps
    // to 0, and erase(0) leaves it empty.
    EXPECT_EQ(fresh.rows(ScreenPart::window)[0],
              std::string(c.line).erase(c.line.find_last_not_of(' ') + 1))
        << c.name;
    // Enter leaves the cursor behind the last character wherever it stood before: in "1923" it was
    // just after the 9, and yet it must finish in column 4. Blanks from a tab count here, unlike
    // in the row compared above.
    EXPECT_EQ(fresh.cursor(), (CellPosition{static_cast<int16_t>(c.line.size()), 0})) << c.name;
    ASSERT_EQ(fresh.beeps().size(), c.beeps) << c.name;
    for (const BeepRecord& beep : fresh.beeps()) {
      EXPECT_EQ(beep.frequency, 1000) << c.name;
      EXPECT_EQ(beep.milliseconds, 250) << c.name;
    }
    EXPECT_EQ(fresh.pendingInputCount(), 0u) << c.name;
  }
}

TEST_F(LineEditorTest, StartsAfterThePromptAndLeavesTheRestOfTheScreen) {
  console.preset({0, 1}, "below");
  print("Age? ");
  script.type("42")
      .press(virtualKey::home)
      .press(virtualKey::deleteKey)
      .press(virtualKey::returnKey);
  EXPECT_EQ(edit(), "2");
  EXPECT_TRUE(screenIs(console, {"Age? 2", "below", "", ""}));
  EXPECT_EQ(console.cursor(), (CellPosition{6, 0}));
}

TEST_F(LineEditorTest, CtrlEnterEndsTheEntryAndLeavesLaterKeys) {
  script.type("ab").press(virtualKey::returnKey, keyState::leftCtrl).type("c");
  EXPECT_EQ(edit(), "ab");
  // The c was queued behind the Enter. The editor must not read on after the entry ends, or the
  // program's next read would miss it.
  EXPECT_EQ(keys.takeKey(), uint32_t{'c'});
}

TEST_F(LineEditorTest, HidesTheCursorWhileTextChanges) {
  script.type("abc").press(virtualKey::left).press(virtualKey::back).type("\t");
  script.press(virtualKey::escape).type("z").press(virtualKey::returnKey);
  EXPECT_EQ(edit(), "z");
  EXPECT_EQ(console.writesWithCursorShown, 0);
  EXPECT_EQ(console.pollsWithCursorHidden, 0);
  EXPECT_TRUE(console.cursorVisible());
}

TEST_F(LineEditorTest, RestoresAHiddenCursor) {
  console.setCursorVisible(false);
  script.type("a").press(virtualKey::returnKey);
  EXPECT_EQ(edit(), "a");
  EXPECT_FALSE(console.cursorVisible());
}

TEST_F(LineEditorTest, WithoutAConsoleForOutputItEditsWithoutDrawing) {
  console.setOutputConsole(false);
  script.type("12").press(virtualKey::left).type("3").press(virtualKey::returnKey);
  EXPECT_EQ(edit(), "132");
  EXPECT_EQ(console.rawOutput(), "");
}

// A screen too small to draw on (a window of one row) takes the output as
// bytes: the editor edits there as it does without a screen, and echoes nothing.
class OneRowLineEditorTest : public LineEditorTest {
 protected:
  OneRowLineEditorTest() : LineEditorTest(20, 1) {}
};

TEST_F(OneRowLineEditorTest, ItEditsWithoutDrawing) {
  script.type("12").press(virtualKey::left).type("3").press(virtualKey::returnKey);
  EXPECT_EQ(edit(), "132");
  EXPECT_EQ(console.rawOutput(), "");
  EXPECT_TRUE(screenIs(console, {""}));
}

class NarrowLineEditorTest : public LineEditorTest {
 protected:
  // Ten columns and three rows: position p of an entry that starts in column 0 stands p / 10 rows
  // below its start, in column p % 10.
  NarrowLineEditorTest() : LineEditorTest(10, 3) {}
};

TEST_F(NarrowLineEditorTest, ALongEntryWrapsOntoTheNextRows) {
  script.type("abcdefghijklmnopqrstuvwxy").press(virtualKey::home).type("X");
  script.press(virtualKey::end).press(virtualKey::returnKey);
  EXPECT_EQ(edit(), "Xabcdefghijklmnopqrstuvwxy");
  EXPECT_TRUE(screenIs(console, {"Xabcdefghi", "jklmnopqrs", "tuvwxy"}));
  EXPECT_EQ(console.cursor(), (CellPosition{6, 2}));
}

TEST_F(NarrowLineEditorTest, MovesCrossRowEdgesInReadingOrder) {
  // Three moves left take the cursor from 12 to 9, across the row edge at 10. The < goes in there
  // and leaves it at 10; two moves right bring it to 12, in front of the l.
  script.type("abcdefghijkl").press(virtualKey::left).press(virtualKey::left);
  script.press(virtualKey::left).type("<").press(virtualKey::right).press(virtualKey::right);
  script.type(">").press(virtualKey::returnKey);
  // Left from column 0 of the second row went to the last column of the first.
  EXPECT_EQ(edit(), "abcdefghi<jk>l");
  EXPECT_TRUE(screenIs(console, {"abcdefghi<", "jk>l", ""}));
}

TEST_F(NarrowLineEditorTest, UpAndDownMoveByARow) {
  // Up and Down change the position by the width, 10, and are refused if that leaves the text: 6 -
  // 10 is below 0, and 28 + 10 is past the end at 28. Landing on the end itself is allowed, as 17
  // + 10 = 27 shows.
  script.type("abcdefghijklmnopqrstuvwxy");
  script.press(virtualKey::up).type("X");                        // p 25 -> 15
  script.press(virtualKey::up).press(virtualKey::up).type("Y");  // 16 -> 6; the second is refused
  script.press(virtualKey::down).press(virtualKey::down).type("Z");  // 7 -> 17 -> 27
  script.press(virtualKey::down).type("W");  // refused: no row below the end
  script.press(virtualKey::returnKey);
  EXPECT_EQ(edit(), "abcdefYghijklmnoXpqrstuvwxyZW");
  EXPECT_TRUE(screenIs(console, {"abcdefYghi", "jklmnoXpqr", "stuvwxyZW"}));
  EXPECT_EQ(console.cursor(), (CellPosition{9, 2}));
}

TEST_F(NarrowLineEditorTest, TypingOnTheBottomRowScrolls) {
  print("line0\r\nline1\r\n");
  script.type("abcdefghij");
  script.press(virtualKey::returnKey);
  EXPECT_EQ(edit(), "abcdefghij");
  // The cursor went on to a fresh bottom row, so the entry owes nothing.
  EXPECT_TRUE(screenIs(console, {"line1", "abcdefghij", ""}));
  EXPECT_EQ(console.cursor(), (CellPosition{0, 2}));
  EXPECT_FALSE(writer.pendingLineFeed());
}

TEST_F(NarrowLineEditorTest, ALongEntryOnTheBottomRowScrollsAndStaysEditable) {
  print("line0\r\nline1\r\n");
  // Three rows of text starting on the bottom row scroll the screen twice, so the row where the
  // entry starts has to move up with it. Up then goes from 25 to 15, and the X lands there.
  script.type("abcdefghijklmnopqrstuvwxy").press(virtualKey::up).type("X");
  script.press(virtualKey::returnKey);
  EXPECT_EQ(edit(), "abcdefghijklmnoXpqrstuvwxy");
  EXPECT_TRUE(screenIs(console, {"abcdefghij", "klmnoXpqrs", "tuvwxy"}));
  EXPECT_EQ(console.cursor(), (CellPosition{6, 2}));
}

TEST_F(NarrowLineEditorTest, InsertingThatPushesTextPastTheBottomScrolls) {
  print("top\r\n");
  script.type("abcdefghijklmnopqrs");
  // The cursor goes back from 19 to 14, in the middle of the text. It is the end of the text and
  // not the cursor that runs off the bottom: 22 characters need a third row, and the line "top"
  // scrolls away for it.
  for (int i = 0; i < 5; ++i) script.press(virtualKey::left);
  script.type("XY").type("-").press(virtualKey::returnKey);
  EXPECT_EQ(edit(), "abcdefghijklmnXY-opqrs");
  EXPECT_TRUE(screenIs(console, {"abcdefghij", "klmnXY-opq", "rs"}));
  EXPECT_EQ(console.cursor(), (CellPosition{2, 2}));
}

TEST_F(NarrowLineEditorTest, AnOwedLineFeedComesBeforeTheFirstCharacter) {
  print("\r\n\r\n0123456789");
  // Ten characters fill the bottom row exactly, and the writer holds back the line feed that would
  // scroll. The rest of the test depends on that state, hence the ASSERT.
  ASSERT_TRUE(writer.pendingLineFeed());
  script.type("ab").press(virtualKey::returnKey);
  EXPECT_EQ(edit(), "ab");
  EXPECT_TRUE(screenIs(console, {"", "0123456789", "ab"}));
  EXPECT_EQ(console.cursor(), (CellPosition{2, 2}));
}

TEST_F(NarrowLineEditorTest, PlacingTheCursorClearsAnOwedLineFeed) {
  print("\r\n\r\n0123456789");
  script.press(virtualKey::returnKey);
  EXPECT_EQ(edit(), "");
  // The owed line feed is carried out and not just forgotten: the full row has moved up one, and
  // the cursor stands at the start of a fresh bottom row.
  EXPECT_FALSE(writer.pendingLineFeed());
  EXPECT_TRUE(screenIs(console, {"", "0123456789", ""}));
  EXPECT_EQ(console.cursor(), (CellPosition{0, 2}));
}

TEST_F(NarrowLineEditorTest, DeletingAcrossRowsBlanksTheFreedCells) {
  // Of the 12 letters, k and l stand on the second row. With three deleted, 9 are left and all fit
  // on the first, so the two cells below must be written over with blanks.
  script.type("abcdefghijkl").press(virtualKey::home).press(virtualKey::deleteKey);
  script.press(virtualKey::deleteKey).press(virtualKey::deleteKey).press(virtualKey::returnKey);
  EXPECT_EQ(edit(), "defghijkl");
  EXPECT_TRUE(screenIs(console, {"defghijkl", "", ""}));
  EXPECT_EQ(console.cursor(), (CellPosition{9, 0}));
}

// A terminal resized while an entry waits for its key: whatever the sizes
// in between, the entry stands on one row at the end, once, and typing goes
// on in it.
class ResizedEntryTest : public LineEditorTest {
 protected:
  ResizedEntryTest() : LineEditorTest(80, 25) {}
};

struct ResizeStep {
  int16_t width;
  int16_t height;
  std::vector<uint32_t> keys;  // typed in that size
};

TEST_F(ResizedEntryTest, TheEntryStandsOnOneRowAfterAnySizes) {
  struct Case {
    const char* name;
    int rowsBefore;  // output rows above the entry
    std::vector<ResizeStep> steps;
    std::string line;
  };
  using namespace keyCode;
  // Keys go in at the cursor kept through the resizes: in "lower with a key between" Left and 7
  // turn 12345 into 123475, and after the next resize the 8 goes in behind the 7, giving 1234785.
  const Case cases[] = {
      {"lower and back", 20, {{80, 10, {}}, {80, 25, {home, '9', end, '8'}}}, "9123458"},
      {"lower, back, lower again", 20, {{80, 10, {}}, {80, 25, {}}, {80, 12, {'8'}}}, "123458"},
      {"lower with a key between", 20, {{80, 10, {left, '7'}}, {80, 25, {'8'}}}, "1234785"},
      {"high up the screen", 2, {{80, 10, {}}, {80, 25, {home, '9'}}}, "912345"},
      {"narrower than the entry and back", 20, {{6, 25, {}}, {80, 25, {'8'}}}, "123458"},
      {"narrow and low, then wide", 20, {{5, 4, {}}, {4, 3, {}}, {80, 25, {home, '9'}}}, "912345"},
      {"typing in a narrow size", 20, {{6, 8, {home, '9'}}, {60, 20, {end, '8'}}}, "9123458"},
      {"taller", 20, {{80, 40, {'8'}}, {80, 25, {'9'}}}, "1234589"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    // The cases share the fixture's console, so each begins by setting the size back and clearing
    // what the last one left.
    console.resizeAroundCursor(80, 25);
    writer.clearScreen(clearDefaultMode);
    // With 20 rows above it the entry begins on row 20, below the edge of a screen of 10 or 12
    // rows, so shrinking has to move it; with 2 rows it lies within the smaller size.
    for (int row = 0; row < test.rowsBefore; ++row) {
      writer.printText("row " + std::to_string(row), printLineEnd);
    }
    print("n? ");
    LineEditor editor(parts.device(), parts.writer(), parts.keys());
    editor.start();
    for (uint32_t code : {'1', '2', '3', '4', '5'}) editor.feed(code);
    for (const ResizeStep& step : test.steps) {
      console.resizeAroundCursor(step.width, step.height);
      for (uint32_t code : step.keys) ASSERT_TRUE(editor.feed(code));
    }
    const std::vector<std::string> rows = console.rows();
    const std::string shown = "n? " + test.line;
    int entryRow = -1;
    for (size_t row = 0; row < rows.size(); ++row) {
      // A row belongs to the entry if it has the prompt or "234", which every expected line
      // contains. Looking for either finds a leftover piece of an old drawing as well as a whole
      // second copy.
      if (rows[row].find("n? ") == std::string::npos && rows[row].find("234") == std::string::npos)
        continue;
      EXPECT_EQ(entryRow, -1) << "a second copy on row " << row << ": " << rows[row];
      entryRow = static_cast<int>(row);
      EXPECT_EQ(rows[row], shown);
    }
    ASSERT_NE(entryRow, -1);
    EXPECT_EQ(console.cursor().row, entryRow);
    editor.feed(enter);
    EXPECT_EQ(editor.takeLine().str(), test.line);
    EXPECT_EQ(console.cursor(),
              (CellPosition{static_cast<int16_t>(shown.size()), static_cast<int16_t>(entryRow)}));
  }
}

// The entry is drawn again at the poll after the resize, before any key.
TEST_F(ResizedEntryTest, AResizeIsDrawnWithoutAKey) {
  print("n? ");
  LineEditor editor(parts.device(), parts.writer(), parts.keys());
  editor.start();
  script.type("12345");
  ASSERT_TRUE(editor.feedBufferedKeys());
  console.resizeAroundCursor(6, 25);
  // No key is waiting at this call; the new size alone makes the editor draw again. Six columns
  // take "n? 123" and leave 45 for the next row, and the prompt is kept although the editor did
  // not write it.
  ASSERT_TRUE(editor.feedBufferedKeys());
  const auto topRows = [this] {
    const std::vector<std::string> rows = console.rows();
    return std::vector<std::string>(rows.begin(), rows.begin() + 3);
  };
  EXPECT_EQ(topRows(), (std::vector<std::string>{"n? 123", "45", ""}));
  console.resizeAroundCursor(80, 25);
  ASSERT_TRUE(editor.feedBufferedKeys());
  EXPECT_EQ(topRows(), (std::vector<std::string>{"n? 12345", "", ""}));
  EXPECT_EQ(console.cursor(), (CellPosition{8, 0}));
}

}  // namespace
}  // namespace zopl
