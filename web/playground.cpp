// The playground page's glue (web/playground.js calls it): one run at a time
// on an emulated 80 x 25 console, advanced in slices of time that the page
// gives, so that the browser's thread is never held for long. Plain C
// functions, so that the page needs no binding layer.
#include <emscripten.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zopl/zopl.h"

namespace {

constexpr int screenWidth = 80;
constexpr int screenHeight = 25;
constexpr std::uint8_t defaultAttribute = 7;  // light grey on black

// What a run is doing after a slice, with the numbers playground.js knows.
enum class PageState : int {
  ranLine = 0,
  waitingForKey = 1,
  waitingForEntry = 2,
  sleeping = 3,
  finished = 4,
  stopped = 5,
};

// One slice checks the clock after this many lines, not after each one.
constexpr int linesBetweenClockReadings = 64;

class Playground {
 public:
  void start(std::string_view script, std::string input) {
    run_.reset();
    context_.emplace(
        zopl::Context::emulated(screenWidth, screenHeight, zopl::Context::Input::text));
    context_->setInput(std::move(input));
    run_.emplace(zopl::ScriptRun::fromText(script, *context_));
    state_ = PageState::ranLine;
    readScreen();
  }

  // Runs lines until the slice's milliseconds are over or the run does
  // something else than run lines; a run that waits is asked again once.
  PageState advance(double milliseconds) {
    if (!run_ || state_ == PageState::finished || state_ == PageState::stopped) return state_;
    const double end = emscripten_get_now() + milliseconds;
    do {
      for (int line = 0; line < linesBetweenClockReadings; ++line) {
        state_ = advanceOnce();
        if (state_ != PageState::ranLine) break;
      }
    } while (state_ == PageState::ranLine && emscripten_get_now() < end);
    readScreen();
    return state_;
  }

  // Between slices, so the run is only left where it is.
  void stop() {
    if (!run_ || state_ == PageState::finished) return;
    state_ = PageState::stopped;
  }

  void typeText(std::string_view text) {
    if (context_) context_->typeText(text);
  }
  void pressKey(zopl::Key key) {
    if (context_) context_->pressKey(key);
  }

  PageState state() const { return state_; }
  int lineNumber() const { return run_ ? run_->lineNumber() : 0; }
  // On the run's clock; none while the run is not waiting for a time (text
  // input never waits).
  std::optional<double> wakeTime() const { return std::nullopt; }

  // Character and attribute of each cell, row by row, as the last slice left them.
  const std::uint8_t* cells() const { return cells_.data(); }
  int cursorRow() const { return cursorRow_; }
  int cursorColumn() const { return cursorColumn_; }
  bool cursorVisible() const { return cursorVisible_; }

 private:
  // Text input never waits, so a step runs one whole line.
  PageState advanceOnce() { return run_->step() ? PageState::ranLine : PageState::finished; }

  // zopl.h gives the screen as rows of text: every cell shows in the default
  // colours, and the cursor is always shown.
  void readScreen() {
    cells_.assign(2 * screenWidth * screenHeight, 0);
    for (std::size_t at = 0; at < cells_.size(); at += 2) {
      cells_[at] = ' ';
      cells_[at + 1] = defaultAttribute;
    }
    if (!context_) return;
    const std::vector<std::string> rows = context_->screenRows();
    for (std::size_t row = 0; row < rows.size() && row < screenHeight; ++row) {
      for (std::size_t column = 0; column < rows[row].size() && column < screenWidth; ++column) {
        cells_[2 * (row * screenWidth + column)] = static_cast<std::uint8_t>(rows[row][column]);
      }
    }
    cursorRow_ = context_->cursorRow();
    cursorColumn_ = context_->cursorColumn();
    cursorVisible_ = true;
  }

  std::optional<zopl::Context> context_;
  // Declared after the context it runs in, so that it goes first.
  std::optional<zopl::ScriptRun> run_;
  PageState state_ = PageState::finished;
  std::vector<std::uint8_t> cells_ = std::vector<std::uint8_t>(2 * screenWidth * screenHeight);
  int cursorRow_ = 0;
  int cursorColumn_ = 0;
  bool cursorVisible_ = true;
};

Playground& playground() {
  static Playground page;
  return page;
}

// The checker's findings on a script as "LINE\tMESSAGE\n" lines; none while
// zopl.h has no checker to ask.
std::string findingsText(std::string_view) {
  return {};
}

std::string_view bytes(const char* data, int size) {
  return size > 0 ? std::string_view(data, static_cast<std::size_t>(size)) : std::string_view();
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE int zoplScreenWidth() {
  return screenWidth;
}
EMSCRIPTEN_KEEPALIVE int zoplScreenHeight() {
  return screenHeight;
}

// Starts a run of the script's bytes; the input is what "input" reads.
EMSCRIPTEN_KEEPALIVE void zoplStart(const char* script, int scriptSize, const char* input,
                                    int inputSize) {
  playground().start(bytes(script, scriptSize), std::string(bytes(input, inputSize)));
}

// Runs for up to that many milliseconds; gives the PageState number.
EMSCRIPTEN_KEEPALIVE int zoplAdvance(double milliseconds) {
  return static_cast<int>(playground().advance(milliseconds));
}

EMSCRIPTEN_KEEPALIVE int zoplState() {
  return static_cast<int>(playground().state());
}

EMSCRIPTEN_KEEPALIVE void zoplStop() {
  playground().stop();
}

// The time the run waits for, on the page's clock in milliseconds; -1 for none.
EMSCRIPTEN_KEEPALIVE double zoplWakeTime() {
  return playground().wakeTime().value_or(-1);
}

EMSCRIPTEN_KEEPALIVE int zoplLineNumber() {
  return playground().lineNumber();
}

EMSCRIPTEN_KEEPALIVE const std::uint8_t* zoplCells() {
  return playground().cells();
}
EMSCRIPTEN_KEEPALIVE int zoplCursorRow() {
  return playground().cursorRow();
}
EMSCRIPTEN_KEEPALIVE int zoplCursorColumn() {
  return playground().cursorColumn();
}
EMSCRIPTEN_KEEPALIVE int zoplCursorVisible() {
  return playground().cursorVisible() ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE void zoplTypeText(const char* text, int size) {
  playground().typeText(bytes(text, size));
}

// The key's number in zopl::Key (enter, escape, backspace, tab, left, right,
// up, down, home, end, delete).
EMSCRIPTEN_KEEPALIVE void zoplPressKey(int key) {
  if (key < 0 || key > static_cast<int>(zopl::Key::deleteKey)) return;
  playground().pressKey(static_cast<zopl::Key>(key));
}

// The findings as "LINE\tMESSAGE\n" lines, valid until the next call.
EMSCRIPTEN_KEEPALIVE const char* zoplCheck(const char* script, int size) {
  static std::string findings;
  findings = findingsText(bytes(script, size));
  return findings.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* zoplVersion() {
  return zopl::version();
}

}  // extern "C"
