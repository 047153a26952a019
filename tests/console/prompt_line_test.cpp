// A line typed at the prompt, on an emulated console with a keyboard.

#include "console/prompt_line.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "console/console.h"
#include "console/emulated_console.h"
#include "support/emulated_screen.h"
#include "support/key_script.h"

namespace zopl {
namespace {

// Each test queues its keys on the emulated device first, then calls prompt(), which reads the
// line on the same thread, so the keys must be waiting by then. The result is checked together
// with the screen rows or cursor where the layout matters.
constexpr uint16_t keyD = 'D';

class PromptLineTest : public testing::Test {
 protected:
  PromptLineTest() {
    auto made = makeEmulatedConsole(20, 4);
    // Taken before the move empties `made`; the tests reach the device through this non-owning
    // pointer.
    device = made.get();
    console = std::make_unique<Console>(std::move(made));
  }

  std::optional<std::string> prompt() {
    std::optional<Text> line = readPromptLine(*console, Text("> "));
    // No value means the prompt was left or had no keyboard, which an empty line must not be
    // mistaken for.
    if (!line) return std::nullopt;
    return line->str();
  }
  KeyScript keys() { return KeyScript(*device); }

  EmulatedConsole* device = nullptr;
  std::unique_ptr<Console> console;
};

TEST_F(PromptLineTest, HandsBackTheLineAndEndsItsRow) {
  keys().type("dim x = 5").press(virtualKey::returnKey);
  EXPECT_EQ(prompt(), "dim x = 5");
  EXPECT_TRUE(screenIs(*device, {"> dim x = 5", "", "", ""}));
  EXPECT_EQ(device->cursor().row, 1);
  EXPECT_EQ(device->cursor().column, 0);
}

TEST_F(PromptLineTest, AnEmptyLineIsALine) {
  keys().press(virtualKey::returnKey);
  EXPECT_EQ(prompt(), "");
}

TEST_F(PromptLineTest, CtrlDOnAnEmptyLineLeaves) {
  keys().press(keyD, keyState::leftCtrl);
  EXPECT_EQ(prompt(), std::nullopt);
  // Leaving ends the prompt's row too, from row 0 to row 1.
  EXPECT_EQ(device->cursor().row, 1);
}

TEST_F(PromptLineTest, CtrlDLeavesOnlyWhileTheLineIsEmpty) {
  // With "ab" typed, Ctrl+D neither leaves nor adds a character.
  keys().type("ab").press(keyD, keyState::leftCtrl).press(virtualKey::returnKey);
  EXPECT_EQ(prompt(), "ab");
  // Erasing the "x" makes the line empty again, so what counts is its present content.
  keys().type("x").press(virtualKey::back).press(keyD, keyState::leftCtrl);
  EXPECT_EQ(prompt(), std::nullopt);
}

TEST_F(PromptLineTest, StartsOnARowOfItsOwnAfterAnOpenLine) {
  // Leaves the cursor behind "open" in row 0, so the prompt has to move to row 1.
  console->printText("open", 0);
  keys().type("end").press(virtualKey::returnKey);
  EXPECT_EQ(prompt(), "end");
  EXPECT_TRUE(screenIs(*device, {"open", "> end", "", ""}));
}

TEST_F(PromptLineTest, WithoutAKeyboardThereIsNoLine) {
  device->setInputConsole(false);
  keys().type("print 1").press(virtualKey::returnKey);
  EXPECT_EQ(prompt(), std::nullopt);
  // Not even the "> " is printed.
  EXPECT_TRUE(screenIs(*device, {"", "", "", ""}));
}

}  // namespace
}  // namespace zopl
