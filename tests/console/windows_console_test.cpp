// The Windows console device against the real kernel32 calls. Built only for
// Windows; the tests that draw need a console and skip without one (under
// wine, run them inside a terminal: see docs/windows.md).
#ifdef _WIN32

#include <windows.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "console/console.h"
#include "support/temp_dir.h"
#include "terminal/windows/windows_console.h"

namespace zopl {
namespace {

// Points a standard handle at a file for the life of the object.
class RedirectedHandle {
 public:
  // saved_ is read in the initializer list, before SetStdHandle replaces the handle, so that the
  // destructor can put it back. OPEN_ALWAYS creates a missing file and keeps the content of an
  // existing one; the share flags let a test read the file while this handle is open. A failed
  // open installs INVALID_HANDLE_VALUE, which is why the tests check opened() first.
  RedirectedHandle(DWORD which, const std::string& path, DWORD access)
      : which_(which), saved_(GetStdHandle(which)) {
    file_ = CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                        OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    SetStdHandle(which_, file_);
  }
  // Puts the old handle back before closing the file, so the standard handle does not name a
  // closed one. A device declared after this object is destroyed before it, while the redirection
  // still holds.
  ~RedirectedHandle() {
    SetStdHandle(which_, saved_);
    if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
  }
  bool opened() const { return file_ != INVALID_HANDLE_VALUE; }

 private:
  DWORD which_;
  HANDLE saved_;
  HANDLE file_;
};

TEST(WindowsConsoleRedirected, OutputToAFileIsRawAndHeldUntilFlushed) {
  TempDir folder("zopl-windows-");
  const std::string path = folder.file("out").string();
  RedirectedHandle output(STD_OUTPUT_HANDLE, path, GENERIC_WRITE);
  ASSERT_TRUE(output.opened());
  WindowsConsole device;
  EXPECT_EQ(device.outputScreen(), nullptr);
  ScreenInfo info;
  EXPECT_FALSE(device.queryScreen(info));
  EXPECT_TRUE(device.writeRaw(std::string_view("a\a\tb\r\n\0z", 8)));
  EXPECT_EQ(readFileBytes(path), "");
  device.flush();
  EXPECT_EQ(readFileBytes(path), std::string("a\a\tb\r\n\0z", 8));
}

TEST(WindowsConsoleRedirected, TheWriterPassesBytesThroughWithCrLf) {
  TempDir folder("zopl-windows-");
  const std::string path = folder.file("out").string();
  {
    // The test calls no flush itself: leaving the block destroys console and then the redirection,
    // and the file is read after that.
    RedirectedHandle output(STD_OUTPUT_HANDLE, path, GENERIC_WRITE);
    ASSERT_TRUE(output.opened());
    Console console(std::make_unique<WindowsConsole>());
    console.printText("abc\a", 1);
    console.clearScreen(clearDefaultMode);
    console.printText("", 1);
  }
  // The first CR LF ends "abc\a", the second comes from the empty text; clearScreen adds no bytes.
  EXPECT_EQ(readFileBytes(path), "abc\a\r\n\r\n");
}

TEST(WindowsConsoleRedirected, LargeOutputGoesOutWithoutAFlush) {
  TempDir folder("zopl-windows-");
  const std::string path = folder.file("out").string();
  RedirectedHandle output(STD_OUTPUT_HANDLE, path, GENERIC_WRITE);
  ASSERT_TRUE(output.opened());
  WindowsConsole device;
  const std::string block(300000, 'x');
  // No flush follows, so the whole block, its tail included, must be in the file when writeRaw
  // returns.
  EXPECT_TRUE(device.writeRaw(block));
  EXPECT_EQ(readFileBytes(path), block);
}

TEST(WindowsConsoleRedirected, AFailedWriteDropsTheRest) {
  TempDir folder("zopl-windows-");
  const std::string path = folder.file("out").string();
  { std::ofstream(path) << ""; }
  // A handle without write access refuses every WriteFile.
  RedirectedHandle output(STD_OUTPUT_HANDLE, path, GENERIC_READ);
  ASSERT_TRUE(output.opened());
  WindowsConsole device;
  // The result is not checked here, since the bytes may just be held until the flush. Once that
  // has failed, further writes must answer false.
  device.writeRaw("lost");
  device.flush();
  EXPECT_FALSE(device.writeRaw("later"));
  device.flush();
  EXPECT_EQ(readFileBytes(path), "");
}

TEST(WindowsConsoleRedirected, InputFromAFileIsNoConsole) {
  TempDir folder("zopl-windows-");
  const std::string path = folder.file("in").string();
  { std::ofstream(path) << "12\r\n"; }
  RedirectedHandle input(STD_INPUT_HANDLE, path, GENERIC_READ);
  ASSERT_TRUE(input.opened());
  WindowsConsole device;
  EXPECT_FALSE(device.isInputConsole());
  InputEvent event;
  EXPECT_FALSE(device.nextInputEvent(event));
}

// The process's own console; the tests skip when there is none.
class WindowsConsoleScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    // The tests read fixed columns up to 8 and use up to three rows from the window's top, which
    // this least size covers. After a skip the test body does not run, so output_ may stay null.
    if (!device_.queryScreen(info_) || info_.width < 20 || info_.height < 4) {
      GTEST_SKIP() << "no console on the standard output";
    }
    output_ = GetStdHandle(STD_OUTPUT_HANDLE);
    row_ = info_.window.top;
  }

