// EmulatedConsole: a console device in memory, for tests, hosts and the page.
#include "console/emulated_console.h"

#include "console/key_layout.h"

#include <algorithm>
#include <chrono>
#include <span>
#include <thread>
#include <utility>

namespace zopl {
namespace {

// In the typed keys after a 0: a character by its code point follows.
constexpr uint8_t codePointKey = 0xFF;

}  // namespace

// The sum has no counter for isInputConsole, milliseconds or setControlHandler, so those calls
// leave it unchanged.
int64_t DeviceCallCounts::total() const {
  return queryScreen + setCursorPosition + cursor + writeCells + scrollUp + fillCharacters +
         fillAttributes + setWindow + writeRaw + flush + beep + sleep + nextInputEvent;
}

EmulatedConsole::EmulatedConsole(int16_t width, int16_t height, ScreenSharing sharing)
    : sharing_(sharing), screen_(width, height) {}

// Sharing keeps its defaults here: the screen takes no lock and a sleep only moves the virtual
// clock.
EmulatedConsole::EmulatedConsole(int16_t width, int16_t height, CellRect window)
    : screen_(width, height, window) {}

bool EmulatedConsole::queryScreen(ScreenInfo& info) {
  const auto hold = holdScreen();
  ++calls_.queryScreen;
  // The call is counted even when it fails, and info is then left as it was.
  if (!outputIsConsole_) return false;
  info = screen_.info();
  return true;
}

bool EmulatedConsole::isInputConsole() {
  return inputIsConsole_;
}

void EmulatedConsole::setCursorPosition(CellPosition position) {
  const auto hold = holdScreen();
  ++calls_.setCursorPosition;
  screen_.setCursorPosition(position);
}

bool EmulatedConsole::cursorVisible() {
  const auto hold = holdScreen();
  ++calls_.cursor;
  return screen_.cursorVisible();
}

void EmulatedConsole::setCursorVisible(bool visible) {
  const auto hold = holdScreen();
  ++calls_.cursor;
  screen_.setCursorVisible(visible);
}

void EmulatedConsole::writeCells(CellPosition at, std::string_view bytes, uint16_t attribute) {
  const auto hold = holdScreen();
  ++calls_.writeCells;
  screen_.writeCells(at, bytes, attribute);
}

void EmulatedConsole::writeCharacters(CellPosition at, std::span<const ScreenCell> cells) {
  const auto hold = holdScreen();
  // Counted together with writeCells, so that one counter covers both ways of writing cells.
  ++calls_.writeCells;
  screen_.writeCharacters(at, cells);
}

void EmulatedConsole::scrollUp(CellRect area, int rows, uint16_t fillAttribute) {
  const auto hold = holdScreen();
  ++calls_.scrollUp;
  // The rows must be copied before the buffer scrolls, since their cells are overwritten by it.
  // The test for a limit above 0 also keeps the ring's modulo from dividing by zero.
  if (scrolledLimit_ > 0) keepRowsScrolledOff(area, rows);
  screen_.scrollUp(area, rows, fillAttribute);
}

// Only the rows that leave the top of what is shown, across its whole width.
void EmulatedConsole::keepRowsScrolledOff(CellRect area, int rows) {
  const CellRect shown = screen_.window();
  // The area has to include the window's top row and span the buffer's full width. Scrolling a
  // region that starts below the top row, or one with a side margin, therefore keeps nothing.
  if (area.top > shown.top || area.bottom < shown.top || area.left > 0 ||
      area.right < screen_.width() - 1 || rows <= 0) {
    return;
  }
  const int width = screen_.width();
  // Both edges are inclusive. With an area down to row 24 and a window top of 0, a scroll by 30
  // keeps 25 rows; a scroll by 3 keeps rows 0, 1 and 2.
  const int leaving = std::min(rows, area.bottom - shown.top + 1);
  for (int row = 0; row < leaving; ++row) {
    // A full ring gives up its oldest row. With a limit of 3, first 0 and count 3, first becomes 1
    // and count 2, so the new row goes to slot (1 + 2) % 3 = 0, the one just freed.
    if (scrolledCount_ == scrolledLimit_) {
      scrolledFirst_ = (scrolledFirst_ + 1) % scrolledLimit_;
      --scrolledCount_;
    }
    const std::size_t slot = (scrolledFirst_ + scrolledCount_) % scrolledLimit_;
    ++scrolledCount_;
    const std::span<const ScreenCell> cells = screen_.row(shown.top + row);
    std::copy(cells.begin(), cells.end(),
              scrolled_.begin() + static_cast<std::ptrdiff_t>(slot * width));
  }
}

// All the cells are allocated here, so keeping a row later is only a copy. Rows kept before are
// dropped even when the limit stays the same.
void EmulatedConsole::keepScrolledRows(std::size_t rows) {
  const auto hold = holdScreen();
  scrolledLimit_ = rows;
  scrolledFirst_ = 0;
  scrolledCount_ = 0;
  scrolled_.assign(rows * static_cast<std::size_t>(screen_.width()), ScreenCell{});
}

std::vector<ScreenCell> EmulatedConsole::takeScrolledRows() {
  const auto hold = holdScreen();
  const std::size_t width = static_cast<std::size_t>(screen_.width());
  std::vector<ScreenCell> rows;
  rows.reserve(scrolledCount_ * width);
  // Unrolls the ring into age order: with a limit of 3 and first at 1, three rows are read from
  // slots 1, 2 and 0. With a limit of 0 the count is 0 too, so the modulo is never reached.
  for (std::size_t row = 0; row < scrolledCount_; ++row) {
    const auto first = scrolled_.begin() + static_cast<std::ptrdiff_t>(
                                               ((scrolledFirst_ + row) % scrolledLimit_) * width);
    rows.insert(rows.end(), first, first + static_cast<std::ptrdiff_t>(width));
  }
  scrolledFirst_ = 0;
  scrolledCount_ = 0;
  return rows;
}

void EmulatedConsole::fillCharacters(CellPosition at, int count, char character) {
  const auto hold = holdScreen();
  ++calls_.fillCharacters;
  screen_.fillCharacters(at, count, character);
}

void EmulatedConsole::fillAttributes(CellPosition at, int count, uint16_t attribute) {
  const auto hold = holdScreen();
  ++calls_.fillAttributes;
  screen_.fillAttributes(at, count, attribute);
}

void EmulatedConsole::setWindow(CellRect window) {
  const auto hold = holdScreen();
  ++calls_.setWindow;
  screen_.placeWindow(window);
}

bool EmulatedConsole::writeRaw(std::string_view bytes) {
  ++calls_.writeRaw;
  if (rawWritesFail_) return false;
  rawOutput_.append(bytes);
  return true;
}

void EmulatedConsole::flush() {
  ++calls_.flush;
}

void EmulatedConsole::beep(int frequency, int milliseconds) {
  ++calls_.beep;
  // Recorded before the clock moves, so that the time is the tone's start: a 50 ms beep at 100 is
  // logged at 100 and leaves the clock at 150. No real time passes, even with realTime set.
  beeps_.push_back({frequency, milliseconds, now()});
  advance(milliseconds);
}

void EmulatedConsole::sleep(int milliseconds) {
  ++calls_.sleep;
  // The virtual clock moves in real time mode too, because nextInputEvent judges timed events by
  // it. The lock is released again before the thread really sleeps, so other threads can push
  // input meanwhile.
  advance(milliseconds);
  if (sharing_.realTime && milliseconds > 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  }
}

int64_t EmulatedConsole::milliseconds() {
  return sharing_.realTime ? KeyInput::milliseconds() : now();
}

CellPosition EmulatedConsole::windowSize() const {
  const auto hold = holdScreen();
  const CellRect shown = screen_.window();
  // The window's edges are inclusive: columns 0 to 79 make a width of 80.
  return {static_cast<int16_t>(shown.right - shown.left + 1),
          static_cast<int16_t>(shown.bottom - shown.top + 1)};
}

std::optional<ScreenCell> EmulatedConsole::windowCell(int row, int column) const {
  const auto hold = holdScreen();
  const CellRect shown = screen_.window();
  // Checked in window terms before the offset is added. In a window whose top left is column 10,
  // row 5, row 0 and column 0 give the buffer's cell at column 10, row 5.
  if (row < 0 || column < 0 || row > shown.bottom - shown.top ||
      column > shown.right - shown.left) {
    return std::nullopt;
  }
  return screen_.cell(
      {static_cast<int16_t>(shown.left + column), static_cast<int16_t>(shown.top + row)});
}

CellPosition EmulatedConsole::windowCursor() const {
  const auto hold = holdScreen();
  const CellRect shown = screen_.window();
  const CellPosition at = screen_.cursor();
  // Nothing is clamped: a cursor on row 3 with the window's top at 5 gives row -2.
  return {static_cast<int16_t>(at.column - shown.left), static_cast<int16_t>(at.row - shown.top)};
}

// Takes the mutex, which is not recursive, so it must not be called with that lock already held,
// by holdScreen or otherwise.
int64_t EmulatedConsole::now() const {
  std::lock_guard lock(mutex_);
  return now_;
}

void EmulatedConsole::advance(int64_t milliseconds) {
  std::lock_guard lock(mutex_);
  // Zero and negative amounts are ignored, so the clock never runs backwards.
  if (milliseconds > 0) now_ += milliseconds;
}

void EmulatedConsole::pushInput(const InputEvent& event) {
  pushInputAt(now(), event);
}

void EmulatedConsole::pushInputAt(int64_t milliseconds, const InputEvent& event) {
  std::lock_guard lock(mutex_);
  // Finds the first event later than the new one. Pushing 20 into 10, 20, 30 puts it just before
  // 30, and the queue stays sorted, which lets nextInputEvent look at the front alone.
  const auto later =
      std::upper_bound(input_.begin(), input_.end(), milliseconds,
                       [](int64_t time, const TimedEvent& queued) { return time < queued.at; });
  input_.insert(later, {milliseconds, event});
}

size_t EmulatedConsole::pendingInputCount() const {
  std::lock_guard lock(mutex_);
  // Includes timed events that are not due yet; typed keys count as keys, not as queued bytes.
  return input_.size() + typedKeys_;
}

size_t EmulatedConsole::typeKeys(std::string_view text, ConsoleCodePage codePage) {
  std::lock_guard lock(mutex_);
  size_t taken = 0;
  while (taken < text.size()) {
    // Tested between characters, so a sequence is never split and the caller can go on later from
    // the returned offset.
    if (mostTypedKeys_ != 0 && typedKeys_ >= mostTypedKeys_) break;
    const auto byte = static_cast<uint8_t>(text[taken]);
    Utf8Character read;
    if (byte >= 0x80 && codePage == ConsoleCodePage::utf8) read = readUtf8(text.substr(taken));
    if (read.valid) {
      // U+20AC is queued as 0, 0xFF, 0x00, 0x20, 0xAC, while three bytes of the text are taken.
      typed_.insert(typed_.end(), {0, codePointKey, static_cast<uint8_t>(read.character >> 16),
                                   static_cast<uint8_t>(read.character >> 8),
                                   static_cast<uint8_t>(read.character)});
    } else if (byte == '\n') {
      // Sent as a key because the Enter key gives character 13; a plain byte 10 would come out as
      // a Ctrl stroke.
      typed_.push_back(0);
      typed_.push_back(static_cast<uint8_t>(virtualKey::returnKey));
    } else {
      // A lone 0 would read as the start of a longer sequence, so the character 0 is queued as two
      // zeros.
      if (byte == 0) typed_.push_back(0);
      typed_.push_back(byte);
    }
    ++typedKeys_;
    taken += read.valid ? read.length : 1;
  }
  return taken;
}

bool EmulatedConsole::typeKey(uint16_t key) {
  std::lock_guard lock(mutex_);
  // After the leading 0, a second 0 means the character 0 and 0xFF means a code point, so neither
  // can stand for a virtual key; larger values would not fit the byte.
  if ((mostTypedKeys_ != 0 && typedKeys_ >= mostTypedKeys_) || key == 0 || key >= codePointKey) {
    return false;
  }
  typed_.push_back(0);
  typed_.push_back(static_cast<uint8_t>(key));
  ++typedKeys_;
  return true;
}

void EmulatedConsole::limitTypedKeys(size_t most) {
  std::lock_guard lock(mutex_);
  // Keys already queued stay, even above the new bound; only further typing is refused.
  mostTypedKeys_ = most;
}

bool EmulatedConsole::nextInputEvent(InputEvent& event) {
  ++calls_.nextInputEvent;
  std::lock_guard lock(mutex_);
  // Due events go ahead of typed keys, but an event still in the future does not hold typed keys
  // back.
  if (!input_.empty() && input_.front().at <= now_) {
    event = input_.front().event;
    input_.pop_front();
    return true;
  }
  if (typed_.empty()) return false;
  const uint8_t first = typed_.front();
  typed_.pop_front();
  event = InputEvent{};
  if (first != 0) {
    event.key = characterEvent(first);
  } else {
    // No check for an empty queue is needed: typeKeys and typeKey queue a whole sequence under one
    // lock, so a 0 always has its remaining bytes behind it.
    const uint8_t second = typed_.front();
    typed_.pop_front();
    if (second == codePointKey) {
      char32_t character = 0;
      for (int i = 0; i < 3; ++i) {
        character = (character << 8) | typed_.front();
        typed_.pop_front();
      }
      event.key = codePointEvent(character);
    } else {
      event.key = second == 0 ? characterEvent(0) : keyDownEvent(second, 0);
    }
  }
  // One key is taken off whether it used one, two or five bytes, matching the single increment
  // when it was queued.
  --typedKeys_;
  return true;
}

void EmulatedConsole::setControlHandler(ControlHandler handler) {
  // The slot has its own mutex, so replacing the handler does not wait for the screen or the
  // queue.
  controlHandler_.set(std::move(handler));
}

bool EmulatedConsole::raiseControl(int event) {
  // The handler runs unlocked: it may well read the clock or the queue.
  const bool handled = controlHandler_.call(event);
  // A missing handler counts as not handled as well. The lock is taken only now, for the counter,
  // after the handler has returned.
  if (!handled) {
    std::lock_guard lock(mutex_);
    ++defaultActions_;
  }
  return handled;
}

int EmulatedConsole::defaultActions() const {
  std::lock_guard lock(mutex_);
  return defaultActions_;
}

}  // namespace zopl
