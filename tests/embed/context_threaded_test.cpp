// Scripts on threads of their own: two contexts at once, and a host that types
// into a running script from its own thread. Run under ThreadSanitizer.
#include <gtest/gtest.h>
#include <zopl/zopl.h>

#include "shown_rows.h"

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

// A script that prints its tag on many lines and reads a number between.
std::string taggedScript(const std::string& tag, int lines) {
  std::string text = "dim n count\ninput n\n";
  for (int i = 0; i < lines; ++i) text += "print \"" + tag + "\"; n\n";
  text += "dim count = " + std::to_string(lines) + "\n";
  return text;
}

TEST(ContextsThreaded, TwoAtOnceEachScreenHoldsOnlyItsOwnOutput) {
  constexpr int lines = 300;
  zopl::Context first = zopl::Context::emulated(30, 8);
  zopl::Context second = zopl::Context::emulated(30, 8);
  first.setInput("1\n");
  second.setInput("2\n");
  zopl::ScriptRun one = zopl::ScriptRun::fromText(taggedScript("first ", lines), first);
  zopl::ScriptRun two = zopl::ScriptRun::fromText(taggedScript("second ", lines), second);
  std::thread a([&] { one.run(); });
  std::thread b([&] { two.run(); });
  a.join();
  b.join();
  EXPECT_EQ(one.variable("count"), lines);
  EXPECT_EQ(two.variable("count"), lines);
  EXPECT_EQ(shownRows(first), Rows(8 - 1, "first 1"));
  EXPECT_EQ(shownRows(second), Rows(8 - 1, "second 2"));
}

TEST(ContextsThreaded, AHostTypesIntoARunningScriptAndWatchesItsScreen) {
  zopl::Context context = zopl::Context::emulated(30, 6, zopl::Context::Input::keys);
  zopl::ScriptRun script =
      zopl::ScriptRun::fromText("dim a\ninput \"A\"; a\nsleep\nprint \"a=\"; a\n", context);
  std::thread stepper([&] { script.run(); });

  // Wait, as an event loop would, until the screen shows what the script
  // waits for; the script waits too.
  auto eventually = [](auto shown) {
    for (int turn = 0; turn < 20000; ++turn) {
      if (shown()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  };
  auto firstRowIs = [&](const std::string& row) {
    return eventually([&] { return context.screenRows().front() == row; });
  };
  bool asked = firstRowIs("A?");
  if (asked) context.typeText("4");
  const bool echoed = asked && firstRowIs("A? 4");
  if (echoed) context.typeText("2\n");
  // The entry has ended when the cursor stands on the next row; only then
  // does a key go to the bare "sleep" instead of the entry's own polling.
  const bool entered = echoed && eventually([&] { return context.cursorRow() == 1; });
  context.pressKey(zopl::Key::enter);
  if (!entered) context.typeText("0\n\n");  // lets a failing run end
  stepper.join();
  EXPECT_TRUE(asked && echoed && entered);
  EXPECT_EQ(shownRows(context), Rows({"A? 42", "a=42"}));
  EXPECT_EQ(script.variable("a"), 42);
}

TEST(ContextsThreaded, VariablesAreReadAndSetWhileAStepWaits) {
  zopl::Context context = zopl::Context::emulated(30, 6, zopl::Context::Input::keys);
  zopl::ScriptRun script = zopl::ScriptRun::fromText("dim a = 1\nsleep\ndim b = a\n", context);
  ASSERT_TRUE(script.step());
  std::thread stepper([&] { script.run(); });
  // The step holds the run while it waits for a key; variables stay reachable.
  EXPECT_EQ(script.variable("a"), 1);
  script.setVariable("a", 5);
  script.setVariable("c", 6);
  context.pressKey(zopl::Key::enter);
  stepper.join();
  EXPECT_EQ(script.variable("b"), 5);
  EXPECT_EQ(script.variable("c"), 6);
}

}  // namespace
