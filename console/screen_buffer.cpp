// ScreenBuffer: the screen model of cells, window, cursor and scroll.
#include "console/screen_buffer.h"

#include <algorithm>
#include <utility>

#include "console/code_page.h"

namespace zopl {

namespace {

// A wide character's left cell has already given its whole text, so the right half adds nothing: a
// row's text can hold fewer characters than the row has columns.
void appendShown(std::string& text, const ScreenCell& cell) {
  switch (cell.kind()) {
    case CellKind::byte:
      text += cell.byte;
      return;
    case CellKind::wideRight:
      return;
    default:
      appendUtf8(text, cell.character());
      if (cell.mark() != 0) appendUtf8(text, cell.mark());
  }
}

}  // namespace

ScreenBuffer::ScreenBuffer(int16_t width, int16_t height)
    : ScreenBuffer(width, height,
                   {0, 0, static_cast<int16_t>(width - 1), static_cast<int16_t>(height - 1)}) {}

// Sides below 1 become 1, and the window starts as the whole buffer, so a `window` that
// placeWindow refuses leaves a valid one. A width of 0 through the other constructor asks for a
// right edge of -1 and ends that way.
ScreenBuffer::ScreenBuffer(int16_t width, int16_t height, CellRect window)
    : width_(std::max<int16_t>(width, 1)),
      height_(std::max<int16_t>(height, 1)),
      cells_(static_cast<size_t>(width_) * height_),
      window_{0, 0, static_cast<int16_t>(width_ - 1), static_cast<int16_t>(height_ - 1)} {
  placeWindow(window);
}

ScreenInfo ScreenBuffer::info() const {
  ScreenInfo info;
  info.width = width_;
  info.height = height_;
  info.cursor = cursor_;
  info.attribute = attribute_;
  info.window = window_;
  info.shapeChanges = shapeChanges_;
  return info;
}

void ScreenBuffer::setCursorPosition(CellPosition position) {
  if (inBuffer(position.column, position.row)) cursor_ = position;
}

void ScreenBuffer::writeCells(CellPosition at, std::string_view bytes, uint16_t attribute) {
  if (!inBuffer(at.column, at.row)) return;
  const size_t count = std::min(bytes.size(), static_cast<size_t>(width_ - at.column));
  // One pointer serves the whole run because firstRow_ shifts whole rows only; the cells of a row
  // stay contiguous.
  ScreenCell* cells = &this->at(at.column, at.row);
  for (size_t i = 0; i < count; ++i) cells[i] = {bytes[i], attribute};
  // Runs after the copy, since it judges by what now stands at the edges of the written run.
  mendCutCharacters(at.row, at.column, at.column + static_cast<int32_t>(count));
}

void ScreenBuffer::writeCharacters(CellPosition at, std::span<const ScreenCell> cells) {
  if (!inBuffer(at.column, at.row)) return;
  const size_t count = std::min(cells.size(), static_cast<size_t>(width_ - at.column));
  std::copy_n(cells.begin(), count, &this->at(at.column, at.row));
  mendCutCharacters(at.row, at.column, at.column + static_cast<int32_t>(count));
}

// `to` is exclusive. With a wide character in columns 4 and 5, a byte written at 5 turns column 4
// into a space in its old attribute. A run that itself starts with a right half, or ends with a
// left half, leaves the neighbour on that side alone.
void ScreenBuffer::mendCutCharacters(int32_t row, int32_t from, int32_t to) {
  if (from >= to) return;
  if (from > 0 && at(from, row).kind() != CellKind::wideRight) {
    ScreenCell& before = at(from - 1, row);
    if (before.kind() == CellKind::wideLeft) before = {' ', before.attribute};
  }
  if (to < width_ && at(to - 1, row).kind() != CellKind::wideLeft) {
    ScreenCell& after = at(to, row);
    if (after.kind() == CellKind::wideRight) after = {' ', after.attribute};
  }
}

void ScreenBuffer::scrollUp(CellRect area, int rows, uint16_t fillAttribute) {
  const int32_t left = std::max<int32_t>(area.left, 0);
  const int32_t right = std::min<int32_t>(area.right, width_ - 1);
  const int32_t top = std::max<int32_t>(area.top, 0);
  const int32_t bottom = std::min<int32_t>(area.bottom, height_ - 1);
  if (left > right || top > bottom || rows <= 0) return;
  const ScreenCell blank{' ', fillAttribute};
  const bool wholeBuffer = left == 0 && right == width_ - 1 && top == 0 && bottom == height_ - 1;
  // Rows are stored as a ring: with 25 rows, scrolling by 1 moves firstRow_ from 0 to 1, and the
  // old top row, now row 24, is blanked. Scrolling by the full height or more must take the loop
  // below, as `height_ - rows` would be negative here.
  if (wholeBuffer && rows < height_) {
    firstRow_ = (firstRow_ + rows) % height_;
    for (int32_t row = height_ - rows; row < height_; ++row) {
      std::fill_n(&at(0, row), width_, blank);
    }
    return;
  }
  // Going downwards reads each source row before it is overwritten. For rows 2 to 5 moved by 2,
  // row 2 takes 4, row 3 takes 5, and 4 and 5 become blank.
  for (int32_t row = top; row <= bottom; ++row) {
    ScreenCell* target = &at(left, row);
    if (row + rows <= bottom) {
      std::copy_n(&at(left, row + rows), right - left + 1, target);
    } else {
      std::fill_n(target, right - left + 1, blank);
    }
  }
}

// Only the first row starts at from.column: in 80 columns, 5 cells from column 78 are 2 there and
// 3 on the next row. The fill ends at the last row. `change` is copied for each row, so state that
// must run on across rows has to be captured by reference.
template <typename Change>
void ScreenBuffer::fillCells(CellPosition from, int count, Change change) {
  if (!inBuffer(from.column, from.row)) return;
  for (int32_t row = from.row, column = from.column; count > 0 && row < height_; ++row) {
    const int32_t cells = std::min(count, width_ - column);
    std::for_each_n(&at(column, row), cells, change);
    count -= cells;
    column = 0;
  }
}

void ScreenBuffer::fillCharacters(CellPosition at, int count, char character) {
  fillCells(at, count, [character](ScreenCell& cell) { cell = {character, cell.attribute}; });
}

void ScreenBuffer::fillAttributes(CellPosition at, int count, uint16_t attribute) {
  fillCells(at, count, [attribute](ScreenCell& cell) { cell.attribute = attribute; });
}

void ScreenBuffer::preset(CellPosition from, std::string_view bytes) {
  size_t next = 0;
  // Capping at the cell count keeps the cast to int in range.
  fillCells(from, static_cast<int>(std::min<size_t>(bytes.size(), cells_.size())),
            [&](ScreenCell& cell) {
              cell = {bytes[next++], attribute_};
            });
}

bool ScreenBuffer::placeWindow(CellRect window) {
  if (window.left > window.right || window.top > window.bottom) return false;
  if (!inBuffer(window.left, window.top) || !inBuffer(window.right, window.bottom)) return false;
  window_ = window;
  return true;
}

void ScreenBuffer::resize(int16_t width, int16_t height) {
  width = std::max<int16_t>(width, 1);
  height = std::max<int16_t>(height, 1);
  if (width != width_ || height != height_) ++shapeChanges_;
  // The copy reads through at(), which depends on the old width_, height_ and firstRow_, so these
  // change only afterwards. It also puts the rows back in plain order, which is why firstRow_
  // returns to 0.
  std::vector<ScreenCell> cells(static_cast<size_t>(width) * height);
  for (int32_t row = 0; row < std::min(height, height_); ++row) {
    for (int32_t column = 0; column < std::min(width, width_); ++column) {
      cells[row * width + column] = at(column, row);
    }
  }
  cells_ = std::move(cells);
  firstRow_ = 0;
  width_ = width;
  height_ = height;
  const auto inside = [](int16_t value, int16_t size) {
    return std::clamp<int16_t>(value, 0, static_cast<int16_t>(size - 1));
  };
  // Clamping only pulls edges in: columns 10 to 79 become 10 to 39 at width 40, but a window does
  // not grow with the buffer.
  window_ = {inside(window_.left, width), inside(window_.top, height), inside(window_.right, width),
             inside(window_.bottom, height)};
  cursor_ = {inside(cursor_.column, width), inside(cursor_.row, height)};
}

void ScreenBuffer::resizeAroundCursor(int16_t width, int16_t height) {
  height = std::max<int16_t>(height, 1);
  // resize keeps the top rows, so the content moves up first. Going from 25 rows to 10 with the
  // cursor on row 24 scrolls by 15 and puts the cursor on row 9.
  if (cursor_.row >= height) {
    const int rows = cursor_.row - height + 1;
    scrollUp({0, 0, static_cast<int16_t>(width_ - 1), static_cast<int16_t>(height_ - 1)}, rows,
             defaultAttribute);
    cursor_.row = static_cast<int16_t>(cursor_.row - rows);
  }
  resize(width, height);
  placeWindow({0, 0, static_cast<int16_t>(width_ - 1), static_cast<int16_t>(height_ - 1)});
}

ScreenCell ScreenBuffer::cell(CellPosition position) const {
  if (!inBuffer(position.column, position.row)) return {};
  return at(position.column, position.row);
}

std::vector<std::string> ScreenBuffer::rows(ScreenPart part) const {
  const bool window = part == ScreenPart::window;
  const int32_t left = window ? window_.left : 0;
  const int32_t right = window ? window_.right : width_ - 1;
  const int32_t top = window ? window_.top : 0;
  const int32_t bottom = window ? window_.bottom : height_ - 1;
  std::vector<std::string> result;
  for (int32_t row = top; row <= bottom; ++row) {
    std::string text;
    for (int32_t column = left; column <= right; ++column) appendShown(text, at(column, row));
    // For a row of spaces the search gives npos, and npos + 1 is 0, so the text becomes empty; the
    // row still gets its entry.
    text.erase(text.find_last_not_of(' ') + 1);
    result.push_back(std::move(text));
  }
  return result;
}

}  // namespace zopl
