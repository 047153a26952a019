// End-to-end runs of the built zopl-demo, as processes: its report without
// a script, its exit status, pipes and full disks. What scripts do is checked
// in process by the cases of tests/host/cases (script_cases_test.cpp), and
// the demo's report after them by the cases that name the demo
// (runner_test.cpp). How long each form of "sleep" waits is counted on a
// virtual clock (SleepForms, tests/engine/sleep_cls_test.cpp), and the real
// clock of the devices in tests/console/console_ops_test.cpp.

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/process_runner.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using zopl::ProcessRun;
using zopl::readFileBytes;
using zopl::RunOutput;
using zopl::RunResult;
using zopl::TempDir;

const fs::path exampleScript =
    fs::path(__FILE__).parent_path().parent_path().parent_path() / "examples" / "someScript5.zopl";

// Runs zopl-demo in `folder` with standard input from `input` (empty: the
// null device) and standard output as `output` says. A run that hangs is
// ended at the runner's time limit.
RunResult runDemo(const fs::path& folder, const fs::path& input,
                  RunOutput output = RunOutput::captured, const fs::path& outputFile = {}) {
  ProcessRun run;
  run.program = ZOPL_DEMO_PATH;
  run.directory = folder;
  run.input = input;
  run.output = output;
  run.outputFile = outputFile;
  return runProcess(run);
}

// Runs `script` (none: no script file) with `input` on standard input and
// collects the whole standard output.
RunResult runScript(const std::string* script, const std::string& input) {
  TempDir folder("zopl-demo-");
  if (script) folder.write("someScript5.zopl", *script);
  return runDemo(folder.path(), folder.write("input", input));
}

RunResult runScript(const std::string& script, const std::string& input = "") {
  return runScript(&script, input);
}

// Shows control bytes, so that a difference in line ends can be seen.
std::string visible(const std::string& bytes) {
  std::ostringstream out;
  for (unsigned char c : bytes) {
    if (c == '\n') {
      out << "\\n\n";
    } else if (c < 32 || c >= 127) {
      out << "\\x" << std::hex << static_cast<int>(c) << std::dec;
    } else {
      out << c;
    }
  }
  return out.str();
}

// Names the first byte where a long output differs, with a little of both
// around it, rather than printing them whole.
testing::AssertionResult sameBytes(const std::string& got, const std::string& want) {
  if (got == want) return testing::AssertionSuccess();
  const auto [differs, unused] = std::mismatch(got.begin(), got.end(), want.begin(), want.end());
  const std::size_t at = static_cast<std::size_t>(differs - got.begin());
  const std::size_t from = at < 20 ? 0 : at - 20;
  return testing::AssertionFailure()
         << "first difference at byte " << at << " of " << got.size() << " (expected "
         << want.size() << ")\n  got:      " << visible(got.substr(from, 40))
         << "\n  expected: " << visible(want.substr(from, 40));
}

// Without a script to run the demo reports as after an empty one. Its report
// after a script is checked with the script cases that name it
// (runner_test.cpp, ProgramCase).
struct DemoReportCase {
  const char* name;
  const char* script;  // nullptr: no script file at all
};

class DemoReport : public testing::TestWithParam<DemoReportCase> {};

TEST_P(DemoReport, SaysThatSomeVarDoesNotExist) {
  const std::string script = GetParam().script ? GetParam().script : "";
  RunResult run = runScript(GetParam().script ? &script : nullptr, "");
  EXPECT_TRUE(run.exitedWith(0)) << run.status;
  EXPECT_EQ(visible(run.output), visible("\r\nSCRIPT ENDED.\r\nsomeVar does not exist!\r\n"));
}

INSTANTIATE_TEST_SUITE_P(NoScript, DemoReport,
                         testing::Values(DemoReportCase{"MissingFile", nullptr},
                                         DemoReportCase{"EmptyFile", ""}),
                         [](const testing::TestParamInfo<DemoReportCase>& info) {
                           return info.param.name;
                         });

