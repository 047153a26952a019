// VtRenderer: the screen model to VT bytes, only what changed, one write per flush.
#include "terminal/vt_renderer.h"

#include <algorithm>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zopl {
namespace {

constexpr uint16_t reverseVideo = 0x4000;
constexpr uint16_t underscore = 0x8000;
// The attribute bits that change how a cell looks.
constexpr uint16_t shownBits = 0x00FF | reverseVideo | underscore;
// Unchanged cells between two changes are written again when there are at
// most this many: that costs about as much as moving the cursor over them.
constexpr int rewrittenGap = 4;

constexpr ScreenCell blankCell{' ', defaultAttribute};
// What shown_ holds for a cell whose look is not known: no cell of the model
// looks like it, so it is always drawn.
constexpr ScreenCell unknownCell{'\0', 0xFFFF};

// The console's colour bits (blue 1, green 2, red 4) as an ANSI colour
// number (red 1, green 2, blue 4).
int ansiColour(uint16_t bits) {
  return ((bits & 1) << 2) | (bits & 2) | ((bits & 4) >> 2);
}

// A cell's look in one word: everything but the attribute bits that do not show.
constexpr uint64_t lookMask = __builtin_bit_cast(
    uint64_t, ScreenCell(char32_t{0xFFFFFFFF}, '\xFF', static_cast<CellKind>(0xFF), shownBits));

bool looksLike(const ScreenCell& cell, const ScreenCell& shown) {
  return (__builtin_bit_cast(uint64_t, cell) & lookMask) == __builtin_bit_cast(uint64_t, shown);
}

ScreenCell shownCell(ScreenCell cell) {
  cell.attribute &= shownBits;
  return cell;
}

void appendNumber(std::string& out, int value) {
  out += std::to_string(value);
}

// The bits of a cell that a plain cell in a shown attribute has as that
// attribute's blank has them: all but its byte and the attribute bits that
// do not show. A plain cell is a byte cell of printable ASCII with no mark.
constexpr uint64_t plainMask = lookMask & ~__builtin_bit_cast(uint64_t, ScreenCell('\xFF', 0));

uint64_t plainBits(uint16_t attribute) {
  return __builtin_bit_cast(uint64_t, ScreenCell('\0', attribute));
}

bool isPlain(const ScreenCell& cell, uint64_t plain) {
  return (__builtin_bit_cast(uint64_t, cell) & plainMask) == plain &&
         static_cast<uint8_t>(cell.byte - 32) < 95;
}

// The first column from `from` whose cell does not look like the one shown;
// `width` when there is none.
int firstDifference(std::span<const ScreenCell> cells, std::span<const ScreenCell> shown, int from,
                    int width) {
  int column = from;
#if defined(__SSE2__)
  // Two cells at a time: most rows are looked at only to find them unchanged.
  const __m128i mask = _mm_set1_epi64x(static_cast<long long>(lookMask));
  for (; column + 2 <= width; column += 2) {
    const __m128i now = _mm_and_si128(
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(cells.data() + column)), mask);
    const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(shown.data() + column));
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(now, before)) != 0xFFFF) break;
  }
#endif
  while (column < width && looksLike(cells[column], shown[column])) ++column;
  return column;
}

