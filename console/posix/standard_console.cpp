#include "console/standard_console.h"

#include "console/posix/standard_output.h"
#include "console/posix/terminal_device.h"

#include <signal.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstring>
#include <thread>

namespace zopl {

namespace {

// Standard output as a plain byte stream (a file, a pipe, a dumb terminal),
// with an input that is not a console. Bytes are gathered and written to
// file descriptor 1 in large pieces.
class StandardConsole final : public ConsoleDevice {
 public:
  StandardConsole() {
    // A reader that goes away must not end the program; the failed write
    // is noticed and later output is dropped instead.
    signal(SIGPIPE, SIG_IGN);
  }
  ~StandardConsole() override { flush(); }

  bool queryScreen(ScreenInfo&) override { return false; }
  bool isInputConsole() override { return false; }

  void setCursorPosition(CellPosition) override {}
  bool cursorVisible() override { return true; }
  void setCursorVisible(bool) override {}
  void writeCells(CellPosition, std::string_view, uint16_t) override {}
  void scrollUp(CellRect, int, uint16_t) override {}
  void fillCharacters(CellPosition, int, char) override {}
  void fillAttributes(CellPosition, int, uint16_t) override {}
  void setWindow(CellRect) override {}

  bool writeRaw(std::string_view bytes) override {
    if (failed_) return false;
    if (bytes.size() > pending_.size() - pendingCount_) {
      flush();
      // A run as large as the whole buffer goes out as it is.
      if (bytes.size() >= pending_.size()) {
        failed_ = !writeAllToStandardOutput(bytes);
        return !failed_;
      }
    }
    std::memcpy(pending_.data() + pendingCount_, bytes.data(), bytes.size());
    pendingCount_ += bytes.size();
    return true;
  }

  void flush() override {
    if (!failed_ && pendingCount_ > 0) {
      failed_ = !writeAllToStandardOutput(std::string_view(pending_.data(), pendingCount_));
    }
    pendingCount_ = 0;
  }

  void beep(int, int) override {}

  void sleep(int milliseconds) override {
    if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  }

  bool nextInputEvent(InputEvent&) override { return false; }
  // Signals keep their default action here, so no handler is ever called.
  void setControlHandler(ControlHandler) override {}

 private:
  // Bytes wait here until the buffer is full, and go out in one write.
  std::array<char, 1 << 16> pending_;
  std::size_t pendingCount_ = 0;
  bool failed_ = false;
};

}  // namespace

std::unique_ptr<ConsoleDevice> openStandardConsole() {
  // A terminal gets a console of its own, drawn from a screen model; files,
  // pipes and dumb terminals get the bytes as they are.
  if (isDrawableTerminal()) return std::make_unique<PosixTerminal>();
  return std::make_unique<StandardConsole>();
}

bool standardStreamsAreConsole() {
  return isatty(STDIN_FILENO) && isDrawableTerminal();
}

}  // namespace zopl
