// WindowsConsole: the console device of the Windows console, through kernel32.
#include "terminal/windows/windows_console.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "console/code_page.h"

namespace zopl {

namespace {

// Cells placed with one WriteConsoleOutputA call; longer rows take several.
constexpr std::size_t cellPiece = 1024;

HANDLE handle(void* raw) {
  return static_cast<HANDLE>(raw);
}

COORD coordOf(CellPosition position) {
  return COORD{position.column, position.row};
}

SMALL_RECT rectOf(CellRect rect) {
  return SMALL_RECT{rect.left, rect.top, rect.right, rect.bottom};
}

// The system's error of a failed write as the errno that names it.
int errnoOf(DWORD error) {
  switch (error) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
    case ERROR_PIPE_NOT_CONNECTED:
      return EPIPE;
    case ERROR_ACCESS_DENIED:
      return EACCES;
    case ERROR_INVALID_HANDLE:
      return EBADF;
    default:
      return EIO;
  }
}

// A key event as ReadConsoleInputA gives it, with the byte of the
// console's input code page, or, from a console in 65001 (where that has no
// byte for a character beyond ASCII), as ReadConsoleInputW gives it, with
// the character typed and its byte of 437.
KeyEvent keyEventOf(const KEY_EVENT_RECORD& key, bool unicode) {
  KeyEvent event;
  event.keyDown = key.bKeyDown != FALSE;
  event.repeatCount = key.wRepeatCount;
  event.virtualKey = key.wVirtualKeyCode;
  event.scanCode = key.wVirtualScanCode;
  if (!unicode) {
    event.character = static_cast<uint8_t>(key.uChar.AsciiChar);
  } else if (const WCHAR character = key.uChar.UnicodeChar; character < 0x80) {
    event.character = static_cast<uint8_t>(character);
  } else if (character >= 0xA0 && (character < 0xD800 || character > 0xDFFF)) {
    // Half of a character beyond the Basic Multilingual Plane is none.
    const int byte = codePage437Byte(character);
    event.character = byte > 0 ? static_cast<uint8_t>(byte) : 0;
    event.codePoint = character;
  }
  event.modifiers = key.dwControlKeyState;
  return event;
}

bool isHighSurrogate(WCHAR unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}

bool isLowSurrogate(WCHAR unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}

// A key that gives a character other than the second half of one beyond the
// Basic Multilingual Plane: the first half waiting before it has no partner.
// Keys without a character (a Shift the console adds) and releases pass by.
bool endsFirstHalf(const INPUT_RECORD& record) {
  if (record.EventType != KEY_EVENT || !record.Event.KeyEvent.bKeyDown) return false;
  const WCHAR unit = record.Event.KeyEvent.uChar.UnicodeChar;
  return unit != 0 && !isLowSurrogate(unit);
}

// U+FFFD, the character that stands for one the console gave malformed: a
// key was typed, and dropping it would lose it without a trace.
InputEvent replacementKey(const KEY_EVENT_RECORD& key) {
  InputEvent event;
  event.kind = InputEvent::Kind::key;
  event.key.keyDown = true;
  event.key.modifiers = key.dwControlKeyState;
  event.key.codePoint = 0xFFFD;
  return event;
}

// A character beyond the Basic Multilingual Plane (an emoji) comes as two key
// events, its high surrogate and then its low one, perhaps in two reads: the
// first is kept and reported as no key, the second gives the character.
void joinHalves(const KEY_EVENT_RECORD& key, char16_t& highSurrogate, InputEvent& event) {
  const WCHAR unit = key.uChar.UnicodeChar;
  if (isHighSurrogate(unit)) {
    highSurrogate = unit;
    event = InputEvent{};
    event.kind = InputEvent::Kind::other;
  } else if (isLowSurrogate(unit)) {
    event.key.codePoint =
        highSurrogate == 0 ? 0xFFFD : 0x10000 + ((highSurrogate - 0xD800) << 10) + (unit - 0xDC00);
    highSurrogate = 0;
  }
}

}  // namespace

