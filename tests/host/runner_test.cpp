// The built programs, run as a user runs them: zopl's statuses and messages,
// the script cases that a program adds to (its report, its real standard
// streams), the checker's messages and status, and the trace. What the
// checker finds in each case is checked in process (script_cases_test.cpp).

#include <zopl/version.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/process_runner.h"
#include "support/script_case.h"
#include "support/temp_dir.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;
using zopl::ProcessRun;
using zopl::readFileBytes;
using zopl::RunResult;
using zopl::TempDir;

const fs::path casesFolder = fs::path(__FILE__).parent_path() / "cases";

// A folder holding a good script, an empty one, a folder and a script that
// stops at "end", for the runner to be started in with relative names.
class RunnerFolder {
 public:
  RunnerFolder() {
    folder_.write("good.zopl", "dim a = 2\nprint \"a is \"; a\n");
    folder_.write("ends.zopl", "print \"one\"\nend\nprint \"two\"\n");
    folder_.write("empty.zopl", "");
    folder_.write("bytes.zopl", "print \"caf\xC3\xA9 \xDA\xC4\xBF \xE9\"\n");
    fs::create_directory(folder_.file("folder"));
  }

  RunResult run(std::vector<std::string> arguments, const std::string& input = "",
                const fs::path& program = ZOPL_PATH) const {
    ProcessRun run;
    run.program = program;
    run.arguments = std::move(arguments);
    run.directory = folder_.path();
    run.input = folder_.write("stdin", input);
    run.captureErrors = true;
    return runProcess(run);
  }
  const TempDir& folder() const { return folder_; }

 private:
  TempDir folder_{"zopl-runner-"};
};

// What the system says of a name no file has; Windows refuses control bytes in a name outright.
#ifdef _WIN32
const char* const noSuchName = "Invalid argument";
#else
const char* const noSuchName = "No such file or directory";
#endif

const std::string usage =
    "zopl: usage: zopl [--trace] [--lf] [--code-page PAGE] (FILE | - | -e TEXT...) | zopl "
    "--check (FILE | -e TEXT)... | zopl --help | zopl --version | zopl\n";

struct StatusCase {
  const char* name;
  std::vector<std::string> arguments;
  int status;
  std::string errors;
  std::string output;
};

void PrintTo(const StatusCase& c, std::ostream* out) {
  *out << c.name;
}

class RunnerStatus : public testing::TestWithParam<StatusCase> {};

TEST_P(RunnerStatus, ExitsAndTellsAsExpected) {
  RunnerFolder folder;
  RunResult run = folder.run(GetParam().arguments);
  EXPECT_TRUE(run.exitedWith(GetParam().status)) << run.status;
  EXPECT_EQ(run.errors, GetParam().errors);
  EXPECT_EQ(run.output, GetParam().output);
}

