// Tests of Script stepped, stopped and read from several threads.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "console/emulated_console.h"
#include "engine/script.h"
#include "support/temp_dir.h"

#ifndef _WIN32
#include <unistd.h>

#include "console/standard_console.h"
#include "engine/line_source.h"
#include "support/posix/pseudo_terminal.h"
#endif

namespace zopl {
namespace {

constexpr int lineCount = 200;
constexpr int namesPerLine = 40;

std::string name(int line, int item) {
  return std::string("l").append(std::to_string(line)).append("_").append(std::to_string(item));
}

// Each line declares many variables, so two statements that overlapped would
// leave their entries mixed in the scope's list.
std::string wideDeclarations() {
  std::string source;
  for (int line = 0; line < lineCount; ++line) {
    source += "dim";
    for (int item = 0; item < namesPerLine; ++item)
      source.append(" ").append(name(line, item)).append(" = 1");
    source += line % 10 == 0 ? "\n' a comment\n\n" : "\n";
  }
  return source;
}

TEST(ScriptThreaded, TwoThreadsRunTheirStatementsOneAfterTheOther) {
  TempDir directory("zopl-threads-");
  const std::string path =
      directory.write("wide.zopl", wideDeclarations() + "end\ndim after\n").string();

  {
    RunContext context{std::make_unique<EmulatedConsole>()};
    Script script{Text(path), context};
    auto stepper = [&script] {
      // The other thread may be finishing the run meanwhile.
      while (script.finished() == 0) script.step();
    };
    std::thread first(stepper);
    std::thread second(stepper);
    first.join();
    second.join();

    EXPECT_EQ(script.finished(), -1);
    const auto& entries = script.globalScope().variables;
    ASSERT_EQ(entries.size(), static_cast<std::size_t>(lineCount * namesPerLine));
    // Every line's declarations lie together and in order, and every line ran once.
    std::set<int> linesSeen;
    for (std::size_t at = 0; at < entries.size(); at += namesPerLine) {
      std::string first = entries[at].name.str();
      int line = std::stoi(first.substr(1, first.find('_') - 1));
      EXPECT_TRUE(linesSeen.insert(line).second) << "line " << line << " ran twice";
      for (int item = 0; item < namesPerLine; ++item) {
        ASSERT_EQ(entries[at + item].name, Text(name(line, item))) << "at entry " << at + item;
      }
    }
    EXPECT_EQ(script.lookupVariable("after"), nullptr);
  }
}

#ifndef _WIN32
// On a terminal a blocking step sleeps until a key, its time or a wake comes:
// a stop or an interrupt from another thread ends a key wait that no key
// would end (without the wake the step would wait for ever), whether it
// comes before the step blocks or during.
TEST(ScriptThreaded, AStopOrAnInterruptEndsAKeyWaitBlockedOnTheTerminal) {
  PseudoTerminal terminal;
  if (!terminal.isOpen()) GTEST_SKIP() << "no pseudo-terminal to be had";
  StandardStreamsOn streams(terminal.terminal(), terminal.terminal());
  RunContext context{openStandardConsole()};
  LineQueue lines{Text("sleep\nsleep 100000000\ndim after = 1\nsleep\n")};
  Script script(lines, context);
  // The line a step took last, told by the hook, which the other thread may read.
  std::atomic<int32_t> lastLine{0};
  script.setLineHook([&lastLine](const LineInfo& line) { lastLine = line.line; });
  // The step on `line` waits for a key. (A bound on the tries, not a time limit.)
  auto waitsOn = [&](int32_t line) {
    for (int tries = 0; tries < 20000; ++tries) {
      if (script.state() == RunState::waitingForKey && lastLine == line) return true;
      ::usleep(1000);
    }
    return false;
  };
  std::thread stepper([&] {
    script.step();
    script.step();
    script.step();
    script.step();
  });
  const bool keyWait = waitsOn(1);
  script.interrupt();
  const bool timedWait = waitsOn(2);
  script.interrupt();
  const bool lastWait = waitsOn(4);
  script.stop();
  stepper.join();
  EXPECT_TRUE(keyWait && timedWait && lastWait);
  EXPECT_EQ(script.state(), RunState::stopped);
  EXPECT_NE(script.lookupVariable(Text("after")), nullptr);
}
#endif

}  // namespace
}  // namespace zopl
