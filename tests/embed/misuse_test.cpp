// What a host's mistakes get: a refusal, a state or a count, never a hang,
// a lie or freed memory. One case per misuse a host author was seen to make.
#include <gtest/gtest.h>
#include <zopl/zopl.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "shown_rows.h"
#include "support/temp_dir.h"

namespace {

using zopl::RunState;

struct HostClock {
  std::int64_t now = 0;
  void useIn(zopl::Context& context) {
    context.setClock([this] { return now; });
  }
};

// Each way of stepping a run, tried from inside its own line hook: refused
// with ReentrantStep, which leaves the hook's line unrun, and the run goes on.
struct NestedCall {
  const char* name;
  void (*call)(zopl::ScriptRun& run);
};

const NestedCall nestedCalls[] = {
    {"step", [](zopl::ScriptRun& run) { run.step(); }},
    {"advance", [](zopl::ScriptRun& run) { run.advance(); }},
    {"run", [](zopl::ScriptRun& run) { run.run(); }},
};

TEST(Misuse, AStepFromTheRunsOwnHookIsRefusedNotADeadlock) {
  for (const NestedCall& nested : nestedCalls) {
    SCOPED_TRACE(nested.name);
    zopl::Context context = zopl::Context::emulated(20, 4);
    zopl::ScriptRun run = zopl::ScriptRun::fromText("dim a = 1\ndim b = 2\ndim c = 3\n", context);
    bool refused = false;
    run.setLineHook([&](const zopl::LineInfo& line) {
      if (line.line != 2) return;
      EXPECT_TRUE(run.inOwnStep());
      try {
        nested.call(run);
      } catch (const zopl::ReentrantStep&) {
        refused = true;
        throw;
      }
    });
    EXPECT_TRUE(run.step());
    EXPECT_THROW(run.step(), zopl::ReentrantStep);
    EXPECT_TRUE(refused);
    EXPECT_FALSE(run.inOwnStep());
    run.run();
    EXPECT_EQ(run.state(), RunState::finished);
    EXPECT_EQ(run.variables(), (std::vector<std::pair<std::string, double>>{{"a", 1}, {"c", 3}}));
  }
}

// Another run of the same context may be stepped from a hook: it waits for
// nothing the hook's step holds.
TEST(Misuse, AHookMayStepAnotherRunOfItsContext) {
  zopl::Context context = zopl::Context::emulated(20, 4);
  zopl::ScriptRun other = zopl::ScriptRun::fromText("dim x = 7\n", context);
  zopl::ScriptRun run = zopl::ScriptRun::fromText("dim a = 1\n", context);
  run.setLineHook([&](const zopl::LineInfo&) { other.run(); });
  run.run();
  EXPECT_EQ(other.variable("x"), 7);
  EXPECT_EQ(run.variable("a"), 1);
}

// A run (or its context) destroyed from inside its own hook is freed once
// the step returns; the step finds nothing freed under it.
TEST(Misuse, ARunDestroyedFromItsOwnHookGoesWhenTheStepReturns) {
  zopl::Context context = zopl::Context::emulated(20, 4);
  std::optional<zopl::ScriptRun> run = zopl::ScriptRun::fromText("dim a = 1\ndim b\n", context);
  run->setLineHook([&](const zopl::LineInfo&) { run.reset(); });
  zopl::ScriptRun& stepped = *run;
  // The hook destroys the object being stepped: nothing of it is touched after.
  static_cast<void>(stepped.step());
  EXPECT_FALSE(run.has_value());

  std::optional<zopl::Context> owner = zopl::Context::emulated(20, 4);
  zopl::ScriptRun orphan = zopl::ScriptRun::fromText("dim a = 1\ndim b = 2\n", *owner);
  orphan.setLineHook([&](const zopl::LineInfo&) { owner.reset(); });
  EXPECT_FALSE(orphan.step());
  EXPECT_FALSE(owner.has_value());
  EXPECT_TRUE(orphan.finished());
  EXPECT_EQ(orphan.state(), RunState::finished);
  EXPECT_EQ(orphan.variables().size(), 0u);
}

TEST(Misuse, AContextDestroyedBeforeItsRunsLeavesThemFinished) {
  auto context = std::make_unique<zopl::Context>(zopl::Context::emulated(20, 4));
  zopl::ScriptRun file = zopl::ScriptRun::fromText("dim a = 1\ndim b = 2\n", *context);
  zopl::ScriptRun lines = zopl::ScriptRun::fromLines(*context);
  EXPECT_TRUE(file.step());
  EXPECT_EQ(lines.runLine("dim c = 3"), RunState::ranLine);
  context.reset();
  for (zopl::ScriptRun* run : {&file, &lines}) {
    EXPECT_FALSE(run->step());
    EXPECT_EQ(run->advance(), RunState::finished);
    run->run();
    EXPECT_TRUE(run->finished());
    EXPECT_EQ(run->variable("a"), std::nullopt);
    EXPECT_EQ(run->variableCount(), 0u);
    EXPECT_EQ(run->wakeTime(), std::nullopt);
    run->setVariable("z", 1);
    run->stop();
  }
  EXPECT_EQ(lines.runLine("dim d"), RunState::finished);
}

// What a hook, or a host console's write and flush, may ask while the step
// runs: every query answers (with what the last step left).
TEST(Misuse, EveryQueryAnswersFromTheHookAndTheConsole) {
  struct Asking final : zopl::HostConsole {
    std::function<void()> ask;
    void write(std::string_view) override { ask(); }
    void flush() override { ask(); }
  };
  auto owned = std::make_unique<Asking>();
  Asking& console = *owned;
  zopl::Context context(std::move(owned));
  HostClock clock;
  clock.useIn(context);
  zopl::ScriptRun run =
      zopl::ScriptRun::fromText("dim a = 2\nsleep 300, 1\nprint \"x\"; a\ndim b\n", context);
  int asked = 0;
  std::vector<std::optional<std::int64_t>> wakes;
  auto ask = [&] {
    ++asked;
    wakes.push_back(run.wakeTime());
    static_cast<void>(run.variable("a"));
    EXPECT_FALSE(run.finished());
    static_cast<void>(run.state());
    static_cast<void>(run.lineNumber());
    static_cast<void>(run.errorCode());
    static_cast<void>(run.variables());
    static_cast<void>(run.variableAt(0));
    run.setVariable("q", 2);
  };
  console.ask = ask;
  run.setLineHook([&](const zopl::LineInfo&) { ask(); });
  EXPECT_EQ(run.advance(), RunState::ranLine);
  EXPECT_EQ(run.advance(), RunState::sleeping);
  clock.now = 300;
  while (run.advance() != RunState::finished) {
  }
  // The context's last flush comes after the run has gone.
  console.ask = [] {};
  EXPECT_GT(asked, 4);
  // The hook of the sleep runs before it begins, the print's after it ended.
  EXPECT_EQ(wakes[1], std::nullopt);
}

// A host's clock near the end of its range: the wake time stops at the
// largest time instead of wrapping round, so the sleep does not end early.
TEST(Misuse, AClockNearItsLargestTimeGivesALateWakeNotAnEarlyOne) {
  zopl::Context context = zopl::Context::emulated(20, 4, zopl::Context::Input::keys);
  HostClock clock;
  clock.now = std::numeric_limits<std::int64_t>::max() - 10;
  clock.useIn(context);
  zopl::ScriptRun run = zopl::ScriptRun::fromText("sleep 1000\nsleep 1000, 1\n", context);
  EXPECT_EQ(run.advance(), RunState::waitingForKey);
  EXPECT_EQ(run.wakeTime(), std::numeric_limits<std::int64_t>::max());
  clock.now += 5;
  EXPECT_EQ(run.advance(), RunState::waitingForKey);
  clock.now = std::numeric_limits<std::int64_t>::min();
  EXPECT_EQ(run.advance(), RunState::waitingForKey) << "a clock gone back only waits longer";
  clock.now = std::numeric_limits<std::int64_t>::max();
  EXPECT_EQ(run.advance(), RunState::ranLine);
  // At the largest time itself a sleep has no time left to take.
  EXPECT_EQ(run.advance(), RunState::ranLine);
  EXPECT_EQ(run.advance(), RunState::finished);
}

// Running out of memory inside a step ends the run as failed, not finished.
TEST(Misuse, OutOfMemoryInAStepEndsTheRunAsFailed) {
  zopl::Context context = zopl::Context::emulated(20, 4);
  zopl::ScriptRun run = zopl::ScriptRun::fromText("dim a = 1\ndim b = 2\n", context);
  run.setLineHook([](const zopl::LineInfo& line) {
    if (line.line == 2) throw std::bad_alloc();
  });
  EXPECT_TRUE(run.step());
  EXPECT_FALSE(run.step());
  EXPECT_EQ(run.state(), RunState::failed);
  EXPECT_TRUE(run.finished());
  EXPECT_EQ(run.advance(), RunState::failed);
  EXPECT_EQ(run.variable("a"), 1);
}

// close() hands back only the process's own console: an emulated screen or
// a host's console stays the context's, and a new run draws there.
TEST(Misuse, CloseKeepsAnEmulatedOrAHostConsole) {
  zopl::Context context = zopl::Context::emulated(20, 4, zopl::Context::Input::keys);
  zopl::ScriptRun first = zopl::ScriptRun::fromText("print \"one\"\n", context);
  first.run();
  context.close();
  EXPECT_EQ(shownRows(context), Rows({"one"}));
  EXPECT_EQ(context.typeText("ab"), 2u);
  EXPECT_EQ(context.cell(0, 1).character, 'n');
  zopl::ScriptRun second = zopl::ScriptRun::fromText("print \"two\"\n", context);
  second.run();
  EXPECT_EQ(shownRows(context), Rows({"one", "two"}));

  struct Collecting final : zopl::HostConsole {
    std::string* written;
    explicit Collecting(std::string* into) : written(into) {}
    void write(std::string_view bytes) override { written->append(bytes); }
  };
  std::string written;
  zopl::Context host(std::make_unique<Collecting>(&written));
  host.close();
  zopl::ScriptRun third = zopl::ScriptRun::fromText("print \"three\"\n", host);
  third.run();
  EXPECT_EQ(written, "three\r\n");
}

// Keys go into a queue of a byte each; typeText and pressKey say how many
// they took: all, none on a console without keys, none past the bound.
TEST(Misuse, TypedKeysAreCountedAndBounded) {
  zopl::Context text = zopl::Context::emulated();
  EXPECT_EQ(text.typeText("12\n"), 0u);
  EXPECT_FALSE(text.pressKey(zopl::Key::enter));
  EXPECT_TRUE(text.setInput("4\n"));

  zopl::Context keys = zopl::Context::emulated(20, 4, zopl::Context::Input::keys);
  EXPECT_FALSE(keys.setInput("4\n"));
  keys.limitQueuedKeys(5);
  EXPECT_EQ(keys.typeText("123"), 3u);
  EXPECT_TRUE(keys.pressKey(zopl::Key::left));
  EXPECT_EQ(keys.typeText("456"), 1u);
  EXPECT_FALSE(keys.pressKey(zopl::Key::enter));
  zopl::ScriptRun run = zopl::ScriptRun::fromText("dim a\ninput a\n", keys);
  EXPECT_EQ(run.advance(), RunState::ranLine);
  EXPECT_EQ(run.advance(), RunState::waitingForEntry);
  // The five were taken by the entry: the queue has room again.
  EXPECT_EQ(shownRows(keys), Rows({"? 1243"}));
  EXPECT_TRUE(keys.pressKey(zopl::Key::enter));
  EXPECT_EQ(run.advance(), RunState::ranLine);
  EXPECT_EQ(run.variable("a"), 1243);
  // A value that is none of the keys is not taken.
  EXPECT_FALSE(keys.pressKey(static_cast<zopl::Key>(99)));
  EXPECT_FALSE(keys.pressKey(static_cast<zopl::Key>(-1)));
}

// Limits set on a run already past them end it at its next line: before
// the line runs for the bytes of text, after it for the count of variables.
TEST(Misuse, LimitsSetOnARunPastThemEndItAtItsNextLine) {
  struct Case {
    zopl::Limits limits;
    RunState ending;
    Rows screen;
  };
  for (const Case& c :
       {Case{{1, 0}, RunState::variableLimit, {"x"}}, Case{{0, 3}, RunState::textLimit, {}}}) {
    SCOPED_TRACE(static_cast<int>(c.ending));
    zopl::Context context = zopl::Context::emulated(20, 4);
    zopl::ScriptRun run =
        zopl::ScriptRun::fromText("dim a\ndim b\ndim c\nprint \"x\"\nprint \"y\"\n", context);
    for (int line = 0; line < 3; ++line) EXPECT_EQ(run.advance(), RunState::ranLine);
    run.setLimits(c.limits);
    EXPECT_EQ(run.advance(), c.ending);
    EXPECT_EQ(run.lineNumber(), 4);
    EXPECT_EQ(shownRows(context), c.screen);
  }
}

// An empty clock gives the console's own back.
TEST(Misuse, AnEmptyClockGivesTheConsolesOwnBack) {
  zopl::Context context = zopl::Context::emulated(20, 4);
  context.setClock([] { return std::int64_t{5000000}; });
  EXPECT_EQ(context.now(), 5000000);
  context.setClock({});
  EXPECT_LT(context.now(), 5000000);
}

// Two threads stepping one run take turns: every line runs once.
TEST(MisuseThreaded, TwoThreadsSteppingOneRunTakeTurns) {
  std::string source;
  for (int line = 0; line < 2000; ++line) source += "dim n" + std::to_string(line) + "\n";
  zopl::Context context = zopl::Context::emulated(20, 4);
  zopl::ScriptRun run = zopl::ScriptRun::fromText(source, context);
  std::atomic<int> steps{0};
  auto stepping = [&] {
    while (run.step()) ++steps;
  };
  std::thread one(stepping);
  std::thread two(stepping);
  one.join();
  two.join();
  EXPECT_EQ(run.state(), RunState::finished);
  EXPECT_EQ(run.variableCount(), 2000u);
  EXPECT_EQ(steps.load(), 2000);
}

// An entry takes no more bytes than Limits::entryBytes; the rest ring the bell.
TEST(Misuse, AnEntryStopsAtItsLimit) {
  zopl::Context context = zopl::Context::emulated(20, 4, zopl::Context::Input::keys);
  zopl::ScriptRun run = zopl::ScriptRun::fromText("dim a\ninput a\n", context);
  run.setLimits({0, 0, 4});
  context.typeText("123456\n");
  run.run();
  EXPECT_EQ(run.variable("a"), 1234);
  EXPECT_EQ(shownRows(context), Rows({"? 1234"}));
}

TEST(Misuse, VariablesListedOneAtATime) {
  zopl::Context context = zopl::Context::emulated();
  zopl::ScriptRun run = zopl::ScriptRun::fromText("dim a = 1 b = 2\ndim a = 3\n", context);
  run.run();
  EXPECT_EQ(run.variableCount(), 3u);
  const std::vector<std::pair<std::string, double>> expected = {{"a", 1}, {"b", 2}, {"a", 3}};
  for (std::size_t at = 0; at < expected.size(); ++at) EXPECT_EQ(run.variableAt(at), expected[at]);
  EXPECT_EQ(run.variableAt(3), std::nullopt);
  zopl::ScriptRun moved = std::move(run);
  EXPECT_EQ(run.variableCount(), 0u);  // NOLINT(bugprone-use-after-move)
  EXPECT_EQ(run.lineNumber(), 0);
}

// The calls the header allows from another thread, while a step runs on its
// own: ThreadSanitizer sees them race with nothing.
TEST(MisuseThreaded, QueriesFromAnotherThreadWhileAStepRuns) {
  std::string source = "dim a\n";
  for (int line = 0; line < 2000; ++line) source += "dim n" + std::to_string(line) + " = 1\n";
  source += "sleep 100000, 1\n";
  zopl::Context context = zopl::Context::emulated(20, 4, zopl::Context::Input::keys);
  zopl::ScriptRun run = zopl::ScriptRun::fromText(source, context);
  std::thread stepper([&] { run.run(); });
  std::atomic<int> seen{0};
  while (!run.wakeTime()) {
    seen += run.lineNumber() > 0 ? 1 : 0;
    static_cast<void>(run.state());
    static_cast<void>(run.errorCode());
    static_cast<void>(run.variableCount());
    static_cast<void>(run.variableAt(0));
    static_cast<void>(run.variable("a"));
    static_cast<void>(context.screenRows());
    static_cast<void>(run.finished());
    run.setVariable("fromHost", 1);
    std::this_thread::yield();
  }
  EXPECT_EQ(run.state(), RunState::sleeping);
  EXPECT_EQ(run.lineNumber(), 2002);
  EXPECT_EQ(run.variable("fromHost"), 1);
  context.typeText("x");
  EXPECT_TRUE(context.pressKey(zopl::Key::left));
  run.stop();
  stepper.join();
  EXPECT_EQ(run.state(), RunState::stopped);
}

// The context's own calls from the run's hook go on at once, inside the
// step: no wait for the turn the step holds.
TEST(Misuse, TheContextsCallsGoOnFromTheRunsOwnHook) {
  zopl::Context context = zopl::Context::emulated(20, 8);
  zopl::ScriptRun run =
      zopl::ScriptRun::fromText("print \"a\"\nprint \"b\"\nprint \"c\"\n", context);
  run.setLineHook([&](const zopl::LineInfo& line) {
    if (line.line != 2) return;
    context.print("hook");
    context.printAside("aside");
    context.flush();
    EXPECT_FALSE(context.lineOpen());
    EXPECT_EQ(context.outputError(), std::error_code());
    context.setCodePage(zopl::CodePage::cp437);
    EXPECT_EQ(context.codePage(), zopl::CodePage::cp437);
    static_cast<void>(context.now());
    EXPECT_TRUE(context.setInput("1\n"));
  });
  run.run();
  EXPECT_EQ(run.state(), RunState::finished);
  EXPECT_EQ(shownRows(context), Rows({"a", "hook", "aside", "b", "c"}));
}

// A hook that replaces or removes itself goes on to its end in memory that
// stays: what it holds is there after the call, and the next line gets the
// new hook, or none.
TEST(Misuse, AHookReplacesOrRemovesItself) {
  for (const bool replaced : {true, false}) {
    SCOPED_TRACE(replaced);
    zopl::Context context = zopl::Context::emulated(20, 5);
    zopl::ScriptRun run = zopl::ScriptRun::fromText("dim a\ndim b\ndim c\n", context);
    std::vector<std::string> told;
    const std::string held = "a text longer than any kept in place";
    run.setLineHook([&run, &told, &replaced, held](const zopl::LineInfo& line) {
      if (replaced) {
        run.setLineHook([&told](const zopl::LineInfo& later) {
          told.push_back("new " + std::string(later.text));
        });
      } else {
        run.setLineHook(nullptr);
      }
      told.push_back(held + " " + std::string(line.text));
    });
    run.run();
    const std::string first = held + " dim a";
    const std::vector<std::string> expected =
        replaced ? std::vector<std::string>{first, "new dim b", "new dim c"}
                 : std::vector<std::string>{first};
    EXPECT_EQ(told, expected);
  }
}

// From another thread the context's own calls wait for the step under way
// to return, as a second step does: the host's line follows the whole run,
// which holds the context's turn to its end.
TEST(MisuseThreaded, TheContextsCallsFromAnotherThreadWaitForTheStep) {
  zopl::Context context = zopl::Context::emulated(20, 5, zopl::Context::Input::keys);
  zopl::ScriptRun run = zopl::ScriptRun::fromText("print \"a\"\nsleep\nprint \"b\"\n", context);
  std::thread stepper([&] { run.run(); });
  while (run.state() != RunState::waitingForKey) std::this_thread::yield();
  std::thread host([&] {
    context.print("host");
    context.flush();
    static_cast<void>(context.lineOpen());
    static_cast<void>(context.now());
    context.setCodePage(zopl::CodePage::utf8);
  });
  EXPECT_TRUE(context.pressKey(zopl::Key::enter));
  stepper.join();
  host.join();
  EXPECT_EQ(run.state(), RunState::finished);
  EXPECT_EQ(shownRows(context), Rows({"a", "b", "host"}));
  EXPECT_EQ(context.codePage(), zopl::CodePage::utf8);
}

// The hook and the limits set from another thread while a run of many lines
// steps: each takes effect between two steps, none while one reads it.
TEST(MisuseThreaded, TheHookAndTheLimitsAreSetBetweenSteps) {
  std::string source;
  for (int line = 0; line < 3000; ++line) source += "dim n" + std::to_string(line) + "\n";
  zopl::Context context = zopl::Context::emulated(20, 4);
  zopl::ScriptRun run = zopl::ScriptRun::fromText(source, context);
  std::atomic<int> told{0};
  std::thread stepper([&] {
    while (run.step()) {
    }
  });
  for (int turn = 0; turn < 200 && !run.finished(); ++turn) {
    run.setLineHook([&told](const zopl::LineInfo&) { ++told; });
    run.setLimits({});
  }
  run.setLimits({1, 0});
  stepper.join();
  EXPECT_TRUE(run.state() == RunState::finished || run.state() == RunState::variableLimit);
  run.setLineHook(nullptr);
}

}  // namespace