INSTANTIATE_TEST_SUITE_P(
    Table, RunnerStatus,
    testing::Values(
        StatusCase{"GoodScript", {"good.zopl"}, 0, "", "a is 2\r\n"},
        StatusCase{"StopsAtEnd", {"ends.zopl"}, 0, "", "one\r\n"},
        StatusCase{"EmptyScript", {"empty.zopl"}, 0, "", ""},
        StatusCase{"FileAfterDoubleDash", {"--", "good.zopl"}, 0, "", "a is 2\r\n"},
        StatusCase{"MissingFile",
                   {"x.zopl"},
                   2,
                   "zopl: cannot open 'x.zopl': No such file or directory\n",
                   ""},
        StatusCase{"Directory", {"folder"}, 2, "zopl: cannot open 'folder': Is a directory\n", ""},
        StatusCase{"NoArgumentsRunsTheEmptyInput", {}, 0, "", ""},
        StatusCase{"OneLiners", {"-e", "dim a = 4", "-e", "print a"}, 0, "", "4\r\n"},
        StatusCase{"OneLinerAndFile",
                   {"-e", "print 1", "good.zopl"},
                   2,
                   "zopl: -e and a FILE do not go together\n" + usage,
                   ""},
        StatusCase{"OneLinerWithoutText", {"-e"}, 2, "zopl: -e needs a TEXT\n" + usage, ""},
        StatusCase{"LineFeedsAlone", {"--lf", "good.zopl"}, 0, "", "a is 2\n"},
        // Output that is no terminal gets the script's bytes whatever the code page.
        StatusCase{"BytesUnchangedIn437",
                   {"--code-page", "437", "bytes.zopl"},
                   0,
                   "",
                   "caf\xC3\xA9 \xDA\xC4\xBF \xE9\r\n"},
        StatusCase{"BytesUnchangedInUtf8",
                   {"--code-page", "utf-8", "bytes.zopl"},
                   0,
                   "",
                   "caf\xC3\xA9 \xDA\xC4\xBF \xE9\r\n"},
        StatusCase{"BytesUnchangedChosenByTheText",
                   {"--code-page", "auto", "bytes.zopl"},
                   0,
                   "",
                   "caf\xC3\xA9 \xDA\xC4\xBF \xE9\r\n"},
        StatusCase{"CodePageWithoutPage",
                   {"good.zopl", "--code-page"},
                   2,
                   "zopl: --code-page needs a PAGE\n" + usage,
                   ""},
        StatusCase{"UnknownCodePage",
                   {"--code-page", "850", "good.zopl"},
                   2,
                   "zopl: unknown code page '850' (437, utf-8 or auto)\n" + usage,
                   ""},
        StatusCase{"VersionTakesNothingElse",
                   {"--version", "extra"},
                   2,
                   "zopl: --version takes nothing else\n" + usage,
                   ""},
        StatusCase{"HelpTakesNothingElse",
                   {"--help", "--trace"},
                   2,
                   "zopl: --help takes nothing else\n" + usage,
                   ""},
        StatusCase{"ControlBytesOfANameAreShown",
                   {"\x1b]0;title\x07.zopl"},
                   2,
                   std::string("zopl: cannot open '\\x1B]0;title\\x07.zopl': ") + noSuchName + "\n",
                   ""},
        StatusCase{"ControlBytesOfAnOptionAreShown",
                   {"--\x1b[2J"},
                   2,
                   "zopl: unknown option '--\\x1B[2J'\n" + usage,
                   ""},
        StatusCase{"BackslashesNameTheFileAsTheyAre",
                   {"sub\\good.zopl"},
                   2,
                   "zopl: cannot open 'sub\\good.zopl': No such file or directory\n",
                   ""},
        StatusCase{"UnknownOption",
                   {"--fast", "good.zopl"},
                   2,
                   "zopl: unknown option '--fast'\n" + usage,
                   ""},
        StatusCase{"TwoFiles",
                   {"good.zopl", "ends.zopl"},
                   2,
                   "zopl: one FILE at a time (--check takes several)\n" + usage,
                   ""},
        StatusCase{"TraceOfTheEmptyInput", {"--trace"}, 0, "", ""},
        StatusCase{"CheckWithoutFile",
                   {"--check"},
                   2,
                   "zopl: --check needs at least one FILE\n" + usage,
                   ""},
        StatusCase{"Version", {"--version"}, 0, "", "zopl " ZOPL_VERSION_STRING "\n"}),
    [](const testing::TestParamInfo<StatusCase>& info) { return info.param.name; });

TEST(RunnerStatus, HelpNamesEveryOptionAndExitStatus) {
  RunnerFolder folder;
  RunResult run = folder.run({"--help"});
  EXPECT_TRUE(run.exitedWith(0)) << run.status;
  EXPECT_EQ(run.errors, "");
  for (const char* word : {"--trace", "--check", "--code-page", "ZOPL_CODE_PAGE", "--help",
                           "--version", "Exit status", "Ctrl+D"}) {
    EXPECT_NE(run.output.find(word), std::string::npos) << word;
  }
}