  // Reads the cells back through kernel32 and not the device, so the check does not depend on the
  // code under test. A read past the right edge goes on in the next row, and the text is cut to
  // the count really read.
  std::string characters(CellPosition at, int count) {
    std::string text(static_cast<std::size_t>(count), '\0');
    DWORD read = 0;
    ReadConsoleOutputCharacterA(output_, text.data(), static_cast<DWORD>(count),
                                COORD{at.column, at.row}, &read);
    text.resize(read);
    return text;
  }

  // If the call fails the result stays 0, which no test here expects as an attribute.
  WORD attributeAt(CellPosition at) {
    WORD attribute = 0;
    DWORD read = 0;
    ReadConsoleOutputAttribute(output_, &attribute, 1, COORD{at.column, at.row}, &read);
    return attribute;
  }

  WindowsConsole device_;
  ScreenInfo info_;
  HANDLE output_ = nullptr;
  // Buffer row at the top of the visible window; cell positions count from the buffer's origin,
  // not the window's.
  int16_t row_ = 0;
};

TEST_F(WindowsConsoleScreen, CellsLandWithTheirAttribute) {
  device_.fillCharacters({0, row_}, info_.width, ' ');
  // Five bytes take five cells, columns 3 to 7: the tab and the bell are stored as characters
  // instead of being acted on.
  device_.writeCells({3, row_}, "a\tb\x07\xE9", 0x1E);
  EXPECT_EQ(characters({0, row_}, 9), "   a\tb\x07\xE9 ");
  EXPECT_EQ(attributeAt({3, row_}), 0x1E);
  EXPECT_EQ(attributeAt({7, row_}), 0x1E);
}

TEST_F(WindowsConsoleScreen, FillsContinueOnTheNextRow) {
  // Four cells from here cover the last two columns and the first two of the next row: at a width
  // of 80 these are 78, 79, 0 and 1.
  const int16_t last = static_cast<int16_t>(info_.width - 2);
  device_.fillCharacters({0, row_}, info_.width * 2, '.');
  device_.fillAttributes({0, row_}, info_.width * 2, 7);
  device_.fillCharacters({last, row_}, 4, '#');
  device_.fillAttributes({last, row_}, 4, 0x2F);
  EXPECT_EQ(characters({last, row_}, 5), "####.");
  EXPECT_EQ(attributeAt({0, static_cast<int16_t>(row_ + 1)}), 0x2F);
  // Column 2 is the first cell beyond those four, so it keeps the attribute of the wider fill.
  EXPECT_EQ(attributeAt({2, static_cast<int16_t>(row_ + 1)}), 7);
}

TEST_F(WindowsConsoleScreen, ScrollingMovesRowsUpAndBlanksTheFreedOnes) {
  // Rectangle sides are inclusive, so the right one is the last column and not the width.
  const int16_t right = static_cast<int16_t>(info_.width - 1);
  const std::string rows[] = {"one", "two", "three"};
  for (int16_t i = 0; i < 3; ++i) {
    device_.fillCharacters({0, static_cast<int16_t>(row_ + i)}, info_.width, ' ');
    device_.writeCells({0, static_cast<int16_t>(row_ + i)}, rows[i], 7);
  }
  // Three rows move up by one: "two" and "three" take the first two rows, "one" is lost, and the
  // freed third row gets blanks with attribute 0x47.
  device_.scrollUp({0, row_, right, static_cast<int16_t>(row_ + 2)}, 1, 0x47);
  EXPECT_EQ(characters({0, row_}, 3), "two");
  EXPECT_EQ(characters({0, static_cast<int16_t>(row_ + 1)}, 5), "three");
  EXPECT_EQ(characters({0, static_cast<int16_t>(row_ + 2)}, 5), "     ");
  EXPECT_EQ(attributeAt({0, static_cast<int16_t>(row_ + 2)}), 0x47);

  // More rows than the area holds: everything in it is blank.
  device_.scrollUp({0, row_, right, static_cast<int16_t>(row_ + 1)}, 5, 7);
  EXPECT_EQ(characters({0, row_}, 5), "     ");
  EXPECT_EQ(characters({0, static_cast<int16_t>(row_ + 1)}, 5), "     ");
}

