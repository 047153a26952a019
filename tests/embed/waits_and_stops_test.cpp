// What a host sees of a run's waits and of its stops: which waits a key ends
// and when, the wake time each wait reports, a blocking run that carries on
// a wait that advance() began, stop() and interrupt() at every point of a
// run, the clock behind "timer", the text limit at its edge, and runLine on
// the runs that have no lines to give it.
#include <gtest/gtest.h>
#include <zopl/zopl.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "shown_rows.h"
#include "support/temp_dir.h"

namespace {

using zopl::Context;
using zopl::RunState;
using zopl::ScriptRun;

// A keyboard context whose clock the test moves by hand.
struct ClockedKeys {
  Context context = Context::emulated(40, 5, Context::Input::keys);
  std::int64_t now = 0;
  explicit ClockedKeys(std::int64_t start = 0) : now(start) {
    context.setClock([this] { return now; });
  }
};

// One wait, begun at the clock's 1000: the state and wake time it reports,
// and whether a key typed before it began ends it at once.
struct WaitCase {
  const char* name;
  const char* line;
  RunState state;  // the state of the first advance()
  std::optional<std::int64_t> wake;
  bool endedByAnEarlyKey;
};

class WaitForms : public testing::TestWithParam<WaitCase> {};

TEST_P(WaitForms, ReportTheirStateAndWakeTime) {
  const WaitCase& c = GetParam();
  ClockedKeys keys(1000);
  ScriptRun run = ScriptRun::fromText(std::string(c.line) + "\n", keys.context);
  EXPECT_EQ(run.advance(), c.state);
  EXPECT_EQ(run.wakeTime(), c.wake);
}

TEST_P(WaitForms, EndAtAKeyTypedBeforeThemOnlyWhenTheyLookAtKeys) {
  const WaitCase& c = GetParam();
  ClockedKeys keys(1000);
  ScriptRun run = ScriptRun::fromText(std::string(c.line) + "\ndim a\ninput a\n", keys.context);
  keys.context.typeText("7");
  const RunState state = run.advance();
  if (c.endedByAnEarlyKey || c.state == RunState::ranLine) {
    EXPECT_EQ(state, RunState::ranLine);
  } else {
    EXPECT_EQ(state, RunState::sleeping);
    EXPECT_EQ(run.wakeTime(), c.wake);
    keys.now = *c.wake;
    EXPECT_EQ(run.advance(), RunState::ranLine);
  }
  // The key stays for the entry that follows, whoever ended the wait.
  keys.context.typeText("\n");
  run.advance();
  EXPECT_EQ(run.advance(), RunState::ranLine);
  EXPECT_EQ(run.variable("a"), 7);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, WaitForms,
    testing::Values(
        WaitCase{"bareSleep", "sleep", RunState::waitingForKey, std::nullopt, true},
        WaitCase{"minusOne", "sleep -1", RunState::waitingForKey, std::nullopt, true},
        WaitCase{"aSecond", "sleep 1000", RunState::waitingForKey, 2000, true},
        WaitCase{"oneHundred", "sleep 100", RunState::waitingForKey, 1100, true},
        WaitCase{"halfRoundsToOneHundred", "sleep 99.5", RunState::waitingForKey, 1100, true},
        WaitCase{"ninetyNineLooksAtNoKey", "sleep 99", RunState::sleeping, 1099, false},
        WaitCase{"oneLooksAtNoKey", "sleep 1", RunState::sleeping, 1001, false},
        WaitCase{"flagZero", "sleep 500, 0", RunState::waitingForKey, 1500, true},
        WaitCase{"flagOne", "sleep 500, 1", RunState::sleeping, 1500, false},
        WaitCase{"flagOneWithoutComma", "sleep 1000 1", RunState::sleeping, 2000, false},
        WaitCase{"belowMinusOne", "sleep -5", RunState::ranLine, std::nullopt, true},
        WaitCase{"otherFlag", "sleep 1000, 7", RunState::ranLine, std::nullopt, true},
        WaitCase{"zero", "sleep 0", RunState::ranLine, std::nullopt, true}),
    [](const testing::TestParamInfo<WaitCase>& info) { return info.param.name; });

// A timed wait looks at the keys every 50 ms while more than 50 ms remain,
// and sleeps the last 50 without looking: a key typed then waits for the
// entry that follows.
TEST(TimedWait, AKeyInTheLastFiftyMillisecondsDoesNotEndIt) {
  struct KeyAt {
    std::int64_t at;
    bool ends;
  };
  for (const KeyAt key : {KeyAt{0, true}, KeyAt{50, true}, KeyAt{900, true}, KeyAt{949, true},
                          KeyAt{950, false}, KeyAt{960, false}, KeyAt{999, false}}) {
    SCOPED_TRACE(key.at);
    ClockedKeys keys;
    ScriptRun run = ScriptRun::fromText("sleep 1000\ndim a\ninput a\n", keys.context);
    ASSERT_EQ(run.advance(), RunState::waitingForKey);
    keys.now = key.at;
    keys.context.typeText("4");
    if (key.ends) {
      EXPECT_EQ(run.advance(), RunState::ranLine);
    } else {
      EXPECT_NE(run.advance(), RunState::ranLine);
      keys.now = 999;
      EXPECT_NE(run.advance(), RunState::ranLine);
      keys.now = 1000;
      EXPECT_EQ(run.advance(), RunState::ranLine);
    }
    keys.context.typeText("\n");
    run.advance();
    EXPECT_EQ(run.advance(), RunState::ranLine);
    EXPECT_EQ(run.variable("a"), 4);
  }
}

// A text-input context given a clock of its own sleeps on that clock; no key
// can come, so a wait for a key alone ends at once.
TEST(TimedWait, TextInputWithAHostClockSleepsOnIt) {
  Context context = Context::emulated(40, 5);
  std::int64_t now = 0;
  context.setClock([&] { return now; });
  ScriptRun run =
      ScriptRun::fromText("sleep 5000\nsleep\nsleep 300, 1\ndim x\ndim t = timer\n", context);
  EXPECT_EQ(run.advance(), RunState::sleeping);
  EXPECT_EQ(run.wakeTime(), 5000);
  now = 4999;
  EXPECT_EQ(run.advance(), RunState::sleeping);
  now = 5000;
  EXPECT_EQ(run.advance(), RunState::ranLine);
  EXPECT_EQ(run.advance(), RunState::ranLine) << "a bare sleep ends at once";
  EXPECT_EQ(run.advance(), RunState::sleeping);
  EXPECT_EQ(run.wakeTime(), 5300);
  now = 5300;
  run.run();
  EXPECT_EQ(run.variable("t"), 5.3) << "timer reads the host's clock";
  EXPECT_EQ(run.advance(), RunState::finished);
}

// "timer" reads the host's clock in seconds, with the fraction.
TEST(HostClock, TimerReadsItsSecondsWithTheFraction) {
  struct Reading {
    std::int64_t milliseconds;
    double seconds;
  };
  for (const Reading reading : {Reading{1500, 1.5}, Reading{1, 0.001}, Reading{0, 0},
                                Reading{123456789, 123456.789}, Reading{999, 0.999}}) {
    ClockedKeys keys(reading.milliseconds);
    ScriptRun run = ScriptRun::fromText("dim x\ndim t = timer\n", keys.context);
    run.run();
    EXPECT_EQ(run.variable("t"), reading.seconds) << reading.milliseconds;
  }
}

// A clock that moves on 25 ms each time it is read, so that a blocking run's
// waits end without a thread to move it.
struct TickingClock {
  Context context = Context::emulated(40, 5, Context::Input::keys);
  std::atomic<std::int64_t> now{0};
  TickingClock() {
    context.setClock([this] { return now.fetch_add(25); });
  }
};

// A console of the host's own that notes the clock's time of each write.
class TimedConsole : public zopl::HostConsole {
 public:
  explicit TimedConsole(const std::atomic<std::int64_t>& now) : now_(now) {}
  void write(std::string_view bytes) override {
    writes.emplace_back(now_.load(), std::string(bytes));
  }
  std::vector<std::pair<std::int64_t, std::string>> writes;