// Raw output held back reaches the output before Ctrl+C, Ctrl+Break or
// closing the window ends the process: the system calls this handler on its
// control thread, after any handler installed later passed the event on, and
// the route's own handler pushes the output out before it decides.
class HeldOutputRoute {
 public:
  static void attach(WindowsConsole* device) {
    AcquireSRWLockExclusive(&lock_);
    device_ = device;
    ReleaseSRWLockExclusive(&lock_);
    if (!installed_) installed_ = SetConsoleCtrlHandler(onControl, TRUE) != FALSE;
  }

  static void detach(WindowsConsole* device) {
    if (installed_) SetConsoleCtrlHandler(onControl, FALSE);
    installed_ = false;
    AcquireSRWLockExclusive(&lock_);
    if (device_ == device) device_ = nullptr;
    ReleaseSRWLockExclusive(&lock_);
  }

  static void pushOut() {
    AcquireSRWLockExclusive(&lock_);
    if (device_ != nullptr) device_->flush();
    ReleaseSRWLockExclusive(&lock_);
  }

 private:
  static BOOL WINAPI onControl(DWORD) {
    pushOut();
    return FALSE;
  }

  static inline SRWLOCK lock_ = SRWLOCK_INIT;
  static inline WindowsConsole* device_ = nullptr;
  static inline bool installed_ = false;  // changed on the main thread only
};

// The system calls the control handler on a thread of its own, with a plain
// function. The route keeps the one device that listens, under a lock that
// needs no construction or destruction, so the handler stays safe to call
// while the program is ending. Nothing is left installed at exit.
class ControlRoute {
 public:
  static void listen(WindowsConsole* device, WindowsConsole::ControlHandler handler) {
    static const bool removalArranged = std::atexit(stopListening) == 0;
    (void)removalArranged;
    AcquireSRWLockExclusive(&lock_);
    device->handler_ = std::move(handler);
    listener_ = device;
    ReleaseSRWLockExclusive(&lock_);
    if (!installed_) installed_ = SetConsoleCtrlHandler(onControl, TRUE) != FALSE;
  }

  // Once this returns, no call of the device's handler runs or starts.
  static void forget(WindowsConsole* device) {
    AcquireSRWLockExclusive(&lock_);
    const bool wasListening = listener_ == device;
    device->handler_ = nullptr;
    ReleaseSRWLockExclusive(&lock_);
    if (wasListening) stopListening();
  }

 private:
  static void stopListening() {
    if (installed_) SetConsoleCtrlHandler(onControl, FALSE);
    installed_ = false;
    // Waits for a call that is already running.
    AcquireSRWLockExclusive(&lock_);
    listener_ = nullptr;
    ReleaseSRWLockExclusive(&lock_);
  }

  static BOOL WINAPI onControl(DWORD event) {
    // A handled close still ends the process, so nothing is held past here.
    HeldOutputRoute::pushOut();
    AcquireSRWLockExclusive(&lock_);
    const bool handled =
        listener_ != nullptr && listener_->handler_ && listener_->handler_(static_cast<int>(event));
    ReleaseSRWLockExclusive(&lock_);
    return handled ? TRUE : FALSE;
  }

  static inline SRWLOCK lock_ = SRWLOCK_INIT;
  static inline WindowsConsole* listener_ = nullptr;
  static inline bool installed_ = false;  // changed on the main thread only
};

WindowsConsole::WindowsConsole()
    : input_(GetStdHandle(STD_INPUT_HANDLE)),
      output_(GetStdHandle(STD_OUTPUT_HANDLE)),
      showsUtf8_(GetConsoleOutputCP() == CP_UTF8) {
  CONSOLE_SCREEN_BUFFER_INFO screen;
  outputIsScreen_ = GetConsoleScreenBufferInfo(handle(output_), &screen) != FALSE;
  DWORD mode = 0;
  if (input_ != nullptr && input_ != INVALID_HANDLE_VALUE &&
      GetConsoleMode(handle(input_), &mode)) {
    SetConsoleMode(handle(input_), mode | ENABLE_PROCESSED_INPUT);
  }
  HeldOutputRoute::attach(this);
}

