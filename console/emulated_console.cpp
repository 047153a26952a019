#include "console/emulated_console.h"

#include <algorithm>
#include <utility>

namespace zopl {

int64_t DeviceCallCounts::total() const {
  return queryScreen + setCursorPosition + cursor + writeCells + scrollUp + fillCharacters +
         fillAttributes + setWindow + writeRaw + flush + beep + sleep + nextInputEvent;
}

EmulatedConsole::EmulatedConsole(int16_t width, int16_t height) : screen_(width, height) {}

EmulatedConsole::EmulatedConsole(int16_t width, int16_t height, CellRect window)
    : screen_(width, height, window) {}

bool EmulatedConsole::queryScreen(ScreenInfo& info) {
  ++calls_.queryScreen;
  if (!outputIsConsole_) return false;
  info = screen_.info();
  return true;
}

bool EmulatedConsole::isInputConsole() {
  return inputIsConsole_;
}

void EmulatedConsole::setCursorPosition(CellPosition position) {
  ++calls_.setCursorPosition;
  screen_.setCursorPosition(position);
}

bool EmulatedConsole::cursorVisible() {
  ++calls_.cursor;
  return screen_.cursorVisible();
}

void EmulatedConsole::setCursorVisible(bool visible) {
  ++calls_.cursor;
  screen_.setCursorVisible(visible);
}

void EmulatedConsole::writeCells(CellPosition at, std::string_view bytes, uint16_t attribute) {
  ++calls_.writeCells;
  screen_.writeCells(at, bytes, attribute);
}

void EmulatedConsole::scrollUp(CellRect area, int rows, uint16_t fillAttribute) {
  ++calls_.scrollUp;
  screen_.scrollUp(area, rows, fillAttribute);
}

void EmulatedConsole::fillCharacters(CellPosition at, int count, char character) {
  ++calls_.fillCharacters;
  screen_.fillCharacters(at, count, character);
}

void EmulatedConsole::fillAttributes(CellPosition at, int count, uint16_t attribute) {
  ++calls_.fillAttributes;
  screen_.fillAttributes(at, count, attribute);
}

void EmulatedConsole::setWindow(CellRect window) {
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
  beeps_.push_back({frequency, milliseconds, now()});
  advance(milliseconds);
}

void EmulatedConsole::sleep(int milliseconds) {
  ++calls_.sleep;
  advance(milliseconds);
}

int64_t EmulatedConsole::now() const {
  std::lock_guard lock(mutex_);
  return now_;
}

void EmulatedConsole::advance(int64_t milliseconds) {
  std::lock_guard lock(mutex_);
  if (milliseconds > 0) now_ += milliseconds;
}

void EmulatedConsole::pushInput(const InputEvent& event) {
  pushInputAt(now(), event);
}

void EmulatedConsole::pushInputAt(int64_t milliseconds, const InputEvent& event) {
  std::lock_guard lock(mutex_);
  const auto later =
      std::upper_bound(input_.begin(), input_.end(), milliseconds,
                       [](int64_t time, const TimedEvent& queued) { return time < queued.at; });
  input_.insert(later, {milliseconds, event});
}

size_t EmulatedConsole::pendingInputCount() const {
  std::lock_guard lock(mutex_);
  return input_.size();
}

bool EmulatedConsole::nextInputEvent(InputEvent& event) {
  ++calls_.nextInputEvent;
  std::lock_guard lock(mutex_);
  if (input_.empty() || input_.front().at > now_) return false;
  event = input_.front().event;
  input_.pop_front();
  return true;
}

void EmulatedConsole::setControlHandler(ControlHandler handler) {
  controlHandler_.set(std::move(handler));
}

bool EmulatedConsole::raiseControl(int event) {
  // The handler runs unlocked: it may well read the clock or the queue.
  const bool handled = controlHandler_.call(event);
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
