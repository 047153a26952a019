// A host with no thread of its own: the run driven by advance(), keys typed
// only when the state asks for them, time on the host's own clock.
#include <gtest/gtest.h>
#include <zopl/zopl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "shown_rows.h"
#include "support/script_case.h"
#include "support/temp_dir.h"

namespace {

using Variables = std::vector<std::pair<std::string, double>>;

// What a run leaves that a host can see.
struct Outcome {
  // The comparison is defaulted, so a field added here is compared in every test that compares
  // outcomes. outcomeOf fills the fields by position and must follow their order. "finished" is
  // also true for a stopped run, so it does not tell how a run ended.
  Rows rows;
  Variables variables;
  int lineNumber = 0;
  int cursorRow = 0;
  int cursorColumn = 0;
  bool finished = false;
  friend bool operator==(const Outcome&, const Outcome&) = default;
};

Outcome outcomeOf(const zopl::Context& context, const zopl::ScriptRun& run) {
  return {shownRows(context),  run.variables(),        run.lineNumber(),
          context.cursorRow(), context.cursorColumn(), run.finished()};
}

// A host's clock that moves only when the host moves it.
struct HostClock {
  // Counts milliseconds: a "sleep 500" begun at 0 wakes at 500.
  std::int64_t now = 0;
  void useIn(zopl::Context& context) {
    // The context's clock refers to this object, so the object must stay where it is for as long
    // as the context may ask for the time.
    context.setClock([this] { return now; });
  }
};

// Once the answers have run out, an entry or a wait for a key gets an Enter:
// an empty entry reads 0, as the end of a redirected input does.
constexpr int sparedEnters = 64;

// Steps with advance() until the run ends: an entry or a key wait gets the
// next key of the answers (one key a step, so the line editor must keep its
// state from step to step), a timed wait gets its time on the host's clock.
// None when the run waits for keys no answer is left for.
std::optional<Outcome> loopRun(const std::string& source, const std::string& input) {
  zopl::Context context = zopl::Context::emulated(80, 25, zopl::Context::Input::keys);
  HostClock clock;
  clock.useIn(context);
  zopl::ScriptRun run = zopl::ScriptRun::fromText(source, context);
  // The spare Enters follow the real answers, so they are used only once the input is spent.
  const std::string keys = input + std::string(sparedEnters, '\n');
  std::size_t next = 0;
  for (;;) {
    const zopl::RunState state = run.advance();
    // After a line that ran, none of the branches below applies and the loop simply advances
    // again.
    if (state == zopl::RunState::finished) break;
    const bool wantsKeys =
        state == zopl::RunState::waitingForEntry || state == zopl::RunState::waitingForKey;
    // Keys come before time: while any are left, a "sleep 500" that waits for a key is ended by
    // the next key and not by the clock. This matches blockingRun, where the keys are already
    // there when the wait begins.
    if (wantsKeys && next < keys.size()) {
      context.typeText(keys.substr(next++, 1));
    } else if (std::optional<std::int64_t> wake = run.wakeTime()) {
      // The larger of the two times keeps the clock from going back when the wake time has already
      // passed.
      clock.now = std::max(clock.now, *wake);
    } else if (wantsKeys) {
      // No key is left and no time ends the wait, so another turn would change nothing and the
      // loop would never end.
      return std::nullopt;
    }
  }
  return outcomeOf(context, run);
}

// The same script run blocking, every key typed before it starts.
Outcome blockingRun(const std::string& source, const std::string& input) {
  // The size and the kind of input must be those of loopRun, because rows and cursor positions are
  // compared between the two.
  zopl::Context context = zopl::Context::emulated(80, 25, zopl::Context::Input::keys);
  // run() holds this thread until the script ends, so no key could be typed later.
  context.typeText(input + std::string(sparedEnters, '\n'));
  zopl::ScriptRun run = zopl::ScriptRun::fromText(source, context);
  run.run();
  return outcomeOf(context, run);
}

class ScriptCaseLoop : public testing::TestWithParam<std::string> {};

TEST_P(ScriptCaseLoop, ShowsWhatTheBlockingRunShows) {
  const zopl::ScriptCase c = zopl::readScriptCase(GetParam());
  const std::optional<Outcome> looped = loopRun(c.source, c.standardInput);
  // A script without enough keys ends the test here, before blockingRun is called and waits for
  // the same keys without end.
  ASSERT_TRUE(looped) << "waits for keys that never come";
  EXPECT_TRUE(looped->finished);
  EXPECT_EQ(*looped, blockingRun(c.source, c.standardInput));
}

std::vector<std::string> caseFiles() {
  std::vector<std::string> files;
  for (const auto& file : zopl::scriptCaseFiles(ZOPL_SCRIPT_CASES)) files.push_back(file.string());
  return files;
}

INSTANTIATE_TEST_SUITE_P(Cases, ScriptCaseLoop, testing::ValuesIn(caseFiles()),
                         [](const testing::TestParamInfo<std::string>& info) {
                           // The file's stem becomes the test's name, so two case files must not
                           // share a stem, and it may hold only letters, digits and underscores.
                           return std::filesystem::path(info.param).stem().string();
                         });

// Scripts that wait in every way, with the states a loop sees on the way.
struct WaitCase {
  const char* name;
  const char* script;
  const char* keys;  // each the answer of one entry
  Rows screen;
  // Waits that a blocking run takes in real time are left to the loop alone.
  bool alsoBlocking = true;
};

class WaitStates : public testing::TestWithParam<WaitCase> {};

TEST_P(WaitStates, LoopAndBlockingRunAgree) {
  const WaitCase& c = GetParam();
  std::string answers;
  // Each character becomes an entry of its own: "12" is typed as "1", Enter, "2", Enter.
  for (const char* key = c.keys; *key != '\0'; ++key) answers += std::string(1, *key) + "\n";
  const std::optional<Outcome> looped = loopRun(c.script, answers);
  ASSERT_TRUE(looped);
  EXPECT_EQ(looped->rows, c.screen);
  if (c.alsoBlocking) {
    EXPECT_EQ(*looped, blockingRun(c.script, answers));
  }
}

// In keyWaitKeyStaysForTheEntry the single 5 both ends the "sleep" and is read by "input"; if the
// wait took the key away, the entry would not show it. timedWaits skips the blocking run because
// no key shortens "sleep 3000, 1", which would take three real seconds.
INSTANTIATE_TEST_SUITE_P(
    Scripts, WaitStates,
    testing::Values(
        WaitCase{
            "twoEntriesOneLine", "dim a b\ninput a; b\nprint a; b\n", "12", {"? 1", "? 2", "12"}},
        WaitCase{"promptThenEntry", "dim v\ninput \"Value\"; v\nprint v\n", "7", {"Value? 7", "7"}},
        WaitCase{
            "keyWaitKeyStaysForTheEntry", "dim a\nsleep\ninput a\nprint a\n", "5", {"? 5", "5"}},
        WaitCase{"timedWaits",
                 "sleep 3000, 1\nsleep 50\nsleep 5000\nprint \"late\"\n",
                 "",
                 {"late"},
                 false},
        WaitCase{"lastLineWaits", "dim a\ninput a", "3", {"? 3"}}),
    [](const testing::TestParamInfo<WaitCase>& info) { return info.param.name; });

TEST(StepLoop, TheStatesSayWhatTheRunWaitsFor) {
  zopl::Context context = zopl::Context::emulated(40, 5, zopl::Context::Input::keys);
  HostClock clock;
  clock.useIn(context);
  zopl::ScriptRun run =
      zopl::ScriptRun::fromText("dim a\nsleep 500\nsleep 200, 1\nsleep\ninput a\n", context);
  using zopl::RunState;
  // A run that has not started reports ranLine too, so this state alone does not prove that a line
  // has run.
  EXPECT_EQ(run.state(), RunState::ranLine);
  EXPECT_EQ(run.advance(), RunState::ranLine);
  EXPECT_EQ(run.advance(), RunState::waitingForKey);
  // The wake time is a point on the host's clock and not a duration. This wait starts at 0 and
  // ends at 500; the next starts at 500 and lasts 200, so it ends at 700.
  EXPECT_EQ(run.wakeTime(), 500);
  EXPECT_EQ(run.advance(), RunState::waitingForKey) << "no key, no time: still waiting";
  clock.now = 500;
  // The step that ends a wait completes that line only; the next line begins with the next
  // advance().
  EXPECT_EQ(run.advance(), RunState::ranLine);
  EXPECT_EQ(run.advance(), RunState::sleeping);
  EXPECT_EQ(run.wakeTime(), 700);
  context.typeText("x");
  EXPECT_EQ(run.advance(), RunState::sleeping) << "a key does not end a sleep of flag 1";
  clock.now = 700;
  EXPECT_EQ(run.advance(), RunState::ranLine);
  // The key typed during the sleep ends the key wait at once and stays for the entry.
  EXPECT_EQ(run.advance(), RunState::ranLine);
  EXPECT_EQ(run.wakeTime(), std::nullopt);
  EXPECT_EQ(run.advance(), RunState::waitingForEntry);
  EXPECT_EQ(run.state(), RunState::waitingForEntry);
  EXPECT_EQ(run.lineNumber(), 5);
  // The "x" that ended the key wait is still queued and reaches the entry first. Backspace removes
  // it, so the row reads "? 42" and not "? x42".
  context.pressKey(zopl::Key::backspace);
  context.typeText("42");
  EXPECT_EQ(run.advance(), RunState::waitingForEntry);
  EXPECT_EQ(shownRows(context), Rows({"? 42"}));
  context.typeText("\n");
  EXPECT_EQ(run.advance(), RunState::ranLine);
  EXPECT_EQ(run.variable("a"), 42);
  // As with step(), the last line reports ranLine, and the end is found by one more call.
  EXPECT_EQ(run.advance(), RunState::finished);
  EXPECT_EQ(run.advance(), RunState::finished);
}

// A paste far longer than one advance takes: each call takes a share of the
// keys and says busy while keys are left, so that no call of a host's frame
// takes the whole paste.
TEST(StepLoop, APasteIsTakenAShareAtATimeWithTheStateBusy) {
  zopl::Context context = zopl::Context::emulated(40, 5, zopl::Context::Input::keys);
  HostClock clock;
  clock.useIn(context);
  zopl::ScriptRun run = zopl::ScriptRun::fromText("dim a\ninput a\nprint a\n", context);
  EXPECT_EQ(run.advance(), zopl::RunState::ranLine);
  EXPECT_EQ(run.advance(), zopl::RunState::waitingForEntry);
  constexpr std::size_t pasted = 20000;
  context.typeText(std::string(pasted, ' ') + "42\n");
  int busy = 0;
  zopl::RunState state = run.advance();
  for (; state == zopl::RunState::busy && busy < 1000; state = run.advance()) ++busy;
  EXPECT_EQ(state, zopl::RunState::ranLine);
  // At most a thousand and some keys a call: twenty thousand keys take many calls.
  EXPECT_GE(busy, 10);
  EXPECT_EQ(run.variable("a"), 42);
  EXPECT_EQ(run.advance(), zopl::RunState::ranLine);
  EXPECT_EQ(run.advance(), zopl::RunState::finished);
  // The entry's last row (20,004 cells of 40 wide), then the print.
  EXPECT_EQ(shownRows(context), Rows({"", "", "  42", "42"}));
}

// The host's share of keys a call: "1234567" and Enter typed at once are
// taken that many an advance, the screen showing each share as it is taken
// and the state busy while keys are left.
TEST(StepLoop, APasteIsTakenTheHostsShareACall) {
  using zopl::RunState;
  struct Call {
    RunState state;
    const char* row;
  };
  struct ShareCase {
    std::size_t keysPerAdvance;
    std::vector<Call> calls;
  };
  const std::vector<ShareCase> cases = {
      {3,
       {{RunState::busy, "? 123"}, {RunState::busy, "? 123456"}, {RunState::ranLine, "? 1234567"}}},
      {1,
       {{RunState::busy, "? 1"},
        {RunState::busy, "? 12"},
        {RunState::busy, "? 123"},
        {RunState::busy, "? 1234"},
        {RunState::busy, "? 12345"},
        {RunState::busy, "? 123456"},
        {RunState::busy, "? 1234567"},
        {RunState::ranLine, "? 1234567"}}},
      {7, {{RunState::busy, "? 1234567"}, {RunState::ranLine, "? 1234567"}}},
      {8, {{RunState::ranLine, "? 1234567"}}},
      {0, {{RunState::ranLine, "? 1234567"}}},  // the default share, 1024
  };
  for (const ShareCase& c : cases) {
    SCOPED_TRACE(c.keysPerAdvance);
    zopl::Context context = zopl::Context::emulated(40, 5, zopl::Context::Input::keys);
    zopl::ScriptRun run = zopl::ScriptRun::fromText("dim a\ninput a\n", context);
    zopl::Limits limits;
    limits.keysPerAdvance = c.keysPerAdvance;
    run.setLimits(limits);
    EXPECT_EQ(run.advance(), RunState::ranLine);
    EXPECT_EQ(run.advance(), RunState::waitingForEntry);
    context.typeText("1234567\n");
    for (const Call& call : c.calls) {
      EXPECT_EQ(run.advance(), call.state);
      EXPECT_EQ(shownRows(context), Rows({call.row}));
    }
    EXPECT_EQ(run.variable("a"), 1234567);
    EXPECT_EQ(run.advance(), RunState::finished);
  }
}

// Keys that end short of the entry's end: busy while some are left, then
// the entry waits for more.
TEST(StepLoop, TheLastShareOfAPasteLeavesTheEntryWaiting) {
  zopl::Context context = zopl::Context::emulated(40, 5, zopl::Context::Input::keys);
  zopl::ScriptRun run = zopl::ScriptRun::fromText("dim a\ninput a\n", context);
  zopl::Limits limits;
  limits.keysPerAdvance = 3;
  run.setLimits(limits);
  EXPECT_EQ(run.advance(), zopl::RunState::ranLine);
  context.typeText("123456");
  EXPECT_EQ(run.advance(), zopl::RunState::busy);
  EXPECT_EQ(shownRows(context), Rows({"? 123"}));
  EXPECT_EQ(run.advance(), zopl::RunState::waitingForEntry);
  EXPECT_EQ(shownRows(context), Rows({"? 123456"}));
  EXPECT_EQ(run.advance(), zopl::RunState::waitingForEntry);
  context.typeText("\n");
  EXPECT_EQ(run.advance(), zopl::RunState::ranLine);
  EXPECT_EQ(run.variable("a"), 123456);
}

// The share has a top, 2^20 keys: a larger one (SIZE_MAX too) takes that
// many and says busy, so that no call takes a paste however long; 0 is the
// default's 1024.
TEST(StepLoop, TheShareOfKeysHasATopAndADefault) {
  constexpr std::size_t top = std::size_t{1} << 20;
  struct TopCase {
    std::size_t keysPerAdvance;
    std::size_t pasted;  // keys, the last two a 5 and Enter
    int calls;           // the advances that take them, the last one ending the entry
  };
  for (const TopCase& c : {TopCase{SIZE_MAX, top + 2, 2}, TopCase{0, 2049, 3},
                           TopCase{1024, 2049, 3}, TopCase{1025, 2049, 2}}) {
    SCOPED_TRACE(c.keysPerAdvance);
    zopl::Context context = zopl::Context::emulated(40, 5, zopl::Context::Input::keys);
    zopl::ScriptRun run = zopl::ScriptRun::fromText("dim a\ninput a\n", context);
    zopl::Limits limits;
    limits.keysPerAdvance = c.keysPerAdvance;
    run.setLimits(limits);
    EXPECT_EQ(run.advance(), zopl::RunState::ranLine);
    context.typeText(std::string(c.pasted - 2, ' ') + "5\n");
    int calls = 1;
    zopl::RunState state = run.advance();
    for (; state == zopl::RunState::busy && calls < 5000; state = run.advance()) ++calls;
    EXPECT_EQ(state, zopl::RunState::ranLine);
    EXPECT_EQ(calls, c.calls);
    EXPECT_EQ(run.variable("a"), 5);
  }
}

// The blocking step takes the same paste whole, a share at a time, whatever
// the share.
TEST(StepLoop, ABlockingStepTakesAPasteWhole) {
  for (std::size_t share : {std::size_t{0}, std::size_t{1}, std::size_t{64}}) {
    SCOPED_TRACE(share);
    zopl::Context context = zopl::Context::emulated(40, 5, zopl::Context::Input::keys);
    zopl::ScriptRun run = zopl::ScriptRun::fromText("dim a\ninput a\n", context);
    zopl::Limits limits;
    limits.keysPerAdvance = share;
    run.setLimits(limits);
    context.typeText(std::string(20000, ' ') + "7\n");
    run.run();
    EXPECT_EQ(run.state(), zopl::RunState::finished);
    EXPECT_EQ(run.variable("a"), 7);
  }
}

TEST(StepLoop, AThousandSleepsOfASecondTakeNoRealTime) {
  std::string source;
  for (int line = 0; line < 1000; ++line) source += "sleep 1000\n";
  source += "dim x\ndim done = timer\n";
  zopl::Context context = zopl::Context::emulated(80, 25, zopl::Context::Input::keys);
  HostClock clock;
  clock.useIn(context);
  zopl::ScriptRun run = zopl::ScriptRun::fromText(source, context);
  int sleeps = 0;
  for (zopl::RunState state = run.advance(); state != zopl::RunState::finished;
       state = run.advance()) {
    // Only a step that waits has a wake time, so this counts the waits and passes over the lines
    // that ran through.
    if (std::optional<std::int64_t> wake = run.wakeTime()) {
      clock.now = *wake;
      ++sleeps;
    }
  }
  EXPECT_EQ(sleeps, 1000);
  EXPECT_EQ(clock.now, 1000 * 1000);
  // "timer" reads the host's clock too.
  EXPECT_EQ(run.variable("done"), 1000.0);
}

// Without a clock of its own, a text-input context sleeps on the emulated
// console's virtual clock: advance() never hands a wait back.
TEST(StepLoop, TextInputWaitsNeverReachTheHost) {
  zopl::Context context = zopl::Context::emulated();
  zopl::ScriptRun run = zopl::ScriptRun::fromText("sleep 100000, 1\nsleep\nsleep 5000\n", context);
  for (int line = 0; line < 3; ++line) EXPECT_EQ(run.advance(), zopl::RunState::ranLine);
  EXPECT_EQ(run.advance(), zopl::RunState::finished);
  // The first sleep adds 100000 and the last 5000; the bare "sleep" between them returns at once
  // and adds nothing.
  EXPECT_EQ(context.now(), 105000);
}

TEST(StepLoop, AClockThatGoesBackOnlyMakesAWaitLonger) {
  zopl::Context context = zopl::Context::emulated(80, 25, zopl::Context::Input::keys);
  HostClock clock;
  clock.now = 1000;
  clock.useIn(context);
  zopl::ScriptRun run = zopl::ScriptRun::fromText("sleep 400, 1\n", context);
  // The wait begins at 1000, which fixes its end at 1400. Setting the clock back to 0 does not
  // move that end, 1399 is still one short, and 1400 itself is enough.
  EXPECT_EQ(run.advance(), zopl::RunState::sleeping);
  clock.now = 0;
  EXPECT_EQ(run.advance(), zopl::RunState::sleeping);
  clock.now = 1399;
  EXPECT_EQ(run.advance(), zopl::RunState::sleeping);
  clock.now = 1400;
  EXPECT_EQ(run.advance(), zopl::RunState::ranLine);
}

TEST(StepLoop, StopEndsAWaitAndAnEntryWithTheScreenInOrder) {
  zopl::Context context = zopl::Context::emulated(40, 5, zopl::Context::Input::keys);
  HostClock clock;
  clock.useIn(context);
  zopl::ScriptRun sleeper = zopl::ScriptRun::fromText("sleep 100000, 1\nprint \"no\"\n", context);
  EXPECT_EQ(sleeper.advance(), zopl::RunState::sleeping);
  sleeper.stop();
  // The wait is given up without its time having passed: the clock still stands at 0. The line
  // after it never runs.
  EXPECT_EQ(sleeper.advance(), zopl::RunState::stopped);
  EXPECT_TRUE(sleeper.finished());
  EXPECT_FALSE(sleeper.step());

  // The first run printed nothing, so this one finds an empty screen in the same context.
  zopl::ScriptRun entry = zopl::ScriptRun::fromText("dim a\ninput a\nprint \"no\"\n", context);
  entry.advance();
  EXPECT_EQ(entry.advance(), zopl::RunState::waitingForEntry);
  context.typeText("12");
  // Lets the entry take in and echo the two keys, so that the stop meets a half-typed row.
  entry.advance();
  entry.stop();
  EXPECT_EQ(entry.advance(), zopl::RunState::stopped);
  EXPECT_EQ(entry.state(), zopl::RunState::stopped);
  // The entry's row is ended and the cursor shown where the next output goes.
  EXPECT_EQ(shownRows(context), Rows({"? 12"}));
  EXPECT_EQ(context.cursorRow(), 1);
  EXPECT_EQ(context.cursorColumn(), 0);
  EXPECT_TRUE(context.cursorVisible());
  // The typed 12 is dropped because no Enter confirmed it; the variable keeps the 0 it got from
  // "dim a".
  EXPECT_EQ(entry.variable("a"), 0);
}

TEST(StepLoop, MisuseIsDefined) {
  zopl::Context context = zopl::Context::emulated();
  zopl::ScriptRun finished = zopl::ScriptRun::fromText("dim a = 1\n", context);
  finished.run();
  finished.stop();
  EXPECT_EQ(finished.state(), zopl::RunState::finished) << "a stop after the end changes nothing";
  EXPECT_EQ(finished.advance(), zopl::RunState::finished);

  zopl::ScriptRun moved = zopl::ScriptRun::fromText("dim a = 1\n", context);
  zopl::ScriptRun taker = std::move(moved);
  EXPECT_FALSE(moved.step());  // NOLINT(bugprone-use-after-move): a moved-from run is finished
  EXPECT_EQ(moved.advance(), zopl::RunState::finished);
  EXPECT_EQ(moved.state(), zopl::RunState::finished);
  EXPECT_EQ(moved.wakeTime(), std::nullopt);
  // On a run that was moved from, stop and the hook must do nothing, and a line given to it is not
  // run but answered with finished.
  moved.stop();
  moved.setLineHook([](const zopl::LineInfo&) {});
  EXPECT_EQ(moved.variables(), Variables());
  EXPECT_EQ(moved.runLine("dim b"), zopl::RunState::finished);

  zopl::Context gone = zopl::Context::emulated();
  zopl::Context keeper = std::move(gone);
  EXPECT_THROW(zopl::ScriptRun::fromText("", gone), std::invalid_argument);
  // A context that was moved from refuses new runs, but its other calls still answer: the time
  // reads 0 and a cell holds a blank.
  gone.setClock([] { return 0; });
  EXPECT_EQ(gone.now(), 0);
  EXPECT_EQ(gone.cell(0, 0).character, ' ');
}

TEST(LineHook, IsToldEveryLineBeforeItRuns) {
  zopl::Context context = zopl::Context::emulated(40, 5);
  zopl::ScriptRun run = zopl::ScriptRun::fromText(
      "dim a = 1\nprin \"x\"\n\nprint \"\x1b]0;t\x07\"\n", context, "t.zopl");
  struct Seen {
    std::string name;
    int line;
    std::string text;
    bool runs;
    Rows screenBefore;
    bool operator==(const Seen&) const = default;
  };
  std::vector<Seen> seen;
  run.setLineHook([&](const zopl::LineInfo& line) {
    // The name and the text are copied into strings, so the records do not depend on what the
    // LineInfo refers to after the hook returns.
    seen.push_back(
        {std::string(line.name), line.line, std::string(line.text), line.runs, shownRows(context)});
  });
  run.run();
  // The hook is also told of lines that do nothing: the misspelt "prin" and the empty line come
  // with runs set to false. The control bytes in the last line arrive unchanged.
  const std::vector<Seen> expected = {
      {"t.zopl", 1, "dim a = 1", true, {}},
      {"t.zopl", 2, "prin \"x\"", false, {}},
      {"t.zopl", 3, "", false, {}},
      {"t.zopl", 4, "print \"\x1b]0;t\x07\"", true, {}},
  };
  EXPECT_EQ(seen, expected);
}

TEST(LineHook, AThrowingHookLeavesItsLineUnrunAndTheRunGoesOn) {
  zopl::Context context = zopl::Context::emulated(40, 5);
  zopl::ScriptRun run =
      zopl::ScriptRun::fromText("print \"one\"\nprint \"two\"\nprint \"three\"\n", context);
  run.setLineHook([](const zopl::LineInfo& line) {
    if (line.line == 2) throw std::runtime_error("no");
  });
  EXPECT_TRUE(run.step());
  // The exception comes out of step() to the caller. The line counts as passed all the same: run()
  // goes on with the third line, where trying the second again would throw once more.
  EXPECT_THROW(run.step(), std::runtime_error);
  run.run();
  EXPECT_EQ(shownRows(context), Rows({"one", "three"}));
  EXPECT_TRUE(run.finished());
}

TEST(LineHook, AStopFromTheHookKeepsItsLineFromRunning) {
  zopl::Context context = zopl::Context::emulated(40, 5);
  zopl::ScriptRun run =
      zopl::ScriptRun::fromText("print \"one\"\nprint \"two\"\nprint \"three\"\n", context);
  int told = 0;
  run.setLineHook([&](const zopl::LineInfo& line) {
    ++told;
    if (line.line == 2) run.stop();
  });
  run.run();
  EXPECT_EQ(run.state(), zopl::RunState::stopped);
  EXPECT_EQ(told, 2);
  EXPECT_EQ(shownRows(context), Rows({"one"}));
}

// The same bytes run from text and from a file give the same lines.
struct ByteCase {
  const char* name;
  // A string and not a character pointer, because one of the cases holds zero bytes and needs its
  // length kept.
  std::string bytes;
};

class TextAndFile : public testing::TestWithParam<ByteCase> {};

TEST_P(TextAndFile, ReadTheSameLines) {
  zopl::TempDir folder("zopl-text-file-");
  const std::string file = folder.write("same.zopl", GetParam().bytes).string();
  auto outcome = [](zopl::ScriptRun run, zopl::Context& context) {
    std::vector<std::string> lines;
    run.setLineHook([&](const zopl::LineInfo& line) { lines.emplace_back(line.text); });
    run.run();
    return std::make_pair(lines, outcomeOf(context, run));
  };
  zopl::Context fromText = zopl::Context::emulated(80, 25);
  zopl::Context fromFile = zopl::Context::emulated(80, 25);
  const auto text = outcome(zopl::ScriptRun::fromText(GetParam().bytes, fromText), fromText);
  const auto read = outcome(zopl::ScriptRun::fromFile(file, fromFile), fromFile);
  EXPECT_EQ(text.first, read.first);
  EXPECT_EQ(text.second, read.second);
  auto found = [](const std::vector<zopl::Finding>& findings) {
    std::vector<std::pair<long long, std::string>> all;
    for (const zopl::Finding& finding : findings) all.emplace_back(finding.line, finding.message);
    return all;
  };
  EXPECT_EQ(found(zopl::checkText(GetParam().bytes)), found(zopl::checkFile(file)));
  // Handed over one at a time, they are the same findings in the same order.
  std::vector<zopl::Finding> fromTextOneByOne;
  std::vector<zopl::Finding> fromFileOneByOne;
  zopl::checkText(GetParam().bytes,
                  [&](const zopl::Finding& finding) { fromTextOneByOne.push_back(finding); });
  zopl::checkFile(file, [&](const zopl::Finding& finding) { fromFileOneByOne.push_back(finding); });
  EXPECT_EQ(found(fromTextOneByOne), found(zopl::checkText(GetParam().bytes)));
  EXPECT_EQ(found(fromFileOneByOne), found(zopl::checkFile(file)));
}

// The cases state no expected result; they only require that both ways of reading agree. The
// length 25 in zeroBytes counts every byte, with the two zeros at the end; without it the text
// would stop after "dim x".
INSTANTIATE_TEST_SUITE_P(
    Bytes, TextAndFile,
    testing::Values(ByteCase{"dataEndByte", "dim x = 1\n\x1a\ndim x = 2\n"},
                    ByteCase{"loneCarriageReturn", "print \"ab\rc\"\ndim x = 3\r"},
                    ByteCase{"crCrLf", "print \"ab\r\r\ndim x = 4\r\n"},
                    ByteCase{"zeroBytes", std::string("dim x\0 = 5\nprint \"a\0b\"\n\0\0", 25)},
                    ByteCase{"noFinalLineEnd", "dim x = 6\nprint x"},
                    ByteCase{"megabyteLine",
                             "print \"" + std::string(1 << 20, 'm') + "\"\ndim x = 7\n"},
                    ByteCase{"empty", ""}),
    [](const testing::TestParamInfo<ByteCase>& info) { return info.param.name; });

TEST(Variables, AreListedInTheOrderOfDeclaration) {
  zopl::Context context = zopl::Context::emulated();
  zopl::ScriptRun run = zopl::ScriptRun::fromText("dim b = 2, A = 1\ndim b = 3\n", context);
  run.setVariable("host", 9);
  run.run();
  // The host's variable comes first because it was set before the run. Names are listed in lower
  // case, and the second "b" is added at the end while the first keeps its 2.
  EXPECT_EQ(run.variables(), Variables({{"host", 9}, {"b", 2}, {"a", 1}, {"b", 3}}));
}

TEST(Checker, GivesTheFindingsOfTextAndFileAlike) {
  const std::string script = "dim a\nprin a\nprint b\n";
  zopl::TempDir folder("zopl-check-");
  const std::vector<zopl::Finding> text = zopl::checkText(script);
  const std::vector<zopl::Finding> file = zopl::checkFile(folder.write("c.zopl", script).string());
  ASSERT_EQ(text.size(), file.size());
  ASSERT_GE(text.size(), 2u);
  for (std::size_t at = 0; at < text.size(); ++at) {
    EXPECT_EQ(text[at].line, file[at].line);
    EXPECT_EQ(text[at].message, file[at].message);
  }
  EXPECT_EQ(text[0].line, 2);
  EXPECT_THROW(zopl::checkFile(folder.file("missing.zopl").string()), zopl::FileError);
  EXPECT_THROW(zopl::checkFile(folder.file("missing.zopl").string(), [](const zopl::Finding&) {}),
               zopl::FileError);
}

// A host that has seen enough ends the check from its handler: the
// exception reaches it, and no finding comes after it.
TEST(Checker, AnExceptionFromTheHandlerEndsTheCheck) {
  zopl::TempDir folder("zopl-check-");
  const std::string script = "prin 1\nprin 2\nprin 3\n";
  const std::string file = folder.write("c.zopl", script).string();
  struct Enough {};
  for (bool fromFile : {false, true}) {
    SCOPED_TRACE(fromFile ? "file" : "text");
    std::vector<long long> lines;
    const auto handler = [&lines](const zopl::Finding& finding) {
      lines.push_back(finding.line);
      if (lines.size() == 2) throw Enough{};
    };
    EXPECT_THROW(fromFile ? zopl::checkFile(file, handler) : zopl::checkText(script, handler),
                 Enough);
    EXPECT_EQ(lines, (std::vector<long long>{1, 2}));
  }
}

// A stop from another thread ends a blocking wait and a blocking entry.
TEST(StepLoopThreaded, StopFromAnotherThreadEndsABlockingWait) {
  for (const char* script : {"sleep 100000, 1\n", "dim a\ninput a\n", "sleep\n"}) {
    SCOPED_TRACE(script);
    // No host clock is set here, so the long sleep would take 100 real seconds if the stop did not
    // end it.
    zopl::Context context = zopl::Context::emulated(40, 5, zopl::Context::Input::keys);
    zopl::ScriptRun run = zopl::ScriptRun::fromText(script, context);
    std::thread stepper([&] { run.run(); });
    while (run.state() == zopl::RunState::ranLine) std::this_thread::yield();
    run.stop();
    stepper.join();
    EXPECT_EQ(run.state(), zopl::RunState::stopped);
  }
}

TEST(StepLoopThreaded, KeysFedFromAnotherThreadAllArrive) {
  zopl::Context context = zopl::Context::emulated(40, 5, zopl::Context::Input::keys);
  HostClock clock;
  clock.useIn(context);
  std::string source = "dim total\n";
  // Each of the 50 entries overwrites "a", while each "dim total" adds a new variable that starts
  // from the previous one.
  for (int line = 0; line < 50; ++line) source += "input a\ndim total = total\n";
  source = "dim a\n" + source;
  zopl::ScriptRun run = zopl::ScriptRun::fromText(source, context);
  std::atomic<bool> typed{false};
  std::thread typist([&] {
    for (int line = 0; line < 50; ++line) context.typeText(std::to_string(line) + "\n");
    typed = true;
  });
  // This thread drives the run while the other types, so an entry may find no key yet or only part
  // of a number; the state then stays waitingForEntry and the loop asks again.
  for (zopl::RunState state = run.advance(); state != zopl::RunState::finished;
       state = run.advance()) {
    if (state == zopl::RunState::waitingForEntry) std::this_thread::yield();
  }
  typist.join();
  EXPECT_TRUE(typed);
  // The last number typed is 49. A lost Enter would join two numbers and leave the 50 entries one
  // answer short, so the loop would not end.
  EXPECT_EQ(run.variable("a"), 49);
}

}  // namespace