WindowsConsole::~WindowsConsole() {
  setControlHandler(nullptr);
  HeldOutputRoute::detach(this);
  flush();
}

bool WindowsConsole::queryScreen(ScreenInfo& info) {
  CONSOLE_SCREEN_BUFFER_INFO screen;
  if (!GetConsoleScreenBufferInfo(handle(output_), &screen)) return false;
  info.width = screen.dwSize.X;
  info.height = screen.dwSize.Y;
  info.cursor = {screen.dwCursorPosition.X, screen.dwCursorPosition.Y};
  info.attribute = screen.wAttributes;
  info.window = {screen.srWindow.Left, screen.srWindow.Top, screen.srWindow.Right,
                 screen.srWindow.Bottom};
  return true;
}

bool WindowsConsole::isInputConsole() {
  DWORD mode = 0;
  return GetConsoleMode(handle(input_), &mode) != FALSE;
}

void WindowsConsole::setCursorPosition(CellPosition position) {
  SetConsoleCursorPosition(handle(output_), coordOf(position));
}

bool WindowsConsole::cursorVisible() {
  CONSOLE_CURSOR_INFO cursor;
  // A console that cannot say shows its cursor, as consoles start out.
  if (!GetConsoleCursorInfo(handle(output_), &cursor)) return true;
  return cursor.bVisible != FALSE;
}

void WindowsConsole::setCursorVisible(bool visible) {
  CONSOLE_CURSOR_INFO cursor;
  // The size must stay within 1 to 100 percent of a cell or the call fails.
  if (!GetConsoleCursorInfo(handle(output_), &cursor)) cursor.dwSize = 25;
  cursor.bVisible = visible ? TRUE : FALSE;
  SetConsoleCursorInfo(handle(output_), &cursor);
}

void WindowsConsole::writeCells(CellPosition at, std::string_view bytes, uint16_t attribute) {
  if (showsUtf8_) {
    // A console in code page 65001 has no glyph for a byte alone: each
    // shows its 437 glyph, as a UTF-8 console shows a byte outside a sequence.
    std::array<ScreenCell, cellPiece> cells;
    while (!bytes.empty()) {
      const std::size_t count = std::min(bytes.size(), cells.size());
      for (std::size_t i = 0; i < count; ++i) cells[i] = ScreenCell(bytes[i], attribute);
      writeCharacters(at, std::span(cells.data(), count));
      bytes.remove_prefix(count);
      at.column = static_cast<int16_t>(
          std::min<int32_t>(at.column + static_cast<int32_t>(count), SHRT_MAX));
    }
    return;
  }
  std::array<CHAR_INFO, cellPiece> cells;
  int32_t column = at.column;
  while (!bytes.empty() && column >= 0 && column <= SHRT_MAX) {
    const std::size_t count =
        std::min({bytes.size(), cells.size(), static_cast<std::size_t>(SHRT_MAX - column + 1)});
    for (std::size_t i = 0; i < count; ++i) {
      cells[i].Char.AsciiChar = bytes[i];
      cells[i].Attributes = attribute;
    }
    const SHORT last = static_cast<SHORT>(column + static_cast<int32_t>(count) - 1);
    SMALL_RECT region{static_cast<SHORT>(column), at.row, last, at.row};
    WriteConsoleOutputA(handle(output_), cells.data(), COORD{static_cast<SHORT>(count), 1},
                        COORD{0, 0}, &region);
    bytes.remove_prefix(count);
    column += static_cast<int32_t>(count);
  }
}

