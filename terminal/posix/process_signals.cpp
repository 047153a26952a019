// Process signals while a device holds them: the terminal put back and the held output pushed out.
#include "terminal/posix/process_signals.h"

#include <poll.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <iterator>
#include <mutex>

#include "terminal/posix/held_output.h"
#include "terminal/posix/standard_output.h"
#include "terminal/vt_renderer.h"

namespace zopl {
namespace {

// The signals taken while held: those whose default action ends the program,
// then the stop, the continue, the resize, and SIGPIPE, which is ignored: a
// reader that goes away only ends the output (the failed write is noticed).
constexpr int takenSignals[] = {SIGHUP,  SIGINT,  SIGQUIT,  SIGILL,    SIGTRAP, SIGABRT,
                                SIGBUS,  SIGFPE,  SIGUSR1,  SIGSEGV,   SIGUSR2, SIGALRM,
                                SIGTERM, SIGXCPU, SIGXFSZ,  SIGVTALRM, SIGPROF, SIGSYS,
                                SIGTSTP, SIGCONT, SIGWINCH, SIGPIPE};
constexpr std::size_t signalCount = std::size(takenSignals);

termios originalMode{};
termios rawMode{};
volatile sig_atomic_t rawModeSet = 0;
volatile sig_atomic_t drawing = 0;
volatile sig_atomic_t resized = 0;
volatile sig_atomic_t resumed = 0;
volatile sig_atomic_t routeFd = -1;
volatile sig_atomic_t wakeFd = -1;
// Set by the watcher before it ends the program; lock-free, so a handler may read it.
std::atomic<int> endingBy{0};

std::mutex holdMutex;
int holders = 0;
pthread_t mainThread;
struct sigaction previous[signalCount];
bool installed[signalCount] = {};
// A stack of its own, so that a stack overflow still restores the terminal.
constexpr std::size_t alternateStackSize = 1 << 16;
char* alternateStack = nullptr;
stack_t previousStack{};
bool stackGiven = false;

void restoreTerminal() {
  if (rawModeSet) tcsetattr(STDIN_FILENO, TCSANOW, &originalMode);
  if (drawing) {
    writeAllToStandardOutput({handBackSequence, sizeof handBackSequence - 1});
    writeAllToStandardOutput("\r\n");
  }
}

void unblock(int signalNumber) {
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signalNumber);
  pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
}

[[noreturn]] void takeDefaultAction(int signalNumber) {
  signal(signalNumber, SIG_DFL);
  unblock(signalNumber);
  raise(signalNumber);
  _exit(128 + signalNumber);
}

[[noreturn]] void endNow(int signalNumber) {
  pushOutEveryHeldOutput();
  restoreTerminal();
  takeDefaultAction(signalNumber);
}

char routeByte(int signalNumber) {
  return signalNumber == SIGINT ? 'i' : signalNumber == SIGQUIT ? 'b' : 'h';
}

// The handlers are functions of this file alone: C++ functions, not
// extern "C" ones, which would be global names whatever their namespace. The
// compilers we build with call both the same way.
void onEndingSignal(int signalNumber) {
  const bool control = signalNumber == SIGINT || signalNumber == SIGQUIT || signalNumber == SIGHUP;
  if (control && endingBy == 0 && routeFd >= 0) {
    const char byte = routeByte(signalNumber);
    const int savedErrno = errno;
    const bool routed = ::write(routeFd, &byte, 1) == 1;
    errno = savedErrno;
    if (routed) return;
  }
  endNow(signalNumber);
}

void wakeTheWait() {
  const int fd = wakeFd;
  if (fd < 0) return;
  const int savedErrno = errno;
  const char byte = 's';
  (void)!::write(fd, &byte, 1);
  errno = savedErrno;
}

void enterRawModeAgain() {
  if (rawModeSet) tcsetattr(STDIN_FILENO, TCSANOW, &rawMode);
  resumed = 1;
  wakeTheWait();
}

void onStopSignal(int signalNumber) {
  const int savedErrno = errno;
  pushOutEveryHeldOutput();
  restoreTerminal();
  signal(signalNumber, SIG_DFL);
  unblock(signalNumber);
  raise(signalNumber);
  // Continued: the stop handler comes back for the next Ctrl+Z.
  struct sigaction again {};
  again.sa_handler = onStopSignal;
  sigemptyset(&again.sa_mask);
  again.sa_flags = SA_RESTART;
  sigaction(signalNumber, &again, nullptr);
  enterRawModeAgain();
  errno = savedErrno;
}

void onContinueSignal(int) {
  const int savedErrno = errno;
  enterRawModeAgain();
  errno = savedErrno;
}

void onResizeSignal(int) {
  resized = 1;
  wakeTheWait();
}

void (*handlerFor(int signalNumber))(int) {
  switch (signalNumber) {
    case SIGTSTP:
      return onStopSignal;
    case SIGCONT:
      return onContinueSignal;
    case SIGWINCH:
      return onResizeSignal;
    case SIGPIPE:
      return SIG_IGN;
    default:
      return onEndingSignal;
  }
}

// A thread that has a stack for signals already (the host's, a sanitizer's)
// keeps it.
void giveAlternateStack() {
  stack_t current{};
  if (sigaltstack(nullptr, &current) != 0 || (current.ss_flags & SS_DISABLE) == 0) return;
  if (alternateStack == nullptr) alternateStack = new char[alternateStackSize];
  stack_t stack{};
  stack.ss_sp = alternateStack;
  stack.ss_size = alternateStackSize;
  stackGiven = sigaltstack(&stack, &previousStack) == 0;
}

// The stack belongs to the thread it was given to: only that one can hand it back.
void takeBackAlternateStack() {
  if (!stackGiven) return;
  stackGiven = false;
  stack_t current{};
  if (pthread_equal(pthread_self(), mainThread) && sigaltstack(nullptr, &current) == 0 &&
      current.ss_sp == alternateStack) {
    sigaltstack(&previousStack, nullptr);
  }
}

bool isOurs(int signalNumber) {
  struct sigaction current {};
  return sigaction(signalNumber, nullptr, &current) == 0 && (current.sa_flags & SA_SIGINFO) == 0 &&
         current.sa_handler == handlerFor(signalNumber);
}

void install() {
  mainThread = pthread_self();
  giveAlternateStack();
  for (std::size_t i = 0; i < signalCount; ++i) {
    const int signalNumber = takenSignals[i];
    struct sigaction found {};
    if (sigaction(signalNumber, nullptr, &found) != 0) continue;
    // A signal the program ignores or handles itself stays as it is.
    if ((found.sa_flags & SA_SIGINFO) != 0 || found.sa_handler != SIG_DFL) continue;
    struct sigaction action {};
    action.sa_handler = handlerFor(signalNumber);
    sigemptyset(&action.sa_mask);
    // Resizes and continues interrupt no read the program would not retry.
    action.sa_flags = SA_ONSTACK | (signalNumber == SIGWINCH ? 0 : SA_RESTART);
    if (sigaction(signalNumber, &action, nullptr) == 0) {
      previous[i] = found;
      installed[i] = true;
    }
  }
}

// A handler the program put in place of ours meanwhile is its own and stays.
void uninstall() {
  for (std::size_t i = 0; i < signalCount; ++i) {
    if (installed[i] && isOurs(takenSignals[i])) sigaction(takenSignals[i], &previous[i], nullptr);
    installed[i] = false;
  }
  takeBackAlternateStack();
}

}  // namespace

