// TerminalDevice: the console device of a VT terminal, the screen model mirrored onto it.
#include "terminal/posix/terminal_device.h"

#include "terminal/posix/process_signals.h"
#include "terminal/posix/standard_output.h"

#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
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

constexpr int16_t smallestSide = 2;  // a 1-row or 1-column screen is no console
constexpr int16_t largestSide = 1024;
// Output is pushed out at least this often while a script writes, even when
// it never waits.
constexpr auto flushInterval = std::chrono::milliseconds(30);
// The rows that scroll off between two flushes are held back up to this
// many cells (a screenful at least): a terminal spends far less on a few
// large writes than on many small ones.
constexpr size_t heldCells = size_t{1} << 13;
// How long a terminal has to say where its cursor is; one that says nothing
// by then gets the whole screen.
constexpr auto cursorReportWait = std::chrono::milliseconds(500);

int16_t side(unsigned short reported, int16_t fallback) {
  if (reported == 0) return fallback;
  return static_cast<int16_t>(std::clamp<int>(reported, smallestSide, largestSide));
}

// The terminal's size on standard output, 80 x 25 when it does not say.
CellPosition terminalSize() {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0)
    return {fallbackScreenWidth, fallbackScreenHeight};
  return {side(size.ws_col, fallbackScreenWidth), side(size.ws_row, fallbackScreenHeight)};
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

// Whether a CR written to standard output reaches the terminal as a
// carriage return: output processing may turn it into a line feed.
bool carriageReturnsReachTerminal() {
  termios mode{};
  if (tcgetattr(STDOUT_FILENO, &mode) != 0) return true;
  return (mode.c_oflag & OPOST) == 0 || (mode.c_oflag & OCRNL) == 0;
}

// Whether standard input reads the terminal standard output shows, so that
// the terminal's answers come back where they can be read: the same device,
// or both the session's own terminal (one of them opened as /dev/tty).
bool inputIsOutputTerminal() {
  struct stat input {};
  struct stat output {};
  if (fstat(STDIN_FILENO, &input) != 0 || fstat(STDOUT_FILENO, &output) != 0 ||
      !S_ISCHR(input.st_mode) || !S_ISCHR(output.st_mode)) {
    return false;
  }
  if (input.st_rdev == output.st_rdev) return true;
  const pid_t session = getsid(0);
  return session >= 0 && tcgetsid(STDIN_FILENO) == session && tcgetsid(STDOUT_FILENO) == session;
}

}  // namespace

// The locale's character set decides whether the terminal takes UTF-8, as
// it does for every other program: LC_ALL, then LC_CTYPE, then LANG, read
// as the C library reads them (without changing the program's own locale);
// a locale that is not installed by its name.
TerminalCharset charsetOfLocale() {
  if (locale_t chosen = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0))) {
    const bool utf8 = containsUtf8(nl_langinfo_l(CODESET, chosen));
    freelocale(chosen);
    return utf8 ? TerminalCharset::utf8 : TerminalCharset::ascii;
  }
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') {
      return containsUtf8(value) ? TerminalCharset::utf8 : TerminalCharset::ascii;
    }
  }
  return TerminalCharset::ascii;
}

bool isDrawableTerminal() {
  if (!isatty(STDOUT_FILENO)) return false;
  const char* term = std::getenv("TERM");
  return term == nullptr || std::strcmp(term, "dumb") != 0;
}

PosixTerminal::PosixTerminal()
    : charset_(charsetOfLocale()),
      renderer_(charset_, carriageReturnsReachTerminal()),
      input_(charset_) {
  holdProcessSignals();
  fitModel(screen_, terminalSize());
}

PosixTerminal::~PosixTerminal() {
  handBack();
  releaseProcessSignals();
}

void PosixTerminal::handBack() {
  flush();
  if (!started_) return;
  writeAll(renderer_.finish());
  started_ = false;
  noteDrawing(false);
}

void PosixTerminal::takeNewSize() {
  if (takeResumed()) {
    // Back from a stop: the terminal shows whatever the shell left there.
    renderer_.invalidate();
    shellCells_ = 0;
    dirty_ = true;
  }
  if (!takeResized()) return;
  const CellPosition size = terminalSize();
  if (size.column == screen_.width() && size.row == screen_.height()) return;
  // What was drawn so far, the rows that scrolled off included, reaches the
  // terminal before the model changes shape.
  flush();
  // A smaller screen keeps the rows around the cursor, where the output is.
  screen_.resizeAroundCursor(size.column, size.row);
  // The terminal moved its rows as it saw fit: all of it is drawn again.
  renderer_.invalidate();
  startCursor_.reset();
  shellCells_ = 0;
  dirty_ = true;
}

void PosixTerminal::drawFromCursor(bool on) {
  if (!placed_) fromCursor_ = on;
}

// Where the model starts on the terminal, settled at its first use: at the
// terminal's cursor when asked to and the terminal says where that is, else
// at the top of a screen of its own.
void PosixTerminal::takePlace() {
  if (placed_) return;
  placed_ = true;
  if (!fromCursor_) return;
  const std::optional<CellPosition> cursor = askCursorPosition();
  if (!cursor) return;
  const CellPosition place{std::min<int16_t>(cursor->column, screen_.width() - 1),
                           std::min<int16_t>(cursor->row, screen_.height() - 1)};
  screen_.setCursorPosition(place);
  startCursor_ = place;
  shellCells_ = int64_t{place.row} * screen_.width() + place.column;
}

