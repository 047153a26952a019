// The playground page's glue (web/playground.js calls it): one run at a time
// on an emulated 80 x 25 console that reads typed keys, advanced in slices of
// time that the page gives, so that the browser's thread is never held for
// long. A run that waits hands the wait back to the page, which types keys
// into it or comes back at its wake time. Plain C functions, so that the page
// needs no binding layer.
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

// One slice reads the clock after this many lines, not after each one.
constexpr int linesBetweenClockReadings = 64;

// The rows kept of those that scrolled off the screen, for the page's scrollback.
constexpr int scrollbackRows = 10000;

// The page's clock, performance.now() in whole milliseconds: the waits and
// "timer" follow it, and the wake times the page is given are on it.
std::int64_t pageMilliseconds() {
  return static_cast<std::int64_t>(emscripten_get_now());
}

bool ends(zopl::RunState state) {
  return state != zopl::RunState::ranLine && state != zopl::RunState::waitingForKey &&
         state != zopl::RunState::waitingForEntry && state != zopl::RunState::sleeping &&
         state != zopl::RunState::busy;
}

// A run that has keys left to take goes on in the next slice, as after a line.
bool goesOn(zopl::RunState state) {
  return state == zopl::RunState::ranLine || state == zopl::RunState::busy;
}

class Playground {
 public:
  void start(std::string_view script) {
    run_.reset();
    context_.emplace(
        zopl::Context::emulated(screenWidth, screenHeight, zopl::Context::Input::keys, codePage_));
    context_->setClock(pageMilliseconds);
    context_->keepScrolledRows(scrollbackRows);
    run_.emplace(zopl::ScriptRun::fromText(script, *context_));
    hooked_ = false;
    toldLine_ = 0;
    toldRuns_ = false;
    state_ = zopl::RunState::ranLine;
    readScreen();
  }

  // Runs lines until the slice's milliseconds are over or the run waits or
  // ends. A waiting run is asked once, so that the keys typed since the last
  // slice reach it and a wait whose time has come ends.
  zopl::RunState advance(double milliseconds) {
    if (!run_ || ends(state_)) return state_;
    const double end = emscripten_get_now() + milliseconds;
    do {
      for (int line = 0; line < linesBetweenClockReadings; ++line) {
        state_ = run_->advance();
        if (!goesOn(state_)) break;
      }
    } while (goesOn(state_) && emscripten_get_now() < end);
    readScreen();
    return state_ == zopl::RunState::busy ? zopl::RunState::ranLine : state_;
  }

  // Runs up to the end of the next line that has a statement (lines without
  // one are passed over), its wait or entry included, or until the slice's
  // milliseconds are over. The page steps through a script with it.
  zopl::RunState step(double milliseconds) {
    if (!run_ || ends(state_)) return state_;
    // Hooked only once the run is stepped: a run with a line hook takes
    // the slower road through each line.
    if (!hooked_) {
      hooked_ = true;
      run_->setLineHook([this](const zopl::LineInfo& line) {
        toldLine_ = line.line;
        toldRuns_ = line.runs;
      });
    }
    const double end = emscripten_get_now() + milliseconds;
    do {
      const int before = toldLine_;
      state_ = run_->advance();
      // A line ran when the hook was told of it and it has a statement, or
      // when a wait of the line before has ended.
      if (state_ == zopl::RunState::ranLine && (toldLine_ == before || toldRuns_)) break;
    } while (state_ == zopl::RunState::ranLine && emscripten_get_now() < end);
    readScreen();
    return state_;
  }

  // How the next run's console shows the bytes printed.
  void setCodePage(zopl::CodePage codePage) { codePage_ = codePage; }

  // The line the hook was last told of: the one that runs now or ran last; 0 before the first.
  int toldLine() const { return toldLine_; }

  // Every variable, the newest first, as "NAME<tab>VALUE\n" lines with the
  // value as print shows it.
  std::string variablesText() const {
    std::string text;
    if (!run_) return text;
    const std::vector<std::pair<std::string, double>> variables = run_->variables();
    for (auto at = variables.rbegin(); at != variables.rend(); ++at) {
      text += at->first;
      text += '\t';
      text += zopl::numberText(at->second);
      text += '\n';
    }
    return text;
  }