namespace {

// A host console that draws its own screen: it hears of each "cls", and
// its output fails from a given write on, without throwing.
struct DrawingConsole final : zopl::HostConsole {
  std::string* written;
  int* clears;
  int failFrom;
  int writes = 0;
  DrawingConsole(std::string* into, int* cleared, int failAt)
      : written(into), clears(cleared), failFrom(failAt) {}
  void write(std::string_view bytes) override { written->append(bytes); }
  std::error_code writeBytes(std::string_view bytes) override {
    if (++writes >= failFrom) return std::make_error_code(std::errc::broken_pipe);
    write(bytes);
    return {};
  }
  void clearScreen() override { ++*clears; }
};

}  // namespace

TEST(Misuse, AHostConsoleHearsOfClsAndReportsAFailedWriteWithoutThrowing) {
  std::string written;
  int clears = 0;
  zopl::Context context(std::make_unique<DrawingConsole>(&written, &clears, 3));
  std::vector<std::error_code> told;
  context.onOutputError([&](std::error_code error) { told.push_back(error); });
  zopl::ScriptRun run = zopl::ScriptRun::fromText(
      "print \"a\"\ncls\nprint \"b\"\ncls\nprint \"c\"\nprint \"d\"\ndim done = 1\n", context);
  run.run();
  EXPECT_EQ(run.state(), zopl::RunState::finished);
  EXPECT_EQ(run.variable("done"), 1) << "a failed write does not end the run";
  // "a" and its line end went out; the third write failed and what came after was dropped.
  EXPECT_EQ(written, "a\r\n");
  EXPECT_EQ(clears, 1) << "no cls reaches a console whose output has failed";
  EXPECT_EQ(told, std::vector<std::error_code>{std::make_error_code(std::errc::broken_pipe)});
  EXPECT_EQ(context.outputError(), std::make_error_code(std::errc::broken_pipe));
}

