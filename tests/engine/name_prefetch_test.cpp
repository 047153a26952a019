// Runs long enough for the step to look ahead in the lines its reader holds:
// whatever the lines look like, the run gives what each line alone gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "console/emulated_console.h"
#include "engine/run_context.h"
#include "engine/script.h"
#include "support/temp_dir.h"

namespace zopl {
namespace {

// Enough names for an index past what the step leaves alone.
constexpr int names = 30000;

std::vector<int> shuffled(int count, unsigned seed) {
  std::vector<int> order(static_cast<std::size_t>(count));
  std::iota(order.begin(), order.end(), 0);
  std::shuffle(order.begin(), order.end(), std::mt19937(seed));
  return order;
}

struct Expected {
  std::string name;
  double value;
};

// Each line shape the look-ahead reads, and some it must pass over: names
// declared in one order, copied by name in another (with a line end of CR LF
// on some lines), printed as last items, quoted texts with blanks and
// apostrophes, comments, a line longer than the reader's pieces and blank
// lines between. Every copy is of a name declared once; `expected` gets
// each copy's value and `declared` the count of declarations.
std::string scriptOfEveryShape(std::vector<Expected>& expected, std::size_t& declared) {
  std::string script;
  for (int k : shuffled(names, 1))
    script += "dim V" + std::to_string(k) + " = " + std::to_string(k) + "\n";
  declared = names;
  int line = 0;
  for (int k : shuffled(names, 2)) {
    const std::string v = "v" + std::to_string(k);
    const std::string w = "w" + std::to_string(k);
    ++declared;
    switch (++line % 6) {
      case 0:
        script += "dim " + w + " = " + v + "\r\n";
        break;
      case 1:
        script += "print \"it's " + v + "\"; " + v + "\n";
        script += "' dim " + w + " = 0\n";
        script += "dim " + w + " = " + v + "\n";
        break;
      case 2:
        script += "print " + v + "; \"x\"\n\n";
        script += "dim " + w + " = " + v + " ' a comment\n";
        break;
      case 3:
        // The long name is undeclared: the value is 0.
        script += "dim u" + std::to_string(k) + " = " + std::string(700, 'x') + "\n";
        expected.push_back({"u" + std::to_string(k), 0});
        ++declared;
        script += "dim " + w + " = V" + std::to_string(k) + "\n";
        break;
      default:
        script += "   dim   " + w + "  =  " + v + "\n";
        break;
    }
    expected.push_back({w, static_cast<double>(k)});
  }
  return script;
}

TEST(NamePrefetch, LongRunsOfEveryLineShapeGiveWhatEachLineGives) {
  std::vector<Expected> expected;
  std::size_t declared = 0;
  TempDir directory("zopl-prefetch-");
  const Text file(
      directory.write("every_shape.zopl", scriptOfEveryShape(expected, declared)).string());
  RunContext context(std::make_unique<EmulatedConsole>());
  Script script(file, context);
  while (script.finished == 0) script.step();
  EXPECT_EQ(script.errorCode, 0);
  EXPECT_EQ(script.globalScope->variables.size(), declared);
  for (const Expected& copy : expected) {
    const Variable* found = script.lookupVariable(Text(copy.name));
    ASSERT_NE(found, nullptr) << copy.name;
    EXPECT_EQ(found->value, copy.value) << copy.name;
  }
}

}  // namespace
}  // namespace zopl