#ifndef _WIN32
// The program of that name in a folder of PATH; empty if there is none.
fs::path onPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string folders = path ? path : "";
  for (std::size_t start = 0; start <= folders.size();) {
    std::size_t end = std::min(folders.find(':', start), folders.size());
    fs::path candidate = fs::path(folders.substr(start, end - start)) / name;
    if (end > start && ::access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return {};
}
#endif

TEST(RunnerStatus, FileWithoutReadPermission) {
#ifdef _WIN32
  GTEST_SKIP() << "no POSIX permissions here";
#else
  RunnerFolder folder;
  fs::permissions(folder.folder().file("good.zopl"), fs::perms::none);
  fs::path program = ZOPL_PATH;
  std::vector<std::string> arguments;
  if (geteuid() == 0) {
    // Root reads any file through the powers that override the modes: its
    // runner runs without them (setpriv drops them for the program it
    // starts), as the owner of a file that its mode keeps from it. setpriv
    // keeps them, saying nothing, where it may not drop them (a container
    // without CAP_SETPCAP): cat tells.
    program = onPath("setpriv");
    fs::path cat = onPath("cat");
    if (program.empty() || cat.empty()) GTEST_SKIP() << "root reads any file; no setpriv or cat";
    arguments = {"--bounding-set=-dac_override,-dac_read_search", "--"};
    std::vector<std::string> catFile = arguments;
    catFile.insert(catFile.end(), {cat.string(), "good.zopl"});
    RunResult probe = folder.run(catFile, "", program);
    if (probe.errors.find("Permission denied") == std::string::npos) {
      GTEST_SKIP() << "root reads any file, and setpriv cannot take that from it here: "
                   << probe.status << " " << probe.errors;
    }
    arguments.push_back(ZOPL_PATH);
  }
  arguments.push_back("good.zopl");
  RunResult run = folder.run(arguments, "", program);
  EXPECT_TRUE(run.exitedWith(2)) << run.status;
  EXPECT_EQ(run.errors, "zopl: cannot open 'good.zopl': Permission denied\n");
  EXPECT_EQ(run.output, "");
#endif
}

// Opens, as root too, but its first byte cannot be read.
TEST(RunnerStatus, AFileThatOpensButCannotBeRead) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no /proc (Wine passes the Linux one through)";
#endif
  if (!fs::exists("/proc/self/mem")) GTEST_SKIP() << "no /proc/self/mem here";
  RunnerFolder folder;
  RunResult run = folder.run({"/proc/self/mem"});
  EXPECT_TRUE(run.exitedWith(2)) << run.status;
  EXPECT_EQ(run.errors, "zopl: cannot read '/proc/self/mem': Input/output error\n");
}

TEST(RunnerStatus, ANameThatOpensButIsNoFileIsNotRun) {
#ifdef _WIN32
  GTEST_SKIP() << "no /dev/null here";
#else
  RunnerFolder folder;
  RunResult run = folder.run({"/dev/null"});
  EXPECT_TRUE(run.exitedWith(2)) << run.status;
  EXPECT_EQ(run.errors, "zopl: cannot read '/dev/null': not a regular file\n");
#endif
}

// The end-to-end cases, one .zopl file each with its input and expected
// output in comment lines (tests/host/cases/README.md).
std::vector<std::string> scriptCases() {
  std::vector<std::string> names;
  for (const fs::path& file : zopl::scriptCaseFiles(casesFolder)) {
    names.push_back(file.stem().string());
  }
  return names;
}

// A case and one of the built programs its programs line names.
struct ProgramRun {
  std::string caseName;
  std::string program;
};

void PrintTo(const ProgramRun& run, std::ostream* out) {
  *out << run.caseName << " through " << run.program;
}

