#include "console/posix/terminal_device.h"

#include "console/posix/standard_output.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <iterator>
#include <thread>
#include <utility>

namespace zopl {
namespace {

constexpr int16_t fallbackWidth = 80;
constexpr int16_t fallbackHeight = 25;
constexpr int16_t smallestSide = 2;  // a 1-row or 1-column screen is no console
constexpr int16_t largestSide = 1024;
// Output is pushed out at least this often while a script writes, even when
// it never waits.
constexpr auto flushInterval = std::chrono::milliseconds(30);
// An ESC with nothing after it for this long is the Esc key.
constexpr auto escapeTimeout = std::chrono::milliseconds(50);
// Keys read but not yet taken; beyond this the oldest go, as the key buffer
// would drop them anyway.
constexpr size_t heldKeys = 1024;

// What the signal handlers need, set up before they are installed. Only
// async-signal-safe calls touch it from a handler.
termios originalMode{};
volatile sig_atomic_t rawModeSet = 0;
volatile sig_atomic_t drawing = 0;
volatile sig_atomic_t resized = 0;
int hangupPipe = -1;  // write end; the hang-up watcher reads the other
std::atomic<bool> sessionTaken{false};
std::terminate_handler previousTerminate = nullptr;

// Puts the terminal back as far as a signal handler may: the saved mode,
// default colours, autowrap, a visible cursor on a fresh line.
void restoreTerminalNow() {
  if (rawModeSet) tcsetattr(STDIN_FILENO, TCSANOW, &originalMode);
  if (drawing) {
    if (::write(STDOUT_FILENO, handBackSequence, sizeof handBackSequence - 1) < 0 ||
        ::write(STDOUT_FILENO, "\r\n", 2) < 0) {
      // Nothing more can be done for a terminal that is gone.
    }
  }
}

// Ends the program as the signal's default action would.
[[noreturn]] void endBySignal(int signalNumber) {
  signal(signalNumber, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signalNumber);
  pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  raise(signalNumber);
  _exit(128 + signalNumber);
}

extern "C" void onEndingSignal(int signalNumber) {
  restoreTerminalNow();
  endBySignal(signalNumber);
}

extern "C" void onHangupSignal(int signalNumber) {
  const char hangup = 'h';
  if (hangupPipe < 0 || ::write(hangupPipe, &hangup, 1) != 1) onEndingSignal(signalNumber);
}

extern "C" void onResizeSignal(int) {
  resized = 1;
}

void onTerminate() {
  restoreTerminalNow();
  if (previousTerminate != nullptr) previousTerminate();
  std::abort();
}

int16_t side(unsigned short reported, int16_t fallback) {
  if (reported == 0) return fallback;
  return static_cast<int16_t>(std::clamp<int>(reported, smallestSide, largestSide));
}

// The terminal's size on standard output, 80 x 25 when it does not say.
CellPosition terminalSize() {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) return {fallbackWidth, fallbackHeight};
  return {side(size.ws_col, fallbackWidth), side(size.ws_row, fallbackHeight)};
}

CellRect wholeScreen(int width, int height) {
  return {0, 0, static_cast<int16_t>(width - 1), static_cast<int16_t>(height - 1)};
}

// The model becomes as large as the terminal, its window all of it.
void fitModel(ScreenBuffer& screen, CellPosition size) {
  screen.resize(size.column, size.row);
  screen.placeWindow(wholeScreen(size.column, size.row));
}

bool containsUtf8(const char* value) {
  std::string text(value);
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text.find("utf-8") != std::string::npos || text.find("utf8") != std::string::npos;
}

// The locale's character set decides whether the terminal takes UTF-8, as
// it does for every other program: LC_ALL, then LC_CTYPE, then LANG.
TerminalCharset charsetOfLocale() {
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') {
      return containsUtf8(value) ? TerminalCharset::utf8 : TerminalCharset::ascii;
    }
  }
  return TerminalCharset::ascii;
}

bool isInterrupt(const KeyEvent& key) {
  return key.character == 3;
}

}  // namespace

bool isDrawableTerminal() {
  if (!isatty(STDOUT_FILENO)) return false;
  const char* term = std::getenv("TERM");
  return term == nullptr || std::strcmp(term, "dumb") != 0;
}

