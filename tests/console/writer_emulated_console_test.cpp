// Tests of the writer on EmulatedConsole, and of the emulated console's input.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "console/emulated_console.h"
#include "support/emulated_screen.h"

namespace zopl {
namespace {

// Drives EmulatedConsole through its two halves: an input queue with its own clock and control
// handler, and a grid of cells with a window and a cursor. The input tests build key events with
// this helper and read them back through nextInputEvent. The screen tests mostly lay text down
// with preset, change it, and compare the rows through screenIs.
InputEvent keyWith(uint8_t character) {
  InputEvent event;
  event.key.character = character;
  return event;
}

TEST(EmulatedConsoleInput, EventsComeOutWhenTheirTimeHasCome) {
  EmulatedConsole console;
  console.pushInputAt(100, keyWith('a'));
  console.pushInput(keyWith('b'));
  console.pushInputAt(50, keyWith('c'));
  // Due at the same time as 'c', so the order of pushing decides and gives "cd"; 'a' was pushed
  // first but is due at 100 and comes last.
  console.pushInputAt(50, keyWith('d'));
  std::string seen;
  InputEvent event;
  const auto drain = [&] {
    while (console.nextInputEvent(event)) seen += static_cast<char>(event.key.character);
    seen += '|';
  };
  drain();
  console.advance(50);
  drain();
  console.sleep(50);
  drain();
  EXPECT_EQ(seen, "b|cd|a|");
  EXPECT_EQ(console.now(), 100);
  EXPECT_EQ(console.pendingInputCount(), 0u);
}

TEST(EmulatedConsoleInput, ControlEventsGoToTheHandlerOrTheDefaultAction) {
  EmulatedConsole console;
  EXPECT_FALSE(console.raiseControl(controlEvent::interrupt));
  int received = -1;
  console.setControlHandler([&](int event) {
    received = event;
    return event == controlEvent::interrupt;
  });
  EXPECT_TRUE(console.raiseControl(controlEvent::interrupt));
  EXPECT_FALSE(console.raiseControl(controlEvent::close));
  EXPECT_EQ(received, controlEvent::close);
  // One for the raise before a handler was set, one for close, where the handler returned false.
  EXPECT_EQ(console.defaultActions(), 2);
}

TEST(EmulatedConsoleThreaded, ControlEventFromAnotherThreadWhileInputIsRead) {
  EmulatedConsole console;
  std::atomic<int> handled{0};
  console.setControlHandler([&](int) {
    handled.fetch_add(1);
    return true;
  });
  std::thread other([&] {
    for (int i = 0; i < 100; ++i) {
      console.raiseControl(controlEvent::breakKey);
      console.pushInput(keyWith('k'));
    }
  });
  int keys = 0;
  InputEvent event;
  // Spins until 100 keys have come, so a lost push would hang the test here.
  while (keys < 100) {
    if (console.nextInputEvent(event)) ++keys;
  }
  other.join();
  EXPECT_EQ(handled.load(), 100);
}

TEST(EmulatedConsoleScreen, ScrollsWholeAndPartialAreasAndFillsInReadingOrder) {
  EmulatedConsole console(4, 4);
  for (int16_t row = 0; row < 4; ++row) console.preset({0, row}, std::string(4, 'a' + row));
  console.scrollUp({0, 0, 3, 3}, 1, 0x20);
  EXPECT_TRUE(screenIs(console, {"bbbb", "cccc", "dddd", ""}));
  EXPECT_EQ(console.cell({0, 3}).attribute, 0x20);
  // The rectangle is left, top, right, bottom, ends included: columns 1 and 2 of rows 1 to 3 move,
  // columns 0 and 3 stay.
  console.scrollUp({1, 1, 2, 3}, 1, 7);
  EXPECT_TRUE(screenIs(console, {"bbbb", "cddc", "d  d", ""}));
  // Runs on past the row's end: cells (2,2), (3,2), (0,3), (1,3).
  console.fillCharacters({2, 2}, 4, 'z');
  EXPECT_TRUE(screenIs(console, {"bbbb", "cddc", "d zz", "zz"}));
  console.scrollUp({0, 0, 3, 3}, 9, 7);
  EXPECT_TRUE(screenIs(console, {"", "", "", ""}));
}

TEST(EmulatedConsoleScreen, OutOfBufferOperationsAreIgnored) {
  EmulatedConsole console(4, 2);
  // 'x' takes the last cell of the buffer; 'y' and 'z' are dropped.
  console.writeCells({3, 1}, "xyz", 7);
  console.writeCells({4, 0}, "q", 7);
  console.setCursorPosition({-1, 0});
  console.fillAttributes({1, 0}, 1000, 5);
  // The right edge, 4, is one past the last column, 3.
  EXPECT_FALSE(console.placeWindow({0, 0, 4, 1}));
  EXPECT_TRUE(screenIs(console, {"", "   x"}));
  EXPECT_EQ(console.cell({3, 1}).attribute, 5);
  EXPECT_EQ(console.cell({0, 0}).attribute, 7);
  EXPECT_EQ(console.cursor(), (CellPosition{0, 0}));
}

TEST(EmulatedConsoleScreen, ResizeKeepsTheTopLeftAndPullsTheWindowIn) {
  auto console = makeEmulatedConsole(6, 6, 2, 4);
  // Six cells to a row gives "abcdef" and "ghijkl", which a width of 3 cuts to "abc" and "ghi".
  console->preset({0, 0}, "abcdefghijkl");
  console->setCursorPosition({5, 5});
  console->resizeBuffer(3, 4);
  EXPECT_TRUE(screenIs(*console, {"abc", "ghi", "", ""}, ScreenPart::buffer));
  EXPECT_EQ(console->window(), (CellRect{0, 2, 2, 3}));
  EXPECT_EQ(console->cursor(), (CellPosition{2, 3}));
}

TEST(EmulatedConsoleScreen, WindowRowsShowOnlyTheWindow) {
  EmulatedConsole console(6, 4, {1, 1, 3, 2});
  console.preset({0, 0}, "abcdefghijklmnopqrstuvwx");
  EXPECT_TRUE(screenIs(console, {"hij", "nop"}));
}

}  // namespace
}  // namespace zopl