TEST_F(WindowsConsoleScreen, CursorPlacementAndVisibility) {
  // The setting belongs to the console and not to the test, so it is put back at the end.
  const bool wasVisible = device_.cursorVisible();
  device_.setCursorPosition({5, row_});
  ScreenInfo after;
  ASSERT_TRUE(device_.queryScreen(after));
  EXPECT_EQ(after.cursor, (CellPosition{5, row_}));
  device_.setCursorVisible(false);
  EXPECT_FALSE(device_.cursorVisible());
  device_.setCursorVisible(true);
  EXPECT_TRUE(device_.cursorVisible());
  device_.setCursorVisible(wasVisible);
}

// The console's own code page and the one a script is shown in: box art of
// 437 on a console in 437, and on one in 65001 UTF-8 text (a byte outside
// any sequence as its 437 glyph) and box art of 437 alike, read back from
// the console's cells as the characters a user sees. Wide characters are
// left out: Wine's console shows each of their two halves.
TEST(WindowsConsoleCodePages, TheConsoleShowsWhatTheScriptMeans) {
  const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  CONSOLE_SCREEN_BUFFER_INFO screen;
  if (!GetConsoleScreenBufferInfo(output, &screen) || screen.dwSize.X < 20) {
    GTEST_SKIP() << "no console on the standard output";
  }
  struct Case {
    UINT console;
    ConsoleCodePage shownIn;
    std::string printed;
    std::u16string seen;
  };
  const Case cases[] = {
      {437, ConsoleCodePage::cp437, "\xDA\xC4\xBF \x82t\x82 \xB3",
       u"\u250C\u2500\u2510 \u00E9t\u00E9 \u2502"},
      {65001, ConsoleCodePage::utf8, "caf\xC3\xA9 \xE2\x82\xAC \xE9", u"caf\u00E9 \u20AC \u0398"},
      // Code page 65001 has no glyph for a byte alone: the device draws 437's.
      {65001, ConsoleCodePage::cp437, "\xDA\xC4\xBF \x82\x01", u"\u250C\u2500\u2510 \u00E9\u263A"},
  };
  const UINT before = GetConsoleOutputCP();
  const SHORT row = screen.srWindow.Top;
  for (const Case& test : cases) {
    if (!SetConsoleOutputCP(test.console)) {
      ADD_FAILURE() << "the console takes no code page " << test.console;
      continue;
    }
    Console console(std::make_unique<WindowsConsole>());
    console.setCodePage(test.shownIn);
    Screen& shown = *console.device().outputScreen();
    shown.fillCharacters({0, row}, screen.dwSize.X, ' ');
    shown.setCursorPosition({0, row});
    console.printText(test.printed, 0);
    std::u16string seen(test.seen.size(), u'\0');
    DWORD read = 0;
    ReadConsoleOutputCharacterW(output, reinterpret_cast<wchar_t*>(seen.data()),
                                static_cast<DWORD>(seen.size()), COORD{0, row}, &read);
    seen.resize(read);
    EXPECT_TRUE(seen == test.seen) << "console " << test.console << ", shown in "
                                   << (test.shownIn == ConsoleCodePage::utf8 ? "UTF-8" : "437");
  }
  SetConsoleOutputCP(before);
}

// The console's input queue, fed with WriteConsoleInputA.
class WindowsConsoleInput : public ::testing::Test {
 protected:
  void SetUp() override {
    input_ = GetStdHandle(STD_INPUT_HANDLE);
    if (!device_.isInputConsole()) GTEST_SKIP() << "no console on the standard input";
    // Drops events that were waiting already, so that a test first reads what it pushed itself.
    FlushConsoleInputBuffer(input_);
  }
  void TearDown() override {
    // TearDown also runs after a skipped SetUp, so the check for a console is repeated.
    if (device_.isInputConsole()) FlushConsoleInputBuffer(input_);
  }

  // A failed ASSERT returns only from this helper, which must be void for that: the test is marked
  // as failed but goes on.
  void push(const INPUT_RECORD& record) {
    DWORD written = 0;
    ASSERT_TRUE(WriteConsoleInputA(input_, &record, 1, &written));
    ASSERT_EQ(written, 1u);
  }