  // At any time, inside a wait or an entry too: the advance after the stop
  // ends the run there and puts the entry's row in order on the screen.
  void stop() {
    if (!run_ || ends(state_)) return;
    run_->stop();
    state_ = run_->advance();
    readScreen();
  }

  void typeText(std::string_view text) {
    if (context_) context_->typeText(text);
  }
  void pressKey(zopl::Key key) {
    if (context_) context_->pressKey(key);
  }

  zopl::RunState state() const { return state_; }
  int lineNumber() const { return run_ ? run_->lineNumber() : 0; }
  // On the page's clock; none while the run waits for no time.
  std::optional<std::int64_t> wakeTime() const { return run_ ? run_->wakeTime() : std::nullopt; }

  // Character and attribute of each cell, row by row, as the last slice left them.
  const std::uint8_t* cells() const { return cells_.data(); }
  // The character each cell shows, as its code point, row by row; 0 in the
  // right cell of a character two columns wide.
  const std::uint32_t* cellCodes() const { return codes_.data(); }

  // Takes the rows that scrolled off the screen since the last take (the
  // newest scrollbackRows of them), oldest first, into scrolledCells(); gives
  // their count. The page takes them when it draws, not after every slice.
  int takeScrolledRows() {
    scrolled_.clear();
    if (!context_) return 0;
    const std::vector<zopl::Context::Cell> taken = context_->takeScrolledRows();
    scrolledCodes_.clear();
    scrolled_.reserve(2 * taken.size());
    scrolledCodes_.reserve(taken.size());
    for (const zopl::Context::Cell& cell : taken) {
      scrolled_.push_back(cell.character);
      scrolled_.push_back(cell.attribute);
      scrolledCodes_.push_back(codeOf(cell));
    }
    return static_cast<int>(taken.size() / screenWidth);
  }
  const std::uint8_t* scrolledCells() const { return scrolled_.data(); }
  const std::uint32_t* scrolledCodes() const { return scrolledCodes_.data(); }
  int cursorRow() const { return cursorRow_; }
  int cursorColumn() const { return cursorColumn_; }
  bool cursorVisible() const { return cursorVisible_; }

 private:
  void readScreen() {
    if (!context_) return;
    std::uint8_t* cell = cells_.data();
    std::uint32_t* code = codes_.data();
    for (int row = 0; row < screenHeight; ++row) {
      for (int column = 0; column < screenWidth; ++column) {
        const zopl::Context::Cell shown = context_->cell(row, column);
        *cell++ = shown.character;
        *cell++ = shown.attribute;
        *code++ = codeOf(shown);
      }
    }
    cursorRow_ = context_->cursorRow();
    cursorColumn_ = context_->cursorColumn();
    cursorVisible_ = context_->cursorVisible();
  }

  static std::uint32_t codeOf(const zopl::Context::Cell& cell) {
    return cell.columns == 0 ? 0 : static_cast<std::uint32_t>(cell.codePoint);
  }

  zopl::CodePage codePage_ = zopl::CodePage::cp437;
  std::optional<zopl::Context> context_;
  // Declared after the context it runs in, so that it goes first.
  std::optional<zopl::ScriptRun> run_;
  zopl::RunState state_ = zopl::RunState::finished;
  // A blank screen in the console's colours until the first run.
  std::vector<std::uint8_t> cells_ = blankCells();
  std::vector<std::uint32_t> codes_ =
      std::vector<std::uint32_t>(screenWidth * screenHeight, zopl::Context::Cell().codePoint);
  // The rows of the last take, a character and an attribute per cell.
  std::vector<std::uint8_t> scrolled_;
  std::vector<std::uint32_t> scrolledCodes_;
  bool hooked_ = false;
  int toldLine_ = 0;
  bool toldRuns_ = false;
  int cursorRow_ = 0;
  int cursorColumn_ = 0;
  bool cursorVisible_ = true;

