// VtRenderer: the screen model to VT bytes, only what changed, one write per flush.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "console/screen_buffer.h"
#include "terminal/terminal_charset.h"

namespace zopl {

// One row of screen cells, left to right.
using ScreenRow = std::vector<ScreenCell>;

// Rows that left the top of the screen, oldest first, held for the renderer
// in one block of cells. Clearing keeps the memory for the next rows.
class ScrolledRows {
 public:
  size_t size() const { return ends_.size(); }
  bool empty() const { return ends_.empty(); }
  std::span<const ScreenCell> operator[](size_t row) const {
    const size_t start = row == 0 ? 0 : ends_[row - 1];
    return {cells_.data() + start, ends_[row] - start};
  }
  void add(std::span<const ScreenCell> row) {
    cells_.insert(cells_.end(), row.begin(), row.end());
    ends_.push_back(cells_.size());
  }
  void clear() {
    cells_.clear();
    ends_.clear();
  }

 private:
  std::vector<ScreenCell> cells_;
  std::vector<size_t> ends_;  // where each row's cells end
};

// What a terminal is set to while it is drawn on, besides what each render
// sends: Alt with a key sends ESC and the key (xterm's "meta sends escape"),
// rather than the key's byte with its top bit set, which would type a letter.
inline constexpr char takeOverSequence[] = "\x1b[?1036h";
// What hands a terminal back: default colours, autowrap on, the cursor
// visible, Alt as the terminal's settings have it.
inline constexpr char handBackSequence[] = "\x1b[0m\x1b[?7h\x1b[?25h\x1b[?1036l";

// The SGR sequence that selects a console attribute: foreground bits 0-3
// (blue 1, green 2, red 4, intensity 8), background bits 4-7, reverse video
// 0x4000, underscore 0x8000. Grey on black, the console's default, is the
// terminal's own default colours.
std::string sgrFor(uint16_t attribute);

// Turns the screen model into the VT bytes that bring a terminal up to date.
// It remembers what it last sent, so each render carries only the cells that
// changed; the caller writes the result in one piece. The terminal is driven
// with autowrap off whenever it writes the last column, so that never
// scrolls it; elsewhere autowrap is on, as terminals expect of plain text.
class VtRenderer {
 public:
  // `carriageReturns`: a CR byte reaches the terminal as a carriage return
  // (output processing can turn it into a line feed instead).
  explicit VtRenderer(TerminalCharset charset = TerminalCharset::utf8, bool carriageReturns = true);

  // Takes the terminal over: what it showed scrolls up into its scroll-back,
  // and it shows a blank screen in the default colours.
  std::string start(int16_t width, int16_t height);
  // Takes the terminal over from its cursor's cell on, which is `cursor` in
  // the model too: what stands before it (the shell's rows above, the start
  // of the cursor's row) stays as it was and is never drawn over until
  // takeWholeScreen(); the rest is blanked. Output that scrolls moves those
  // rows up into the scroll-back as a shell's output would.
  std::string start(int16_t width, int16_t height, CellPosition cursor);
  // The rows the terminal showed before start() are the model's from now on
  // (the program cleared the screen): the next render draws them as the
  // model has them.
  void takeWholeScreen() { wholeScreenTaken_ = true; }
  // The bytes from what the terminal shows to the whole of `screen`, its
  // cursor included. `scrolledOff` are the rows that left the top of the
  // screen since the last render: they pass through the terminal's top row
  // and scroll up into its scroll-back, as if the output had been shown line
  // by line.
  std::string render(const ScreenBuffer& screen, const ScrolledRows& scrolledOff = {});
  // The terminal no longer shows what was sent (it was resized, or something
  // else wrote to it): the next render clears it and draws everything.
  void invalidate();
  // Hands the terminal back: default colours, autowrap on, the cursor
  // visible, and on a fresh line so that what follows does not overwrite.
  std::string finish() const;

 private:
  void clearTerminal(std::string& out, int16_t width, int16_t height);
  void forgetRowsAbove();
  // What was just sent left the terminal blank in the default colours, the
  // cursor at the top left.
  void showsBlank(int16_t width, int16_t height);
  // The row as wide as the terminal: cut off, or blank to its end.
  std::span<const ScreenCell> fitted(std::span<const ScreenCell> row);
  // The first column where the row (as wide as the terminal) differs from
  // what the terminal shows; the width when it does not.
  int firstChange(int row, std::span<const ScreenCell> cells) const;
  void drawRow(std::string& out, int row, std::span<const ScreenCell> cells);
  void drawCells(std::string& out, int row, std::span<const ScreenCell> cells, int from, int to);
  void scrollTerminal(std::string& out);
  void moveTo(std::string& out, int column, int row);
  bool moveByControls(std::string& out, int column, int row);
  void selectAttribute(std::string& out, uint16_t attribute);
  void showCursor(std::string& out, bool visible);
  void setAutowrap(std::string& out, bool on);

  TerminalCharset charset_;
  bool carriageReturns_;
  bool known_ = false;  // whether shown_ holds what the terminal shows
  int16_t width_ = 0;
  int16_t height_ = 0;
  ScreenBuffer shown_;  // its cells as they look, attribute bits that show
  ScreenRow fitted_;    // a row of another width, made as wide as the terminal
  // Where the terminal's cursor stands, -1 where that is not known.
  int cursorColumn_ = -1;
  int cursorRow_ = -1;
  std::optional<uint16_t> attribute_;
  std::optional<bool> cursorShown_;
  bool autowrap_ = false;
  // The top rows of the terminal that still show what it had before start
  // (shown_ holds blanks there, as the model does), and whether the model
  // has taken them since.
  int rowsAbove_ = 0;
  bool wholeScreenTaken_ = false;
};

}  // namespace zopl