 private:
  const std::atomic<std::int64_t>& now_;
};

TEST(BlockingRun, CarriesOnTheSleepThatAdvanceBegan) {
  std::atomic<std::int64_t> now{0};
  auto owned = std::make_unique<TimedConsole>(now);
  const TimedConsole& console = *owned;
  Context context(std::move(owned));
  context.setClock([&] { return now.fetch_add(25); });
  ScriptRun run = ScriptRun::fromText("print \"a\"\nsleep 300, 1\nprint \"b\"\n", context);
  EXPECT_EQ(run.advance(), RunState::ranLine);
  EXPECT_EQ(run.advance(), RunState::sleeping);
  const std::optional<std::int64_t> wake = run.wakeTime();
  ASSERT_TRUE(wake);
  run.run();
  EXPECT_EQ(run.state(), RunState::finished);
  ASSERT_EQ(console.writes.size(), 4u);
  EXPECT_EQ(console.writes[2].second, "b");
  EXPECT_GE(console.writes[2].first, *wake) << "the line after the sleep ran before its end";
  EXPECT_LT(now, *wake + 300) << "the sleep began again";
}

TEST(BlockingRun, CarriesOnTheKeyWaitThatAdvanceBegan) {
  TickingClock clock;
  ScriptRun run = ScriptRun::fromText("sleep 5000\ndim a\ninput a\nprint a\n", clock.context);
  EXPECT_EQ(run.advance(), RunState::waitingForKey);
  clock.context.typeText("7\n");
  run.run();
  EXPECT_EQ(run.state(), RunState::finished);
  EXPECT_EQ(run.variable("a"), 7);
  EXPECT_EQ(shownRows(clock.context), Rows({"? 7", "7"}));
  EXPECT_LT(clock.now, 5000) << "the key did not end the wait";
}

// A console of the host's own that calls back on each write.
class CallingConsole : public zopl::HostConsole {
 public:
  explicit CallingConsole(std::function<void()> onWrite) : onWrite_(std::move(onWrite)) {}
  void write(std::string_view) override { onWrite_(); }