// The process-wide side of owning the terminal: raw mode on standard input,
// the signal handlers and the thread that hears of a hang-up. Everything it
// changes it puts back when it goes, on every path out it can see.
class PosixTerminal::Session {
 public:
  explicit Session(std::function<void()> onHangup) : onHangup_(std::move(onHangup)) {
    enterRawMode();
    installHandlers();
  }

  ~Session() {
    restoreHandlers();
    if (rawModeSet) {
      tcsetattr(STDIN_FILENO, TCSADRAIN, &originalMode);
      rawModeSet = 0;
    }
  }

  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  bool rawInput() const { return rawModeSet != 0; }

 private:
  static constexpr int caught[] = {SIGINT, SIGTERM, SIGQUIT, SIGHUP, SIGWINCH};

  void enterRawMode() {
    if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &originalMode) != 0) return;
    termios raw = originalMode;
    // Keys arrive byte by byte, unechoed, Enter as CR and Ctrl+C as a byte;
    // output processing stays as the user had it.
    raw.c_iflag &= ~(BRKINT | ICRNL | INLCR | IGNCR | INPCK | ISTRIP | IXON);
    raw.c_lflag &= ~(ECHO | ICANON | IEXTEN | ISIG);
    raw.c_cflag |= CS8;
    // Reads return at once with what is there: waiting is done with poll().
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    if (tcsetattr(STDIN_FILENO, TCSADRAIN, &raw) == 0) rawModeSet = 1;
  }

  void installHandlers() {
    previousTerminate = std::set_terminate(onTerminate);
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) == 0) {
      fcntl(ends[1], F_SETFL, O_NONBLOCK);
      readEnd_ = ends[0];
      hangupPipe = ends[1];
      watcher_ = std::thread([this] { watch(); });
    }
    for (size_t i = 0; i < std::size(caught); ++i) {
      struct sigaction previous {};
      if (sigaction(caught[i], nullptr, &previous) != 0) continue;
      // A signal the program was told to ignore (nohup) or handles itself
      // stays as it is.
      if ((previous.sa_flags & SA_SIGINFO) != 0 || previous.sa_handler != SIG_DFL) continue;
      struct sigaction action {};
      sigemptyset(&action.sa_mask);
      action.sa_handler = caught[i] == SIGWINCH ? onResizeSignal
                          : caught[i] == SIGHUP ? onHangupSignal
                                                : onEndingSignal;
      if (sigaction(caught[i], &action, nullptr) == 0) {
        previous_[i] = previous;
        installed_[i] = true;
      }
    }
  }

  void restoreHandlers() {
    for (size_t i = 0; i < std::size(caught); ++i) {
      if (installed_[i]) sigaction(caught[i], &previous_[i], nullptr);
    }
    if (watcher_.joinable()) {
      const char quit = 'q';
      while (::write(hangupPipe, &quit, 1) < 0 && errno == EINTR) {
      }
      watcher_.join();
    }
    if (hangupPipe >= 0) {
      close(hangupPipe);
      close(readEnd_);
      hangupPipe = -1;
    }
    std::set_terminate(previousTerminate);
  }

  // The control event close is delivered on a thread of its own, as the
  // system does on Windows, and the program ends after it.
  void watch() {
    for (;;) {
      char byte = 0;
      const ssize_t count = ::read(readEnd_, &byte, 1);
      if (count < 0 && errno == EINTR) continue;
      if (count <= 0 || byte == 'q') return;
      onHangup_();
    }
  }

  std::function<void()> onHangup_;
  int readEnd_ = -1;
  std::thread watcher_;
  struct sigaction previous_[std::size(caught)]{};
  bool installed_[std::size(caught)] = {};
};

PosixTerminal::PosixTerminal()
    : charset_(charsetOfLocale()), renderer_(charset_), decoder_(charset_) {
  fitModel(screen_, terminalSize());
  if (!sessionTaken.exchange(true)) {
    session_ = std::make_unique<Session>([this] {
      ControlHandler handler;
      {
        std::lock_guard lock(handlerMutex_);
        handler = handler_;
      }
      if (handler) handler(controlEvent::close);
      // A program ends after its close event, handled or not.
      restoreTerminalNow();
      endBySignal(SIGHUP);
    });
    inputOpen_ = session_->rawInput();
  }
}