  WindowsConsole device_;
  HANDLE input_ = nullptr;
};

TEST_F(WindowsConsoleInput, SetUpLetsTheSystemHandleCtrlC) {
  DWORD mode = 0;
  ASSERT_TRUE(GetConsoleMode(input_, &mode));
  // With this flag the system turns Ctrl+C into a control event; without it Ctrl+C would arrive as
  // an ordinary key.
  EXPECT_NE(mode & ENABLE_PROCESSED_INPUT, 0u);
}

TEST_F(WindowsConsoleInput, KeyEventsComeThroughOneAtATime) {
  INPUT_RECORD key{};
  key.EventType = KEY_EVENT;
  key.Event.KeyEvent.bKeyDown = TRUE;
  key.Event.KeyEvent.wRepeatCount = 3;
  key.Event.KeyEvent.wVirtualKeyCode = 0x25;
  key.Event.KeyEvent.wVirtualScanCode = 0x4B;
  key.Event.KeyEvent.uChar.AsciiChar = 0;
  key.Event.KeyEvent.dwControlKeyState = ENHANCED_KEY | SHIFT_PRESSED;
  INPUT_RECORD mouse{};
  mouse.EventType = MOUSE_EVENT;
  // Differs from key only in the three fields set below. 0xE9 is negative in a signed CHAR and
  // must still come back as 233.
  INPUT_RECORD release = key;
  release.Event.KeyEvent.bKeyDown = FALSE;
  release.Event.KeyEvent.wRepeatCount = 1;
  release.Event.KeyEvent.uChar.AsciiChar = static_cast<CHAR>(0xE9);
  push(key);
  push(mouse);
  push(release);

  InputEvent event;
  ASSERT_TRUE(device_.nextInputEvent(event));
  EXPECT_EQ(event.kind, InputEvent::Kind::key);
  EXPECT_TRUE(event.key.keyDown);
  // A repeat count of 3 stays one event; it is not split into three.
  EXPECT_EQ(event.key.repeatCount, 3);
  EXPECT_EQ(event.key.virtualKey, 0x25);
  EXPECT_EQ(event.key.scanCode, 0x4B);
  EXPECT_EQ(event.key.character, 0);
  EXPECT_EQ(event.key.modifiers, keyState::enhancedKey | keyState::shift);
  ASSERT_TRUE(device_.nextInputEvent(event));
  EXPECT_EQ(event.kind, InputEvent::Kind::mouse);
  ASSERT_TRUE(device_.nextInputEvent(event));
  EXPECT_EQ(event.kind, InputEvent::Kind::key);
  EXPECT_FALSE(event.key.keyDown);
  EXPECT_EQ(event.key.character, 0xE9);
  // A console may add events of its own (wine adds a Shift key); once they
  // are read, the empty queue answers false without waiting.
  int extra = 0;
  while (device_.nextInputEvent(event) && extra < 100) ++extra;
  EXPECT_LT(extra, 100);
}

// A console in 437 gives a character typed as its byte, as ever; one in
// 65001 gives its code point and its byte of 437 (none where 437 has none).
TEST_F(WindowsConsoleInput, CharactersComeAsTheConsolesCodePageHasThem) {
  struct Case {
    UINT console;
    wchar_t typed;
    uint8_t character;
    char32_t codePoint;
  };
  const Case cases[] = {
      {437, L'\u00E9', 0x82, 0},           {437, L'\u2502', 0xB3, 0},
      {65001, L'\u00E9', 0x82, U'\u00E9'}, {65001, L'\u2502', 0xB3, U'\u2502'},
      {65001, L'\u4E2D', 0, U'\u4E2D'},    {65001, L'a', 'a', 0},
  };
  const UINT before = GetConsoleCP();
  for (const Case& test : cases) {
    if (!SetConsoleCP(test.console)) {
      ADD_FAILURE() << "the console takes no input code page " << test.console;
      continue;
    }
    FlushConsoleInputBuffer(input_);
    INPUT_RECORD key{};
    key.EventType = KEY_EVENT;
    key.Event.KeyEvent.bKeyDown = TRUE;
    key.Event.KeyEvent.wRepeatCount = 1;
    key.Event.KeyEvent.uChar.UnicodeChar = test.typed;
    DWORD written = 0;
    ASSERT_TRUE(WriteConsoleInputW(input_, &key, 1, &written));
    InputEvent event;
    bool found = false;
    // Wine may put a key of its own around it: the one with a character is ours.
    for (int tries = 0; tries < 10 && !found && device_.nextInputEvent(event); ++tries) {
      found = event.kind == InputEvent::Kind::key && event.key.keyDown &&
              (event.key.character != 0 || event.key.codePoint != 0);
    }
    ASSERT_TRUE(found) << test.console << " " << static_cast<int>(test.typed);
    EXPECT_EQ(event.key.character, test.character) << test.console << " " << int(test.typed);
    EXPECT_EQ(event.key.codePoint, test.codePoint) << test.console << " " << int(test.typed);
  }
  SetConsoleCP(before);
}