 private:
  std::function<void()> onWrite_;
};

// A script that prints once and then runs lines that never wait.
std::string printThenDeclarations() {
  std::string script = "print \"a\"\n";
  for (int line = 0; line < 100000; ++line) script += "dim v" + std::to_string(line) + "\n";
  return script;
}

// The host's console stops the run from its write, as a host does whose
// output has failed: no line after the print runs.
TEST(Stop, FromTheConsoleEndsABlockingRunOfLinesThatNeverWait) {
  ScriptRun* running = nullptr;
  Context context(std::make_unique<CallingConsole>([&] { running->stop(); }));
  ScriptRun run = ScriptRun::fromText(printThenDeclarations(), context);
  running = &run;
  run.run();
  EXPECT_EQ(run.state(), RunState::stopped);
  EXPECT_TRUE(run.finished());
  EXPECT_EQ(run.lineNumber(), 1);
  EXPECT_TRUE(run.variables().empty());
}

// interrupt() ends the wait under way, or one that the very next line
// begins; before a line that waits for nothing it is dropped with that line
// and leaves the waits after it alone.
TEST(Interrupt, BeforeALineThatWaitsForNothingIsDroppedWithIt) {
  ClockedKeys keys;
  ScriptRun run = ScriptRun::fromText(
      "print \"a\"\nprint \"b\"\nsleep 500, 1\nprint \"c\"\nsleep 500\n", keys.context);
  run.interrupt();
  EXPECT_EQ(run.advance(), RunState::ranLine);
  run.interrupt();
  EXPECT_EQ(run.advance(), RunState::ranLine);
  EXPECT_EQ(run.advance(), RunState::sleeping);
  keys.now = 499;
  EXPECT_EQ(run.advance(), RunState::sleeping) << "an interrupt before 'print' cut the sleep";
  keys.now = 500;
  EXPECT_EQ(run.advance(), RunState::ranLine);
  EXPECT_EQ(run.advance(), RunState::ranLine);
  EXPECT_EQ(run.advance(), RunState::waitingForKey);
  run.interrupt();
  EXPECT_EQ(run.advance(), RunState::ranLine) << "an interrupt in the wait ends it";
  EXPECT_EQ(run.advance(), RunState::finished);
  EXPECT_EQ(shownRows(keys.context), Rows({"a", "b", "c"}));
}

// An interrupt that comes while no line waits is kept for the next line:
// the wait or entry that line begins ends at once, with nothing typed and
// the clock standing still, and the run goes on.
TEST(Interrupt, BeforeALineThatWaitsEndsItsWaitAtOnce) {
  struct Case {
    const char* line;
    Rows screen;
  };
  for (const Case& c :
       {Case{"sleep", {"a", "b"}}, Case{"sleep 500", {"a", "b"}}, Case{"sleep 500, 1", {"a", "b"}},
        Case{"sleep 100000, 1", {"a", "b"}}, Case{"input n", {"a", "?", "b"}},
        Case{"input \"n\"; n", {"a", "n?", "b"}}}) {
    SCOPED_TRACE(c.line);
    ClockedKeys keys;
    ScriptRun run = ScriptRun::fromText(
        "dim n = 3\nprint \"a\"\n" + std::string(c.line) + "\nprint \"b\"\nsleep\n", keys.context);
    EXPECT_EQ(run.advance(), RunState::ranLine);
    EXPECT_EQ(run.advance(), RunState::ranLine);
    run.interrupt();
    EXPECT_EQ(run.advance(), RunState::ranLine) << "the interrupt did not end the wait";
    EXPECT_EQ(run.wakeTime(), std::nullopt);
    EXPECT_EQ(run.lineNumber(), 3);
    EXPECT_EQ(run.advance(), RunState::ranLine);
    // Taken once: the bare sleep after it waits.
    EXPECT_EQ(run.advance(), RunState::waitingForKey);
    EXPECT_EQ(run.variable("n"), 3);
    EXPECT_EQ(shownRows(keys.context), c.screen);
    keys.context.typeText(" ");
    EXPECT_EQ(run.advance(), RunState::ranLine);
    EXPECT_EQ(run.advance(), RunState::finished);
  }
}

// The same for a blocking step: an interrupt given before it (a Ctrl+C
// pressed just before the line) ends the wait without blocking, and one
// given from another thread while the step waits ends it there.
TEST(InterruptThreaded, EndsABlockingStepsWaitBeforeOrDuringIt) {
  for (const char* line : {"sleep", "input n", "sleep 100000, 1", "sleep 100000"}) {
    SCOPED_TRACE(line);
    ClockedKeys keys;
    ScriptRun run =
        ScriptRun::fromText(std::string(line) + "\n" + line + "\nprint \"after\"\n", keys.context);
    run.interrupt();
    EXPECT_TRUE(run.step());
    EXPECT_EQ(run.lineNumber(), 1);
    std::thread stepper([&run] { EXPECT_TRUE(run.step()); });
    // The second line's wait is under way once the state says so.
    while (run.state() == RunState::ranLine) std::this_thread::yield();
    run.interrupt();
    stepper.join();
    EXPECT_EQ(run.lineNumber(), 2);
    EXPECT_TRUE(run.step());
    EXPECT_EQ(run.state(), RunState::ranLine);
    EXPECT_FALSE(run.step());
    EXPECT_EQ(run.state(), RunState::finished);
  }
}

// The text limit lets a line of exactly its bytes run; a line one byte
// longer ends the run before it writes anything.
TEST(TextLimit, ALineRunsOnlyWhenItFits) {
  const std::string script = "print \"ok\"\nprint \"abcdefgh\"\nprint \"x\"\n";  // 10, 16, 9 bytes
  struct LimitCase {
    std::size_t bytes;
    RunState ends;
    int lastLine;
    Rows screen;
  };
  for (const LimitCase& c :
       {LimitCase{16, RunState::finished, 3, {"ok", "abcdefgh", "x"}},
        LimitCase{15, RunState::textLimit, 2, {"ok"}},
        LimitCase{10, RunState::textLimit, 2, {"ok"}}, LimitCase{9, RunState::textLimit, 1, {}}}) {
    SCOPED_TRACE(c.bytes);
    Context context = Context::emulated(40, 5);
    ScriptRun run = ScriptRun::fromText(script, context);
    run.setLimits({0, c.bytes});
    run.run();
    EXPECT_EQ(run.state(), c.ends);
    EXPECT_EQ(run.lineNumber(), c.lastLine);
    EXPECT_EQ(shownRows(context), c.screen);
  }
}

// runLine belongs to a run made fromLines: on a run from text or a file it
// runs nothing and takes no line of its own.
TEST(RunLine, OnARunFromTextOrAFileDoesNothing) {
  const std::string script = "print \"a\"\ndim a = 1\n";
  zopl::TempDir folder("zopl-run-line-");
  const std::string file = folder.write("lines.zopl", script).string();
  for (bool fromFile : {false, true}) {
    SCOPED_TRACE(fromFile ? "file" : "text");
    Context context = Context::emulated(40, 5);
    ScriptRun run =
        fromFile ? ScriptRun::fromFile(file, context) : ScriptRun::fromText(script, context);
    EXPECT_EQ(run.runLine("print \"b\""), RunState::ranLine);
    EXPECT_EQ(run.runLine("dim b = 2"), RunState::ranLine);
    EXPECT_EQ(run.variable("b"), std::nullopt);
    EXPECT_EQ(shownRows(context), Rows());
    run.run();
    EXPECT_EQ(shownRows(context), Rows({"a"}));
    EXPECT_EQ(run.variables(), (std::vector<std::pair<std::string, double>>{{"a", 1}}));
    EXPECT_EQ(run.runLine("dim b = 2"), RunState::finished);
    EXPECT_EQ(run.variable("b"), std::nullopt);
  }
}

TEST(RunLine, RunsEachLineOfARunFromLinesKeepingItsVariables) {
  Context context = Context::emulated(40, 5);
  ScriptRun run = ScriptRun::fromLines(context);
  EXPECT_EQ(run.runLine("dim a = 4"), RunState::ranLine);
  EXPECT_EQ(run.runLine("print \"a is \"; a"), RunState::ranLine);
  EXPECT_EQ(run.runLine("prin \"ignored\""), RunState::ranLine);
  EXPECT_EQ(shownRows(context), Rows({"a is 4"}));
  EXPECT_EQ(run.runLine("end"), RunState::finished);
  EXPECT_EQ(run.runLine("print \"late\""), RunState::finished);
  EXPECT_EQ(shownRows(context), Rows({"a is 4"}));
}

// Holds the stepping thread inside the console's write until the test has
// called stop() from its own thread.
class HeldConsole : public zopl::HostConsole {
 public:
  void write(std::string_view) override {
    std::unique_lock<std::mutex> lock(mutex_);
    writing_ = true;
    changed_.notify_all();
    changed_.wait(lock, [this] { return released_; });
  }
  void awaitWrite() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return writing_; });
  }
  void release() {
    std::lock_guard<std::mutex> lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool writing_ = false;
  bool released_ = false;
};

