// TerminalInput: the terminal's keyboard in raw mode, decoded into key events.
#pragma once

#include <algorithm>
#include <chrono>
#include <deque>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include <termios.h>

#include "console/control_handler_slot.h"
#include "console/key_input.h"
#include "console/screen.h"
#include "terminal/terminal_charset.h"
#include "terminal/vt_key_decoder.h"

namespace zopl {

// The keyboard of a terminal on standard input, whatever standard output is:
// raw mode while it exists (Ctrl+C, Ctrl+\ and Ctrl+Z keep their signals),
// key presses decoded into the key events a Windows console reports, and the
// control events delivered as the system does on Windows. Ctrl+C and
// Ctrl+Break (Ctrl+\) are offered to the control handler on a thread of its
// own and end the program when it does not take them; a hang-up, or a
// terminal that reports the end of its input or an error, is the close event,
// after which the program ends. Only one takes the terminal at a time; a
// second one reads no keys.
class TerminalInput {
 public:
  using Clock = std::chrono::steady_clock;

  explicit TerminalInput(TerminalCharset charset);
  // Hands the terminal back in the mode it was found in.
  ~TerminalInput();
  TerminalInput(const TerminalInput&) = delete;
  TerminalInput& operator=(const TerminalInput&) = delete;

  // Whether keys are read from a terminal.
  bool isConsole() const { return raw_; }
  // The next key read, reading what the terminal has sent; false when none.
  bool nextKey(KeyEvent& key);
  // Waits for input until `end` or a signal, reading what comes.
  void waitUntil(Clock::time_point end);
  // Sleeps for `milliseconds` all the same: keys that arrive meanwhile are
  // read at once and kept for the next poll, and `beforeEachWait` runs before
  // each wait (a device draws a resize or a continue after a stop there).
  template <typename BeforeEachWait>
  void sleepFor(int milliseconds, BeforeEachWait beforeEachWait) {
    const Clock::time_point end =
        Clock::now() + std::chrono::milliseconds(std::max(milliseconds, 0));
    do {
      beforeEachWait();
      waitUntil(end);
    } while (Clock::now() < end);
  }
  // Blocks until `end` (none: without end), a key is read (when
  // `keysEnd`), wake() is called or a signal comes; what the terminal sends
  // meanwhile is read and kept.
  void waitForInput(std::optional<Clock::time_point> end, bool keysEnd);
  // A pipe or socket that a waitForInput watches for its reader leaving: it
  // then returns and outputGone() is true; the descriptor is watched no more.
  void watchOutput(int descriptor) { output_ = descriptor; }
  bool outputGone() const { return outputGone_; }
  // Ends the waitForInput under way, or else the next one; from any thread
  // (async-signal-safe).
  void wake();
  void setControlHandler(KeyInput::ControlHandler handler);
  // Reads until the terminal answers the question where its cursor is (the
  // caller has sent ESC [ 6 n) or `end` passes; keys typed before the answer
  // are kept for nextKey. The cursor's cell, from 0, or none: no answer in
  // time (a later one is still read and dropped), or no terminal to read.
  std::optional<CellPosition> readCursorReport(Clock::time_point end);

 private:
  void enterRawMode();
  void handBack();
  void startWatcher();
  void stopWatcher();
  void watch();
  void read(bool announced);
  void accept(std::vector<KeyEvent>& decoded);
  void control(int event, int signalNumber);
  [[noreturn]] void closed();

  VtKeyDecoder decoder_;
  bool taken_ = false;  // this one owns the terminal and the signals
  bool raw_ = false;
  termios original_{};
  std::deque<KeyEvent> keys_;
  Clock::time_point lastInput_{};
  int watchFds_[2] = {-1, -1};
  int wakeFds_[2] = {-1, -1};  // a byte in it ends a waitForInput
  int output_ = -1;
  bool outputGone_ = false;
  std::thread watcher_;
  ControlHandlerSlot handler_;  // the watcher calls the handler too
};

}  // namespace zopl