// A limit bounds the work, not only its result: a dim stops at the name
// that goes past the count, and a line is read no further than the bytes.
TEST(Misuse, LimitsStopTheWorkWhereItGoesPast) {
  std::string names = "dim";
  for (int name = 0; name < 200000; ++name) names += " v" + std::to_string(name);
  zopl::Context context = zopl::Context::emulated();
  zopl::ScriptRun dim = zopl::ScriptRun::fromText(names + "\ndim after\n", context);
  dim.setLimits({10, 0});
  dim.run();
  EXPECT_EQ(dim.state(), RunState::variableLimit);
  EXPECT_EQ(dim.variableCount(), 11u) << "the name that went past, and none after it";

  zopl::TempDir folder;
  const std::string longLine = "print \"" + std::string(4 << 20, 'x') + "\"\n";
  const auto path = folder.write("long.zopl", "dim a = 1\n" + longLine + "dim b = 2\n");
  for (const bool fromFile : {true, false}) {
    SCOPED_TRACE(fromFile ? "file" : "text");
    zopl::Context screen = zopl::Context::emulated();
    zopl::ScriptRun run = fromFile ? zopl::ScriptRun::fromFile(path.string(), screen)
                                   : zopl::ScriptRun::fromText("dim a = 1\n" + longLine, screen);
    run.setLimits({0, 1000});
    run.run();
    EXPECT_EQ(run.state(), RunState::textLimit);
    EXPECT_EQ(run.variable("a"), 1);
    EXPECT_EQ(run.lineNumber(), 2);
    EXPECT_EQ(shownRows(screen), Rows()) << "the long line did not run";
  }
}

