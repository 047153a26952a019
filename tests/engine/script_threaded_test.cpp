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
      while (std::atomic_ref<int32_t>(script.finished).load() == 0) script.step();
    };
    std::thread first(stepper);
    std::thread second(stepper);
    first.join();
    second.join();

    EXPECT_EQ(script.finished, -1);
    const auto& entries = script.globalScope->variables;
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

}  // namespace
}  // namespace zopl
