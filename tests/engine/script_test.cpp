// Tests of Script: the step over script files, hooks, limits, stops and waits.
#include "engine/script.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "console/emulated_console.h"
#include "engine/run_context.h"
#include "support/temp_dir.h"

namespace zopl {
namespace {

// Script files in a fresh directory of their own, removed afterwards.
class ScriptFiles {
 public:
  Text write(const std::string& bytes) {
    return Text(directory_.write("script" + std::to_string(++written_) + ".zopl", bytes).string());
  }
  Text missing() const { return Text(directory_.file("missing.zopl").string()); }
  Text directory() const { return Text(directory_.path().string()); }

  RunContext context{std::make_unique<EmulatedConsole>()};

 private:
  TempDir directory_{"zopl-script-"};
  int written_ = 0;
};

// Steps until the run is over; the number of calls it took.
int runToTheEnd(Script& script) {
  int calls = 0;
  while (script.finished() == 0 && calls < 1000) {
    script.step();
    ++calls;
  }
  return calls;
}

TEST(Script, MissingFileIsAnEmptyRun) {
  ScriptFiles files;
  Script script(files.missing(), files.context);
  EXPECT_EQ(script.finished(), 0);
  EXPECT_EQ(script.errorCode(), 0);
  EXPECT_EQ(script.lineNumber(), 1);
  EXPECT_EQ(script.fileName(), files.missing());
  EXPECT_EQ(&script.globalScope(), &script.currentScope());
  script.step();
  EXPECT_EQ(script.finished(), -1);
  EXPECT_EQ(script.lookupVariable("x"), nullptr);
  EXPECT_EQ(script.lookupVariable(""), nullptr);
}

TEST(Script, DirectoryIsAnEmptyRun) {
  ScriptFiles files;
  Script script(files.directory(), files.context);
  script.step();
  EXPECT_EQ(script.finished(), -1);
}

TEST(Script, VariablesAreFoundInAnyCase) {
  ScriptFiles files;
  Script script(files.write("dim SomeVar = 3\n"), files.context);
  EXPECT_EQ(runToTheEnd(script), 2);
  EXPECT_EQ(script.finished(), -1);
  for (const char* name : {"someVar", "SOMEVAR", "SomeVar"}) {
    SCOPED_TRACE(name);
    Variable* found = script.lookupVariable(name);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->value, 3);
    EXPECT_EQ(found->name, Text("somevar"));
  }
  EXPECT_EQ(script.lookupVariable("rnd"), nullptr);
  EXPECT_EQ(script.lookupVariable("timer"), nullptr);
  EXPECT_EQ(script.errorCode(), 0);
}

TEST(Script, ThreeLinesWithoutEndFinishOnTheFourthCall) {
  ScriptFiles files;
  Script script(files.write("' a comment\n\ndim a\n"), files.context);
  std::vector<int32_t> lineNumbers;
  for (int call = 0; call < 3; ++call) {
    script.step();
    EXPECT_EQ(script.finished(), 0);
    lineNumbers.push_back(script.lineNumber());
  }
  EXPECT_EQ(lineNumbers, (std::vector<int32_t>{1, 2, 3}));
  script.step();
  EXPECT_EQ(script.finished(), -1);
  EXPECT_EQ(script.lineNumber(), 3);  // the last step read nothing
  EXPECT_EQ(script.errorCode(), 0);
}

TEST(Script, NothingIsReadAfterEnd) {
  ScriptFiles files;
  Script script(files.write("dim before = 1\nend\ndim after = 2\n"), files.context);
  EXPECT_EQ(runToTheEnd(script), 2);
  EXPECT_EQ(script.lineNumber(), 2);
  script.step();
  script.step();
  EXPECT_EQ(script.finished(), -1);
  EXPECT_EQ(script.lineNumber(), 2);
  EXPECT_NE(script.lookupVariable("before"), nullptr);
  EXPECT_EQ(script.lookupVariable("after"), nullptr);
  // The file stays open until the Script is destroyed.
  EXPECT_FALSE(script.context().files().atEndOfFile(script.fileNumber()));
}

struct FirstLineCase {
  std::string line;
  bool finishes;
};

void PrintTo(const FirstLineCase& c, std::ostream* out) {
  *out << '"' << c.line << '"';
}

class ScriptDispatch : public ::testing::TestWithParam<FirstLineCase> {};

// The first line runs in one step; whether a second line runs shows whether it ended the run.
TEST_P(ScriptDispatch, OneStepPerLine) {
  ScriptFiles files;
  Script script(files.write(GetParam().line + "\ndim after = 1\n"), files.context);
  script.step();
  EXPECT_EQ(script.lineNumber(), 1);
  EXPECT_EQ(script.finished(), GetParam().finishes ? -1 : 0);
  EXPECT_EQ(script.globalScope().count, 0u);
  script.step();
  EXPECT_EQ(script.lookupVariable("after") != nullptr, !GetParam().finishes);
}

INSTANTIATE_TEST_SUITE_P(
    Words, ScriptDispatch,
    ::testing::Values(FirstLineCase{"end", true}, FirstLineCase{"END", true},
                      FirstLineCase{"End", true}, FirstLineCase{"end of story", true},
                      FirstLineCase{"   end   ", true}, FirstLineCase{"end'here", true},
                      FirstLineCase{"end\r",
                                    true},  // with the line feed after it, a CR LF line end
                      FirstLineCase{"ending", false}, FirstLineCase{"en", false},
                      FirstLineCase{"'end", false}, FirstLineCase{"\"end\"", false},
                      FirstLineCase{"", false}, FirstLineCase{"     ", false},
                      FirstLineCase{"' dim x = 1", false}, FirstLineCase{"  ' just a note", false},
                      FirstLineCase{"prin \"x\"", false}, FirstLineCase{"printer", false},
                      FirstLineCase{"dimension x", false}, FirstLineCase{"rem dim x", false},
                      FirstLineCase{"let x = 1", false}, FirstLineCase{"\tdim x", false}));

// The step keeps its line buffer and token line from one line to the next;
// nothing of a longer line, or of one with more tokens, shows in the lines
// after it.
TEST(Script, ShortLinesAfterLongOnesReadOnlyTheirOwnTokens) {
  std::string manyNames = "dim";
  for (int i = 0; i < 300; ++i) manyNames += " n" + std::to_string(i);
  const std::string longName(70000, 'q');
  ScriptFiles files;
  Script script(files.write(manyNames + "\ndim\ndim " + longName + " = 7\ndim a = 2\nDIM b\n"),
                files.context);
  EXPECT_EQ(runToTheEnd(script), 6);
  EXPECT_EQ(script.globalScope().count, 300u + 1 + 1 + 1 + 1);
  ASSERT_NE(script.lookupVariable(""), nullptr);  // the bare "dim" declares the empty name
  EXPECT_EQ(script.lookupVariable(Text(longName))->value, 7);
  EXPECT_EQ(script.lookupVariable("a")->value, 2);
  EXPECT_EQ(script.lookupVariable("b")->value, 0);
  EXPECT_EQ(script.globalScope().variables.back().name, Text("b"));
}

TEST(Script, StatementWordsInAnyCase) {
  ScriptFiles files;
  Script script(files.write("DIM A = 1\nDim b = 2\ndIM c = 3\nEnD\n"), files.context);
  runToTheEnd(script);
  for (const char* name : {"a", "b", "c"}) EXPECT_NE(script.lookupVariable(name), nullptr) << name;
  EXPECT_EQ(script.lineNumber(), 4);
}

TEST(Script, TwoScriptsReadTheirOwnFiles) {
  ScriptFiles files;
  RunContext context;
  auto first = std::make_unique<Script>(files.write("dim one = 1\ndim two = 2\n"), context);
  Script second(files.write("dim three = 3\ndim four = 4\n"), context);
  EXPECT_NE(first->fileNumber(), second.fileNumber());
  first->step();
  second.step();
  first->step();
  EXPECT_NE(first->lookupVariable("two"), nullptr);
  EXPECT_EQ(first->lookupVariable("three"), nullptr);
  EXPECT_NE(second.lookupVariable("three"), nullptr);
  // Destroying a Script closes its own number and nobody else's.
  int32_t number = first->fileNumber();
  first.reset();
  EXPECT_EQ(context.files().freeFileNumber(), number);
  second.step();
  EXPECT_NE(second.lookupVariable("four"), nullptr);
}

// However many files are open, a Script gets a number of its own and reads
// its file; destroying it must leave the other files open.
TEST(Script, AmongManyOpenFilesItClosesOnlyItsOwn) {
  ScriptFiles files;
  Text path = files.write("dim x\n");
  RunContext context;
  FileTable& table = context.files();
  std::vector<int> taken;
  for (int number = 1; number <= 300; taken.push_back(number++)) {
    ASSERT_EQ(table.openInputFile(path, number), 0);
  }
  {
    Script script(path, context);
    EXPECT_EQ(script.fileNumber(), 301);
    script.step();
    EXPECT_NE(script.lookupVariable("x"), nullptr);
    script.step();
    EXPECT_EQ(script.finished(), -1);
  }
  for (int number : taken) EXPECT_FALSE(table.atEndOfFile(number)) << number;
  for (int number : taken) table.closeFile(number);
}

}  // namespace
}  // namespace zopl