namespace {

// What a cell of a UTF-8 console is on the Windows console: one UTF-16 unit
// a cell, the two cells of a wide character flagged as its halves, as the
// console keeps them. A byte shows its 437 glyph; a character beyond the
// Basic Multilingual Plane, which a cell cannot hold, and a mark, which the
// console has no room for, show as U+FFFD and not at all.
CHAR_INFO consoleCellOf(const ScreenCell& cell) {
  constexpr WORD leadingHalf = 0x0100;   // COMMON_LVB_LEADING_BYTE
  constexpr WORD trailingHalf = 0x0200;  // COMMON_LVB_TRAILING_BYTE
  CHAR_INFO shown{};
  shown.Attributes = cell.attribute;
  const char32_t character = cell.kind() == CellKind::byte
                                 ? codePage437Glyph(static_cast<uint8_t>(cell.byte))
                                 : cell.character();
  shown.Char.UnicodeChar = static_cast<WCHAR>(character <= 0xFFFF ? character : 0xFFFD);
  if (cell.kind() == CellKind::wideLeft) shown.Attributes |= leadingHalf;
  if (cell.kind() == CellKind::wideRight) shown.Attributes |= trailingHalf;
  return shown;
}

}  // namespace

void WindowsConsole::writeCharacters(CellPosition at, std::span<const ScreenCell> cells) {
  std::array<CHAR_INFO, cellPiece> shown;
  int32_t column = at.column;
  while (!cells.empty() && column >= 0 && column <= SHRT_MAX) {
    const std::size_t count =
        std::min({cells.size(), shown.size(), static_cast<std::size_t>(SHRT_MAX - column + 1)});
    for (std::size_t i = 0; i < count; ++i) shown[i] = consoleCellOf(cells[i]);
    const SHORT last = static_cast<SHORT>(column + static_cast<int32_t>(count) - 1);
    SMALL_RECT region{static_cast<SHORT>(column), at.row, last, at.row};
    WriteConsoleOutputW(handle(output_), shown.data(), COORD{static_cast<SHORT>(count), 1},
                        COORD{0, 0}, &region);
    cells = cells.subspan(count);
    column += static_cast<int32_t>(count);
  }
}

void WindowsConsole::scrollUp(CellRect area, int rows, uint16_t fillAttribute) {
  if (rows <= 0 || area.left > area.right || area.top > area.bottom) return;
  const int height = area.bottom - area.top + 1;
  if (rows >= height) {
    // Everything moves out: the area is blank.
    const int width = area.right - area.left + 1;
    for (int32_t row = area.top; row <= area.bottom; ++row) {
      const CellPosition start{area.left, static_cast<int16_t>(row)};
      fillCharacters(start, width, ' ');
      fillAttributes(start, width, fillAttribute);
    }
    return;
  }
  // The rows below the first `rows` move to the top of the area; the clip
  // keeps everything inside it, and the cells they leave get the fill.
  const SMALL_RECT source{area.left, static_cast<SHORT>(area.top + rows), area.right, area.bottom};
  const SMALL_RECT clip = rectOf(area);
  CHAR_INFO fill;
  fill.Char.AsciiChar = ' ';
  fill.Attributes = fillAttribute;
  ScrollConsoleScreenBufferA(handle(output_), &source, &clip, COORD{area.left, area.top}, &fill);
}

void WindowsConsole::fillCharacters(CellPosition at, int count, char character) {
  if (count <= 0) return;
  DWORD written = 0;
  FillConsoleOutputCharacterA(handle(output_), character, static_cast<DWORD>(count), coordOf(at),
                              &written);
}

void WindowsConsole::fillAttributes(CellPosition at, int count, uint16_t attribute) {
  if (count <= 0) return;
  DWORD written = 0;
  FillConsoleOutputAttribute(handle(output_), attribute, static_cast<DWORD>(count), coordOf(at),
                             &written);
}

void WindowsConsole::setWindow(CellRect window) {
  const SMALL_RECT rect = rectOf(window);
  SetConsoleWindowInfo(handle(output_), TRUE, &rect);
}

