/*
 * Screen operations here take screenMutex_ and then run the base class's version by its qualified
 * name. The host-side readers, from windowRows() to windowCursor(), take the same lock once and
 * work on the base's state, so one answer never mixes two moments of drawing. The mutex is not
 * recursive: code that runs under it must not call a method that locks again. sleep() and
 * milliseconds() take no lock, and realTime_ decides which time they follow.
 */
#include "embed/shared_screen_console.h"

#include <chrono>
#include <thread>

namespace zopl {

SharedScreenConsole::SharedScreenConsole(int16_t width, int16_t height, bool realTime)
    : EmulatedConsole(width, height), realTime_(realTime) {}

bool SharedScreenConsole::queryScreen(ScreenInfo& info) {
  std::lock_guard hold(screenMutex_);
  return EmulatedConsole::queryScreen(info);
}

void SharedScreenConsole::setCursorPosition(CellPosition position) {
  std::lock_guard hold(screenMutex_);
  EmulatedConsole::setCursorPosition(position);
}

bool SharedScreenConsole::cursorVisible() {
  std::lock_guard hold(screenMutex_);
  return EmulatedConsole::cursorVisible();
}

void SharedScreenConsole::setCursorVisible(bool visible) {
  std::lock_guard hold(screenMutex_);
  EmulatedConsole::setCursorVisible(visible);
}

void SharedScreenConsole::writeCells(CellPosition at, std::string_view bytes, uint16_t attribute) {
  std::lock_guard hold(screenMutex_);
  EmulatedConsole::writeCells(at, bytes, attribute);
}

void SharedScreenConsole::scrollUp(CellRect area, int rows, uint16_t fillAttribute) {
  std::lock_guard hold(screenMutex_);
  EmulatedConsole::scrollUp(area, rows, fillAttribute);
}

void SharedScreenConsole::fillCharacters(CellPosition at, int count, char character) {
  std::lock_guard hold(screenMutex_);
  EmulatedConsole::fillCharacters(at, count, character);
}

void SharedScreenConsole::fillAttributes(CellPosition at, int count, uint16_t attribute) {
  std::lock_guard hold(screenMutex_);
  EmulatedConsole::fillAttributes(at, count, attribute);
}

void SharedScreenConsole::setWindow(CellRect window) {
  std::lock_guard hold(screenMutex_);
  EmulatedConsole::setWindow(window);
}

// The base's sleep runs in both modes. The real wait comes without screenMutex_, so a host thread
// can still read the screen meanwhile; zero or negative times skip it.
void SharedScreenConsole::sleep(int milliseconds) {
  EmulatedConsole::sleep(milliseconds);
  if (realTime_ && milliseconds > 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  }
}

int64_t SharedScreenConsole::milliseconds() {
  return realTime_ ? ConsoleDevice::milliseconds() : EmulatedConsole::milliseconds();
}

std::vector<std::string> SharedScreenConsole::windowRows() const {
  std::lock_guard hold(screenMutex_);
  return rows(ScreenPart::window);
}

CellPosition SharedScreenConsole::windowSize() const {
  std::lock_guard hold(screenMutex_);
  const CellRect shown = window();
  // Both edges belong to the window, hence the + 1: left 0 and right 79 give 80 columns.
  return {static_cast<int16_t>(shown.right - shown.left + 1),
          static_cast<int16_t>(shown.bottom - shown.top + 1)};
}

std::optional<ScreenCell> SharedScreenConsole::windowCell(int row, int column) const {
  std::lock_guard hold(screenMutex_);
  const CellRect shown = window();
  // The edges are inclusive: top 10 and bottom 34 allow rows 0 to 24, and row 24 reads buffer row
  // 34.
  if (row < 0 || column < 0 || row > shown.bottom - shown.top ||
      column > shown.right - shown.left) {
    return std::nullopt;
  }
  return cell({static_cast<int16_t>(shown.left + column), static_cast<int16_t>(shown.top + row)});
}

CellPosition SharedScreenConsole::windowCursor() const {
  std::lock_guard hold(screenMutex_);
  const CellRect shown = window();
  const CellPosition at = cursor();
  // Nothing is clamped: a cursor outside the window gives a position outside it, such as row 3
  // with top 10 giving -7.
  return {static_cast<int16_t>(at.column - shown.left), static_cast<int16_t>(at.row - shown.top)};
}

}  // namespace zopl
