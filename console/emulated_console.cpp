#include "console/emulated_console.h"

#include <algorithm>
#include <utility>

namespace zopl {

int64_t DeviceCallCounts::total() const {
  return queryScreen + setCursorPosition + cursor + writeCells + scrollUp + fillCharacters +
         fillAttributes + setWindow + writeRaw + flush + beep + sleep + nextInputEvent;
}

EmulatedConsole::EmulatedConsole(int16_t width, int16_t height)
    : EmulatedConsole(width, height,
                      {0, 0, static_cast<int16_t>(width - 1), static_cast<int16_t>(height - 1)}) {}

EmulatedConsole::EmulatedConsole(int16_t width, int16_t height, CellRect window)
    : width_(std::max<int16_t>(width, 1)),
      height_(std::max<int16_t>(height, 1)),
      cells_(static_cast<size_t>(width_) * height_),
      window_{0, 0, static_cast<int16_t>(width_ - 1), static_cast<int16_t>(height_ - 1)} {
  placeWindow(window);
}

bool EmulatedConsole::inBuffer(int32_t column, int32_t row) const {
  return column >= 0 && column < width_ && row >= 0 && row < height_;
}

bool EmulatedConsole::queryScreen(ScreenInfo& info) {
  ++calls_.queryScreen;
  if (!outputIsConsole_) return false;
  info.width = width_;
  info.height = height_;
  info.cursor = cursor_;
  info.attribute = attribute_;
  info.window = window_;
  return true;
}

bool EmulatedConsole::isInputConsole() {
  return inputIsConsole_;
}

void EmulatedConsole::setCursorPosition(CellPosition position) {
  ++calls_.setCursorPosition;
  if (inBuffer(position.column, position.row)) cursor_ = position;
}

bool EmulatedConsole::cursorVisible() {
  ++calls_.cursor;
  return cursorVisible_;
}

void EmulatedConsole::setCursorVisible(bool visible) {
  ++calls_.cursor;
  cursorVisible_ = visible;
}

void EmulatedConsole::writeCells(CellPosition at, std::string_view bytes, uint16_t attribute) {
  ++calls_.writeCells;
  if (!inBuffer(at.column, at.row)) return;
  const size_t count = std::min(bytes.size(), static_cast<size_t>(width_ - at.column));
  for (size_t i = 0; i < count; ++i) this->at(at.column + i, at.row) = {bytes[i], attribute};
}

void EmulatedConsole::scrollUp(CellRect area, int rows, uint16_t fillAttribute) {
  ++calls_.scrollUp;
  const int32_t left = std::max<int32_t>(area.left, 0);
  const int32_t right = std::min<int32_t>(area.right, width_ - 1);
  const int32_t top = std::max<int32_t>(area.top, 0);
  const int32_t bottom = std::min<int32_t>(area.bottom, height_ - 1);
  if (left > right || top > bottom || rows <= 0) return;
  const ScreenCell blank{' ', fillAttribute};
  const bool wholeBuffer = left == 0 && right == width_ - 1 && top == 0 && bottom == height_ - 1;
  if (wholeBuffer && rows < height_) {
    // The rows form a ring: moving everything up is moving its start.
    firstRow_ = (firstRow_ + rows) % height_;
    for (int32_t row = height_ - rows; row < height_; ++row) {
      std::fill_n(&at(0, row), width_, blank);
    }
    return;
  }
  for (int32_t row = top; row <= bottom; ++row) {
    ScreenCell* target = &at(left, row);
    if (row + rows <= bottom) {
      std::copy_n(&at(left, row + rows), right - left + 1, target);
    } else {
      std::fill_n(target, right - left + 1, blank);
    }
  }
}

template <typename Change>
void EmulatedConsole::fillCells(CellPosition from, int count, Change change) {
  if (!inBuffer(from.column, from.row)) return;
  for (int32_t row = from.row, column = from.column; count > 0 && row < height_; ++row) {
    const int32_t cells = std::min(count, width_ - column);
    std::for_each_n(&at(column, row), cells, change);
    count -= cells;
    column = 0;
  }
}

void EmulatedConsole::fillCharacters(CellPosition at, int count, char character) {
  ++calls_.fillCharacters;
  fillCells(at, count, [character](ScreenCell& cell) { cell.byte = character; });
}

void EmulatedConsole::fillAttributes(CellPosition at, int count, uint16_t attribute) {
  ++calls_.fillAttributes;
  fillCells(at, count, [attribute](ScreenCell& cell) { cell.attribute = attribute; });
}

void EmulatedConsole::setWindow(CellRect window) {
  ++calls_.setWindow;
  placeWindow(window);
}

bool EmulatedConsole::placeWindow(CellRect window) {
  if (window.left > window.right || window.top > window.bottom) return false;
  if (!inBuffer(window.left, window.top) || !inBuffer(window.right, window.bottom)) return false;
  window_ = window;
  return true;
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
  std::lock_guard lock(mutex_);
  controlHandler_ = std::move(handler);
}

bool EmulatedConsole::raiseControl(int event) {
  ControlHandler handler;
  {
    std::lock_guard lock(mutex_);
    handler = controlHandler_;
  }
  // The handler runs unlocked: it may well read the clock or the queue.
  const bool handled = handler && handler(event);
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

std::vector<std::string> EmulatedConsole::rows(ScreenPart part) const {
  const bool window = part == ScreenPart::window;
  const int32_t left = window ? window_.left : 0;
  const int32_t right = window ? window_.right : width_ - 1;
  const int32_t top = window ? window_.top : 0;
  const int32_t bottom = window ? window_.bottom : height_ - 1;
  std::vector<std::string> result;
  for (int32_t row = top; row <= bottom; ++row) {
    std::string text;
    for (int32_t column = left; column <= right; ++column) text += at(column, row).byte;
    text.erase(text.find_last_not_of(' ') + 1);
    result.push_back(std::move(text));
  }
  return result;
}

ScreenCell EmulatedConsole::cell(CellPosition position) const {
  if (!inBuffer(position.column, position.row)) return {};
  return at(position.column, position.row);
}

void EmulatedConsole::preset(CellPosition from, std::string_view bytes) {
  size_t next = 0;
  fillCells(from, static_cast<int>(std::min<size_t>(bytes.size(), cells_.size())),
            [&](ScreenCell& cell) {
              cell = {bytes[next++], attribute_};
            });
}

void EmulatedConsole::resizeBuffer(int16_t width, int16_t height) {
  width = std::max<int16_t>(width, 1);
  height = std::max<int16_t>(height, 1);
  std::vector<ScreenCell> cells(static_cast<size_t>(width) * height);
  for (int32_t row = 0; row < std::min(height, height_); ++row) {
    for (int32_t column = 0; column < std::min(width, width_); ++column) {
      cells[row * width + column] = at(column, row);
    }
  }
  cells_ = std::move(cells);
  firstRow_ = 0;
  width_ = width;
  height_ = height;
  const auto inside = [](int16_t value, int16_t size) {
    return std::clamp<int16_t>(value, 0, static_cast<int16_t>(size - 1));
  };
  window_ = {inside(window_.left, width), inside(window_.top, height), inside(window_.right, width),
             inside(window_.bottom, height)};
  cursor_ = {inside(cursor_.column, width), inside(cursor_.row, height)};
}

}  // namespace zopl