// The keys of one read: each pushed, then every event read until none is left.
struct Typed {
  wchar_t unit;  // the UTF-16 unit of the key's character; 0 for Shift
  bool down = true;
};

INPUT_RECORD recordOf(Typed typed) {
  INPUT_RECORD key{};
  key.EventType = KEY_EVENT;
  key.Event.KeyEvent.bKeyDown = typed.down ? TRUE : FALSE;
  key.Event.KeyEvent.wRepeatCount = 1;
  key.Event.KeyEvent.wVirtualKeyCode = typed.unit == 0 ? VK_SHIFT : 0;
  key.Event.KeyEvent.uChar.UnicodeChar = typed.unit;
  return key;
}

// A character beyond the Basic Multilingual Plane comes from a console in
// 65001 as two keys, which make one; half of one alone is U+FFFD.
TEST_F(WindowsConsoleInput, BothHalvesOfACharacterMakeOneKey) {
  struct Case {
    const char* name;
    std::vector<std::vector<Typed>> reads;
    std::u32string seen;
  };
  const wchar_t high = 0xD83D, low = 0xDE00, otherHigh = 0xD83C, otherLow = 0xDF89;
  const Case cases[] = {
      {"a pair", {{{high}, {low}}}, U"\U0001F600"},
      {"a pair in two reads", {{{high}}, {{low}}}, U"\U0001F600"},
      {"a pair with releases", {{{high}, {high, false}, {low}, {low, false}}}, U"\U0001F600"},
      {"a pair round a Shift", {{{high}, {0}, {low}}}, U"\U0001F600"},
      {"two pairs and a letter",
       {{{'a'}, {otherHigh}}, {{otherLow}, {high}, {low}, {'b'}}},
       U"a\U0001F389\U0001F600b"},
      {"a first half alone", {{{high}, {'a'}}}, U"\uFFFDa"},
      {"a first half alone in its read", {{{high}}, {{'a'}}}, U"\uFFFDa"},
      {"two first halves", {{{otherHigh}, {high}, {low}}}, U"\uFFFD\U0001F600"},
      {"a second half alone", {{{'a'}, {low}, {'b'}}}, U"a\uFFFDb"},
  };
  const UINT before = GetConsoleCP();
  ASSERT_TRUE(SetConsoleCP(CP_UTF8));
  for (const Case& test : cases) {
    WindowsConsole device;
    FlushConsoleInputBuffer(input_);
    std::u32string seen;
    for (const std::vector<Typed>& read : test.reads) {
      for (const Typed& typed : read) {
        const INPUT_RECORD key = recordOf(typed);
        DWORD written = 0;
        ASSERT_TRUE(WriteConsoleInputW(input_, &key, 1, &written));
      }
      InputEvent event;
      for (int events = 0; events < 100 && device.nextInputEvent(event); ++events) {
        if (event.kind != InputEvent::Kind::key || !event.key.keyDown) continue;
        if (event.key.codePoint != 0) {
          seen += event.key.codePoint;
        } else if (event.key.character != 0) {
          seen += static_cast<char32_t>(event.key.character);
        }
      }
    }
    EXPECT_TRUE(seen == test.seen) << test.name;
  }
  SetConsoleCP(before);
}

// The system calls the handler on a thread of its own.
class WindowsConsoleInputThreaded : public WindowsConsoleInput {};

TEST_F(WindowsConsoleInputThreaded, ControlEventsReachTheHandler) {
  std::atomic<int> seen{-1};
  // Runs on another thread, so seen is atomic; -1 means not called yet. Returning true marks the
  // event as handled, which keeps the default action from ending the test process.
  device_.setControlHandler([&seen](int event) {
    seen = event;
    return true;
  });
  ASSERT_TRUE(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0));
  // Delivery is asynchronous; the bound only keeps a console that never
  // delivers from hanging the test.
  for (int i = 0; i < 500 && seen.load() < 0; ++i) Sleep(10);
  // The handler refers to the local variable seen, so it is removed before the test returns.
  device_.setControlHandler(nullptr);
  EXPECT_EQ(seen.load(), controlEvent::interrupt);
}

}  // namespace
}  // namespace zopl

#endif  // _WIN32
