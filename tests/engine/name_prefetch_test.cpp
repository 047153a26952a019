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

// The look-ahead reads the lines the reader holds, from a file's blocks or
// from a text read in place, and a step and a blocking run both take it.
struct PrefetchCase {
  const char* name;
  bool fromText;
  bool blockingRun;
};

void PrintTo(const PrefetchCase& testCase, std::ostream* out) {
  *out << testCase.name;
}

class NamePrefetch : public testing::TestWithParam<PrefetchCase> {};

TEST_P(NamePrefetch, LongRunsOfEveryLineShapeGiveWhatEachLineGives) {
  std::vector<Expected> expected;
  std::size_t declared = 0;
  const std::string source = scriptOfEveryShape(expected, declared);
  TempDir directory("zopl-prefetch-");
  RunContext context(std::make_unique<EmulatedConsole>());
  std::unique_ptr<Script> script;
  if (GetParam().fromText) {
    const int number = context.files().freeFileNumber();
    ASSERT_EQ(context.files().openInputText(source, number), 0);
    script = std::make_unique<Script>(context, number, Text("every_shape"));
  } else {
    const Text file(directory.write("every_shape.zopl", source).string());
    script = std::make_unique<Script>(file, context);
  }
  if (GetParam().blockingRun) {
    script->run();
  } else {
    while (script->finished() == 0) script->step();
  }
  EXPECT_EQ(script->errorCode(), 0);
  EXPECT_EQ(script->globalScope().variables.size(), declared);
  for (const Expected& copy : expected) {
    const Variable* found = script->lookupVariable(Text(copy.name));
    ASSERT_NE(found, nullptr) << copy.name;
    EXPECT_EQ(found->value, copy.value) << copy.name;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sources, NamePrefetch,
    testing::Values(PrefetchCase{"fileStepped", false, false}, PrefetchCase{"fileRun", false, true},
                    PrefetchCase{"textStepped", true, false}, PrefetchCase{"textRun", true, true}),
    [](const testing::TestParamInfo<PrefetchCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zopl
