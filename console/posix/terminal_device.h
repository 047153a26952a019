#pragma once

#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "console/console_device.h"
#include "console/screen_buffer.h"
#include "console/vt_key_decoder.h"
#include "console/vt_renderer.h"

namespace zopl {

// Whether standard output is a terminal that understands VT sequences: a
// terminal whose TERM is not "dumb".
bool isDrawableTerminal();

// The console device over a VT terminal on standard output (and standard
// input, when that is a terminal too). The screen buffer is a model in
// memory, as large as the terminal; flush() sends what changed since the
// last flush in one write. Key presses are read in raw mode and decoded
// into the key events a Windows console reports.
//
// While it exists it owns the terminal: raw mode, and handlers for SIGINT,
// SIGTERM, SIGQUIT (restore the terminal, then end as the signal would),
// SIGHUP (the control event close, then end) and SIGWINCH (the model takes
// the new size at the next use). Ctrl+C is the control event interrupt; when
// the control handler does not take it, the terminal is restored and the
// program ends by SIGINT. Only one exists at a time; a second one leaves the
// terminal and the signals alone and reads no keys.
class PosixTerminal final : public ConsoleDevice {
 public:
  PosixTerminal();
  // Sends what is left, then hands the terminal back as it was.
  ~PosixTerminal() override;
  PosixTerminal(const PosixTerminal&) = delete;
  PosixTerminal& operator=(const PosixTerminal&) = delete;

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

 private:
  class Session;
  using Clock = std::chrono::steady_clock;

  void takeNewSize();
  void readInput(bool announced);
  void accept(std::vector<KeyEvent>& decoded);
  void interrupt();
  bool writeAll(std::string_view bytes);
  void handBack();

  ScreenBuffer screen_;
  TerminalCharset charset_;  // the locale's, read once
  VtRenderer renderer_;
  VtKeyDecoder decoder_;
  std::unique_ptr<Session> session_;
  bool started_ = false;  // the terminal has been taken over for drawing
  bool dirty_ = false;    // the model changed since the last flush
  bool bell_ = false;
  bool writeFailed_ = false;
  bool inputOpen_ = false;
  ScrolledRows scrolledOff_;
  std::deque<KeyEvent> keys_;
  Clock::time_point lastFlush_{};
  Clock::time_point lastInput_{};

  std::mutex handlerMutex_;  // the hang-up watcher calls the handler too
  ControlHandler handler_;
};

}  // namespace zopl
