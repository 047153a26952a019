// The POSIX standard console: a terminal device, or a stream device for files and pipes.
#include "console/standard_console.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "console/console_device.h"
#include "runtime/standard_streams.h"
#include "terminal/posix/aside_output.h"
#include "terminal/posix/held_output.h"
#include "terminal/posix/process_signals.h"
#include "terminal/posix/terminal_device.h"
#include "terminal/posix/terminal_input.h"
#include "terminal/terminal_charset.h"

namespace zopl {

namespace {

// Standard output as a plain byte stream: a file, a pipe, or a terminal too
// dumb to drive; a byte output with no screen. Bytes are held back and
// written in large pieces; a signal that ends the program pushes out what is
// held first. A terminal on standard input is still a console for input, with
// its line editor.
class StandardStreamDevice final : public ConsoleDevice {
 public:
  StandardStreamDevice()
      : outputIsTerminal_(isatty(STDOUT_FILENO) != 0),
        charset_(charsetOfLocale()),
        held_(rawOutputBlock),
        input_(charset_) {
    holdProcessSignals();
    struct stat output {};
    if (fstat(STDOUT_FILENO, &output) == 0 &&
        (S_ISFIFO(output.st_mode) || S_ISSOCK(output.st_mode)))
      input_.watchOutput(STDOUT_FILENO);
  }
  ~StandardStreamDevice() override {
    flush();
    releaseProcessSignals();
  }

  bool isInputConsole() override { return input_.isConsole(); }

  bool writeRaw(std::string_view bytes) override {
    if (!outputIsTerminal_) return held_.hold(bytes) || failed();
    return writeShown(bytes) || failed();
  }

  bool writeRawLine(std::string_view bytes) override {
    if (!outputIsTerminal_) return held_.holdLine(bytes, lineFeedOnly_) || failed();
    return writeShownLine(bytes) || failed();
  }

  std::string_view lineEnd() const override { return lineFeedOnly_ ? "\n" : "\r\n"; }
  // A terminal keeps its CR LF: it needs the carriage return.
  void useLineFeeds(bool on) override { lineFeedOnly_ = on && !outputIsTerminal_; }

  void flush() override {
    if (!held_.pushOut()) failed();
    if (!aside_.pushOut()) noteOutputError(aside_.error());
  }

  bool writeAside(std::string_view line, bool lineOpen) override {
    switch (aside_.route()) {
      case AsideRoute::screen:
        return false;
      case AsideRoute::output:
        // On a line of its own, whatever the output's line end.
        if (!((!lineOpen || held_.hold("\n")) && held_.holdLine(line, true))) failed();
        return true;
      case AsideRoute::atOnce:
        // Output to a pipe or a terminal may meet the line where it is read:
        // what came before it goes first. A file's waits for its push.
        if (!held_.takesWholeBlocks()) flush();
        break;
      case AsideRoute::held:
        break;
    }
    if (!aside_.add(line)) noteOutputError(aside_.error());
    return true;
  }

  void sleep(int milliseconds) override {
    input_.sleepFor(milliseconds, [] {});
  }

  bool blocksForInput() const override { return true; }

  void waitForInput(int milliseconds, bool keysEnd) override {
    flush();
    std::optional<TerminalInput::Clock::time_point> end;
    if (milliseconds >= 0)
      end = TerminalInput::Clock::now() + std::chrono::milliseconds(milliseconds);
    input_.waitForInput(end, keysEnd);
    // A reader that left ends the run as its next write would.
    if (input_.outputGone()) noteOutputError(EPIPE);
  }

  void wake() override { input_.wake(); }

  bool nextInputEvent(InputEvent& event) override {
    flush();
    if (!input_.nextKey(event.key)) return false;
    event.kind = InputEvent::Kind::key;
    return true;
  }

  void setControlHandler(ControlHandler handler) override {
    input_.setControlHandler(std::move(handler));
  }

 private:
  // Apart from the writes, which succeed nearly always.
  [[gnu::noinline]] bool failed() {
    noteOutputError(held_.error());
    return false;
  }

  // Bytes and a line for a terminal. Kept out of writeRaw and writeRawLine,
  // so that output to a file or pipe pays nothing for the terminal's care.
  [[gnu::noinline]] bool writeShown(std::string_view bytes) {
    return held_.hold(shownAsText(bytes, charset_, PassedControls::textMotion));
  }
  [[gnu::noinline]] bool writeShownLine(std::string_view bytes) {
    return ByteOutput::writeRawLine(bytes);
  }

  const bool outputIsTerminal_;
  bool lineFeedOnly_ = false;
  const TerminalCharset charset_;
  HeldOutput held_;
  AsideOutput aside_;
  TerminalInput input_;
};

}  // namespace

std::unique_ptr<ConsoleDevice> openStandardConsole() {
  keepStandardStreamsOpen();
  // A terminal gets a console of its own, drawn from a screen model; files,
  // pipes and dumb terminals get the bytes as they are.
  if (isDrawableTerminal()) return std::make_unique<PosixTerminal>();
  return std::make_unique<StandardStreamDevice>();
}

bool standardStreamsAreConsole() {
  return isatty(STDIN_FILENO) && isDrawableTerminal();
}

bool standardConsoleShowsUtf8() {
  return isDrawableTerminal() && charsetOfLocale() == TerminalCharset::utf8;
}

}  // namespace zopl