// What the terminal must receive to show a cell that is not plain ASCII.
void appendCell(std::string& out, const ScreenCell& cell, TerminalCharset charset) {
  if (cell.kind() == CellKind::byte) {
    appendGlyph(out, static_cast<uint8_t>(cell.byte), charset);
    return;
  }
  if (charset != TerminalCharset::utf8) {
    // One '?' a column, so that the columns stay where they are.
    out += '?';
    return;
  }
  // The left half drew the whole character.
  if (cell.kind() == CellKind::wideRight) return;
  appendUtf8(out, cell.character());
  if (cell.mark() != 0) appendUtf8(out, cell.mark());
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

VtRenderer::VtRenderer(TerminalCharset charset, bool carriageReturns)
    : charset_(charset), carriageReturns_(carriageReturns) {}

std::string VtRenderer::start(int16_t width, int16_t height) {
  width = std::max<int16_t>(width, 1);
  height = std::max<int16_t>(height, 1);
  std::string out = takeOverSequence;
  out += "\x1b[0m\x1b[?7l\x1b[";
  appendNumber(out, height);
  out += ";1H";
  // Line feeds on the bottom row keep what the terminal showed in its
  // scroll-back, where a clear would lose it.
  out.append(static_cast<size_t>(height), '\n');
  out += "\x1b[H";
  showsBlank(width, height);
  return out;
}

std::string VtRenderer::start(int16_t width, int16_t height, CellPosition cursor) {
  width = std::max<int16_t>(width, 1);
  height = std::max<int16_t>(height, 1);
  const int column = std::clamp<int>(cursor.column, 0, width - 1);
  const int row = std::clamp<int>(cursor.row, 0, height - 1);
  std::string out = takeOverSequence;
  out += "\x1b[0m\x1b[?7l\x1b[";
  appendNumber(out, row + 1);
  out += ';';
  appendNumber(out, column + 1);
  // From the cursor to the end of the screen the terminal is as blank as the
  // model; before it the cells are the shell's.
  out += "H\x1b[J";
  showsBlank(width, height);
  cursorColumn_ = column;
  cursorRow_ = row;
  rowsAbove_ = row + (column > 0 ? 1 : 0);
  return out;
}

void VtRenderer::invalidate() {
  known_ = false;
}

void VtRenderer::clearTerminal(std::string& out, int16_t width, int16_t height) {
  // Also after a stop, which handed the terminal back.
  out += takeOverSequence;
  out += "\x1b[0m\x1b[?7l\x1b[H\x1b[2J";
  showsBlank(width, height);
}

void VtRenderer::showsBlank(int16_t width, int16_t height) {
  width_ = width;
  height_ = height;
  shown_ = ScreenBuffer(width, height);
  known_ = true;
  rowsAbove_ = 0;
  wholeScreenTaken_ = false;
  attribute_ = defaultAttribute;
  autowrap_ = false;
  cursorColumn_ = 0;
  cursorRow_ = 0;
}

std::string VtRenderer::render(const ScreenBuffer& screen, const ScrolledRows& scrolledOff) {
  std::string out;
  // Room for every row of the picture drawn whole, most often enough.
  out.reserve((scrolledOff.size() + screen.height()) * (screen.width() + 8));
  if (!known_ || screen.width() != width_ || screen.height() != height_) {
    clearTerminal(out, screen.width(), screen.height());
  }
  if (wholeScreenTaken_) forgetRowsAbove();
  // The rows that scrolled off stand above the screen: the terminal shows
  // this tall picture one window at a time, scrolling between.
  const size_t scrolled = scrolledOff.size();
  const auto pictureRow = [&](size_t row) {
    return row < scrolled ? fitted(scrolledOff[row])
                          : screen.row(static_cast<int32_t>(row - scrolled));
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

// What the shell left on those rows is not known cell by cell: every cell
// is drawn again, the blanks as an erase.
void VtRenderer::forgetRowsAbove() {
  for (int row = 0; row < rowsAbove_; ++row) {
    const std::span<ScreenCell> shown = shown_.row(row);
    std::fill(shown.begin(), shown.end(), unknownCell);
  }
  rowsAbove_ = 0;
  wholeScreenTaken_ = false;
}

int VtRenderer::firstChange(int row, std::span<const ScreenCell> cells) const {
  return firstDifference(cells, std::as_const(shown_).row(row), 0, width_);
}

std::span<const ScreenCell> VtRenderer::fitted(std::span<const ScreenCell> row) {
  if (row.size() == static_cast<size_t>(width_)) return row;
  fitted_.assign(static_cast<size_t>(width_), blankCell);
  std::copy_n(row.begin(), std::min(row.size(), fitted_.size()), fitted_.begin());
  return fitted_;
}

void VtRenderer::drawRow(std::string& out, int row, std::span<const ScreenCell> cells) {
  int column = firstChange(row, cells);
  if (column == width_) return;
  const std::span<ScreenCell> shown = shown_.row(row);
  int lastContent = width_ - 1;
  while (lastContent >= 0 && looksLike(cells[lastContent], blankCell)) --lastContent;
  while (column < width_) {
    column = firstDifference(cells, shown, column, width_);
    if (column == width_) return;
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
      if (!looksLike(cells[next], shown[next])) end = next + 1;
    }
    // A character two columns wide moves the terminal's cursor over both.
    if (end < width_ && cells[end - 1].kind() == CellKind::wideLeft) ++end;
    drawCells(out, row, cells, column, end);
    column = end;
  }
}

void VtRenderer::drawCells(std::string& out, int row, std::span<const ScreenCell> cells, int from,
                           int to) {
  moveTo(out, from, row);
  // Terminals take plain text fastest with autowrap on (tmux, for one,
  // handles every cell on its own without it); writing the last column
  // needs it off.
  setAutowrap(out, to < width_);
  const std::span<ScreenCell> shown = shown_.row(row);
  for (int column = from; column < to;) {
    const ScreenCell cell = shownCell(cells[column]);
    selectAttribute(out, cell.attribute);
    const uint64_t plain = plainBits(cell.attribute);
    if (!isPlain(cell, plain)) {
      appendCell(out, cell, charset_);
      shown[column++] = cell;
      continue;
    }
    // Printable ASCII in one attribute, most of any text, goes out as it
    // is; a cell is told plain by one compare of its word.
    int end = column + 1;
    while (end < to && isPlain(cells[end], plain)) ++end;
    const size_t at = out.size();
    out.resize(at + static_cast<size_t>(end - column));
    char* next = &out[at];
    for (; column < end; ++column) {
      *next++ = cells[column].byte;
      shown[column] = shownCell(cells[column]);
    }
  }
  // With autowrap off the cursor stays on the last column; where exactly
  // differs between terminals, so it is moved explicitly next time.
  cursorColumn_ = to < width_ ? to : -1;
}

void VtRenderer::scrollTerminal(std::string& out) {
  // New rows take the current background colour on many terminals.
  selectAttribute(out, defaultAttribute);
  moveTo(out, 0, height_ - 1);
  // From the start of a row a line feed reaches the start of the next,
  // whether or not the output settings add a carriage return to it.
  out += '\n';
  cursorColumn_ = 0;
  if (rowsAbove_ > 0) --rowsAbove_;
  shown_.scrollUp({0, 0, static_cast<int16_t>(width_ - 1), static_cast<int16_t>(height_ - 1)}, 1,
                  defaultAttribute);
}

void VtRenderer::moveTo(std::string& out, int column, int row) {
  if (column == cursorColumn_ && row == cursorRow_) return;
  if (moveByControls(out, column, row)) {
    cursorColumn_ = column;
    cursorRow_ = row;
    return;
  }
  out += "\x1b[";
  appendNumber(out, row + 1);
  out += ';';
  appendNumber(out, column + 1);
  out += 'H';
  cursorColumn_ = column;
  cursorRow_ = row;
}

// The start of the cursor's row or of one of the next few rows is a
// carriage return and line feeds away, as text goes on from one row to the
// next; a cursor move costs more bytes.
bool VtRenderer::moveByControls(std::string& out, int column, int row) {
  constexpr int mostLineFeeds = 4;
  if (column != 0 || cursorRow_ < 0 || row < cursorRow_ || row - cursorRow_ > mostLineFeeds) {
    return false;
  }
  if (cursorColumn_ != 0) {
    if (!carriageReturns_) return false;
    out += '\r';
  }
  // The target lies above the bottom row, so these line feeds only move
  // down.
  out.append(static_cast<size_t>(row - cursorRow_), '\n');
  return true;
}

void VtRenderer::selectAttribute(std::string& out, uint16_t attribute) {
  if (attribute_ == attribute) return;
  out += sgrFor(attribute);
  attribute_ = attribute;
}

void VtRenderer::setAutowrap(std::string& out, bool on) {
  if (autowrap_ == on) return;
  out += on ? "\x1b[?7h" : "\x1b[?7l";
  autowrap_ = on;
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