// The terminal's answer to ESC [ 6 n, read with the keys; none when there
// is no keyboard on that terminal to read it from, or no answer in time.
std::optional<CellPosition> PosixTerminal::askCursorPosition() {
  if (!input_.isConsole() || !inputIsOutputTerminal() || !writeAll("\x1b[6n")) return std::nullopt;
  return input_.readCursorReport(Clock::now() + cursorReportWait);
}

// A change to a cell the shell left before the model's start (a clear of
// the screen) makes the whole screen the program's.
void PosixTerminal::touch(CellPosition at) {
  if (int64_t{at.row} * screen_.width() + at.column >= shellCells_) return;
  shellCells_ = 0;
  renderer_.takeWholeScreen();
}

bool PosixTerminal::queryScreen(ScreenInfo& info) {
  takeNewSize();
  takePlace();
  info = screen_.info();
  return true;
}

bool PosixTerminal::isInputConsole() {
  return input_.isConsole();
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
  touch(at);
  screen_.writeCells(at, bytes, attribute);
  dirty_ = true;
}

void PosixTerminal::writeCharacters(CellPosition at, std::span<const ScreenCell> cells) {
  touch(at);
  screen_.writeCharacters(at, cells);
  dirty_ = true;
}

void PosixTerminal::scrollUp(CellRect area, int rows, uint16_t fillAttribute) {
  const int width = screen_.width();
  const int height = screen_.height();
  const bool wholeScreen =
      area.left <= 0 && area.top <= 0 && area.right >= width - 1 && area.bottom >= height - 1;
  if (wholeScreen && rows > 0) {
    // The rows leaving the top go to the terminal's scroll-back at the next
    // flush.
    const int leaving = std::min(rows, height);
    const size_t held = std::max<size_t>(height, heldCells / width);
    if (scrolledOff_.size() + leaving > held) flush();
    for (int row = 0; row < leaving; ++row) scrolledOff_.add(screen_.row(row));
    shellCells_ = std::max<int64_t>(shellCells_ - int64_t{leaving} * width, 0);
  } else if (rows > 0) {
    touch({area.left, area.top});
  }
  screen_.scrollUp(area, rows, fillAttribute);
  dirty_ = true;
}

void PosixTerminal::fillCharacters(CellPosition at, int count, char character) {
  touch(at);
  screen_.fillCharacters(at, count, character);
  dirty_ = true;
}

void PosixTerminal::fillAttributes(CellPosition at, int count, uint16_t attribute) {
  touch(at);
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
  const std::string shown = shownAsText(bytes, charset_, PassedControls::lineEnds);
  renderer_.invalidate();
  dirty_ = true;
  return writeAll(shown);
}

void PosixTerminal::flush() {
  lastFlush_ = Clock::now();
  if (!aside_.pushOut()) noteOutputError(aside_.error());
  if (!dirty_ && !bell_ && scrolledOff_.empty()) return;
  std::string out;
  if (!started_ && !dirty_ && scrolledOff_.empty()) {
    // A bell alone leaves the screen as it is.
    bell_ = false;
    writeAll("\a");
    return;
  }
  if (!started_) {
    takePlace();
    out = startCursor_ ? renderer_.start(screen_.width(), screen_.height(), *startCursor_)
                       : renderer_.start(screen_.width(), screen_.height());
    startCursor_.reset();
    started_ = true;
    noteDrawing(true);
  }
  out += renderer_.render(screen_, scrolledOff_);
  scrolledOff_.clear();
  dirty_ = false;
  if (bell_) out += '\a';
  bell_ = false;
  writeAll(out);
}

bool PosixTerminal::writeAside(std::string_view line, bool) {
  const AsideRoute route = aside_.route();
  if (route == AsideRoute::screen || route == AsideRoute::output) return false;
  if (route == AsideRoute::atOnce) flush();
  if (!aside_.add(line)) noteOutputError(aside_.error());
  return true;
}

// A terminal that is gone takes nothing more.
bool PosixTerminal::writeAll(std::string_view bytes) {
  if (!writeFailed_ && !writeAllToStandardOutput(bytes)) {
    writeFailed_ = true;
    noteOutputError(errno);
  }
  return !writeFailed_;
}

void PosixTerminal::beep(int, int) {
  bell_ = true;
}

void PosixTerminal::sleep(int milliseconds) {
  // A resize or a continue after a stop is drawn at once.
  input_.sleepFor(milliseconds, [this] {
    takeNewSize();
    flush();
  });
}

// What was drawn, and a resize or a continue that came, show before the wait.
void PosixTerminal::waitForInput(int milliseconds, bool keysEnd) {
  takeNewSize();
  flush();
  std::optional<Clock::time_point> end;
  if (milliseconds >= 0) end = Clock::now() + std::chrono::milliseconds(milliseconds);
  input_.waitForInput(end, keysEnd);
  takeNewSize();
  flush();
}

bool PosixTerminal::nextInputEvent(InputEvent& event) {
  takeNewSize();
  // What the program drew is on the screen before it looks for keys.
  flush();
  if (!input_.nextKey(event.key)) return false;
  event.kind = InputEvent::Kind::key;
  return true;
}

void PosixTerminal::setControlHandler(ControlHandler handler) {
  input_.setControlHandler(std::move(handler));
}

}  // namespace zopl