std::vector<ProgramRun> programRuns() {
  std::vector<ProgramRun> runs;
  for (const std::string& name : scriptCases()) {
    for (const std::string& program :
         zopl::readScriptCase(casesFolder / (name + ".zopl")).programs) {
      runs.push_back({name, program});
    }
  }
  return runs;
}

// What the demo writes after a script: a line end (which ends a line the
// script left open), "SCRIPT ENDED." and the final value of someVar.
std::string demoReport(const std::string& someVar) {
  const std::string value =
      someVar == "none" ? "someVar does not exist!" : "Final value of someVar:  " + someVar;
  return "\r\nSCRIPT ENDED.\r\n" + value + "\r\n";
}

// A case run by a built program, as the program's user runs it: the script
// as its file and the input on its standard input. zopl writes what the
// script writes; the demo adds its report.
class ProgramCase : public testing::TestWithParam<ProgramRun> {};

TEST_P(ProgramCase, WritesWhatTheCaseSaysAndWhatTheProgramAdds) {
  const zopl::ScriptCase script =
      zopl::readScriptCase(casesFolder / (GetParam().caseName + ".zopl"));
  ASSERT_EQ(script.problems, std::vector<std::string>());
  RunnerFolder folder;
  folder.folder().write("someScript5.zopl", script.source);
  RunResult run;
  std::string expected = script.expectedOutput;
  if (GetParam().program == "zopl") {
    run = folder.run({"someScript5.zopl"}, script.standardInput);
  } else {
    ASSERT_TRUE(script.someVar) << "the demo reports someVar: the case says what it holds";
    run = folder.run({}, script.standardInput, ZOPL_DEMO_PATH);
    expected += demoReport(*script.someVar);
  }
  EXPECT_TRUE(run.exitedWith(0)) << run.status;
  EXPECT_EQ(run.errors, "");
  EXPECT_EQ(run.output, expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, ProgramCase, testing::ValuesIn(programRuns()),
                         [](const testing::TestParamInfo<ProgramRun>& info) {
                           std::string name = info.param.caseName + "_" + info.param.program;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

TEST(RunnerCheck, WritesEachFindingAsFileLineMessage) {
  RunnerFolder folder;
  folder.folder().write("typo.zopl", "print \"a\"\nprin \"b\"\ndim a=5\n");
  RunResult run = folder.run({"--check", "typo.zopl", "good.zopl"});
  EXPECT_TRUE(run.exitedWith(1)) << run.status;
  EXPECT_EQ(run.errors,
            "typo.zopl:2: 'prin' is not a statement: the line is ignored\n"
            "typo.zopl:3: 'a=5' is declared as one name: '=' counts only as a word of its own, "
            "between blanks\n");
  EXPECT_EQ(run.output, "");
}

// Findings of many kilobytes, which go out in more than one write, come each
// once and in their order, those of one file before the next file's.
TEST(RunnerCheck, WritesManyFindingsOnceEachInOrder) {
  RunnerFolder folder;
  std::string script;
  std::string expected;
  for (int line = 1; line <= 3000; ++line) {
    script += "prin \"b\"\n";
    expected +=
        "many.zopl:" + std::to_string(line) + ": 'prin' is not a statement: the line is ignored\n";
  }
  folder.folder().write("many.zopl", script);
  folder.folder().write("typo.zopl", "prin\n");
  expected += "typo.zopl:1: 'prin' is not a statement: the line is ignored\n";
  RunResult run = folder.run({"--check", "many.zopl", "typo.zopl"});
  EXPECT_TRUE(run.exitedWith(1)) << run.status;
  EXPECT_GT(expected.size(), std::size_t{2} << 16);
  EXPECT_EQ(run.errors, expected);
}

// The lines of a file stop at a byte 0x1A, so only its bytes show what it hides.
TEST(RunnerCheck, TellsWhereAByte1AEndsTheScript) {
  RunnerFolder folder;
  folder.folder().write("cut.zopl", "print \"a\"\n\x1a\nprint \"b\"\n");
  RunResult run = folder.run({"--check", "cut.zopl"});
  EXPECT_TRUE(run.exitedWith(1)) << run.status;
  EXPECT_EQ(run.errors,
            "cut.zopl:2: a byte 0x1A (Ctrl+Z) ends the script here: the line after it "
            "never runs\n");
}

// Forced to UTF-8, a line with bytes that are no UTF-8 is told, a file
// and a -e text alike; by default, and in 437, the text alone does not say
// its bytes were meant as UTF-8.
TEST(RunnerCheck, ForUtf8TellsTheBytesThatAreNotUtf8) {
  RunnerFolder folder;
  folder.folder().write("mixed.zopl", "print \"caf\xc3\xa9\"\nprint \"caf\x82\"\n");
  const std::string found =
      "mixed.zopl:2: the line holds a byte that is not UTF-8 (0x82 at character 11), which the "
      "console shows as its code page 437 glyph\n";
  struct Case {
    std::vector<std::string> arguments;
    std::string errors;
  };
  const Case cases[] = {
      {{"--check", "--code-page", "utf-8", "mixed.zopl"}, found},
      {{"--code-page", "utf-8", "--check", "good.zopl", "mixed.zopl"}, found},
      {{"--check", "--code-page", "utf-8", "-e", "dim a\xe9"},
       "-e:1: the line holds a byte that is not UTF-8 (0xE9 at character 6), which the console "
       "shows as its code page 437 glyph\n"},
      {{"--check", "mixed.zopl"}, ""},
      {{"--check", "--code-page", "auto", "mixed.zopl"}, ""},
      {{"--check", "--code-page", "437", "mixed.zopl"}, ""},
  };
  for (const Case& test : cases) {
    RunResult run = folder.run(test.arguments);
    EXPECT_TRUE(run.exitedWith(test.errors.empty() ? 0 : 1)) << run.status;
    EXPECT_EQ(run.errors, test.errors);
  }
}

#ifndef _WIN32
// Half a million findings, about 50 MB of them, go out as they are found:
// the runner's memory stays far below what holding them would take.
TEST(RunnerCheck, WritesFindingsAsFoundInMemoryThatDoesNotGrowWithThem) {
  RunnerFolder folder;
  constexpr int lines = 500000;
  std::string script;
  for (int line = 0; line < lines; ++line) script += "dim v" + std::to_string(line % 1000) + "\n";
  folder.folder().write("redeclares.zopl", script);
  ProcessRun run;
  run.program = "/bin/sh";
  // AddressSanitizer would hold the freed findings for a while.
  run.arguments = {"-c",
                   "export ASAN_OPTIONS=\"$ASAN_OPTIONS:quarantine_size_mb=0\"\n"
                   "{ \"$0\" --check redeclares.zopl 2>&1 >/dev/null; echo \"status $?\"; } |"
                   " awk '{ n++; before = last; last = $0 } END { print n - 1; print before; "
                   "print last }'",
                   ZOPL_PATH};
  run.directory = folder.folder().path();
  run.timeLimitSeconds = 120;
  RunResult result = runProcess(run);
  ASSERT_TRUE(result.exitedWith(0)) << result.status;
  EXPECT_EQ(result.output,
            "499000\nredeclares.zopl:500000: 'v999' is already declared (line "
            "1000): it is declared again all the same (the run records error "
            "code 3)\nstatus 1\n");
  EXPECT_LT(result.peakKilobytes, 40 * 1024);
}
#endif

TEST(RunnerCheck, FilesItCannotReadMakeTheStatusTwo) {
  RunnerFolder folder;
  folder.folder().write("typo.zopl", "prin\n");
  RunResult run = folder.run({"--check", "missing.zopl", "typo.zopl", "folder", "good.zopl"});
  EXPECT_TRUE(run.exitedWith(2)) << run.status;
  EXPECT_EQ(run.errors,
            "zopl: cannot open 'missing.zopl': No such file or directory\n"
            "typo.zopl:1: 'prin' is not a statement: the line is ignored\n"
            "zopl: cannot open 'folder': Is a directory\n");
}

TEST(RunnerCheck, RunsNothing) {
  RunnerFolder folder;
  folder.folder().write("waits.zopl", "print \"x\"\nsleep\ninput a\ncls\n");
  RunResult run = folder.run({"--check", "waits.zopl"}, "5\n");
  EXPECT_EQ(run.output, "");
  EXPECT_EQ(run.errors,
            "waits.zopl:3: 'a' is not declared before this line: the number entered "
            "is dropped\n");
}

TEST(RunnerTrace, WritesEachLineRunBeforeItsOutput) {
  RunnerFolder folder;
  folder.folder().write("traced.zopl",
                        "dim a = 3\r\n\r\n  print a ' shown\r\nend of it\r\nprint \"never\"\r\n");
  RunResult run = folder.run({"--trace", "traced.zopl"});
  EXPECT_TRUE(run.exitedWith(0)) << run.status;
  EXPECT_EQ(run.output, "3\r\n");
  EXPECT_EQ(run.errors,
            "traced.zopl:1: dim a = 3\n"
            "traced.zopl:2: (ignored)\n"
            "traced.zopl:3:   print a ' shown\n"
            "traced.zopl:4: end of it\n");
}

TEST(RunnerTrace, ReadsInputAsTheRunDoes) {
  RunnerFolder folder;
  folder.folder().write("asks.zopl", "dim n\ninput \"n\"; n\nprint n\n");
  RunResult plain = folder.run({"asks.zopl"}, "41\n");
  RunResult traced = folder.run({"--trace", "asks.zopl"}, "41\n");
  EXPECT_EQ(plain.output, "n41\r\n");
  EXPECT_EQ(traced.output, plain.output);
  EXPECT_EQ(traced.errors,
            "asks.zopl:1: dim n\nasks.zopl:2: input \"n\"; n\nasks.zopl:3: print n\n");
}

#ifndef _WIN32
// The trace and the output in one stream, as a shell sends them with 2>&1:
// each traced line comes just before what its line writes, on a line of its
// own even after output that left its line open, whether the stream is a
// pipe or a file, and whatever the output's line ends.
struct OneStreamCase {
  const char* name;
  const char* command;  // for sh -c, with $0 the runner
  const char* lineEnd;  // of the script's output lines
};

void PrintTo(const OneStreamCase& c, std::ostream* out) {
  *out << c.name;
}

class RunnerTraceInOneStream : public testing::TestWithParam<OneStreamCase> {};

TEST_P(RunnerTraceInOneStream, KeepsTheOrderOfTraceAndOutput) {
  RunnerFolder folder;
  folder.folder().write("t.zopl",
                        "print \"a\";\nprint \"b\"\n\ndim x\nprin x\nprint x; \"\x01\"\nend\n");
  ProcessRun run;
  run.program = "/bin/sh";
  run.arguments = {"-c", GetParam().command, ZOPL_PATH};
  run.directory = folder.folder().path();
  RunResult result = runProcess(run);
  ASSERT_TRUE(result.exitedWith(0)) << result.status;
  const std::string end = GetParam().lineEnd;
  const std::string expected = "t.zopl:1: print \"a\";\na\nt.zopl:2: print \"b\"\nb" + end +
                               "t.zopl:3: (ignored)\nt.zopl:4: dim x\nt.zopl:5: (ignored) prin x\n"
                               "t.zopl:6: print x; \"\\x01\"\n0\x01" +
                               end + "t.zopl:7: end\n";
  const std::string got = std::string(GetParam().command).find("out.txt") != std::string::npos
                              ? readFileBytes(folder.folder().file("out.txt"))
                              : result.output;
  EXPECT_EQ(got, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, RunnerTraceInOneStream,
    testing::Values(
        OneStreamCase{"Pipe", "\"$0\" --trace t.zopl 2>&1 | cat", "\r\n"},
        OneStreamCase{"PipeWithLineFeeds", "\"$0\" --trace --lf t.zopl 2>&1 | cat", "\n"},
        OneStreamCase{"File", "\"$0\" --trace t.zopl >out.txt 2>&1", "\r\n"},
        OneStreamCase{"FileAppendedTo", "\"$0\" --trace t.zopl >>out.txt 2>&1", "\r\n"}),
    [](const testing::TestParamInfo<OneStreamCase>& info) { return std::string(info.param.name); });

// A trace held back for a file of its own is pushed out with the output:
// a stream that refuses it fails the run as the output would.
TEST(RunnerTrace, AFullDiskForTheTraceIsAFailedWrite) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  RunnerFolder folder;
  ProcessRun run;
  run.program = "/bin/sh";
  run.arguments = {"-c", "\"$0\" --trace good.zopl 2>/dev/full", ZOPL_PATH};
  run.directory = folder.folder().path();
  RunResult result = runProcess(run);
  EXPECT_TRUE(result.exitedWith(1)) << result.status;
}
#endif

#ifndef _WIN32
// Scripts from streams, as a shell hands them over: standard input that
// cannot be read is told, not taken for an empty script; a pipe named on
// the command line (a FIFO, a shell's <(...)) is read as standard input is.
struct StreamCase {
  const char* name;
  const char* command;  // for sh -c, with $0 the runner, in a folder holding the FIFO "pipe"
  int status;
  std::string output;
  std::string errors;
};

void PrintTo(const StreamCase& c, std::ostream* out) {
  *out << c.name;
}

class RunnerStreams : public testing::TestWithParam<StreamCase> {};

TEST_P(RunnerStreams, ReadsOrTellsWhyNot) {
  RunnerFolder folder;
  const fs::path pipe = folder.folder().file("pipe");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  ProcessRun run;
  run.program = "/bin/sh";
  run.arguments = {"-c", GetParam().command, ZOPL_PATH};
  run.directory = folder.folder().path();
  run.captureErrors = true;
  run.timeLimitSeconds = 10;
  RunResult result = runProcess(run);
  EXPECT_TRUE(result.exitedWith(GetParam().status)) << result.status;
  EXPECT_EQ(result.output, GetParam().output);
  EXPECT_EQ(result.errors, GetParam().errors);
}

INSTANTIATE_TEST_SUITE_P(
    Table, RunnerStreams,
    testing::Values(
        StreamCase{"FolderAsStandardInput", "\"$0\" - < /", 2, "",
                   "zopl: cannot read standard input: Is a directory\n"},
        StreamCase{"FolderAsStandardInputWithoutDash", "\"$0\" < /", 2, "",
                   "zopl: cannot read standard input: Is a directory\n"},
        StreamCase{"FolderAsStandardInputChecked", "\"$0\" --check - < /", 2, "",
                   "zopl: cannot read standard input: Is a directory\n"},
        StreamCase{"ClosedStandardInput", "\"$0\" - <&-", 2, "",
                   "zopl: cannot read standard input: Bad file descriptor\n"},
        StreamCase{"ClosedStandardInputChecked", "\"$0\" --check good.zopl - <&-", 2, "",
                   "zopl: cannot read standard input: Bad file descriptor\n"},
        StreamCase{"StandardInputFromAPipe", "printf 'prin 1\\nprint \"x\"\\n' | \"$0\" -", 0,
                   "x\r\n", ""},
        StreamCase{"FifoRun", "printf 'dim a = 3\\nprint a\\n' > pipe & \"$0\" pipe", 0, "3\r\n",
                   ""},
        StreamCase{"FifoRunKeepsStandardInputForInput",
                   "printf 'dim a\\ninput a\\nprint a\\n' > pipe & echo 12 | \"$0\" pipe", 0,
                   "12\r\n", ""},
        StreamCase{"FifoTraced", "printf 'dim a\\n' > pipe & \"$0\" --trace pipe", 0, "",
                   "pipe:1: dim a\n"},
        StreamCase{"FifoChecked", "printf 'prin 1\\n' > pipe & \"$0\" --check good.zopl pipe", 1,
                   "", "pipe:1: 'prin' is not a statement: the line is ignored\n"},
        StreamCase{"PipeAsDevStdin", "printf 'print \"fd\"\\n' | \"$0\" /dev/stdin", 0, "fd\r\n",
                   ""},
        StreamCase{"ProcessSubstitution",
                   "bash -c '\"$1\" <(printf \"dim b = 8\\nprint b\\n\")' bash \"$0\"", 0, "8\r\n",
                   ""},
        StreamCase{"ADeviceIsStillNoScript", "\"$0\" /dev/zero", 2, "",
                   "zopl: cannot read '/dev/zero': not a regular file\n"}),
    [](const testing::TestParamInfo<StreamCase>& info) { return std::string(info.param.name); });
#endif

// The trace counts its line numbers on from one line to the next: across
// each added digit, and after a line the language ignores.
TEST(RunnerTrace, NumbersEveryLineAcrossItsDigits) {
  RunnerFolder folder;
  std::string script;
  std::string expected;
  for (int line = 1; line <= 1001; ++line) {
    script += line % 7 == 0 ? "\n" : "dim a\n";
    expected +=
        "long.zopl:" + std::to_string(line) + (line % 7 == 0 ? ": (ignored)\n" : ": dim a\n");
  }
  folder.folder().write("long.zopl", script);
  RunResult run = folder.run({"--trace", "long.zopl"});
  EXPECT_TRUE(run.exitedWith(0)) << run.status;
  EXPECT_EQ(run.errors, expected);
}

// Lines of every length around the pieces the trace copies them in, each
// with one byte at one place: a control byte is shown as \t, \r or \xNN
// wherever it stands, every other byte as it is.
TEST(RunnerTrace, ShowsEachControlByteWhereverItStandsInTheLine) {
  struct ByteCase {
    char byte;
    const char* shownAs;
  };
  const ByteCase bytes[] = {{'\x01', "\\x01"}, {'\t', "\\t"},     {'\r', "\\r"}, {'\x1B', "\\x1B"},
                            {'\x1F', "\\x1F"}, {'\x7F', "\\x7F"}, {' ', " "},    {'~', "~"},
                            {'\x80', "\x80"},  {'\xFF', "\xFF"}};
  RunnerFolder folder;
  std::string script;
  std::string expected;
  int line = 0;
  for (std::size_t length = 0; length <= 40; ++length) {
    for (std::size_t at = 0; at < length; ++at) {
      for (const ByteCase& c : bytes) {
        // A carriage return at the end is the line's end.
        if (c.byte == '\r' && at + 1 == length) continue;
        std::string text(length, 'a');
        std::string shownText = text;
        text[at] = c.byte;
        shownText.replace(at, 1, c.shownAs);
        script += "' " + text + "\n";
        expected += "bytes.zopl:" + std::to_string(++line) + ": (ignored) ' " + shownText + "\n";
      }
    }
  }
  folder.folder().write("bytes.zopl", script);
  RunResult run = folder.run({"--trace", "bytes.zopl"});
  EXPECT_TRUE(run.exitedWith(0)) << run.status;
  EXPECT_EQ(run.errors, expected);
}

TEST(RunnerTrace, MissingFileIsToldAsForARun) {
  RunnerFolder folder;
  RunResult run = folder.run({"--trace", "x.zopl"});
  EXPECT_TRUE(run.exitedWith(2)) << run.status;
  EXPECT_EQ(run.errors, "zopl: cannot open 'x.zopl': No such file or directory\n");
}

}  // namespace