PosixTerminal::~PosixTerminal() {
  handBack();
  if (session_) {
    session_.reset();
    sessionTaken = false;
  }
}

void PosixTerminal::handBack() {
  flush();
  if (!started_) return;
  writeAll(renderer_.finish());
  started_ = false;
  drawing = 0;
}

void PosixTerminal::takeNewSize() {
  if (!resized || !session_) return;
  resized = 0;
  const CellPosition size = terminalSize();
  if (size.column == screen_.width() && size.row == screen_.height()) return;
  // What was drawn so far, the rows that scrolled off included, reaches the
  // terminal before the model changes shape.
  flush();
  // A smaller screen keeps the rows around the cursor, where the output is.
  const CellPosition cursor = screen_.cursor();
  if (cursor.row >= size.row) {
    const int rows = cursor.row - size.row + 1;
    screen_.scrollUp(wholeScreen(screen_.width(), screen_.height()), rows, 7);
    screen_.setCursorPosition({cursor.column, static_cast<int16_t>(cursor.row - rows)});
  }
  fitModel(screen_, size);
  renderer_.invalidate();
  dirty_ = true;
}

bool PosixTerminal::queryScreen(ScreenInfo& info) {
  takeNewSize();
  info = screen_.info();
  return true;
}

bool PosixTerminal::isInputConsole() {
  return session_ && session_->rawInput();
}

void PosixTerminal::setCursorPosition(CellPosition position) {
  screen_.setCursorPosition(position);
  dirty_ = true;
  // Every write ends by placing the cursor: a script that writes for long
  // without waiting is still seen writing.
  if (Clock::now() - lastFlush_ >= flushInterval) flush();
}

bool PosixTerminal::cursorVisible() {
  return screen_.cursorVisible();
}

void PosixTerminal::setCursorVisible(bool visible) {
  screen_.setCursorVisible(visible);
  dirty_ = true;
}

void PosixTerminal::writeCells(CellPosition at, std::string_view bytes, uint16_t attribute) {
  screen_.writeCells(at, bytes, attribute);
  dirty_ = true;
}

void PosixTerminal::scrollUp(CellRect area, int rows, uint16_t fillAttribute) {
  const int width = screen_.width();
  const int height = screen_.height();
  const bool wholeScreen =
      area.left <= 0 && area.top <= 0 && area.right >= width - 1 && area.bottom >= height - 1;
  if (wholeScreen && rows > 0) {
    // The rows leaving the top go to the terminal's scroll-back at the next
    // flush; a screenful at most is held back.
    const int leaving = std::min(rows, height);
    if (scrolledOff_.size() + leaving > static_cast<size_t>(height)) flush();
    for (int row = 0; row < leaving; ++row) scrolledOff_.add(screen_.row(row));
  }
  screen_.scrollUp(area, rows, fillAttribute);
  dirty_ = true;
}

void PosixTerminal::fillCharacters(CellPosition at, int count, char character) {
  screen_.fillCharacters(at, count, character);
  dirty_ = true;
}

void PosixTerminal::fillAttributes(CellPosition at, int count, uint16_t attribute) {
  screen_.fillAttributes(at, count, attribute);
  dirty_ = true;
}

void PosixTerminal::setWindow(CellRect window) {
  // The window is the whole terminal; a request for less changes nothing.
  screen_.placeWindow(window);
  dirty_ = true;
}

bool PosixTerminal::writeRaw(std::string_view bytes) {
  // Only a console too small to draw on is written raw; the bytes are shown
  // as glyphs, never passed to the terminal as controls.
  flush();
  std::string shown;
  for (char byte : bytes) {
    if (byte == '\r' || byte == '\n') {
      shown += byte;
    } else {
      appendGlyph(shown, static_cast<uint8_t>(byte), charset_);
    }
  }
  renderer_.invalidate();
  dirty_ = true;
  return writeAll(shown);
}