  static std::vector<std::uint8_t> blankCells() {
    std::vector<std::uint8_t> cells(2 * screenWidth * screenHeight);
    const zopl::Context::Cell blank;
    for (std::size_t at = 0; at < cells.size(); at += 2) {
      cells[at] = blank.character;
      cells[at + 1] = blank.attribute;
    }
    return cells;
  }
};

Playground& playground() {
  static Playground page;
  return page;
}

// The checker's findings as "LINE\tMESSAGE\n" lines. A message holds no line
// feed: the checker shows control bytes escaped.
std::string findingsText(std::string_view script) {
  std::string text;
  for (const zopl::Finding& finding : zopl::checkText(script)) {
    text += std::to_string(finding.line);
    text += '\t';
    text += finding.message;
    text += '\n';
  }
  return text;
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

// Starts a run of the script's bytes, ending the one before.
EMSCRIPTEN_KEEPALIVE void zoplStart(const char* script, int scriptSize) {
  playground().start(bytes(script, scriptSize));
}

// The code page of the runs started from now on: 1 UTF-8, anything else 437.
EMSCRIPTEN_KEEPALIVE void zoplSetCodePage(int utf8) {
  playground().setCodePage(utf8 == 1 ? zopl::CodePage::utf8 : zopl::CodePage::cp437);
}

// Runs for up to that many milliseconds; gives the zopl::RunState number
// (ranLine, waitingForKey, waitingForEntry, sleeping, finished, stopped,
// variableLimit, textLimit).
EMSCRIPTEN_KEEPALIVE int zoplAdvance(double milliseconds) {
  return static_cast<int>(playground().advance(milliseconds));
}

// As zoplAdvance, up to the end of the next line with a statement.
EMSCRIPTEN_KEEPALIVE int zoplStep(double milliseconds) {
  return static_cast<int>(playground().step(milliseconds));
}

EMSCRIPTEN_KEEPALIVE int zoplToldLine() {
  return playground().toldLine();
}

// The run's variables, the newest first, as "NAME\tVALUE\n" lines; valid
// until the next call. A name holds no tab or line feed.
EMSCRIPTEN_KEEPALIVE const char* zoplVariables() {
  static std::string variables;
  variables = playground().variablesText();
  return variables.c_str();
}

EMSCRIPTEN_KEEPALIVE int zoplState() {
  return static_cast<int>(playground().state());
}

EMSCRIPTEN_KEEPALIVE void zoplStop() {
  playground().stop();
}

// The time the run waits for, on the page's clock in milliseconds; -1 for none.
EMSCRIPTEN_KEEPALIVE double zoplWakeTime() {
  const std::optional<std::int64_t> wake = playground().wakeTime();
  return wake ? static_cast<double>(*wake) : -1;
}

EMSCRIPTEN_KEEPALIVE int zoplLineNumber() {
  return playground().lineNumber();
}

EMSCRIPTEN_KEEPALIVE const std::uint8_t* zoplCells() {
  return playground().cells();
}
// The code point of the character each cell shows (0 in the right half of a
// wide one), row by row.
EMSCRIPTEN_KEEPALIVE const std::uint32_t* zoplCellCodes() {
  return playground().cellCodes();
}
// The rows scrolled off since the last call, oldest first: their count; the
// cells are at zoplScrolledCells() until the next call.
EMSCRIPTEN_KEEPALIVE int zoplTakeScrolledRows() {
  return playground().takeScrolledRows();
}
EMSCRIPTEN_KEEPALIVE const std::uint8_t* zoplScrolledCells() {
  return playground().scrolledCells();
}
// Their characters' code points, a cell after the other, as zoplCellCodes.
EMSCRIPTEN_KEEPALIVE const std::uint32_t* zoplScrolledCodes() {
  return playground().scrolledCodes();
}
EMSCRIPTEN_KEEPALIVE int zoplScrollbackRows() {
  return scrollbackRows;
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
