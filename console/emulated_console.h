#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "console/console_device.h"

namespace zopl {

// One character cell of the screen buffer.
struct ScreenCell {
  char byte = ' ';
  uint16_t attribute = 7;
  friend bool operator==(const ScreenCell&, const ScreenCell&) = default;
};

struct BeepRecord {
  int frequency = 0;
  int milliseconds = 0;
  int64_t at = 0;  // virtual time the tone started
};

// How often each device operation was called.
struct DeviceCallCounts {
  int64_t queryScreen = 0;
  int64_t setCursorPosition = 0;
  int64_t cursor = 0;  // cursorVisible and setCursorVisible
  int64_t writeCells = 0;
  int64_t scrollUp = 0;
  int64_t fillCharacters = 0;
  int64_t fillAttributes = 0;
  int64_t setWindow = 0;
  int64_t writeRaw = 0;
  int64_t flush = 0;
  int64_t beep = 0;
  int64_t sleep = 0;
  int64_t nextInputEvent = 0;
  int64_t total() const;
};

// Which part of the screen buffer rows() shows.
enum class ScreenPart { buffer, window };

// A console held in memory: a screen buffer of cells with a window that may
// be smaller than it, a cursor, an input queue fed by the test or the host,
// and a virtual clock that sleeping and beeping advance. It can also act as
// an output that is not a console, collecting the raw bytes.
class EmulatedConsole : public ConsoleDevice {
 public:
  // A buffer of the given size whose window shows all of it.
  explicit EmulatedConsole(int16_t width = 80, int16_t height = 25);
  // A buffer whose window shows only the given rows and columns.
  EmulatedConsole(int16_t width, int16_t height, CellRect window);

  // ConsoleDevice
  bool queryScreen(ScreenInfo& info) override;
  bool isInputConsole() override;
  void setCursorPosition(CellPosition position) override;
  bool cursorVisible() override;
  void setCursorVisible(bool visible) override;
  void writeCells(CellPosition at, std::string_view bytes, uint16_t attribute) override;
  void scrollUp(CellRect area, int rows, uint16_t fillAttribute) override;
  void fillCharacters(CellPosition at, int count, char character) override;
  void fillAttributes(CellPosition at, int count, uint16_t attribute) override;
  void setWindow(CellRect window) override;
  bool writeRaw(std::string_view bytes) override;
  void flush() override;
  void beep(int frequency, int milliseconds) override;
  void sleep(int milliseconds) override;
  bool nextInputEvent(InputEvent& event) override;
  void setControlHandler(ControlHandler handler) override;

  // The screen as text, one string per row, trailing spaces dropped.
  std::vector<std::string> rows(ScreenPart part = ScreenPart::buffer) const;
  ScreenCell cell(CellPosition position) const;
  CellPosition cursor() const { return cursor_; }
  CellRect window() const { return window_; }
  int16_t width() const { return width_; }
  int16_t height() const { return height_; }
  uint16_t attribute() const { return attribute_; }
  void setAttribute(uint16_t attribute) { attribute_ = attribute; }
  // Puts bytes into the buffer from a position, as if written earlier.
  void preset(CellPosition at, std::string_view bytes);

  // Changes the buffer size, keeping the content at the top left; the window
  // and the cursor are pulled inside the new buffer.
  void resizeBuffer(int16_t width, int16_t height);
  // Shows another part of the buffer, as a user scrolling or resizing the
  // window would; false (nothing changed) when it does not fit the buffer.
  bool placeWindow(CellRect window);

  // When false, queries fail and raw bytes are what the output receives.
  void setOutputConsole(bool isConsole) { outputIsConsole_ = isConsole; }
  void setInputConsole(bool isConsole) { inputIsConsole_ = isConsole; }
  // When set, every raw write fails and writes nothing.
  void setRawWritesFail(bool fail) { rawWritesFail_ = fail; }
  const std::string& rawOutput() const { return rawOutput_; }
  void clearRawOutput() { rawOutput_.clear(); }

  const std::vector<BeepRecord>& beeps() const { return beeps_; }
  const DeviceCallCounts& calls() const { return calls_; }
  void resetCalls() { calls_ = {}; }

  // Virtual milliseconds since the console was made.
  int64_t now() const;
  void advance(int64_t milliseconds);

  // An event that is available at once, or from a virtual time on. Events
  // come out in the order of their times, in push order among equal times.
  void pushInput(const InputEvent& event);
  void pushInputAt(int64_t milliseconds, const InputEvent& event);
  size_t pendingInputCount() const;

  // Calls the installed control handler as the system would, possibly from
  // another thread; returns whether it handled the event. An event nobody
  // handles is counted in defaultActions() instead of ending the program.
  bool raiseControl(int event);
  int defaultActions() const;

 private:
  struct TimedEvent {
    int64_t at;
    InputEvent event;
  };

  bool inBuffer(int32_t column, int32_t row) const;
  size_t rowStart(int32_t row) const {
    const int32_t stored = row + firstRow_;
    return static_cast<size_t>(stored < height_ ? stored : stored - height_) * width_;
  }
  ScreenCell& at(int32_t column, int32_t row) { return cells_[rowStart(row) + column]; }
  const ScreenCell& at(int32_t column, int32_t row) const { return cells_[rowStart(row) + column]; }
  template <typename Change>
  void fillCells(CellPosition from, int count, Change change);

  int16_t width_;
  int16_t height_;
  // Row by row; the buffer's top row is stored at firstRow_.
  std::vector<ScreenCell> cells_;
  int32_t firstRow_ = 0;
  CellRect window_;
  CellPosition cursor_;
  bool cursorVisible_ = true;
  uint16_t attribute_ = 7;
  bool outputIsConsole_ = true;
  bool inputIsConsole_ = true;
  bool rawWritesFail_ = false;
  std::string rawOutput_;
  std::vector<BeepRecord> beeps_;
  DeviceCallCounts calls_;

  // The clock, the input queue and the control handler may be used from a
  // test's second thread.
  mutable std::mutex mutex_;
  int64_t now_ = 0;
  std::deque<TimedEvent> input_;
  ControlHandler controlHandler_;
  int defaultActions_ = 0;
};

}  // namespace zopl
