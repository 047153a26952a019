#include "console/vt_renderer.h"

#include <algorithm>

namespace zopl {
namespace {

constexpr uint16_t defaultAttribute = 7;
constexpr uint16_t reverseVideo = 0x4000;
constexpr uint16_t underscore = 0x8000;
// The attribute bits that change how a cell looks.
constexpr uint16_t shownBits = 0x00FF | reverseVideo | underscore;
// Unchanged cells between two changes are written again when there are at
// most this many: that costs about as much as moving the cursor over them.
constexpr int rewrittenGap = 4;

constexpr ScreenCell blankCell{' ', defaultAttribute};

// The console's colour bits (blue 1, green 2, red 4) as an ANSI colour
// number (red 1, green 2, blue 4).
int ansiColour(uint16_t bits) {
  return ((bits & 1) << 2) | (bits & 2) | ((bits & 4) >> 2);
}

ScreenCell shownCell(ScreenCell cell) {
  cell.attribute &= shownBits;
  return cell;
}

// How a cell of the model looks on the terminal; a row shorter than the
// terminal is blank to its end.
ScreenCell shownCell(std::span<const ScreenCell> cells, int column) {
  return static_cast<size_t>(column) < cells.size() ? shownCell(cells[column]) : blankCell;
}

void appendNumber(std::string& out, int value) {
  out += std::to_string(value);
}

}  // namespace

std::string sgrFor(uint16_t attribute) {
  std::string sgr = "\x1b[0";
  const uint16_t colours = attribute & 0xFF;
  if (colours != defaultAttribute) {
    const int foreground = ansiColour(colours & 7) + ((colours & 8) != 0 ? 90 : 30);
    const int background = ansiColour((colours >> 4) & 7) + ((colours & 0x80) != 0 ? 100 : 40);
    sgr += ';';
    appendNumber(sgr, foreground);
    sgr += ';';
    appendNumber(sgr, background);
  }
  if ((attribute & reverseVideo) != 0) sgr += ";7";
  if ((attribute & underscore) != 0) sgr += ";4";
  sgr += 'm';
  return sgr;
}

VtRenderer::VtRenderer(TerminalCharset charset) : charset_(charset) {}

std::string VtRenderer::start(int16_t width, int16_t height) {
  width = std::max<int16_t>(width, 1);
  height = std::max<int16_t>(height, 1);
  std::string out = "\x1b[0m\x1b[?7l\x1b[";
  appendNumber(out, height);
  out += ";1H";
  // Line feeds on the bottom row keep what the terminal showed in its
  // scroll-back, where a clear would lose it.
  out.append(static_cast<size_t>(height), '\n');
  out += "\x1b[H";
  showsBlank(width, height);
  return out;
}

void VtRenderer::invalidate() {
  known_ = false;
}

void VtRenderer::clearTerminal(std::string& out, int16_t width, int16_t height) {
  out += "\x1b[0m\x1b[?7l\x1b[H\x1b[2J";
  showsBlank(width, height);
}

void VtRenderer::showsBlank(int16_t width, int16_t height) {
  width_ = width;
  height_ = height;
  shown_.assign(static_cast<size_t>(height), ScreenRow(static_cast<size_t>(width), blankCell));
  known_ = true;
  attribute_ = defaultAttribute;
  cursorColumn_ = 0;
  cursorRow_ = 0;
}

std::string VtRenderer::render(const ScreenBuffer& screen, const ScrolledRows& scrolledOff) {
  std::string out;
  if (!known_ || screen.width() != width_ || screen.height() != height_) {
    clearTerminal(out, screen.width(), screen.height());
  }
  // The rows that scrolled off stand above the screen: the terminal shows
  // this tall picture one window at a time, scrolling between.
  const size_t scrolled = scrolledOff.size();
  const auto pictureRow = [&](size_t row) {
    return row < scrolled ? scrolledOff[row] : screen.row(static_cast<int32_t>(row - scrolled));
  };
  bool changes = scrolled != 0;
  for (int row = 0; row < height_ && !changes; ++row) {
    changes = firstChange(row, pictureRow(row)) < width_;
  }
  // The cursor would be seen hopping over the changed cells.
  if (changes) showCursor(out, false);
  for (int row = 0; row < height_; ++row) drawRow(out, row, pictureRow(row));
  for (size_t next = height_; next < scrolled + height_; ++next) {
    scrollTerminal(out);
    drawRow(out, height_ - 1, pictureRow(next));
  }
  const CellPosition cursor = screen.cursor();
  moveTo(out, std::clamp<int>(cursor.column, 0, width_ - 1),
         std::clamp<int>(cursor.row, 0, height_ - 1));
  showCursor(out, screen.cursorVisible());
  return out;
}

int VtRenderer::firstChange(int row, std::span<const ScreenCell> cells) const {
  const ScreenRow& shown = shown_[row];
  int column = 0;
  while (column < width_ && shownCell(cells, column) == shown[column]) ++column;
  return column;
}

void VtRenderer::drawRow(std::string& out, int row, std::span<const ScreenCell> cells) {
  int column = firstChange(row, cells);
  if (column == width_) return;
  ScreenRow& shown = shown_[row];
  int lastContent = width_ - 1;
  while (lastContent >= 0 && shownCell(cells, lastContent) == blankCell) --lastContent;
  while (column < width_) {
    if (shownCell(cells, column) == shown[column]) {
      ++column;
      continue;
    }
    if (column > lastContent) {
      // Only blanks from here on: erase the rest of the row at once.
      moveTo(out, column, row);
      selectAttribute(out, defaultAttribute);
      out += "\x1b[K";
      std::fill(shown.begin() + column, shown.end(), blankCell);
      return;
    }
    int end = column + 1;
    for (int next = end; next <= lastContent && next - end <= rewrittenGap; ++next) {
      if (shownCell(cells, next) != shown[next]) end = next + 1;
    }
    drawCells(out, row, cells, column, end);
    column = end;
  }
}

void VtRenderer::drawCells(std::string& out, int row, std::span<const ScreenCell> cells, int from,
                           int to) {
  moveTo(out, from, row);
  ScreenRow& shown = shown_[row];
  for (int column = from; column < to; ++column) {
    const ScreenCell cell = shownCell(cells, column);
    selectAttribute(out, cell.attribute);
    appendGlyph(out, static_cast<uint8_t>(cell.byte), charset_);
    shown[column] = cell;
  }
  // With autowrap off the cursor stays on the last column; where exactly
  // differs between terminals, so it is moved explicitly next time.
  cursorColumn_ = to < width_ ? to : -1;
}

void VtRenderer::scrollTerminal(std::string& out) {
  // New rows take the current background colour on many terminals.
  selectAttribute(out, defaultAttribute);
  if (cursorRow_ != height_ - 1) moveTo(out, 0, height_ - 1);
  out += '\n';
  // Whether a line feed also returns the carriage depends on the terminal's
  // output settings.
  cursorColumn_ = -1;
  std::rotate(shown_.begin(), shown_.begin() + 1, shown_.end());
  std::fill(shown_.back().begin(), shown_.back().end(), blankCell);
}

void VtRenderer::moveTo(std::string& out, int column, int row) {
  if (column == cursorColumn_ && row == cursorRow_) return;
  out += "\x1b[";
  appendNumber(out, row + 1);
  out += ';';
  appendNumber(out, column + 1);
  out += 'H';
  cursorColumn_ = column;
  cursorRow_ = row;
}

void VtRenderer::selectAttribute(std::string& out, uint16_t attribute) {
  if (attribute_ == attribute) return;
  out += sgrFor(attribute);
  attribute_ = attribute;
}

void VtRenderer::showCursor(std::string& out, bool visible) {
  if (cursorShown_ == visible) return;
  out += visible ? "\x1b[?25h" : "\x1b[?25l";
  cursorShown_ = visible;
}

std::string VtRenderer::finish() const {
  std::string out = handBackSequence;
  if (known_ && cursorColumn_ != 0) out += "\r\n";
  return out;
}

}  // namespace zopl
