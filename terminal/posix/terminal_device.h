// TerminalDevice: the console device of a VT terminal, the screen model mirrored onto it.
#pragma once

#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/console_device.h"
#include "console/screen_buffer.h"
#include "terminal/posix/aside_output.h"
#include "terminal/posix/terminal_input.h"
#include "terminal/vt_renderer.h"

namespace zopl {

// Whether standard output is a terminal that understands VT sequences: a
// terminal whose TERM is not "dumb".
bool isDrawableTerminal();
// Whether the terminal takes UTF-8, by the locale, as every program decides it.
TerminalCharset charsetOfLocale();

// The console device over a VT terminal on standard output, with the
// keyboard of standard input when that is a terminal too. The screen buffer
// is a model in memory, as large as the terminal; flush() sends what changed
// since the last flush in one write. The model covers the whole screen; with
// drawFromCursor it starts at the terminal's cursor, and the rows above it
// keep what the shell showed until the program writes over them (a clear
// does). A resize is taken at the next use, and a resize or a continue after
// a stop repaints everything. Signals that end the program hand the terminal
// back first (process_signals.h).
class PosixTerminal final : public ConsoleDevice, public Screen {
 public:
  PosixTerminal();
  // Sends what is left, then hands the terminal back as it was.
  ~PosixTerminal() override;
  PosixTerminal(const PosixTerminal&) = delete;
  PosixTerminal& operator=(const PosixTerminal&) = delete;

  // ConsoleDevice
  Screen* outputScreen() override { return this; }
  void beep(int frequency, int milliseconds) override;

  // Screen
  bool queryScreen(ScreenInfo& info) override;
  void setCursorPosition(CellPosition position) override;
  bool cursorVisible() override;
  void setCursorVisible(bool visible) override;
  void writeCells(CellPosition at, std::string_view bytes, uint16_t attribute) override;
  void writeCharacters(CellPosition at, std::span<const ScreenCell> cells) override;
  void scrollUp(CellRect area, int rows, uint16_t fillAttribute) override;
  void fillCharacters(CellPosition at, int count, char character) override;
  void fillAttributes(CellPosition at, int count, uint16_t attribute) override;
  void setWindow(CellRect window) override;
  // A terminal has no rows beyond its window: the output follows its size.
  bool windowIsWholeBuffer() const override { return true; }
  void drawFromCursor(bool on) override;

  // ByteOutput: a screen too small to draw on takes the bytes as they are.
  bool writeRaw(std::string_view bytes) override;
  void flush() override;
  bool writeAside(std::string_view line, bool lineOpen) override;

  // KeyInput
  bool isInputConsole() override;
  void sleep(int milliseconds) override;
  bool blocksForInput() const override { return true; }
  void waitForInput(int milliseconds, bool keysEnd) override;
  void wake() override { input_.wake(); }
  bool nextInputEvent(InputEvent& event) override;
  void setControlHandler(ControlHandler handler) override;

 private:
  using Clock = std::chrono::steady_clock;

  void takeNewSize();
  void takePlace();
  std::optional<CellPosition> askCursorPosition();
  void touch(CellPosition at);
  bool writeAll(std::string_view bytes);
  void handBack();

  ScreenBuffer screen_;
  TerminalCharset charset_;  // the locale's, read once
  VtRenderer renderer_;
  TerminalInput input_;
  bool started_ = false;  // the terminal has been taken over for drawing
  bool fromCursor_ = false;
  bool placed_ = false;  // where the model starts is settled
  // The terminal's cursor when the model was placed there, until drawing starts.
  std::optional<CellPosition> startCursor_;
  // The cells before that place, in reading order: what the shell left there
  // stays until the program touches one.
  int64_t shellCells_ = 0;
  bool dirty_ = false;  // the model changed since the last flush
  bool bell_ = false;
  bool writeFailed_ = false;
  ScrolledRows scrolledOff_;
  AsideOutput aside_;
  Clock::time_point lastFlush_{};
};

}  // namespace zopl
