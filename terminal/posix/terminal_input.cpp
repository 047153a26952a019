// TerminalInput: the terminal's keyboard in raw mode, decoded into key events.
#include "terminal/posix/terminal_input.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <system_error>
#include <utility>
#include <vector>

#include "terminal/posix/process_signals.h"

namespace zopl {
namespace {

// An ESC with nothing after it for this long is the Esc key.
constexpr auto escapeTimeout = std::chrono::milliseconds(50);
// Keys read but not yet taken. While this many wait, no more bytes are read:
// the terminal holds them, so nothing typed or pasted is dropped.
constexpr size_t heldKeys = 1024;

std::atomic<bool> terminalTaken{false};

bool isInterrupt(const KeyEvent& key) {
  return key.character == 3;
}

}  // namespace

TerminalInput::TerminalInput(TerminalCharset charset) : decoder_(charset) {
  if (pipe2(wakeFds_, O_CLOEXEC | O_NONBLOCK) != 0) wakeFds_[0] = wakeFds_[1] = -1;
  if (terminalTaken.exchange(true)) return;
  taken_ = true;
  holdProcessSignals();
  // A resize or a continue ends a wait, so that it is drawn at once.
  wakeOnSignals(wakeFds_[1]);
  enterRawMode();
  if (raw_) startWatcher();
}

TerminalInput::~TerminalInput() {
  if (taken_) handBack();
  for (int& fd : wakeFds_) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
}

void TerminalInput::handBack() {
  wakeOnSignals(-1);
  stopWatcher();
  if (raw_) {
    noteCookedMode();
    tcsetattr(STDIN_FILENO, TCSADRAIN, &original_);
  }
  releaseProcessSignals();
  terminalTaken = false;
}

void TerminalInput::enterRawMode() {
  if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &original_) != 0) return;
  termios raw = original_;
  // Keys arrive byte by byte, unechoed, Enter as CR; Ctrl+C, Ctrl+\ and
  // Ctrl+Z stay signals, so that they act wherever the program is. Output
  // processing stays as the user had it.
  raw.c_iflag &= ~(BRKINT | ICRNL | INLCR | IGNCR | INPCK | ISTRIP | IXON);
  raw.c_lflag &= ~(ECHO | ICANON | IEXTEN);
  raw.c_lflag |= ISIG;
  raw.c_cflag |= CS8;
  // Reads return at once with what is there: waiting is done with poll().
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  noteRawMode(original_, raw);
  if (tcsetattr(STDIN_FILENO, TCSADRAIN, &raw) == 0) {
    raw_ = true;
  } else {
    noteCookedMode();
  }
}

void TerminalInput::startWatcher() {
  if (pipe2(watchFds_, O_CLOEXEC) != 0) return;
  fcntl(watchFds_[1], F_SETFL, O_NONBLOCK);
  // The watcher takes no signals: they all reach the main thread.
  sigset_t all;
  sigset_t before;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &before);
  try {
    watcher_ = std::thread([this] { watch(); });
  } catch (const std::system_error&) {
    // No thread to be had: the control signals end the program at once.
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  if (watcher_.joinable()) routeControlSignals(watchFds_[1]);
}

void TerminalInput::stopWatcher() {
  routeControlSignals(-1);
  if (watcher_.joinable()) {
    const char quit = 'q';
    while (::write(watchFds_[1], &quit, 1) < 0 && errno == EINTR) {
    }
    watcher_.join();
  }
  for (int& fd : watchFds_) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
}

void TerminalInput::watch() {
  for (;;) {
    char byte = 0;
    const ssize_t count = ::read(watchFds_[0], &byte, 1);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0 || byte == 'q') return;
    if (byte == 'i') control(controlEvent::interrupt, SIGINT);
    if (byte == 'b') control(controlEvent::breakKey, SIGQUIT);
    if (byte == 'h') control(controlEvent::close, SIGHUP);
  }
}

// On the watcher's thread, as the system calls a console control handler.
void TerminalInput::control(int event, int signalNumber) {
  const bool taken = handler_.call(event);
  // A program ends after its close event, handled or not.
  if (!taken || event == controlEvent::close) endFromWatcher(signalNumber);
}

void TerminalInput::setControlHandler(KeyInput::ControlHandler handler) {
  handler_.set(std::move(handler));
}

bool TerminalInput::nextKey(KeyEvent& key) {
  if (!raw_) return false;
  if (keys_.empty()) read(false);
  if (keys_.empty()) return false;
  key = keys_.front();
  keys_.pop_front();
  return true;
}