namespace {

struct LimitCase {
  const char* name;
  std::string script;
  // Given as the number of variables and then the amount of text, with 0 for no limit: {3, 0}
  // allows three variables and text of any length.
  zopl::Limits limits;
  zopl::RunState ends;
  int lastLine;  // the line the run ended on
};

class RunLimits : public testing::TestWithParam<LimitCase> {};

TEST_P(RunLimits, EndTheRunWithTheirState) {
  const LimitCase& c = GetParam();
  zopl::Context context = zopl::Context::emulated(40, 5);
  zopl::ScriptRun run = zopl::ScriptRun::fromText(c.script, context);
  // The limits are set before the first line runs, so they cover the whole run.
  run.setLimits(c.limits);
  run.run();
  EXPECT_EQ(run.state(), c.ends);
  EXPECT_TRUE(run.finished());
  // A run ended by a limit stays on the line that broke it, and the lines after it never run.
  EXPECT_EQ(run.lineNumber(), c.lastLine);
  EXPECT_FALSE(run.step());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RunLimits,
    testing::Values(
        LimitCase{"variablesUpToTheLimit", "dim a b\ndim c\n", {3, 0}, zopl::RunState::finished, 2},
        LimitCase{"oneVariableTooMany",
                  "dim a b\ndim c d\ndim e\n",
                  {3, 0},
                  zopl::RunState::variableLimit,
                  2},
        LimitCase{"aLineTooLong",
                  "print \"ok\"\nprint \"" + std::string(5000, 'x') + "\"\n",
                  {0, 1000},
                  zopl::RunState::textLimit,
                  2},
        LimitCase{"namesTooLong",
                  "dim " + std::string(400, 'a') + "\ndim " + std::string(400, 'b') + "\n",
                  {0, 1000},
                  zopl::RunState::textLimit,
                  2},
        LimitCase{"noLimits", "dim a b c d e f\n", {0, 0}, zopl::RunState::finished, 1}),
    [](const testing::TestParamInfo<LimitCase>& info) { return info.param.name; });

}  // namespace
