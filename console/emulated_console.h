// EmulatedConsole: a console device in memory, for tests, hosts and the page.
#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "console/code_page.h"
#include "console/console_device.h"
#include "console/control_handler_slot.h"
#include "console/screen_buffer.h"

namespace zopl {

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

// How an emulated console is used from outside the thread that draws on it.
struct ScreenSharing {
  // Another thread reads the screen while the script's thread draws (a
  // host's): every change and every reading of the screen takes the
  // console's lock.
  bool locked = false;
  // A sleep takes as long as it says and the clock is the platform's, so that
  // a script waiting for a host's keys, which come in real time, does not spin.
  bool realTime = false;
};

// A console held in memory: a screen buffer, an input queue fed by the test
// or the host, and a virtual clock that sleeping and beeping advance. It
// counts the calls made to it and logs its beeps. It can also act as an
// output that is not a console, with no screen, collecting the raw bytes.
class EmulatedConsole : public ConsoleDevice, public Screen {
 public:
  // A buffer of the given size whose window shows all of it.
  explicit EmulatedConsole(int16_t width = fallbackScreenWidth,
                           int16_t height = fallbackScreenHeight, ScreenSharing sharing = {});
  // A buffer whose window shows only the given rows and columns.
  EmulatedConsole(int16_t width, int16_t height, CellRect window);

  // ConsoleDevice
  Screen* outputScreen() override { return outputIsConsole_ ? this : nullptr; }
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

  // ByteOutput
  bool writeRaw(std::string_view bytes) override;
  void flush() override;

  // KeyInput
  bool isInputConsole() override;
  void sleep(int milliseconds) override;
  int64_t milliseconds() override;
  bool sleepTakesTime() const override { return sharing_.realTime; }
  bool nextInputEvent(InputEvent& event) override;
  void setControlHandler(ControlHandler handler) override;

  // The buffer itself, for the thread that draws.
  const ScreenBuffer& screen() const { return screen_; }
  // The screen as text, one string per row, trailing spaces dropped.
  std::vector<std::string> rows(ScreenPart part = ScreenPart::buffer) const {
    const auto hold = holdScreen();
    return screen_.rows(part);
  }
  ScreenCell cell(CellPosition position) const {
    const auto hold = holdScreen();
    return screen_.cell(position);
  }
  CellPosition cursor() const {
    const auto hold = holdScreen();
    return screen_.cursor();
  }
  CellRect window() const {
    const auto hold = holdScreen();
    return screen_.window();
  }
  int16_t width() const { return screen_.width(); }
  int16_t height() const { return screen_.height(); }
  uint16_t attribute() const { return screen_.attribute(); }
  void setAttribute(uint16_t attribute) { screen_.setAttribute(attribute); }
  // Puts bytes into the buffer from a position, as if written earlier.
  void preset(CellPosition at, std::string_view bytes) { screen_.preset(at, bytes); }

  // The visible part's columns and rows.
  CellPosition windowSize() const;
  // A cell counted from the window's top left corner; none outside it.
  std::optional<ScreenCell> windowCell(int row, int column) const;
  // The cursor counted from the window's top left corner.
  CellPosition windowCursor() const;

  // Changes the buffer size, keeping the content at the top left; the window
  // and the cursor are pulled inside the new buffer.
  void resizeBuffer(int16_t width, int16_t height) {
    const auto hold = holdScreen();
    screen_.resize(width, height);
  }
  // Changes the size as a terminal's user does (ScreenBuffer::resizeAroundCursor).
  void resizeAroundCursor(int16_t width, int16_t height) {
    const auto hold = holdScreen();
    screen_.resizeAroundCursor(width, height);
  }
  // Shows another part of the buffer, as a user scrolling or resizing the
  // window would; false (nothing changed) when it does not fit the buffer.
  bool placeWindow(CellRect window) {
    const auto hold = holdScreen();
    return screen_.placeWindow(window);
  }

  // When false, there is no screen (and a query of it fails) and raw bytes
  // are what the output receives.
  void setOutputConsole(bool isConsole) { outputIsConsole_ = isConsole; }
  void setInputConsole(bool isConsole) { inputIsConsole_ = isConsole; }
  // When set, every raw write fails and writes nothing.
  void setRawWritesFail(bool fail) { rawWritesFail_ = fail; }
  const std::string& rawOutput() const { return rawOutput_; }
  void clearRawOutput() { rawOutput_.clear(); }

  const std::vector<BeepRecord>& beeps() const { return beeps_; }
  // Keeps up to `rows` rows that scroll off the top of the window, oldest
  // dropped first, until they are taken; 0 keeps none (and drops the kept).
  void keepScrolledRows(std::size_t rows);
  // The rows kept, oldest first, each the buffer's width of cells; none are
  // kept after.
  std::vector<ScreenCell> takeScrolledRows();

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
  // Keys a host types, queued at a byte each (two for a key that is no
  // character, five for a character beyond ASCII): each character of `text`
  // as a key press, '\n' as Enter. In UTF-8 a valid sequence is one key of
  // its character, and any other byte a key of its own. Gives how many bytes
  // were taken, each character whole; past the bound (0: none) the rest are not.
  size_t typeKeys(std::string_view text, ConsoleCodePage codePage = ConsoleCodePage::cp437);
  // One key that is no character, by its virtual key; false past the bound.
  bool typeKey(uint16_t virtualKey);
  void limitTypedKeys(size_t most);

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

  // The lock of the screen when it is shared, nothing otherwise.
  std::unique_lock<std::mutex> holdScreen() const {
    return sharing_.locked ? std::unique_lock(mutex_) : std::unique_lock<std::mutex>();
  }

  const ScreenSharing sharing_;
  ScreenBuffer screen_;
  bool outputIsConsole_ = true;
  bool inputIsConsole_ = true;
  bool rawWritesFail_ = false;
  std::string rawOutput_;
  std::vector<BeepRecord> beeps_;
  DeviceCallCounts calls_;
  // The rows scrolled off, a ring of scrolledLimit_ rows from scrolledFirst_.
  std::vector<ScreenCell> scrolled_;
  std::size_t scrolledLimit_ = 0;
  std::size_t scrolledFirst_ = 0;
  std::size_t scrolledCount_ = 0;
  void keepRowsScrolledOff(CellRect area, int rows);

  // The clock and the input queue may be used from a test's second thread,
  // as may the control handler, which guards itself; so may the screen when
  // it is shared.
  mutable std::mutex mutex_;
  int64_t now_ = 0;
  std::deque<TimedEvent> input_;
  // Typed keys after the timed events that are due: a byte that is not 0 is
  // that character; 0 and then 0 is the character 0; 0 and then another
  // byte is the key of that virtual key; 0, 0xFF and three bytes, high
  // first, is the character of that code point.
  std::deque<uint8_t> typed_;
  size_t typedKeys_ = 0;
  size_t mostTypedKeys_ = 0;
  ControlHandlerSlot controlHandler_;
  int defaultActions_ = 0;
};

}  // namespace zopl
