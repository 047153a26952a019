// ScreenBuffer: the screen model of cells, window, cursor and scroll.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "console/screen.h"

namespace zopl {

// Which part of the screen buffer rows() shows.
enum class ScreenPart { buffer, window };

// A console screen buffer in memory: rows of cells, a window that may show
// only part of it, a cursor with its visibility and the attribute of new
// text. It does what a console does to its buffer and nothing else; the
// emulated console and the POSIX terminal both keep their screen in one.
class ScreenBuffer {
 public:
  // A buffer of the given size whose window shows all of it.
  explicit ScreenBuffer(int16_t width = fallbackScreenWidth, int16_t height = fallbackScreenHeight);
  // A buffer whose window shows only the given rows and columns.
  ScreenBuffer(int16_t width, int16_t height, CellRect window);

  int16_t width() const { return width_; }
  int16_t height() const { return height_; }
  CellRect window() const { return window_; }
  CellPosition cursor() const { return cursor_; }
  bool cursorVisible() const { return cursorVisible_; }
  uint16_t attribute() const { return attribute_; }
  // Size, cursor, attribute and window, as a console query reports them.
  ScreenInfo info() const;

  // A position outside the buffer leaves the cursor where it is.
  void setCursorPosition(CellPosition position);
  void setCursorVisible(bool visible) { cursorVisible_ = visible; }
  void setAttribute(uint16_t attribute) { attribute_ = attribute; }

  // The console operations on cells, with the meaning Screen gives
  // them; what falls outside the buffer is cut off.
  void writeCells(CellPosition at, std::string_view bytes, uint16_t attribute);
  void writeCharacters(CellPosition at, std::span<const ScreenCell> cells);
  void scrollUp(CellRect area, int rows, uint16_t fillAttribute);
  void fillCharacters(CellPosition at, int count, char character);
  void fillAttributes(CellPosition at, int count, uint16_t attribute);
  // Puts bytes into the buffer from a position, in reading order and in the
  // current attribute, as if written earlier.
  void preset(CellPosition at, std::string_view bytes);

  // Shows another part of the buffer; false (nothing changed) when it does
  // not fit the buffer.
  bool placeWindow(CellRect window);
  // Changes the buffer size, keeping the content at the top left; the window
  // and the cursor are pulled inside the new buffer.
  void resize(int16_t width, int16_t height);
  // Changes the size as a terminal's user does, the window all of the
  // buffer: a lower one keeps the rows around the cursor, moving the content
  // up when the cursor would fall off the bottom.
  void resizeAroundCursor(int16_t width, int16_t height);

  // The cells of one row, left to right; the row must lie in the buffer.
  std::span<const ScreenCell> row(int32_t row) const {
    return {&at(0, row), static_cast<size_t>(width_)};
  }
  std::span<ScreenCell> row(int32_t row) { return {&at(0, row), static_cast<size_t>(width_)}; }
  // A blank in the default colours outside the buffer.
  ScreenCell cell(CellPosition position) const;
  // The screen as text, one string per row, trailing spaces dropped: a byte
  // cell as its byte, a character as UTF-8 (its mark after it).
  std::vector<std::string> rows(ScreenPart part = ScreenPart::buffer) const;

 private:
  bool inBuffer(int32_t column, int32_t row) const {
    return column >= 0 && column < width_ && row >= 0 && row < height_;
  }
  size_t rowStart(int32_t row) const {
    const int32_t stored = row + firstRow_;
    return static_cast<size_t>(stored < height_ ? stored : stored - height_) * width_;
  }
  ScreenCell& at(int32_t column, int32_t row) { return cells_[rowStart(row) + column]; }
  const ScreenCell& at(int32_t column, int32_t row) const { return cells_[rowStart(row) + column]; }
  // A character two columns wide that a write from `from` to `to` cut in
  // half loses its other half, as on a terminal.
  void mendCutCharacters(int32_t row, int32_t from, int32_t to);
  template <typename Change>
  void fillCells(CellPosition from, int count, Change change);

  int16_t width_;
  int16_t height_;
  // Row by row; the buffer's top row is stored at firstRow_, so that moving
  // the whole buffer up only moves where it starts.
  std::vector<ScreenCell> cells_;
  int32_t firstRow_ = 0;
  CellRect window_;
  uint32_t shapeChanges_ = 0;
  CellPosition cursor_;
  bool cursorVisible_ = true;
  uint16_t attribute_ = defaultAttribute;
};

}  // namespace zopl
