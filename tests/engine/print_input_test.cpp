// "input" run by Script::step on an emulated console with a keyboard: the
// prompts, the "? " of each entry and the screen it leaves. What "print" and
// "input" do on redirected streams is in the script cases (tests/host/cases).

#include <string>

#include <gtest/gtest.h>

#include "console/emulated_console.h"
#include "support/emulated_screen.h"
#include "support/key_script.h"
#include "support/script_on_console.h"

namespace zopl {
namespace {

TEST(InputConsole, PromptQuestionMarkAndEntry) {
  ScriptOnConsole console(30, 6, true);
  console.keys().type("42\r");
  console.run("dim age\ninput \"Age\"; age\nprint \"next\"\n");
  EXPECT_EQ(console.value("age"), 42);
  EXPECT_TRUE(screenIs(console.device(), {"Age? 42", "next", "", "", "", ""}));
}

TEST(InputConsole, EachVariableHasAnEntryOfItsOwn) {
  ScriptOnConsole console(30, 6, true);
  console.keys().type("1 2\r3\r");
  console.run("dim a b\ninput a; b\n");
  EXPECT_EQ(console.value("a"), 1);  // the rest of the entered line is ignored
  EXPECT_EQ(console.value("b"), 3);
  EXPECT_TRUE(screenIs(console.device(), {"? 1 2", "? 3", "", "", "", ""}));
}

TEST(InputConsole, FinalPromptEndsTheStatement) {
  ScriptOnConsole console(30, 6, true);
  console.keys().type("7\r");
  console.run("dim n = 5\ninput \"Name:\" n\n");
  EXPECT_EQ(console.value("n"), 5);
  EXPECT_TRUE(screenIs(console.device(), {"Name:", "", "", "", "", ""}));
}

TEST(InputConsole, UndeclaredVariableStillHasAnEntry) {
  ScriptOnConsole console(30, 6, true);
  console.keys().type("9\r");
  console.run("dim a = 1\ninput v\n");
  EXPECT_EQ(console.value("a"), 1);
  EXPECT_EQ(console.device().pendingInputCount(), 0u);
  EXPECT_TRUE(screenIs(console.device(), {"? 9", "", "", "", "", ""}));
}

TEST(InputConsole, OpenLineGoesOnAfterTheEntry) {
  ScriptOnConsole console(30, 6, true);
  console.keys().type("3.5\r");
  console.run("dim x\nprint \"x:\";\ninput x\nprint x\n");
  EXPECT_TRUE(screenIs(console.device(), {"x:? 3.5", "3.5", "", "", "", ""}));
}

}  // namespace
}  // namespace zopl