TEST(StopThreaded, FromAnotherThreadEndsABlockingRunOfLinesThatNeverWait) {
  auto owned = std::make_unique<HeldConsole>();
  HeldConsole& console = *owned;
  Context context(std::move(owned));
  ScriptRun run = ScriptRun::fromText(printThenDeclarations(), context);
  std::thread stepper([&] { run.run(); });
  console.awaitWrite();
  run.stop();
  console.release();
  stepper.join();
  EXPECT_EQ(run.state(), RunState::stopped);
  EXPECT_EQ(run.lineNumber(), 1);
  EXPECT_TRUE(run.variables().empty());
}

// A stop from another thread ends a blocking step() inside each kind of
// wait at once: a wait left to run would outlast the test's time limit.
TEST(StopThreaded, FromAnotherThreadEndsEachWaitOfABlockingStep) {
  for (const char* script :
       {"sleep 100000, 1\n", "sleep 100000\n", "sleep\n", "dim a\ninput a\n"}) {
    SCOPED_TRACE(script);
    Context context = Context::emulated(40, 5, Context::Input::keys);
    ScriptRun run = ScriptRun::fromText(script, context);
    std::thread stepper([&] {
      while (run.step()) {
      }
    });
    while (run.state() == RunState::ranLine) std::this_thread::yield();
    run.stop();
    stepper.join();
    EXPECT_EQ(run.state(), RunState::stopped);
  }
}

}  // namespace
