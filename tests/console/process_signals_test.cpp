// The process's own console takes the signals (terminal/posix/process_signals.h)
// only when it opens, on a terminal or on redirected streams, starts the
// watcher thread only on a terminal, and hands everything back when it
// closes; a signal the host handles itself stays the host's throughout.
#ifndef _WIN32

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "engine/run_context.h"
#include "support/posix/pseudo_terminal.h"
#include "support/process_state.h"
#include "support/temp_dir.h"

namespace zopl {
namespace {

// What the console takes while it is open: SIGPIPE is ignored, the others get
// a handler of the console's.
constexpr int takenSignals[] = {SIGHUP,  SIGINT,  SIGQUIT,  SIGILL,    SIGTRAP, SIGABRT,
                                SIGBUS,  SIGFPE,  SIGUSR1,  SIGSEGV,   SIGUSR2, SIGALRM,
                                SIGTERM, SIGXCPU, SIGXFSZ,  SIGVTALRM, SIGPROF, SIGSYS,
                                SIGTSTP, SIGCONT, SIGWINCH, SIGPIPE};

bool isTaken(int signalNumber) {
  return std::find(std::begin(takenSignals), std::end(takenSignals), signalNumber) !=
         std::end(takenSignals);
}

// The two sides the console meets: a pseudo-terminal (its input and output
// one terminal), or a file for output and the null device for input.
class Streams {
 public:
  virtual ~Streams() = default;
  virtual int input() const = 0;
  virtual int output() const = 0;
  virtual bool isTerminal() const = 0;
};

class TerminalStreams final : public Streams {
 public:
  int input() const override { return terminal_.isOpen() ? terminal_.terminal() : -1; }
  int output() const override { return terminal_.terminal(); }
  bool isTerminal() const override { return true; }

