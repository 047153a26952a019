// StreamDevice: a console device whose output is a stream of bytes, not a screen.
#pragma once

#include <cstdint>
#include <string_view>

#include "console/console_device.h"

namespace zopl {

// A console device whose output is no console but a stream of bytes: the
// screen is never asked for (queryScreen says no), so every screen operation
// does nothing. What the bytes, the input and the waits do is the subclass's.
class StreamDevice : public ConsoleDevice {
 public:
  bool queryScreen(ScreenInfo&) override { return false; }
  void setCursorPosition(CellPosition) override {}
  bool cursorVisible() override { return true; }
  void setCursorVisible(bool) override {}
  void writeCells(CellPosition, std::string_view, uint16_t) override {}
  void scrollUp(CellRect, int, uint16_t) override {}
  void fillCharacters(CellPosition, int, char) override {}
  void fillAttributes(CellPosition, int, uint16_t) override {}
  void setWindow(CellRect) override {}
};

}  // namespace zopl
