// ProcessRun: one run of a built program on real files and streams.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace zopl {

// Where a run's standard output goes.
enum class RunOutput {
  captured,     // a file of the runner's, read back whole into RunResult::output
  file,         // ProcessRun::outputFile, which exists (a device such as /dev/full)
  closed,       // nowhere: the program starts without a standard output
  earlyReader,  // a pipe whose reader takes one byte and then closes its end
};

// One run of a program, with standard input from a file.
struct ProcessRun {
  std::filesystem::path program;
  std::vector<std::string> arguments;  // after the program's name
  std::filesystem::path directory;     // the working directory
  std::filesystem::path input;         // empty: the null device
  RunOutput output = RunOutput::captured;
  std::filesystem::path outputFile;  // for RunOutput::file
  int timeLimitSeconds = 30;         // a run still going then is ended
  bool captureErrors = false;        // standard error into RunResult::errors, else inherited
};

struct RunResult {
  bool exited = false;  // ended on its own, with exitCode
  int exitCode = -1;
  std::string status;       // how it ended, for messages: "exit code 0", "signal 13", ...
  std::string output;       // captured: every byte; earlyReader: the byte read, if any
  std::string errors;       // every byte of standard error, when captured
  double milliseconds = 0;  // from the start to the end of the run
  long peakKilobytes = 0;   // the most memory it held at once (POSIX; 0 elsewhere)

  bool exitedWith(int code) const { return exited && exitCode == code; }
};

// Runs the program to its end (or its time limit) with the platform's own
// calls: fork and exec on POSIX, CreateProcess on Windows.
RunResult runProcess(const ProcessRun& run);

}  // namespace zopl
