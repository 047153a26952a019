// The process runner on POSIX: fork, then exec in the child.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

#include "support/process_runner.h"
#include "support/temp_dir.h"

namespace zopl {
namespace {

// A descriptor closed with the object.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  ~Descriptor() { reset(); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  // Closes the descriptor it holds before taking the new one, so it must not be given the one it
  // already has. After a plain reset() the member is -1 and the destructor closes nothing a second
  // time.
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

std::string describe(int status) {
  if (WIFEXITED(status)) return "exit code " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
  return "wait status " + std::to_string(status);
}

// In the child: `fd` becomes `target`, and stays open across exec.
void placeDescriptor(int fd, int target) {
  // dup2 onto the same number does nothing and would leave close-on-exec set, so here the flag is
  // cleared by hand. A copy made by dup2 starts without it.
  if (fd == target) {
    ::fcntl(fd, F_SETFD, 0);
  } else {
    ::dup2(fd, target);
  }
}

}  // namespace

RunResult runProcess(const ProcessRun& run) {
  RunResult result;
  // Made only when a stream is captured, and declared out here because its files are read back at
  // the very end.
  std::optional<TempDir> scratch;
  // Converted before the fork, so that the child only passes ready pointers to chdir and execv and
  // allocates nothing.
  const std::string program = run.program.string();
  const std::string directory = run.directory.string();
  const std::string inputPath = run.input.empty() ? "/dev/null" : run.input.string();

  // Everything is opened close-on-exec; the child's dup2 makes its own copies.
  Descriptor input(::open(inputPath.c_str(), O_RDONLY | O_CLOEXEC));
  Descriptor output;
  Descriptor readEnd;
  if (run.output == RunOutput::captured) {
    scratch.emplace("zopl-run-");
    output.reset(
        ::open(scratch->file("stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
  } else if (run.output == RunOutput::file) {
    output.reset(::open(run.outputFile.c_str(), O_WRONLY | O_CLOEXEC));
  } else if (run.output == RunOutput::earlyReader) {
    // When no pipe can be made, output stays at -1 and the check before the fork reports it.
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) == 0) {
      readEnd.reset(ends[0]);
      output.reset(ends[1]);
    }
  }
  Descriptor errors;
  if (run.captureErrors) {
    if (!scratch) scratch.emplace("zopl-run-");
    errors.reset(
        ::open(scratch->file("stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
  }
  // The pointers lead into program and run.arguments, which both outlive the fork; execv needs the
  // null at the end.
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& argument : run.arguments)
    argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  if (input.get() < 0 || (run.output != RunOutput::closed && output.get() < 0) ||
      (run.captureErrors && errors.get() < 0)) {
    result.status = "not started: its standard streams could not be opened";
    return result;
  }

  const auto started = std::chrono::steady_clock::now();
  const pid_t child = ::fork();
  // A failed chdir or exec reaches the caller as an ordinary exit with code 126 or 127, not as
  // "not started".
  if (child == 0) {
    // Only async-signal-safe calls from here to exec.
    if (::chdir(directory.c_str()) != 0) ::_exit(126);
    placeDescriptor(input.get(), STDIN_FILENO);
    if (run.output == RunOutput::closed) {
      ::close(STDOUT_FILENO);
    } else {
      placeDescriptor(output.get(), STDOUT_FILENO);
    }
    if (run.captureErrors) placeDescriptor(errors.get(), STDERR_FILENO);
    // A pending alarm survives exec: a run that hangs is ended by it.
    ::alarm(static_cast<unsigned>(run.timeLimitSeconds));
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  if (child < 0) {
    result.status = "not started: fork failed";
    return result;
  }
  // Only the child holds the write end now, so the reader's close is seen by it.
  output.reset();
  // Waits for the first byte, or for end of file when the program ends without writing; that end
  // comes only because the parent has closed its own write end. Once readEnd is closed, further
  // writes by the program meet a pipe without a reader.
  if (readEnd.get() >= 0) {
    char byte;
    if (::read(readEnd.get(), &byte, 1) == 1) result.output.assign(1, byte);
    readEnd.reset();
  }
  int status = 0;
  struct rusage usage {};
  // A signal caught by the parent can interrupt the wait, which then starts again. wait4 also
  // gives the resource use of this one child, not of all children so far.
  while (::wait4(child, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  result.peakKilobytes = usage.ru_maxrss;
  result.milliseconds =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
  // A run ended by a signal, as by the alarm's default action, has exited false and exitCode -1;
  // its status names the signal.
  result.exited = WIFEXITED(status);
  result.exitCode = result.exited ? WEXITSTATUS(status) : -1;
  result.status = describe(status);
  // Read only after the wait, when the program has written all it will.
  if (run.output == RunOutput::captured) result.output = readFileBytes(scratch->file("stdout"));
  if (run.captureErrors) result.errors = readFileBytes(scratch->file("stderr"));
  return result;
}

}  // namespace zopl