void PosixTerminal::flush() {
  lastFlush_ = Clock::now();
  if (!dirty_ && !bell_ && scrolledOff_.empty()) return;
  std::string out;
  if (!started_ && !dirty_ && scrolledOff_.empty()) {
    // A bell alone leaves the screen as it is.
    bell_ = false;
    writeAll("\a");
    return;
  }
  if (!started_) {
    out = renderer_.start(screen_.width(), screen_.height());
    started_ = true;
    drawing = 1;
  }
  out += renderer_.render(screen_, scrolledOff_);
  scrolledOff_.clear();
  dirty_ = false;
  if (bell_) out += '\a';
  bell_ = false;
  writeAll(out);
}

// A terminal that is gone takes nothing more.
bool PosixTerminal::writeAll(std::string_view bytes) {
  if (!writeFailed_ && !writeAllToStandardOutput(bytes)) writeFailed_ = true;
  return !writeFailed_;
}

void PosixTerminal::beep(int, int) {
  bell_ = true;
}

void PosixTerminal::sleep(int milliseconds) {
  takeNewSize();
  flush();
  if (milliseconds <= 0) return;
  const Clock::time_point end = Clock::now() + std::chrono::milliseconds(milliseconds);
  // Keys that arrive meanwhile are read at once (so Ctrl+C acts during any
  // wait) and kept for the next poll; the sleep still lasts its time.
  for (Clock::time_point now = Clock::now(); now < end; now = Clock::now()) {
    if (!inputOpen_) {
      std::this_thread::sleep_until(end);
      return;
    }
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - now).count();
    pollfd input{STDIN_FILENO, POLLIN, 0};
    const int ready = ::poll(&input, 1, static_cast<int>(left));
    if (ready > 0 && (input.revents & POLLIN) != 0) {
      readInput(true);
    } else if (ready > 0) {
      inputOpen_ = false;  // hung up or closed: nothing more will come
    } else if (ready < 0 && errno != EINTR) {
      inputOpen_ = false;
    }
  }
}

void PosixTerminal::readInput(bool announced) {
  std::vector<KeyEvent> decoded;
  char bytes[256];
  while (inputOpen_) {
    const ssize_t count = ::read(STDIN_FILENO, bytes, sizeof bytes);
    if (count > 0) {
      decoder_.decode(std::string_view(bytes, static_cast<size_t>(count)), decoded);
      lastInput_ = Clock::now();
      announced = false;
      if (static_cast<size_t>(count) < sizeof bytes) break;
    } else if (count < 0 && errno == EINTR) {
      continue;
    } else {
      // Readable yet empty is the end of the input.
      if (count == 0 && announced) inputOpen_ = false;
      if (count < 0 && errno != EAGAIN && errno != EWOULDBLOCK) inputOpen_ = false;
      break;
    }
  }
  if (decoder_.waiting() && Clock::now() - lastInput_ >= escapeTimeout) decoder_.timeOut(decoded);
  accept(decoded);
}

void PosixTerminal::accept(std::vector<KeyEvent>& decoded) {
  for (const KeyEvent& key : decoded) {
    if (isInterrupt(key)) {
      interrupt();
      continue;
    }
    if (keys_.size() >= heldKeys) keys_.pop_front();
    keys_.push_back(key);
  }
}

void PosixTerminal::interrupt() {
  ControlHandler handler;
  {
    std::lock_guard lock(handlerMutex_);
    handler = handler_;
  }
  if (handler && handler(controlEvent::interrupt)) return;
  // The default action: the program ends, as by Ctrl+C in a cooked terminal.
  handBack();
  session_.reset();
  endBySignal(SIGINT);
}

bool PosixTerminal::nextInputEvent(InputEvent& event) {
  takeNewSize();
  // What the program drew is on the screen before it looks for keys.
  flush();
  if (!isInputConsole()) return false;
  if (keys_.empty()) readInput(false);
  if (keys_.empty()) return false;
  event.kind = InputEvent::Kind::key;
  event.key = keys_.front();
  keys_.pop_front();
  return true;
}

void PosixTerminal::setControlHandler(ControlHandler handler) {
  std::lock_guard lock(handlerMutex_);
  handler_ = std::move(handler);
}

}  // namespace zopl