void holdProcessSignals() {
  std::lock_guard lock(holdMutex);
  if (holders++ == 0) install();
}

void releaseProcessSignals() {
  std::lock_guard lock(holdMutex);
  if (--holders == 0) uninstall();
}

void noteRawMode(const termios& original, const termios& raw) {
  originalMode = original;
  rawMode = raw;
  rawModeSet = 1;
}

void noteCookedMode() {
  rawModeSet = 0;
}

void noteDrawing(bool on) {
  drawing = on ? 1 : 0;
}

bool takeResized() {
  if (!resized) return false;
  resized = 0;
  return true;
}

bool takeResumed() {
  if (!resumed) return false;
  resumed = 0;
  return true;
}

void routeControlSignals(int fd) {
  routeFd = fd;
}

void wakeOnSignals(int fd) {
  wakeFd = fd;
}

void endFromWatcher(int signalNumber) {
  endingBy = signalNumber;
  // The main thread owns the output; it ends the program in its handler.
  if (pthread_kill(mainThread, signalNumber) != 0) endNow(signalNumber);
}

void endProgram(int signalNumber) {
  struct sigaction found {};
  if (sigaction(signalNumber, nullptr, &found) == 0 && found.sa_handler == SIG_IGN) {
    pushOutEveryHeldOutput();
    restoreTerminal();
    _exit(128 + signalNumber);
  }
  endNow(signalNumber);
}

}  // namespace zopl
