// zopl's own output where it can go wrong: the bytes of a traced line shown
// so that none acts on a terminal, --help and --version to a full disk, and
// a trace whose reader goes away after the first line.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/process_runner.h"
#include "support/temp_dir.h"

#ifdef ZOPL_PATH
namespace {

using zopl::ProcessRun;
using zopl::RunResult;
using zopl::TempDir;

TEST(RunnerTraceBytes, ShowsTheControlBytesOfALine) {
  TempDir folder("zopl-trace-bytes-");
  folder.write("t.zopl",
               "print \"a\x1b[2Jb\x7f"
               "c\td\x01"
               "e\x1f"
               "f\x80g\"\r\nend\r\n");
  ProcessRun run;
  run.program = ZOPL_PATH;
  run.arguments = {"--trace", "t.zopl"};
  run.directory = folder.path();
  run.captureErrors = true;
  const RunResult result = runProcess(run);
  EXPECT_TRUE(result.exitedWith(0)) << result.status;
  EXPECT_EQ(result.errors,
            "t.zopl:1: print \"a\\x1B[2Jb\\x7Fc\\td\\x01e\\x1Ff\x80g\"\n"
            "t.zopl:2: end\n");
  EXPECT_EQ(result.output,
            "a\x1b[2Jb\x7f"
            "c\td\x01"
            "e\x1f"
            "f\x80g\r\n");
}

#ifndef _WIN32
// What the runner says itself goes to standard output too: a full disk there
// is a failed write, as for a script's output.
TEST(RunnerOwnOutput, AFullDiskIsAFailedWrite) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  TempDir folder("zopl-full-");
  for (const char* option : {"--help", "-h", "--version"}) {
    SCOPED_TRACE(option);
    ProcessRun run;
    run.program = "/bin/sh";
    run.arguments = {"-c", std::string("\"$0\" ") + option + " > /dev/full", ZOPL_PATH};
    run.directory = folder.path();
    run.captureErrors = true;
    const RunResult result = runProcess(run);
    EXPECT_TRUE(result.exitedWith(1)) << result.status;
    EXPECT_EQ(result.errors, "zopl: cannot write the output: No space left on device\n");
  }
}

// A trace to a pipe whose reader takes one line and goes: the run ends
// there, long before the wait its script ends in would be over.
TEST(RunnerTraceReader, GoneAfterTheFirstLineEndsTheRun) {
  TempDir folder("zopl-trace-reader-");
  std::string script;
  for (int line = 1; line <= 100000; ++line)
    script += "print \"line " + std::to_string(line) + "\"\n";
  folder.write("long.zopl", script + "sleep 100000, 1\n");
  ProcessRun run;
  run.program = "/bin/sh";
  run.arguments = {"-c", "\"$0\" --trace long.zopl 2>&1 >/dev/null | head -n 1", ZOPL_PATH};
  run.directory = folder.path();
  run.timeLimitSeconds = 10;
  const RunResult result = runProcess(run);
  EXPECT_TRUE(result.exitedWith(0)) << result.status;
  EXPECT_EQ(result.output, "long.zopl:1: print \"line 1\"\n");
}
#endif

}  // namespace
#endif
