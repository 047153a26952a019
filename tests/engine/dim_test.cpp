// Tests of the dim statement, a script's text at a time.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "console/emulated_console.h"
#include "engine/script.h"
#include "engine/statements.h"
#include "engine/vocabulary.h"
#include "support/temp_dir.h"

namespace zopl {
namespace {

// Runs a script given as its text, in a fresh directory of its own.
class DimRun {
 public:
  // Writes the source to a file, builds the script from that file's path and steps it to its end.
  // A test that holds a DimRun therefore sees the state after the last line, with no further call
  // needed.
  explicit DimRun(const std::string& source) {
    script_ =
        std::make_unique<Script>(Text(directory_.write("dim.zopl", source).string()), context_);
    // finished() stays 0 while there is more to run. The limit of 100 steps makes a script that
    // never ends fail its checks instead of hanging the test.
    for (int calls = 0; script_->finished() == 0 && calls < 100; ++calls) script_->step();
  }
  Script& script() { return *script_; }

  // The global scope's entries in the order they were declared.
  std::vector<std::pair<std::string, double>> entries() const {
    // Pairs in a vector let a test compare names, values, order and repeated names in one
    // EXPECT_EQ.
    std::vector<std::pair<std::string, double>> list;
    for (const Variable& entry : script_->globalScope().variables) {
      list.emplace_back(entry.name.str(), entry.value);
    }
    return list;
  }

