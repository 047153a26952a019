// LineEditor: one line edited on the console, fed one key at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "console/console_device.h"
#include "console/key_reader.h"
#include "runtime/text.h"

namespace zopl {

class ConsoleWriter;

// Lets the user edit one line on the console, in insert mode, fed one key at
// a time, and hands it back when Enter (or Ctrl+Enter) ends the entry. The
// line end itself is not written. Cursor places are counted in cells in
// reading order: index = row * width + column. The index one past the bottom
// right cell stands for the place a write leaves when it filled the bottom
// row and owes its line feed. On a UTF-8 console the line holds the UTF-8
// of what was typed, and a character (with the marks that join it) is one
// step of the cursor, over as many cells as the writer gives it.
class LineEditor {
 public:
  // On a console's device, writer and key reader, which outlive it. With
  // `acceptsEndOfInput`, Ctrl+D on an empty line ends the entry as the end
  // of the input.
  LineEditor(ConsoleDevice& device, ConsoleWriter& writer, KeyReader& keys,
             bool acceptsEndOfInput = false);
  LineEditor(const LineEditor&) = delete;
  LineEditor& operator=(const LineEditor&) = delete;

  // Up and Down recall these lines, oldest first, instead of moving a row;
  // the line being typed comes back below the newest. None: no history.
  void useHistory(const std::vector<std::string>* lines) { history_ = lines; }
  // The longest line it takes (0: no bound); a key past it is refused with the bell.
  void limitBytes(std::size_t most) { mostBytes_ = most; }
  // Draws the (empty) line and shows the cursor.
  void start();
  // Acts on one key code; false once the entry has ended.
  bool feed(uint32_t code);
  // Feeds the keys the key reader has, at most `most` of them; false once
  // the entry has ended. keysLeft tells whether keys were left for the next call.
  bool feedBufferedKeys(std::size_t most = SIZE_MAX);
  bool keysLeft() const { return keysLeft_; }
  // Ends the entry where it is (if a key has not) and gives the line.
  Text takeLine();

  bool ended() const { return ended_; }
  // Set when the user ended the input (Ctrl+D) instead of the entry (Enter).
  bool endOfInput() const { return endOfInput_; }

 private:
  void end();
  void awaitKey();
  bool reshaped(ScreenInfo& now);
  void takeNewShape(const ScreenInfo& now);
  void redrawInNewShape(const ScreenInfo& now);
  bool act(uint32_t code);
  std::string characterText(uint32_t code) const;
  void recall(int64_t step);
  void replaceLine(const std::string& text);
  void insert(const std::string& characters);
  void erase(int64_t count);
  void redraw(std::string_view bytes, int64_t advance);
  void moveTo(std::size_t at);
  void moveBy(int64_t cells);
  // Where the character before or after the byte `at` of the line starts
  // or ends; one byte each way on a 437 console.
  std::size_t characterBefore(std::size_t at) const;
  std::size_t characterAfter(std::size_t at) const;
  bool startsWithMark(std::string_view bytes) const;
  // The cells the bytes take when written from `column`: a byte each on a
  // 437 console.
  int64_t cellsOf(std::string_view bytes, int64_t column);
  // The cells from the line's start to the byte `at`, and from the cursor.
  int64_t cellsBefore(std::size_t at);
  int64_t cellsTo(std::size_t at);
  // The place in the line `cells` from its start, or the nearest before it.
  std::size_t placeAtCells(int64_t cells);
  int64_t cursorColumn();
  void place(int64_t index);
  void readCursor();
  int64_t width();

  ConsoleDevice& device_;
  ConsoleWriter& writer_;
  KeyReader& keys_;
  // The writer's screen; none when the output is written as bytes.
  Screen* const screen_;
  const bool drawing_;
  const bool acceptsEndOfInput_;
  const bool utf8_;
  bool wasVisible_ = false;
  bool ended_ = false;
  bool endOfInput_ = false;
  bool keysLeft_ = false;
  std::size_t mostBytes_ = 0;
  std::string line_;
  int64_t position_ = 0;  // the cursor's place in the line, 0 to its length
  int64_t cursor_ = 0;
  int64_t startColumn_ = 0;  // the column the line starts on
  ScreenInfo atWait_;        // the buffer while the editor waits for a key
  const std::vector<std::string>* history_ = nullptr;
  std::size_t recalled_ = 0;  // the history line shown; its size: the line being typed
  std::string typed_;         // the line being typed, while an older one is shown
};

}  // namespace zopl
