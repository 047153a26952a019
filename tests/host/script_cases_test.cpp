// The script cases of tests/host/cases, one .zopl file each with what it
// reads and writes in comment lines (tests/support/script_case.h), run in
// this process on an emulated console that plays redirected streams, as the
// programs see them from a file or a pipe, and read by the checker.

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/line_source.h"
#include "engine/script_check.h"
#include "runtime/number_text.h"
#include "support/script_case.h"
#include "support/script_on_console.h"

namespace zopl {
namespace {

namespace fs = std::filesystem;

const fs::path casesFolder = fs::path(__FILE__).parent_path() / "cases";

std::vector<std::string> caseNames() {
  std::vector<std::string> names;
  for (const fs::path& file : scriptCaseFiles(casesFolder)) names.push_back(file.stem().string());
  return names;
}

class ScriptCaseRun : public testing::TestWithParam<std::string> {};

TEST_P(ScriptCaseRun, ReadsAndWritesAsItsCommentsSay) {
  const ScriptCase c = readScriptCase(casesFolder / (GetParam() + ".zopl"));
  ASSERT_EQ(c.problems, std::vector<std::string>());
  ScriptOnConsole run(80, 25, false, c.standardInput);
  Script& script = run.run(c.source);
  EXPECT_EQ(run.device().rawOutput(), c.expectedOutput);
  if (c.someVar) {
    const Variable* someVar = script.lookupVariable(Text("someVar"));
    EXPECT_EQ(someVar ? numberToText(someVar->value).str() : std::string("none"), *c.someVar);
  }
}

// The checker reads each case without running it: it finds nothing unless
// that is the case's point, a line the language reads its own way.
TEST_P(ScriptCaseRun, TheCheckerFindsWhatItsCommentsSay) {
  const ScriptCase c = readScriptCase(casesFolder / (GetParam() + ".zopl"));
  LineQueue lines{Text(c.source)};
  std::vector<int64_t> found;
  std::string messages;
  for (const Finding& finding : checkScript(lines)) {
    found.push_back(finding.line);
    messages += std::to_string(finding.line) + ": " + finding.message + "\n";
  }
  EXPECT_EQ(found, c.findingLines) << messages;
}

INSTANTIATE_TEST_SUITE_P(Cases, ScriptCaseRun, testing::ValuesIn(caseNames()),
                         [](const testing::TestParamInfo<std::string>& info) {
                           return info.param;
                         });

// A case with nothing to check, or with a misspelt expectation, would pass
// whatever the script did.
TEST(ScriptCases, EachSaysWhatItExpects) {
  for (const std::string& name : caseNames()) {
    const ScriptCase c = readScriptCase(casesFolder / (name + ".zopl"));
    EXPECT_EQ(c.problems, std::vector<std::string>()) << name;
    EXPECT_TRUE(!c.expectedOutput.empty() || c.someVar) << name << " expects nothing";
  }
}

TEST(ScriptCases, AreTheZoplFilesOfTheFolderByName) {
  TempDir folder("zopl-case-");
  folder.write("b.zopl", "");
  folder.write("a.zopl", "");
  folder.write("notes.txt", "");
  folder.write("c.zopl.txt", "");
  fs::create_directory(folder.file("sub"));
  folder.write("sub/d.zopl", "");
  EXPECT_EQ(scriptCaseFiles(folder.path()),
            (std::vector<fs::path>{folder.file("a.zopl"), folder.file("b.zopl")}));
}

TEST(ScriptCases, ExpectationsInABlockReadAsTheirBytes) {
  TempDir folder("zopl-case-");
  const fs::path file = folder.write("c.zopl",
                                     "print \"x\"\n"
                                     "' stdin: 1.5\\r\n"
                                     "' stdin:\n"
                                     "' stdin-open: 7\n"
                                     "' a plain comment: not an expectation, it has two words\n"
                                     "' stdout: a\\tb\\\\\\x41\n"
                                     "' stdout-open: end\r\n"
                                     "' someVar: none\n"
                                     "' programs: zopl-demo  zopl\n"
                                     "' findings: 1 12\n");
  const ScriptCase c = readScriptCase(file);
  EXPECT_EQ(c.problems, std::vector<std::string>());
  EXPECT_EQ(c.standardInput, "1.5\r\n\n7");
  EXPECT_EQ(c.expectedOutput, "a\tb\\A\r\nend");
  EXPECT_EQ(c.someVar, std::optional<std::string>("none"));
  EXPECT_EQ(c.programs, (std::vector<std::string>{"zopl-demo", "zopl"}));
  EXPECT_EQ(c.findingLines, (std::vector<int64_t>{1, 12}));
  EXPECT_EQ(c.expectations, 8);
}

// Output beside the lines that write it joins in the order of the file.
TEST(ScriptCases, ExpectationsBesideTheirLinesReadInOrder) {
  TempDir folder("zopl-case-");
  const ScriptCase c = readScriptCase(folder.write("c.zopl",
                                                   "print \"a\";\n"
                                                   "' expect-open: a\n"
                                                   "dim n\n"
                                                   "input n\n"
                                                   "' stdin: 4\n"
                                                   "print n\n"
                                                   "' expect: 4\n"
                                                   "print \"\\\"\n"
                                                   "' expect: \\\\\n"));
  EXPECT_EQ(c.problems, std::vector<std::string>());
  EXPECT_EQ(c.standardInput, "4\n");
  EXPECT_EQ(c.expectedOutput, "a4\r\n\\\r\n");
  EXPECT_EQ(c.someVar, std::nullopt);
  EXPECT_EQ(c.programs, std::vector<std::string>());
  EXPECT_EQ(c.expectations, 4);
}

TEST(ScriptCases, UnknownWordsEscapesProgramsAndLinesAreProblems) {
  TempDir folder("zopl-case-");
  const ScriptCase c = readScriptCase(
      folder.write("c.zopl",
                   "' stdot: 1\n' stdout: \\q\n' stdout: \\x4\n' programs: zopl demo\n' programs:\n"
                   "' findings:\n' findings: 0\n' findings: 3 2\n' findings: 1x\n"));
  EXPECT_EQ(c.problems.size(), 9u);
  EXPECT_EQ(c.expectations, 0);
}

// A case that mixed the two would read in an order no one meant.
TEST(ScriptCases, OutputBesideTheLinesAndInABlockIsAProblem) {
  TempDir folder("zopl-case-");
  const ScriptCase c = readScriptCase(
      folder.write("c.zopl", "print \"a\"\n' expect: a\nprint \"b\"\n' stdout: b\n"));
  EXPECT_EQ(c.problems.size(), 1u);
  EXPECT_EQ(c.expectedOutput, "a\r\n");
}

}  // namespace
}  // namespace zopl