// Two runs of one context driven by advance(): while one is in an entry (or
// a key wait) the screen and the keys are its, and the other waits its turn.
TEST(Misuse, TwoRunsOfOneContextTakeTurnsOnTheScreen) {
  zopl::Context context = zopl::Context::emulated(20, 6, zopl::Context::Input::keys);
  zopl::ScriptRun a = zopl::ScriptRun::fromText(
      "dim x\nprint \"A\";\ninput x\nprint \"A got \"; x\nsleep\nprint \"A done\"\n", context);
  zopl::ScriptRun b =
      zopl::ScriptRun::fromText("dim y\nprint \"B\";\ninput y\nprint \"B got \"; y\n", context);
  EXPECT_EQ(a.advance(), RunState::ranLine);
  EXPECT_EQ(a.advance(), RunState::ranLine);
  EXPECT_EQ(a.advance(), RunState::waitingForEntry);
  EXPECT_EQ(b.advance(), RunState::waitingForTurn);
  EXPECT_EQ(b.state(), RunState::waitingForTurn);
  EXPECT_TRUE(b.step()) << "a blocking step waits its turn too, and the run is not over";
  EXPECT_EQ(context.typeText("1\n"), 2u);
  EXPECT_EQ(b.advance(), RunState::waitingForTurn) << "the keys are the entry's";
  EXPECT_EQ(a.advance(), RunState::ranLine);
  // B goes on while A only prints, until A waits for a key.
  EXPECT_EQ(b.advance(), RunState::ranLine);
  EXPECT_EQ(a.advance(), RunState::ranLine);
  EXPECT_EQ(a.advance(), RunState::waitingForKey);
  EXPECT_EQ(b.advance(), RunState::waitingForTurn);
  context.pressKey(zopl::Key::right);
  EXPECT_EQ(a.advance(), RunState::ranLine);
  EXPECT_EQ(b.advance(), RunState::ranLine);
  EXPECT_EQ(b.advance(), RunState::waitingForEntry);
  EXPECT_EQ(a.advance(), RunState::waitingForTurn);
  context.typeText("2\n");
  EXPECT_EQ(b.advance(), RunState::ranLine);
  while (!a.finished()) a.advance();
  while (!b.finished()) b.advance();
  EXPECT_EQ(a.variable("x"), 1);
  EXPECT_EQ(b.variable("y"), 2);
  // Each entry whole on its row; what each printed after it in the order it ran.
  EXPECT_EQ(shownRows(context), Rows({"A? 1", "A got 1", "B? 2", "A done", "B got 2"}));
}

