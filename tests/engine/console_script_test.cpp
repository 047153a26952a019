// A whole script run by Script::step on an emulated console with a
// keyboard: the prompts, the "? " of each entry, entries edited with keys, a
// key wait, and the screen afterwards.

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "console/emulated_console.h"
#include "console/key_layout.h"
#include "engine/script.h"
#include "support/emulated_screen.h"
#include "support/key_script.h"
#include "support/script_on_console.h"

namespace zopl {
namespace {

// Keys are queued on device() before run() is called, because the script takes them from there
// while it runs.
class ConsoleScriptTest : public testing::Test {
 protected:
  Script& run(const std::string& source) { return console_.run(source); }
  std::optional<double> value(const char* name) { return console_.value(name); }
  EmulatedConsole& device() { return console_.device(); }

 private:
  // Eight rows, as many as the strings each screenIs call lists, so an eighth finished line
  // already scrolls the screen.
  ScriptOnConsole console_{30, 8, true};
};

TEST_F(ConsoleScriptTest, PromptsEntriesAndAKeyWait) {
  KeyScript keys(device());
  // Two lefts from the end of 123 put the cursor after the 1, so the 9 goes in there and the entry
  // reads 1923.
  keys.type("123").press(virtualKey::left).press(virtualKey::left).type("9");
  keys.press(virtualKey::returnKey);                                                  // age
  // Escape empties the entry, so abc leaves no trace and years first takes 7.
  keys.type("abc").press(virtualKey::escape).type("7").press(virtualKey::returnKey);  // years
  keys.at(2000).press(virtualKey::returnKey);  // ends the sleep, then the next entry
  run("dim age = 0\n"
      "dim years = 0\n"
      "print \"Welcome\"\n"
      "input \"Age\"; age\n"
      "input \"Years to add\"; years\n"
      "print \"In the future:\"; age\n"
      "sleep\n"
      "input years\n"
      "print years\n"
      "print \"done\"\n"
      "end\n");
  EXPECT_EQ(value("age"), 1923);
  // The Return that ended the sleep also ends the last input with nothing typed, which replaces
  // the 7 with 0.
  EXPECT_EQ(value("years"), 0);
  EXPECT_TRUE(screenIs(device(), {"Welcome", "Age? 1923", "Years to add? 7", "In the future:1923",
                                  "?", "0", "done", ""}));
  // Seven finished lines fill rows 0 to 6 and nothing has scrolled yet.
  EXPECT_EQ(device().cursor(), (CellPosition{0, 7}));
  EXPECT_EQ(device().now(), 2000);
}

TEST_F(ConsoleScriptTest, EntriesOnTheBottomRowScrollTheConsole) {
  KeyScript keys(device());
  keys.type("1").press(virtualKey::returnKey);
  keys.type("22").press(virtualKey::returnKey);
  // Home goes in front of the minus sign and Delete removes it, leaving 3.
  keys.type("-3").press(virtualKey::home).press(virtualKey::deleteKey).press(virtualKey::returnKey);
  keys.altKeypad("52").press(virtualKey::returnKey);  // Alt+52 is "4"
  run("dim a = 0\n"
      "dim b = 0\n"
      "print \"one\"\n"
      "print \"two\"\n"
      "print \"three\"\n"
      "print \"four\"\n"
      "input \"a\"; a\n"
      "input \"b\"; b\n"
      "input \"c\"; c\n"
      "input \"d\"; d\n"
      "sleep 150 1\n"
      "print \"sum \"; a\n");
  EXPECT_EQ(value("a"), 1);
  EXPECT_EQ(value("b"), 22);
  // Nine finished lines plus the cursor's empty row make ten, two more than fit, so "one" and
  // "two" are gone.
  EXPECT_TRUE(screenIs(device(), {"three", "four", "a? 1", "b? 22", "c? 3", "d? 4", "sum 1", ""}));
  EXPECT_EQ(device().cursor(), (CellPosition{0, 7}));
  EXPECT_EQ(device().pendingInputCount(), 0u);
}

}  // namespace
}  // namespace zopl