void TerminalInput::waitUntil(Clock::time_point end) {
  const Clock::time_point now = Clock::now();
  if (now >= end) return;
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - now).count();
  pollfd input{STDIN_FILENO, POLLIN, 0};
  // Without room for keys the terminal keeps its bytes, and this is a sleep.
  const bool reading = raw_ && keys_.size() < heldKeys;
  const int ready = ::poll(&input, reading ? 1 : 0, static_cast<int>(left));
  if (ready > 0 && (input.revents & POLLIN) != 0) {
    read(true);
  } else if (ready > 0) {
    closed();  // hung up or in error: nothing more will come
  }
}

void TerminalInput::wake() {
  const char byte = 'w';
  const int savedErrno = errno;
  // A full pipe has a wake in it already.
  if (wakeFds_[1] >= 0) (void)!::write(wakeFds_[1], &byte, 1);
  errno = savedErrno;
}

void TerminalInput::waitForInput(std::optional<Clock::time_point> end, bool keysEnd) {
  for (;;) {
    const Clock::time_point now = Clock::now();
    int timeout = -1;
    if (end) {
      if (now >= *end) return;
      timeout = static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(*end - now).count());
    }
    // Without room for keys the terminal keeps its bytes, and this is a sleep.
    const bool reading = raw_ && keys_.size() < heldKeys;
    // A lone ESC becomes the Esc key once nothing has followed it in time.
    if (reading && decoder_.waiting()) {
      const auto left = std::max<int64_t>(
          std::chrono::ceil<std::chrono::milliseconds>(lastInput_ + escapeTimeout - now).count(),
          0);
      timeout = timeout < 0 ? static_cast<int>(left) : std::min(timeout, static_cast<int>(left));
    }
    // The output asks for no event: only its error (no reader) or hang-up shows.
    pollfd ready[3] = {{wakeFds_[0], POLLIN, 0}, {output_, 0, 0}, {STDIN_FILENO, POLLIN, 0}};
    if (::poll(ready, reading ? 3 : 2, timeout) < 0) return;  // a signal: the caller looks
    if (ready[1].revents != 0) {
      output_ = -1;
      outputGone_ = true;
      return;
    }
    if (ready[0].revents != 0) {
      char bytes[64];
      while (::read(wakeFds_[0], bytes, sizeof bytes) > 0) {
      }
      return;
    }
    const std::size_t before = keys_.size();
    if ((ready[2].revents & POLLIN) != 0) {
      read(true);
    } else if (ready[2].revents != 0) {
      closed();  // hung up or in error: nothing more will come
    } else if (reading && decoder_.waiting()) {
      read(false);
    }
    if (keysEnd && keys_.size() > before) return;
  }
}

// At most as many bytes as keys can still be held (no key takes less than a
// byte); the rest stays in the terminal for a later read.
void TerminalInput::read(bool announced) {
  std::vector<KeyEvent> decoded;
  char bytes[256];
  bool drained = true;  // the terminal had no more bytes to give
  for (;;) {
    const size_t held = keys_.size() + decoded.size();
    if (held >= heldKeys) {
      drained = false;
      break;
    }
    const size_t wanted = std::min(sizeof bytes, heldKeys - held);
    const ssize_t count = ::read(STDIN_FILENO, bytes, wanted);
    if (count > 0) {
      decoder_.decode(std::string_view(bytes, static_cast<size_t>(count)), decoded);
      lastInput_ = Clock::now();
      announced = false;
      if (static_cast<size_t>(count) < wanted) break;
    } else if (count < 0 && errno == EINTR) {
      continue;
    } else if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      break;
    } else if (count == 0 && !announced) {
      break;  // raw mode with nothing typed yet
    } else {
      // Readable yet empty is the end of the input; an error is a terminal
      // that is gone.
      accept(decoded);
      closed();
    }
  }
  // A sequence whose rest is still in the terminal has not timed out.
  if (drained && decoder_.waiting() && Clock::now() - lastInput_ >= escapeTimeout) {
    decoder_.timeOut(decoded);
  }
  accept(decoded);
}

void TerminalInput::accept(std::vector<KeyEvent>& decoded) {
  for (const KeyEvent& key : decoded) {
    // Ctrl+C typed with the terminal's own interrupt key set to another.
    if (isInterrupt(key)) {
      raise(SIGINT);
      continue;
    }
    keys_.push_back(key);
  }
  decoded.clear();
}

// The terminal is gone: the close event, then the end of the program, as
// a closed console window ends it.
void TerminalInput::closed() {
  handler_.call(controlEvent::close);
  endProgram(SIGHUP);
}

std::optional<CellPosition> TerminalInput::readCursorReport(Clock::time_point end) {
  if (!raw_) return std::nullopt;
  decoder_.expectCursorReport();
  std::optional<CellPosition> report = decoder_.takeCursorReport();
  while (!report && Clock::now() < end) {
    waitUntil(end);
    report = decoder_.takeCursorReport();
  }
  return report;
}

}  // namespace zopl