 private:
  // The order of these three matters: the script is built from the context and from a file in the
  // directory. Members are destroyed in reverse, so the script goes first and the directory last.
  TempDir directory_{"zopl-dim-"};
  RunContext context_{std::make_unique<EmulatedConsole>()};
  std::unique_ptr<Script> script_;
};

using Entries = std::vector<std::pair<std::string, double>>;

// One script with what must be left after it: all global entries, repeated names included, and the
// error code that stands at the end of the run, not after each line.
struct DimCase {
  std::string source;
  Entries entries;
  int32_t errorCode;
};

// GoogleTest finds this by its name and argument type, so a failing case shows its script text.
void PrintTo(const DimCase& c, std::ostream* out) {
  *out << '"' << c.source << '"';
}

class DimDeclares : public ::testing::TestWithParam<DimCase> {};

TEST_P(DimDeclares, EntriesAndCode) {
  DimRun run(GetParam().source);
  EXPECT_EQ(run.entries(), GetParam().entries);
  EXPECT_EQ(run.script().errorCode(), GetParam().errorCode);
  // What a host reads back is the newest entry of each name.
  for (const auto& [name, value] : GetParam().entries) {
    // Only the name is compared, not the value: for "dim X = 1" followed by "dim x = 2" both
    // expected entries look up the same variable, and the older value 1 would not match it.
    Variable* found = run.script().lookupVariable(Text(name));
    ASSERT_NE(found, nullptr) << name;
    EXPECT_EQ(found->name, Text(name));
  }
}

// Blanks, not commas, separate the names: "dim a, b" declares "a," with the comma as part of the
// name, and "dim a=5" declares one variable called "a=5" with the value 0. An equals sign standing
// alone assigns, so "dim a = 1 b = 2" gives two values without any comma. A bare "dim" still adds
// an entry, with an empty name.
INSTANTIATE_TEST_SUITE_P(
    Lists, DimDeclares,
    ::testing::Values(
        DimCase{"dim a = 5\n", {{"a", 5}}, 0},
        DimCase{"dim a = 1, b = 2\n", {{"a", 1}, {"b", 2}}, 0},
        DimCase{"dim a = 1 b = 2\n", {{"a", 1}, {"b", 2}}, 0},
        DimCase{"dim a b c\n", {{"a", 0}, {"b", 0}, {"c", 0}}, 0},
        DimCase{"dim a, b\n", {{"a,", 0}, {"b", 0}}, 0}, DimCase{"dim a, b, c\n", {{"a,", 0}}, 0},
        DimCase{"dim a , b\n", {{"a", 0}}, 0}, DimCase{"dim a , , b\n", {{"a", 0}, {",", 0}}, 0},
        DimCase{"dim a=5\n", {{"a=5", 0}}, 0}, DimCase{"dim a =5\n", {{"a", 0}, {"=5", 0}}, 0},
        DimCase{"dim a = 5 ' five\n", {{"a", 5}}, 0}, DimCase{"DIM Mixed = 2\n", {{"mixed", 2}}, 0},
        DimCase{"dim\n", {{"", 0}}, 0}, DimCase{"dim a =\n", {{"a", 0}}, 0}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// A value that does not start with a digit is not read as a number, so -5 and .5 give 0, as does a
// name not yet declared. Names are found whatever their case, and an entry is visible to the rest
// of its own statement: in "dim a = 1, b = a" b becomes 1. In a scope without variables rnd and
// timer give 0 too.
INSTANTIATE_TEST_SUITE_P(
    Values, DimDeclares,
    ::testing::Values(DimCase{"dim v = 12.5\n", {{"v", 12.5}}, 0},
                      DimCase{"dim v = 3, w = 1e3\n", {{"v", 3}, {"w", 1000}}, 0},
                      DimCase{"dim y = -5\n", {{"y", 0}}, 0},
                      DimCase{"dim y = .5\n", {{"y", 0}}, 0}, DimCase{"dim y = x\n", {{"y", 0}}, 0},
                      DimCase{"dim x = 4\ndim y = x\n", {{"x", 4}, {"y", 4}}, 0},
                      DimCase{"dim Big = 2\ndim small = BIG\n", {{"big", 2}, {"small", 2}}, 0},
                      DimCase{"dim a = 1, b = a\n", {{"a", 1}, {"b", 1}}, 0},
                      DimCase{"dim r = rnd\n", {{"r", 0}}, 0},
                      DimCase{"dim t = timer\n", {{"t", 0}}, 0}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// Code 1 marks a leading digit, 2 a keyword and 3 a name already declared; the entry is added all
// the same. A repeat outranks a keyword, so the second "dim print" leaves 3. Across names the
// later hit wins: "dim 9lives end" first sets 1, then 2.
INSTANTIATE_TEST_SUITE_P(
    Codes, DimDeclares,
    ::testing::Values(DimCase{"dim 9lives\n", {{"9lives", 0}}, 1},
                      DimCase{"dim print\n", {{"print", 0}}, 2},
                      DimCase{"dim SLEEP = 1\n", {{"sleep", 1}}, 2},
                      DimCase{"dim input\n", {{"input", 0}}, 0},
                      DimCase{"dim x\ndim x\n", {{"x", 0}, {"x", 0}}, 3},
                      DimCase{"dim X = 1\ndim x = 2\n", {{"x", 1}, {"x", 2}}, 3},
                      DimCase{"dim x x\n", {{"x", 0}, {"x", 0}}, 3},
                      DimCase{"dim print\ndim print\n", {{"print", 0}, {"print", 0}}, 3},
                      // A name without a hit writes nothing: the last write stays.
                      DimCase{"dim 9lives\ndim fine\n", {{"9lives", 0}, {"fine", 0}}, 1},
                      DimCase{"dim print\ndim 9lives\n", {{"print", 0}, {"9lives", 0}}, 1},
                      DimCase{"dim 9lives end\n", {{"9lives", 0}, {"end", 0}}, 2}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// Both entries stay in the scope, so the lookup has to prefer the later one, with the value 6.
TEST(Dim, TheNewestOfTwoIsTheOneFound) {
  DimRun run("dim x = 5\ndim x = 6\n");
  ASSERT_NE(run.script().lookupVariable("x"), nullptr);
  EXPECT_EQ(run.script().lookupVariable("x")->value, 6);
}

// The first line is needed: without a variable in the scope, "dim r = rnd" gives 0, as the Values
// cases show.
TEST(Dim, RndGivesARandomNumberOnceTheScopeHoldsAVariable) {
  DimRun run("dim first\ndim r = rnd\n");
  Variable* r = run.script().lookupVariable("r");
  ASSERT_NE(r, nullptr);
  EXPECT_GE(r->value, 0);
  EXPECT_LT(r->value, 1);
}

// One text with the answers expected from both name checks, which are asked independently of each
// other.
struct NameTestCase {
  std::string text;
  bool startsWithDigit;
  bool isKeyword;
};

class DimNameTests : public ::testing::TestWithParam<NameTestCase> {};

TEST_P(DimNameTests, Answer) {
  EXPECT_EQ(startsWithDigit(Text(GetParam().text)), GetParam().startsWithDigit);
  EXPECT_EQ(isKeyword(Text(GetParam().text)), GetParam().isKeyword);
}

// Only the first character counts for the digit check, so "1," passes and "a1" does not. The
// keyword check takes the whole text in any case: "PrInT" is one, "prints" and "dim," are not. The
// empty text is neither.
INSTANTIATE_TEST_SUITE_P(
    Texts, DimNameTests,
    ::testing::Values(NameTestCase{"1abc", true, false}, NameTestCase{"1,", true, false},
                      NameTestCase{"0", true, false}, NameTestCase{"9", true, false},
                      NameTestCase{"-5", false, false}, NameTestCase{".5", false, false},
                      NameTestCase{"", false, false}, NameTestCase{"a1", false, false},
                      NameTestCase{"dim", false, true}, NameTestCase{"cls", false, true},
                      NameTestCase{"end", false, true}, NameTestCase{"print", false, true},
                      NameTestCase{"sleep", false, true}, NameTestCase{"PrInT", false, true},
                      NameTestCase{"input", false, false}, NameTestCase{"dim,", false, false},
                      NameTestCase{"prints", false, false}, NameTestCase{"rnd", false, false}));

}  // namespace
}  // namespace zopl
