// "sleep" and "cls" run by Script::step on an emulated console, whose
// virtual clock shows how long each wait took.

#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "console/emulated_console.h"
#include "engine/run_context.h"
#include "engine/script.h"
#include "support/emulated_screen.h"
#include "support/key_script.h"
#include "support/script_on_console.h"
#include "support/temp_dir.h"

namespace zopl {
namespace {

// Both times are readings of the virtual clock. A key is noticed later than it is typed: with
// keyAt 120, "sleep" ends at 150, while a key already there at 0 ends it at 0.
struct SleepCase {
  const char* name;
  const char* line;
  int64_t keyAt;  // -1: nobody types
  int64_t endsAt;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the script line in a
// failure message.
void PrintTo(const SleepCase& c, std::ostream* out) {
  *out << c.line;
}

class SleepForms : public testing::TestWithParam<SleepCase> {};

TEST_P(SleepForms, WaitTheWrittenTime) {
  ScriptOnConsole console(20, 4, true);
  // The key has to be scheduled before run, which steps through the script while the virtual clock
  // advances.
  if (GetParam().keyAt >= 0) console.keys().at(GetParam().keyAt).type("k");
  console.run(std::string(GetParam().line) + "\n");
  // This is an absolute clock reading, so the expected values rely on the other statements taking
  // no virtual time; the two-line "dim x = 500" case expects 0.
  EXPECT_EQ(console.device().now(), GetParam().endsAt);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, SleepForms,
    testing::Values(SleepCase{"UntilKey", "sleep", 120, 150},
                    SleepCase{"UntilKeyAlreadyPressed", "sleep", 0, 0},
                    SleepCase{"Time", "sleep 1000", -1, 1000},
                    SleepCase{"TimeEndedByKey", "sleep 1000", 120, 150},
                    SleepCase{"ShortTimeIgnoresKeys", "sleep 99", 0, 99},
                    SleepCase{"FlagZero", "sleep 1000, 0", 120, 150},
                    SleepCase{"FlagOneIgnoresKeys", "sleep 1000, 1", 10, 1000},
                    SleepCase{"FlagWithoutComma", "sleep 1000 1", 10, 1000},
                    SleepCase{"CommasTrimmed", "sleep 1000,, 1", 10, 1000},
                    SleepCase{"OtherFlag", "sleep 1000, 7", -1, 0},
                    SleepCase{"CommaIsNotGrouping", "sleep 1,000", -1, 1},
                    SleepCase{"FourTokensDoNothing", "sleep 1 2 3", -1, 0},
                    SleepCase{"HalfToEvenDown", "sleep 2.5", -1, 2},
                    SleepCase{"HalfToEvenUp", "sleep 3.5", -1, 4},
                    SleepCase{"Exponent", "sleep 1e3", -1, 1000},
                    SleepCase{"Radix", "sleep &H64", -1, 100},
                    SleepCase{"NameIsNotLookedUp", "dim x = 500\nsleep x", -1, 0},
                    SleepCase{"NegativeReturns", "sleep -5", -1, 0},
                    SleepCase{"NegativeFullSleepReturns", "sleep -300, 1", -1, 0},
                    SleepCase{"OutOfRangeReturns", "sleep 3000000000", -1, 0},
                    SleepCase{"KeywordAnyCase", "SLEEP 40", -1, 40},
                    SleepCase{"CommentAfterTime", "sleep 40 ' a pause", -1, 40}),
    [](const testing::TestParamInfo<SleepCase>& info) { return info.param.name; });

// The wait notices the 7 without consuming it, so "input" still reads it, and the carriage return
// completes the entry.
TEST(Sleep, KeyThatEndsTheWaitIsTheNextEntrysFirstKey) {
  ScriptOnConsole console(20, 4, true);
  console.keys().at(60).type("7\r");
  console.run("dim a\nsleep\ninput a\n");
  EXPECT_EQ(console.value("a"), 7);
  EXPECT_TRUE(screenIs(console.device(), {"? 7", "", "", ""}));
}

// The first Enter ends the sleep and then completes an empty entry, which sets a to 0. Starting
// from 1 tells that apart from an untouched variable, and a result of 5 would mean the sleep had
// swallowed the Enter.
TEST(Sleep, EnterThatEndsTheWaitEndsTheNextEntry) {
  ScriptOnConsole console(20, 4, true);
  console.keys().type("\r5\r");
  console.run("dim a = 1\nsleep\ninput a\n");
  EXPECT_EQ(console.value("a"), 0);
}

// With standard input that is no console no key can come: a key wait ends at
// once, and a timed wait runs its whole time.
class SleepOnStreamInput : public testing::TestWithParam<SleepCase> {};

TEST_P(SleepOnStreamInput, WaitsTheWrittenTimeAndWritesNothing) {
  ScriptOnConsole console(20, 4, false);
  console.run(std::string(GetParam().line) + "\n");
  EXPECT_EQ(console.device().now(), GetParam().endsAt);
  EXPECT_EQ(console.device().rawOutput(), "");
}

// In KeyWaitsReturn both bare sleeps take no time, so only the middle one counts: 0 + 200 + 0 =
// 200.
INSTANTIATE_TEST_SUITE_P(
    Lines, SleepOnStreamInput,
    testing::Values(
        SleepCase{"Time", "sleep 300", -1, 300}, SleepCase{"FlagZero", "sleep 300, 0", -1, 300},
        SleepCase{"FlagOne", "sleep 300, 1", -1, 300},
        SleepCase{"CommasTrimmed", "sleep 300,, 1", -1, 300},
        SleepCase{"Short", "sleep 99", -1, 99}, SleepCase{"OtherFlag", "sleep 8000, 7", -1, 0},
        SleepCase{"FourTokens", "sleep 8000 2 3", -1, 0}, SleepCase{"Negative", "sleep -5", -1, 0},
        SleepCase{"NegativeFullSleep", "sleep -8000, 1", -1, 0},
        SleepCase{"KeyWaitsReturn", "sleep\nsleep 200\nsleep", -1, 200}),
    [](const testing::TestParamInfo<SleepCase>& info) { return info.param.name; });

struct ClsCase {
  const char* name;
  const char* line;
};

void PrintTo(const ClsCase& c, std::ostream* out) {
  *out << c.line;
}

class ClsForms : public testing::TestWithParam<ClsCase> {};

// The semicolon after "two" leaves the cursor at column 3 of row 1, so clearing without homing
// would put the x there.
TEST_P(ClsForms, BlankTheWindowAndHomeTheCursor) {
  ScriptOnConsole console(20, 4, true);
  console.run(std::string("print \"one\"\nprint \"two\";\n") + GetParam().line +
              "\nprint \"x\";\n");
  EXPECT_TRUE(screenIs(console.device(), {"x", "", "", ""}));
  EXPECT_EQ(console.device().cursor(), (CellPosition{1, 0}));
}

INSTANTIATE_TEST_SUITE_P(Lines, ClsForms,
                         testing::Values(ClsCase{"Lower", "cls"}, ClsCase{"Upper", "CLS"},
                                         ClsCase{"Mixed", "Cls"},
                                         ClsCase{"ExtraWords", "cls extra words"}),
                         [](const testing::TestParamInfo<ClsCase>& info) {
                           return info.param.name;
                         });

// The first print ends in a semicolon and writes no line end, so anything "cls" sent would show
// between a and b.
TEST(Cls, WritesNothingToAStream) {
  ScriptOnConsole console(20, 4, false);
  console.run("print \"a\";\ncls\nprint \"b\"\n");
  EXPECT_EQ(console.device().rawOutput(), "ab\r\n");
}

TEST(Cls, KeepsRowsAboveTheWindow) {
  auto owned = std::make_unique<EmulatedConsole>(20, 6, CellRect{0, 2, 19, 5});
  EmulatedConsole& device = *owned;
  device.preset({0, 0}, "history");
  device.setCursorPosition({0, 2});
  RunContext context(std::move(owned));
  TempDir folder("zopl-cls-");
  const std::filesystem::path path = folder.write("test.zopl", "print \"shown\"\ncls\n");
  {
    Script script(Text(path.string()), context);
    while (script.finished() == 0) script.step();
  }
  EXPECT_TRUE(screenIs(device, {"history", "", "", "", "", ""}, ScreenPart::buffer));
  EXPECT_EQ(device.cursor(), (CellPosition{0, 2}));
}

}  // namespace
}  // namespace zopl