// A host's clock that throws: the exception reaches the host from the step
// that read the clock, and the run goes on at the next step.
TEST(Misuse, AnExceptionFromTheClockReachesTheStepAndTheRunGoesOn) {
  zopl::Context context = zopl::Context::emulated(20, 4, zopl::Context::Input::keys);
  bool throws = false;
  std::int64_t now = 0;
  context.setClock([&] {
    if (throws) throw std::runtime_error("clock");
    return now;
  });
  zopl::ScriptRun run = zopl::ScriptRun::fromText("sleep 100, 1\ndim a = 1\n", context);
  EXPECT_EQ(run.advance(), RunState::sleeping);
  throws = true;
  EXPECT_THROW(run.advance(), std::runtime_error);
  throws = false;
  now = 100;
  EXPECT_EQ(run.advance(), RunState::ranLine);
  EXPECT_EQ(run.advance(), RunState::ranLine);
  EXPECT_EQ(run.variable("a"), 1);
  EXPECT_EQ(run.advance(), RunState::finished);
}

// A host's read that claims more bytes than the buffer it was given: only
// the buffer is read (the sanitizers see any byte read past it), and the
// input then ends as the host's next read says.
class OverclaimingConsole : public zopl::HostConsole {
 public:
  void write(std::string_view bytes) override { written.append(bytes); }
  std::size_t read(char* buffer, std::size_t size) override {
    if (reads++ > 0) return 0;
    std::fill(buffer, buffer + size, ' ');
    return size + 4096;
  }
  std::string written;
  int reads = 0;
};

TEST(Misuse, AHostReadThatClaimsMoreThanItsBufferIsTakenAsTheBuffer) {
  auto console = std::make_unique<OverclaimingConsole>();
  const OverclaimingConsole& host = *console;
  zopl::Context context(std::move(console));
  zopl::ScriptRun run = zopl::ScriptRun::fromText("dim a = 5\ninput a\nprint a\n", context);
  run.run();
  EXPECT_EQ(run.state(), RunState::finished);
  EXPECT_EQ(host.reads, 2);
  EXPECT_EQ(host.written, "0\r\n");
}