bool WindowsConsole::writeRaw(std::string_view bytes) {
  {
    std::lock_guard guard(pendingMutex_);
    if (failed_) return false;
    pending_.append(bytes);
    if (pending_.size() < rawOutputBlock) return true;
  }
  pushPending();
  std::lock_guard guard(pendingMutex_);
  return !failed_;
}

void WindowsConsole::useLineFeeds(bool on) {
  DWORD mode = 0;
  lineFeedOnly_ = on && !GetConsoleMode(handle(output_), &mode);
}

void WindowsConsole::flush() {
  pushPending();
}

void WindowsConsole::pushPending() {
  int error = 0;
  {
    std::lock_guard guard(pendingMutex_);
    if (!failed_ && !pending_.empty() && !writeAll(pending_)) {
      failed_ = true;
      error = writeError_;
    }
    pending_.clear();
  }
  // Told outside the lock: the handler may stop the run, which flushes.
  if (error != 0) noteOutputError(error);
}

// Standard error is a stream of its own here, written at once after the
// output so far, as a program's messages are.
bool WindowsConsole::writeAside(std::string_view line, bool) {
  flush();
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fputc('\n', stderr);
  if (std::fflush(stderr) != 0 || std::ferror(stderr) != 0) noteOutputError(errno);
  return true;
}

bool WindowsConsole::writeAll(std::string_view bytes) {
  while (!bytes.empty()) {
    const DWORD wanted = static_cast<DWORD>(std::min(bytes.size(), rawOutputBlock));
    DWORD written = 0;
    if (!WriteFile(handle(output_), bytes.data(), wanted, &written, nullptr) || written == 0) {
      writeError_ = errnoOf(GetLastError());
      return false;
    }
    bytes.remove_prefix(std::min<std::size_t>(written, bytes.size()));
  }
  return true;
}

void WindowsConsole::beep(int frequency, int milliseconds) {
  if (milliseconds <= 0) return;
  Beep(static_cast<DWORD>(frequency), static_cast<DWORD>(milliseconds));
}

void WindowsConsole::sleep(int milliseconds) {
  if (milliseconds < 0) return;
  Sleep(static_cast<DWORD>(milliseconds));
}

bool WindowsConsole::nextInputEvent(InputEvent& event) {
  INPUT_RECORD record;
  DWORD count = 0;
  const bool unicode = GetConsoleCP() == CP_UTF8;
  // ReadConsoleInput waits when the queue is empty; the peek keeps a poll
  // from blocking.
  const BOOL peeked = unicode ? PeekConsoleInputW(handle(input_), &record, 1, &count)
                              : PeekConsoleInputA(handle(input_), &record, 1, &count);
  if (!peeked || count == 0) return false;
  if (unicode && highSurrogate_ != 0 && endsFirstHalf(record)) {
    // The key stays queued for the next call.
    event = replacementKey(record.Event.KeyEvent);
    highSurrogate_ = 0;
    return true;
  }
  const BOOL read = unicode ? ReadConsoleInputW(handle(input_), &record, 1, &count)
                            : ReadConsoleInputA(handle(input_), &record, 1, &count);
  if (!read || count == 0) return false;
  event = InputEvent{};
  switch (record.EventType) {
    case KEY_EVENT:
      event.kind = InputEvent::Kind::key;
      event.key = keyEventOf(record.Event.KeyEvent, unicode);
      if (unicode && record.Event.KeyEvent.bKeyDown)
        joinHalves(record.Event.KeyEvent, highSurrogate_, event);
      break;
    case MOUSE_EVENT:
      event.kind = InputEvent::Kind::mouse;
      break;
    default:
      event.kind = InputEvent::Kind::other;
      break;
  }
  return true;
}

void WindowsConsole::setControlHandler(ControlHandler handler) {
  if (handler) {
    ControlRoute::listen(this, std::move(handler));
  } else {
    ControlRoute::forget(this);
  }
}

}  // namespace zopl
