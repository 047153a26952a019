// The built zopl runner writing to a file or a pipe, which it holds output
// back for in large blocks: a line that misses the block by one byte, a
// long text after a short one, and stops (SIGTSTP) and continues while
// output is held. Every printed byte comes out once, in order.
#if !defined(_WIN32) && defined(ZOPL_PATH)

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ostream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace {

using zopl::readFileBytes;
using zopl::TempDir;

enum class Target { file, pipe };

void PrintTo(Target target, std::ostream* out) {
  *out << (target == Target::file ? "file" : "pipe");
}

// The runner on a script, its standard output a file or a pipe of ours,
// which `output()` reads as far as the runner has written.
class Runner {
 public:
  Runner(const std::string& script, Target target) : target_(target) {
    const std::string path = folder_.write("script.zopl", script).string();
    const std::string outPath = folder_.file("out").string();
    int output = -1;
    if (target_ == Target::pipe) {
      int ends[2];
      if (::pipe2(ends, O_CLOEXEC) != 0) return;
      readEnd_ = ends[0];
      output = ends[1];
      ::fcntl(readEnd_, F_SETFL, O_NONBLOCK);
    } else {
      output = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    }
    const int input = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    child_ = ::fork();
    if (child_ == 0) {
      // A group of its own, which its parent's session keeps from being
      // orphaned: a stop signal to an orphaned group would be discarded.
      ::setpgid(0, 0);
      ::dup2(input, STDIN_FILENO);
      ::dup2(output, STDOUT_FILENO);
      ::alarm(120);  // a run that hangs ends
      ::execl(ZOPL_PATH, ZOPL_PATH, path.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(output);
    ::close(input);
  }
  Runner(const Runner&) = delete;
  Runner& operator=(const Runner&) = delete;
  ~Runner() {
    if (child_ > 0 && !ended_) {
      ::kill(child_, SIGKILL);
      wait(0);
    }
    if (readEnd_ >= 0) ::close(readEnd_);
  }

  bool started() const { return child_ > 0; }

  // What the runner has written so far (from a pipe: what it holds now).
  const std::string& output() {
    if (target_ == Target::file) {
      bytes_ = readFileBytes(folder_.file("out"));
      return bytes_;
    }
    char buffer[1 << 16];
    ssize_t got;
    while ((got = ::read(readEnd_, buffer, sizeof buffer)) > 0) {
      bytes_.append(buffer, static_cast<std::size_t>(got));
    }
    return bytes_;
  }

  // Reads on until the runner has written at least `count` bytes, or ended.
  void waitForOutput(std::size_t count) {
    while (output().size() < count && !ended_) {
      if (target_ == Target::pipe) {
        pollfd ready{readEnd_, POLLIN, 0};
        ::poll(&ready, 1, 50);
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      int status;
      if (::waitpid(child_, &status, WNOHANG) == child_) {
        ended_ = true;
        status_ = status;
      }
    }
  }

  // Stops the runner as Ctrl+Z would and waits until it has; false when it
  // ended instead.
  bool stop() {
    if (child_ <= 0 || ended_ || ::kill(child_, SIGTSTP) != 0) return false;
    int status = wait(WUNTRACED);
    return WIFSTOPPED(status);
  }
  void resume() {
    if (child_ > 0 && !ended_) ::kill(child_, SIGCONT);
  }

  // Reads everything to the end of the run; its wait status.
  int finish() {
    while (!ended_) {
      output();
      if (target_ == Target::pipe) {
        pollfd ready{readEnd_, POLLIN, 0};
        ::poll(&ready, 1, 50);
      }
      int status;
      if (::waitpid(child_, &status, target_ == Target::pipe ? WNOHANG : 0) == child_) {
        ended_ = true;
        status_ = status;
      }
    }
    if (target_ == Target::pipe) {
      // The write end is closed now: the rest is there to read.
      ::fcntl(readEnd_, F_SETFL, 0);
      char buffer[1 << 16];
      ssize_t got;
      while ((got = ::read(readEnd_, buffer, sizeof buffer)) > 0) {
        bytes_.append(buffer, static_cast<std::size_t>(got));
      }
    } else {
      output();
    }
    return status_;
  }

 private:
  int wait(int options) {
    int status = 0;
    while (::waitpid(child_, &status, options) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status) || WIFSIGNALED(status)) {
      ended_ = true;
      status_ = status;
    }
    return status;
  }

  Target target_;
  TempDir folder_{"zopl-held-run-"};
  pid_t child_ = -1;
  int readEnd_ = -1;
  bool ended_ = false;
  int status_ = 0;
  std::string bytes_;
};

std::string printLine(const std::string& text) {
  return "print \"" + text + "\"\n";
}

// Numbered lines of the given length, as a script prints them and as they come out.
struct Lines {
  std::string script;
  std::string output;
  void add(const std::string& text) {
    script += printLine(text);
    output += text + "\r\n";
  }
  void addNumbered(int count, std::size_t length, const std::string& prefix) {
    for (int i = 0; i < count; ++i) {
      std::string text = prefix + std::to_string(i) + " ";
      text.resize(length, '.');
      add(text);
    }
  }
};

class HeldOutputRun : public testing::TestWithParam<Target> {};

// 100 bytes and their line end held leave 65,434 of the block: a line of
// 65,433 bytes and its line end miss it by one byte, 65,432 fill it.
TEST_P(HeldOutputRun, LinesAtTheBlocksLastByte) {
  for (std::size_t length : {65431u, 65432u, 65433u, 65434u}) {
    Lines lines;
    lines.add(std::string(100, 'a'));
    lines.add(std::string(length, 'b'));
    lines.addNumbered(2000, 20, "line ");
    Runner runner(lines.script, GetParam());
    ASSERT_TRUE(runner.started());
    const int status = runner.finish();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "a line of " << length << " bytes: wait status " << status;
    ASSERT_EQ(runner.output().size(), lines.output.size()) << "a line of " << length << " bytes";
    EXPECT_TRUE(runner.output() == lines.output) << "a line of " << length << " bytes";
  }
}

// A text as large as the block or larger comes after what was held before it.
TEST_P(HeldOutputRun, ALongTextAfterAShortOne) {
  for (std::size_t length : {65535u, 65536u, 70000u}) {
    Lines lines;
    lines.add("first");
    lines.script += "print \"" + std::string(length, 'x') + "\";\n";
    lines.output += std::string(length, 'x');
    lines.add("last");
    Runner runner(lines.script, GetParam());
    ASSERT_TRUE(runner.started());
    runner.finish();
    EXPECT_EQ(runner.output().substr(0, 7), "first\r\n") << "a text of " << length;
    EXPECT_TRUE(runner.output() == lines.output) << "a text of " << length;
  }
}

// More than a block of lines, so that the runner is seen to have started;
// the rest of them held while a long stretch of lines that are no statement
// runs; then more lines. Each stop pushes out what is held, and only that.
TEST_P(HeldOutputRun, StopsAndContinuesWithOutputHeld) {
  Lines first;
  first.addNumbered(3000, 30, "before ");  // 96,000 bytes: a block and some
  Lines last;
  last.addNumbered(3000, 30, "after ");
  std::string script = first.script;
  for (int i = 0; i < 3000000; ++i) script += "x\n";
  script += last.script;

  Runner runner(script, GetParam());
  ASSERT_TRUE(runner.started());
  runner.waitForOutput(65536);
  const std::string all = first.output + last.output;
  // Five stops that find the run in the stretch, where each has every line
  // before it pushed out, once; a stop that comes a little early finds a
  // part of them, and one more is made.
  int inTheStretch = 0;
  for (int stop = 0; inTheStretch < 5; ++stop) {
    ASSERT_LT(stop, 40) << "no stop found the lines before the stretch pushed out";
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(runner.stop()) << "stop " << stop << ": the run ended first";
    const std::string& shown = runner.output();
    ASSERT_TRUE(all.compare(0, shown.size(), shown) == 0)
        << "stop " << stop << ": " << shown.size() << " bytes, not the start of the output";
    if (shown.size() == first.output.size()) ++inTheStretch;
    runner.resume();
  }
  const int status = runner.finish();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
  ASSERT_EQ(runner.output().size(), first.output.size() + last.output.size());
  EXPECT_TRUE(runner.output() == first.output + last.output);
}

INSTANTIATE_TEST_SUITE_P(Targets, HeldOutputRun, testing::Values(Target::file, Target::pipe),
                         [](const testing::TestParamInfo<Target>& info) {
                           return info.param == Target::file ? "file" : "pipe";
                         });

}  // namespace

#endif