 private:
  PseudoTerminal terminal_;
};

class FileAndNullDevice final : public Streams {
 public:
  FileAndNullDevice()
      : input_(::open("/dev/null", O_RDONLY)),
        output_(::open(folder_.file("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600)) {}
  ~FileAndNullDevice() override {
    ::close(input_);
    ::close(output_);
  }
  int input() const override { return input_; }
  int output() const override { return output_; }
  bool isTerminal() const override { return false; }

 private:
  TempDir folder_{"zopl-signals-"};
  int input_;
  int output_;
};

std::string terminalMode(int fd) {
  termios mode{};
  if (::tcgetattr(fd, &mode) != 0) return "";
  return std::string(reinterpret_cast<const char*>(&mode), sizeof mode);
}

// The process as it is before the default context's kind of console opens,
// once it is made, once it has printed (and so opened), and once it closed;
// `meanwhile` runs while it is open.
struct Seen {
  ProcessState before;
  ProcessState made;
  ProcessState open;
  ProcessState closed;
  std::string modeBefore;
  std::string modeAfter;
};

Seen openAndClose(const Streams& streams, const std::function<void()>& meanwhile = {}) {
  Seen seen;
  seen.modeBefore = terminalMode(streams.input());
  seen.before = processState();
  {
    StandardStreamsOn redirected(streams.input(), streams.output());
    RunContext context;
    seen.made = processState();
    context.printText("shown", printLineEnd);
    context.console().flush();
    seen.open = processState();
    if (meanwhile) meanwhile();
    context.closeAll();
    seen.closed = processStateWithThreadsDownTo(seen.before.threads);
  }
  seen.modeAfter = terminalMode(streams.input());
  return seen;
}

// Each taken signal that had its default action has the console's; every
// other action is as it was.
void expectTaken(const ProcessState& before, const ProcessState& open) {
  for (int signalNumber = 1; signalNumber < NSIG; ++signalNumber) {
    const SignalAction& was = before.action(signalNumber);
    const SignalAction& is = open.action(signalNumber);
    if (!isTaken(signalNumber) || !isDefaultAction(was)) {
      EXPECT_EQ(is, was) << "signal " << signalNumber;
    } else if (signalNumber == SIGPIPE) {
      EXPECT_EQ(is.handler, reinterpret_cast<std::uintptr_t>(SIG_IGN));
    } else {
      EXPECT_FALSE(isDefaultAction(is)) << "signal " << signalNumber;
    }
  }
}

struct StreamsCase {
  const char* name;
  std::function<std::unique_ptr<Streams>()> make;
};

void PrintTo(const StreamsCase& testCase, std::ostream* out) {
  *out << testCase.name;
}

class ProcessConsole : public testing::TestWithParam<StreamsCase> {
 protected:
  void SetUp() override {
    streams_ = GetParam().make();
    if (streams_->input() < 0) GTEST_SKIP() << "no pseudo-terminal to be had";
  }
  std::unique_ptr<Streams> streams_;
};

TEST_P(ProcessConsole, TakesTheSignalsWhileOpenAndHandsThemBack) {
  const Seen seen = openAndClose(*streams_);
  EXPECT_EQ(seen.made, seen.before);  // nothing before the first need
  expectTaken(seen.before, seen.open);
  EXPECT_EQ(seen.open.blocked, seen.before.blocked);
  // A stack for the handlers, unless the thread had one (a sanitizer's).
  if ((seen.before.stackFlags & SS_DISABLE) != 0) {
    EXPECT_EQ(seen.open.stackFlags & SS_DISABLE, 0);
  } else {
    EXPECT_EQ(seen.open.stack, seen.before.stack);
  }
#ifdef __linux__
  // The watcher of Ctrl+C, Ctrl+\ and hang-ups, on a terminal alone.
  EXPECT_EQ(seen.open.threads, seen.before.threads + (streams_->isTerminal() ? 1 : 0));
#endif
  EXPECT_EQ(seen.closed, seen.before);
  EXPECT_EQ(seen.modeAfter, seen.modeBefore);
}

void hostHandler(int) {}
void hostInfoHandler(int, siginfo_t*, void*) {}

// Puts a signal's action back as it was when the object goes away.
class SavedAction {
 public:
  explicit SavedAction(int signalNumber) : signalNumber_(signalNumber) {
    sigaction(signalNumber_, nullptr, &saved_);
  }
  ~SavedAction() { sigaction(signalNumber_, &saved_, nullptr); }
  SavedAction(const SavedAction&) = delete;
  SavedAction& operator=(const SavedAction&) = delete;

 private:
  int signalNumber_;
  struct sigaction saved_ {};
};

void setHandler(int signalNumber, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  sigaction(signalNumber, &action, nullptr);
}

// A host that handles or ignores a signal keeps it so, while the console is
// open and after; one it takes while the console is open stays its own when
// the console closes; its signal stack stays in place.
TEST_P(ProcessConsole, LeavesTheHostsOwnSignalsAlone) {
  const SavedAction savedUser(SIGUSR1), savedInterrupt(SIGINT), savedTerminate(SIGTERM),
      savedAlarm(SIGALRM);
  setHandler(SIGUSR1, hostHandler);
  setHandler(SIGINT, SIG_IGN);
  struct sigaction withInfo {};
  withInfo.sa_sigaction = hostInfoHandler;
  withInfo.sa_flags = SA_SIGINFO;
  sigemptyset(&withInfo.sa_mask);
  sigaction(SIGTERM, &withInfo, nullptr);
  static char hostStack[1 << 16];
  stack_t ownStack{};
  ownStack.ss_sp = hostStack;
  ownStack.ss_size = sizeof hostStack;
  stack_t savedStack{};
  sigaltstack(&ownStack, &savedStack);

  const Seen seen = openAndClose(*streams_, [] { setHandler(SIGALRM, hostHandler); });
  sigaltstack(&savedStack, nullptr);

  for (int signalNumber : {SIGUSR1, SIGINT, SIGTERM}) {
    EXPECT_EQ(seen.open.action(signalNumber), seen.before.action(signalNumber))
        << "signal " << signalNumber;
    EXPECT_EQ(seen.closed.action(signalNumber), seen.before.action(signalNumber))
        << "signal " << signalNumber;
  }
  expectTaken(seen.before, seen.open);
  EXPECT_EQ(seen.open.stack, reinterpret_cast<std::uintptr_t>(hostStack));
  EXPECT_EQ(seen.closed.action(SIGALRM).handler, reinterpret_cast<std::uintptr_t>(hostHandler));
  ProcessState closedButAlarm = seen.closed;
  closedButAlarm.actions[SIGALRM - 1] = seen.before.action(SIGALRM);
  EXPECT_EQ(closedButAlarm, seen.before);
}

INSTANTIATE_TEST_SUITE_P(
    Streams, ProcessConsole,
    testing::Values(StreamsCase{"terminal", [] { return std::make_unique<TerminalStreams>(); }},
                    StreamsCase{"fileAndNullDevice",
                                [] { return std::make_unique<FileAndNullDevice>(); }}),
    [](const testing::TestParamInfo<StreamsCase>& info) { return info.param.name; });

}  // namespace
}  // namespace zopl

#endif  // !_WIN32
