#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "console/emulated_console.h"

namespace zopl {

// The emulated console of a host's context. A host reads its screen from its
// own thread while the script's thread draws, so every change of the screen
// and every reading of it takes one lock. With real time on, a sleep takes as
// long as it says, so that a script waiting for the host's keys does not spin.
class SharedScreenConsole final : public EmulatedConsole {
 public:
  SharedScreenConsole(int16_t width, int16_t height, bool realTime);

  bool queryScreen(ScreenInfo& info) override;
  void setCursorPosition(CellPosition position) override;
  bool cursorVisible() override;
  void setCursorVisible(bool visible) override;
  void writeCells(CellPosition at, std::string_view bytes, uint16_t attribute) override;
  void scrollUp(CellRect area, int rows, uint16_t fillAttribute) override;
  void fillCharacters(CellPosition at, int count, char character) override;
  void fillAttributes(CellPosition at, int count, uint16_t attribute) override;
  void setWindow(CellRect window) override;
  void sleep(int milliseconds) override;
  // With real time on, the platform's clock: the host's keys come in real time.
  int64_t milliseconds() override;
  bool sleepTakesTime() const override { return realTime_; }

  std::vector<std::string> windowRows() const;
  // The visible part's columns and rows.
  CellPosition windowSize() const;
  // A cell counted from the window's top left corner; none outside it.
  std::optional<ScreenCell> windowCell(int row, int column) const;
  // The cursor counted from the window's top left corner.
  CellPosition windowCursor() const;

 private:
  mutable std::mutex screenMutex_;
  const bool realTime_;
};

}  // namespace zopl
