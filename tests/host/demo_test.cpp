// End-to-end runs of the built zopl-demo: each case is a script, what its
// standard input holds and the whole standard output expected, side by side
// in tests/host/cases as <name>.zopl, <name>.stdin and <name>.out. A case
// without a .zopl file runs with no script file at all.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

const fs::path casesFolder = fs::path(__FILE__).parent_path() / "cases";
const fs::path exampleScript =
    fs::path(__FILE__).parent_path().parent_path().parent_path() / "examples" / "someScript5.zopl";

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// A fresh directory for one run, removed afterwards.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "zopl-demo-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~TempFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

struct RunResult {
  int status = -1;  // the wait status
  double milliseconds = 0;
  bool exitedWith(int code) const { return WIFEXITED(status) && WEXITSTATUS(status) == code; }
};

// Runs zopl-demo in `folder` with the given descriptors as standard input and
// output (-1: leave the output closed). A run that hangs is ended by an alarm.
RunResult runDemo(const fs::path& folder, int inputFd, int outputFd) {
  const std::string folderText = folder.string();
  auto started = std::chrono::steady_clock::now();
  pid_t child = ::fork();
  if (child == 0) {
    if (::chdir(folderText.c_str()) != 0) ::_exit(126);
    ::dup2(inputFd, STDIN_FILENO);
    if (outputFd < 0) {
      ::close(STDOUT_FILENO);
    } else {
      ::dup2(outputFd, STDOUT_FILENO);
    }
    ::alarm(30);
    ::execl(ZOPL_DEMO_PATH, "zopl-demo", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  RunResult result;
  ::waitpid(child, &result.status, 0);
  result.milliseconds =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
  return result;
}

// Runs `script` (none: no script file) with `input` on standard input and
// collects the whole standard output.
struct CapturedRun {
  RunResult run;
  std::string output;
};

CapturedRun runScript(const std::string* script, const std::string& input) {
  TempFolder folder;
  if (script) writeFile(folder.path() / "someScript5.zopl", *script);
  writeFile(folder.path() / "input", input);
  int inputFd = ::open((folder.path() / "input").c_str(), O_RDONLY);
  int outputFd = ::open((folder.path() / "output").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  CapturedRun captured;
  captured.run = runDemo(folder.path(), inputFd, outputFd);
  ::close(inputFd);
  ::close(outputFd);
  captured.output = readFile(folder.path() / "output");
  return captured;
}

CapturedRun runScript(const std::string& script, const std::string& input = "") {
  return runScript(&script, input);
}

std::vector<std::string> caseNames() {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(casesFolder)) {
    if (entry.path().extension() == ".out") names.push_back(entry.path().stem().string());
  }
  std::sort(names.begin(), names.end());
  return names;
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

class DemoCase : public testing::TestWithParam<std::string> {};

TEST_P(DemoCase, WritesExactlyTheExpectedBytes) {
  const fs::path base = casesFolder / GetParam();
  const bool hasScript = fs::exists(base.string() + ".zopl");
  const std::string script = hasScript ? readFile(base.string() + ".zopl") : std::string();
  CapturedRun captured =
      runScript(hasScript ? &script : nullptr, readFile(base.string() + ".stdin"));
  EXPECT_TRUE(captured.run.exitedWith(0)) << "wait status " << captured.run.status;
  EXPECT_EQ(visible(captured.output), visible(readFile(base.string() + ".out")));
}

INSTANTIATE_TEST_SUITE_P(Cases, DemoCase, testing::ValuesIn(caseNames()),
                         [](const testing::TestParamInfo<std::string>& info) {
                           return info.param;
                         });

TEST(DemoCases, AreFound) {
  EXPECT_GE(caseNames().size(), 20u);
}

// Loose bounds: a wait must not be cut short, and the forms that do not
// wait must end far sooner than the time they name.
struct TimedCase {
  const char* name;
  const char* script;
  double atLeastMs;
  double belowMs;
};

class DemoTiming : public testing::TestWithParam<TimedCase> {};

TEST_P(DemoTiming, TakesAboutTheWrittenTime) {
  CapturedRun captured = runScript(std::string(GetParam().script) + "\n");
  EXPECT_TRUE(captured.run.exitedWith(0)) << "wait status " << captured.run.status;
  EXPECT_GE(captured.run.milliseconds, GetParam().atLeastMs);
  EXPECT_LT(captured.run.milliseconds, GetParam().belowMs);
}

INSTANTIATE_TEST_SUITE_P(
    Sleep, DemoTiming,
    testing::Values(TimedCase{"Plain", "sleep 300", 295, 5000},
                    TimedCase{"FlagZero", "sleep 300, 0", 295, 5000},
                    TimedCase{"FlagOne", "sleep 300, 1", 295, 5000},
                    TimedCase{"CommasTrimmed", "sleep 300,, 1", 295, 5000},
                    TimedCase{"Short", "sleep 99", 95, 5000},
                    TimedCase{"OtherFlag", "sleep 300, 7", 0, 5000},
                    TimedCase{"OtherFlagLong", "sleep 8000, 7", 0, 4000},
                    TimedCase{"FourTokens", "sleep 8000 2 3", 0, 4000},
                    TimedCase{"Negative", "sleep -5", 0, 4000},
                    TimedCase{"NegativeFullSleep", "sleep -8000, 1", 0, 4000},
                    TimedCase{"KeyWaitsOnStreamInput", "sleep\nsleep\nsleep", 0, 4000}),
    [](const testing::TestParamInfo<TimedCase>& info) { return info.param.name; });

// A script whose output is far larger than a pipe holds.
std::string longPrintingScript() {
  std::string line = "print \"" + std::string(100, 'x') + "\"\n";
  std::string script;
  for (int i = 0; i < 5000; ++i) script += line;
  return script + "dim someVar = 1\n";
}

TEST(DemoOutput, ReaderThatLeavesEarlyDoesNotEndTheProgram) {
  TempFolder folder;
  writeFile(folder.path() / "someScript5.zopl", longPrintingScript());
  int pipeEnds[2];
  ASSERT_EQ(::pipe2(pipeEnds, O_CLOEXEC), 0);
  int inputFd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  // As `zopl-demo | head -c 1`: read one byte, then close the pipe. Only the
  // reader holds the read end, so the writer's next write finds no reader.
  pid_t reader = ::fork();
  if (reader == 0) {
    ::close(pipeEnds[1]);
    char byte;
    ssize_t got = ::read(pipeEnds[0], &byte, 1);
    ::_exit(got == 1 ? 0 : 1);
  }
  ::close(pipeEnds[0]);
  RunResult run = runDemo(folder.path(), inputFd, pipeEnds[1]);
  ::close(pipeEnds[1]);
  ::close(inputFd);
  int readerStatus = 0;
  ::waitpid(reader, &readerStatus, 0);
  EXPECT_TRUE(WIFEXITED(readerStatus) && WEXITSTATUS(readerStatus) == 0);
  EXPECT_TRUE(run.exitedWith(0)) << "wait status " << run.status;
}

TEST(DemoOutput, FullDiskExitsWithZero) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  TempFolder folder;
  writeFile(folder.path() / "someScript5.zopl", longPrintingScript());
  int inputFd = ::open("/dev/null", O_RDONLY);
  int outputFd = ::open("/dev/full", O_WRONLY);
  RunResult run = runDemo(folder.path(), inputFd, outputFd);
  ::close(inputFd);
  ::close(outputFd);
  EXPECT_TRUE(run.exitedWith(0)) << "wait status " << run.status;
}

TEST(DemoOutput, ClosedOutputExitsWithZero) {
  TempFolder folder;
  writeFile(folder.path() / "someScript5.zopl", "print \"lost\"\n");
  int inputFd = ::open("/dev/null", O_RDONLY);
  RunResult run = runDemo(folder.path(), inputFd, -1);
  ::close(inputFd);
  EXPECT_TRUE(run.exitedWith(0)) << "wait status " << run.status;
}

TEST(DemoOutput, LongOutputArrivesWhole) {
  CapturedRun captured = runScript(longPrintingScript());
  std::string expected;
  for (int i = 0; i < 5000; ++i) expected += std::string(100, 'x') + "\r\n";
  expected += "\r\nSCRIPT ENDED.\r\nFinal value of someVar:  1\r\n";
  EXPECT_TRUE(captured.run.exitedWith(0));
  EXPECT_EQ(captured.output.size(), expected.size());
  EXPECT_TRUE(captured.output == expected);
}

TEST(DemoExample, RunsToItsEnd) {
  ASSERT_TRUE(fs::exists(exampleScript));
  CapturedRun captured = runScript(readFile(exampleScript), "42\n");
  EXPECT_TRUE(captured.run.exitedWith(0));
  const std::string tail = "\r\nSCRIPT ENDED.\r\nFinal value of someVar:  42\r\n";
  ASSERT_GE(captured.output.size(), tail.size());
  EXPECT_EQ(captured.output.substr(captured.output.size() - tail.size()), tail);
}

}  // namespace