// A script whose output is far larger than a pipe holds.
std::string longPrintingScript() {
  std::string line = "print \"" + std::string(100, 'x') + "\"\n";
  std::string script;
  for (int i = 0; i < 5000; ++i) script += line;
  return script + "dim someVar = 1\n";
}

TEST(DemoOutput, ReaderThatLeavesEarlyDoesNotEndTheProgram) {
  TempDir folder("zopl-demo-");
  folder.write("someScript5.zopl", longPrintingScript());
  // As `zopl-demo | head -c 1`: the reader takes one byte, then closes the
  // pipe, and the writer's next write finds no reader.
  RunResult run = runDemo(folder.path(), {}, RunOutput::earlyReader);
  EXPECT_EQ(run.output.size(), 1u);
  EXPECT_TRUE(run.exitedWith(0)) << run.status;
}

TEST(DemoOutput, FullDiskExitsWithZero) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  TempDir folder("zopl-demo-");
  folder.write("someScript5.zopl", longPrintingScript());
  RunResult run = runDemo(folder.path(), {}, RunOutput::file, "/dev/full");
  EXPECT_TRUE(run.exitedWith(0)) << run.status;
}

TEST(DemoOutput, ClosedOutputExitsWithZero) {
  TempDir folder("zopl-demo-");
  folder.write("someScript5.zopl", "print \"lost\"\n");
  RunResult run = runDemo(folder.path(), {}, RunOutput::closed);
  EXPECT_TRUE(run.exitedWith(0)) << run.status;
}

TEST(DemoOutput, LongOutputArrivesWhole) {
  RunResult run = runScript(longPrintingScript());
  std::string expected;
  for (int i = 0; i < 5000; ++i) expected += std::string(100, 'x') + "\r\n";
  expected += "\r\nSCRIPT ENDED.\r\nFinal value of someVar:  1\r\n";
  EXPECT_TRUE(run.exitedWith(0)) << run.status;
  EXPECT_EQ(run.output.size(), expected.size());
  EXPECT_TRUE(sameBytes(run.output, expected));
}

// A script line past 2 GiB is skipped as a line that is no statement; what
// was printed before it stays, and the run goes on to its end. Writing the
// 2.1 GB script takes seconds, so the test runs only when asked for.
TEST(DemoOutput, LinePastTwoGigabytesIsSkipped) {
  if (std::getenv("ZOPL_LARGE_FILE_TESTS") == nullptr) {
    GTEST_SKIP() << "set ZOPL_LARGE_FILE_TESTS=1 to run a script with a 2 GiB line";
  }
  TempDir folder("zopl-demo-");
  const fs::path script = folder.write("someScript5.zopl", "print \"before\"\n");
  {
    std::ofstream out(script, std::ios::binary | std::ios::app);
    const std::string block(1 << 20, 'x');
    for (int i = 0; i < 2049; ++i) out << block;
    out << "\nprint \"after\"\n";
  }
  ProcessRun demo;
  demo.program = ZOPL_DEMO_PATH;
  demo.directory = folder.path();
  demo.timeLimitSeconds = 600;
  RunResult run = runProcess(demo);
  EXPECT_TRUE(run.exitedWith(0)) << run.status;
  EXPECT_EQ(run.output, "before\r\nafter\r\n\r\nSCRIPT ENDED.\r\nsomeVar does not exist!\r\n");
}

TEST(DemoExample, RunsToItsEnd) {
  ASSERT_TRUE(fs::exists(exampleScript));
  RunResult run = runScript(readFileBytes(exampleScript), "42\n");
  EXPECT_TRUE(run.exitedWith(0)) << run.status;
  const std::string tail = "\r\nSCRIPT ENDED.\r\nFinal value of someVar:  42\r\n";
  ASSERT_GE(run.output.size(), tail.size());
  EXPECT_EQ(run.output.substr(run.output.size() - tail.size()), tail);
}

}  // namespace
