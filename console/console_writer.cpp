// ConsoleWriter: print and cls drawn on a screen, or written as bytes when the output has none.
#include "console/console_writer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <limits>
#include <string>

#include "console/control_bytes.h"
#include "runtime/byte_words.h"
#include "runtime/zopl_assert.h"

namespace zopl {

namespace {

using controlByte::backspace;
using controlByte::bell;
using controlByte::carriageReturn;
using controlByte::lineFeed;
using controlByte::tab;

constexpr int32_t degenerateRegionHeight = fallbackScreenHeight;
constexpr int32_t zoneWidth = 14;

// The index just past the last CR or LF of `bytes`, 0 when it has none. A
// print that leaves its line open asks for every text, so the bytes are
// looked at from the end 16 at a time.
std::size_t afterLastLineEnd(std::string_view bytes) {
  std::size_t after = bytes.size();
  // A bit for each of the 16 bytes from `at` that is a CR or LF.
  auto lineEndsAt = [&bytes](std::size_t at) {
    return sixteenEqualTo(bytes.data() + at, lineFeed, carriageReturn);
  };
  if (after >= 16) {
    for (; after >= 16; after -= 16) {
      const unsigned found = lineEndsAt(after - 16);
      if (found != 0) return after - 16 + static_cast<std::size_t>(std::bit_width(found));
    }
    // The first bytes, fewer than 16: the first block, without the bytes looked at already.
    const unsigned found = lineEndsAt(0) & ((1u << after) - 1);
    return static_cast<std::size_t>(std::bit_width(found));
  }
  while (after > 0 && bytes[after - 1] != lineFeed && bytes[after - 1] != carriageReturn) --after;
  return after;
}

CellPosition cellAt(int32_t column, int32_t row) {
  return {static_cast<int16_t>(column), static_cast<int16_t>(row)};
}

}  // namespace

// What one write knows of the console, and the bytes it has gathered.
struct ConsoleWriter::Drawing {
  int32_t width = fallbackScreenWidth;
  int32_t height = fallbackScreenHeight;
  uint16_t attribute = defaultAttribute;
  int32_t column = 0;
  int32_t row = 0;
  // Where the cursor stood after the last placing, to see whether it moved.
  int32_t placedColumn = 0;
  int32_t placedRow = 0;
  bool windowMoved = false;
  std::array<char, 1024> gathered;
  int32_t gatheredCount = 0;
};

ConsoleWriter::ConsoleWriter(ConsoleDevice& device) : device_(device) {}

void ConsoleWriter::setUp() {
  if (isSetUp_) return;
  isSetUp_ = true;
  ScreenInfo info;
  const bool known = captureArea(info);
  region_.height = stream_ != nullptr ? degenerateRegionHeight : area_.bottom - area_.top + 1;
  columnCounter_ = known ? info.cursor.column : 0;
  zoneWidth_ = consoleWidth_;
}

bool ConsoleWriter::captureArea(ScreenInfo& info) {
  screen_ = device_.outputScreen();
  const bool known = screen_ != nullptr && screen_->queryScreen(info);
  if (known) {
    area_ = {0, info.window.top, static_cast<int16_t>(info.width - 1), info.window.bottom};
    consoleWidth_ = info.width;
  } else {
    area_ = {};
    consoleWidth_ = 0;
  }
  region_.top = area_.top;
  const bool degenerate = area_.left == area_.right || area_.top == area_.bottom;
  stream_ = degenerate ? &device_ : nullptr;
  if (isSetUp_ && !degenerate && screen_->windowIsWholeBuffer()) {
    region_.height = area_.bottom - area_.top + 1;
  }
  return known;
}

bool ConsoleWriter::regionMatchesWindow() const {
  return region_.height == area_.bottom - area_.top + 1;
}

int32_t ConsoleWriter::regionBottom(const Drawing& drawing) const {
  return std::min(region_.top + region_.height - 1, drawing.height - 1);
}

bool ConsoleWriter::isByteStream() {
  setUp();
  return stream_ != nullptr;
}

Screen* ConsoleWriter::screen() {
  return isByteStream() ? nullptr : screen_;
}

const ConsoleArea& ConsoleWriter::area() {
  setUp();
  return area_;
}

void ConsoleWriter::refreshArea() {
  setUp();
  ScreenInfo info;
  captureArea(info);
}

const OutputRegion& ConsoleWriter::region() {
  setUp();
  return region_;
}

int64_t ConsoleWriter::areaWidth() {
  const ConsoleArea& shown = area();
  const int64_t width = int64_t{shown.right} - shown.left + 1;
  return width > 0 ? width : 1;
}

std::optional<int64_t> ConsoleWriter::cursorPlace() {
  ScreenInfo info;
  Screen* screen = device_.outputScreen();
  if (screen == nullptr || !screen->queryScreen(info)) return std::nullopt;
  return int64_t{info.cursor.row} * areaWidth() + info.cursor.column + (pendingLineFeed_ ? 1 : 0);
}

bool ConsoleWriter::moveCursorTo(int64_t place) {
  pendingLineFeed_ = false;
  joinable_.reset();
  const int64_t bottom = area().bottom;
  const int64_t width = areaWidth();
  if (place == (bottom + 1) * width) {
    setCursorCell(width - 1, bottom);
    writeConsole("\r\n", 0);
    return true;
  }
  // A place off the buffer (text scrolled off its top) is refused.
  if (place >= 0) setCursorCell(place % width, place / width);
  return false;
}

void ConsoleWriter::setCursorCell(int64_t column, int64_t row) {
  if (row > std::numeric_limits<int16_t>::max() || screen_ == nullptr) return;
  screen_->setCursorPosition({static_cast<int16_t>(column), static_cast<int16_t>(row)});
}

void ConsoleWriter::writeConsole(std::string_view bytes, uint32_t flags) {
  if (bytes.empty() && (flags & writeEvenIfEmpty) == 0) return;
  setUp();
  if (stream_ != nullptr) {
    if (!bytes.empty()) stream_->writeRaw(bytes);
    return;
  }
  Drawing drawing = beginDrawing();
  if (joinable_ && (joinable_->cursorAfter.column != drawing.column ||
                    joinable_->cursorAfter.row != drawing.row)) {
    joinable_.reset();
  }
  performOwedLineFeed(drawing);
  drawing.placedColumn = drawing.column;
  drawing.placedRow = drawing.row;
  for (char byte : bytes) processByte(drawing, byte);
  finishDrawing(drawing);
}

ConsoleWriter::Drawing ConsoleWriter::beginDrawing() {
  Drawing drawing;
  ScreenInfo info;
  // Drawn only on a screen whose area was captured: a stream never gets here.
  ZOPL_ASSERT(screen_ != nullptr);
  Screen& screen = *screen_;
  // A window that is the whole console may have changed size since the last write.
  const bool known = screen.windowIsWholeBuffer() ? captureArea(info) : screen.queryScreen(info);
  // The write ends on the screen it began on, even if the device gave its
  // screen up meanwhile; the capture at its end sees that.
  screen_ = &screen;
  if (known && info.width > 0 && info.height > 0) {
    drawing.width = info.width;
    drawing.height = info.height;
    drawing.attribute = info.attribute;
    drawing.column = std::clamp<int32_t>(info.cursor.column, 0, drawing.width - 1);
    drawing.row = std::clamp<int32_t>(info.cursor.row, 0, drawing.height - 1);
  } else {
    drawing.row = region_.top;
  }
  return drawing;
}

void ConsoleWriter::performOwedLineFeed(Drawing& drawing) {
  if (!pendingLineFeed_) return;
  pendingLineFeed_ = false;
  drawing.column = 0;
  ++drawing.row;
  scrollIntoRegion(drawing);
}

void ConsoleWriter::processByte(Drawing& drawing, char byte) {
  switch (byte) {
    case bell:
      // What came before the bell is on the screen while the tone sounds.
      placeGathered(drawing);
      device_.beep(bellFrequency, bellMilliseconds);
      return;
    case backspace:
      placeGathered(drawing);
      joinable_.reset();
      if (drawing.column > 0) --drawing.column;
      return;
    case tab: {
      // UTF-8 bytes are not columns: the column is known once they are placed.
      if (codePage_ == ConsoleCodePage::utf8) placeGathered(drawing);
      const int32_t column = (drawing.column + drawing.gatheredCount) % drawing.width;
      for (int32_t spaces = 8 - column % 8; spaces > 0; --spaces) gather(drawing, ' ');
      return;
    }
    case lineFeed:
      placeGathered(drawing);
      joinable_.reset();
      drawing.column = 0;
      // Past two buffer heights more line feeds scroll nothing more away.
      if (drawing.row - regionBottom(drawing) <= 2 * drawing.height) ++drawing.row;
      return;
    case carriageReturn:
      placeGathered(drawing);
      joinable_.reset();
      drawing.column = 0;
      return;
    default:
      gather(drawing, byte);
  }
}

void ConsoleWriter::gather(Drawing& drawing, char byte) {
  if (drawing.gatheredCount == static_cast<int32_t>(drawing.gathered.size())) {
    if (codePage_ == ConsoleCodePage::utf8) {
      placeCharacters(drawing, true);
    } else {
      placeGathered(drawing);
    }
  }
  drawing.gathered[drawing.gatheredCount++] = byte;
}

void ConsoleWriter::placeGathered(Drawing& drawing) {
  if (codePage_ == ConsoleCodePage::utf8) {
    placeCharacters(drawing, false);
    return;
  }
  int32_t placed = 0;
  while (placed < drawing.gatheredCount) {
    scrollIntoRegion(drawing);
    const int32_t count = std::min(drawing.width - drawing.column, drawing.gatheredCount - placed);
    screen_->writeCells(cellAt(drawing.column, drawing.row),
                        std::string_view(drawing.gathered.data() + placed, count),
                        drawing.attribute);
    placed += count;
    drawing.column += count;
    if (drawing.column >= drawing.width) {
      drawing.column = 0;
      ++drawing.row;
    }
  }
  drawing.gatheredCount = 0;
  drawing.placedColumn = drawing.column;
  drawing.placedRow = drawing.row;
}

void ConsoleWriter::placeCharacters(Drawing& drawing, bool keepCutOff) {
  std::string_view bytes(drawing.gathered.data(), static_cast<size_t>(drawing.gatheredCount));
  const size_t kept = keepCutOff ? cutOffUtf8(bytes) : 0;
  bytes.remove_suffix(kept);
  const ScreenCell blank{' ', drawing.attribute};
  while (!bytes.empty()) {
    const Utf8Character read = readUtf8(bytes);
    const auto first = static_cast<uint8_t>(bytes.front());
    bytes.remove_prefix(read.length);
    ScreenCell cell{static_cast<char>(first), drawing.attribute};
    int32_t columns = 1;
    if (read.valid && read.character >= 0x80) {
      columns = characterColumns(read.character);
      if (columns == 0) {
        joinMark(drawing, read.character);
        continue;
      }
      const int byte = codePage437Byte(read.character);
      cell = ScreenCell(read.character, byte >= 0 ? static_cast<char>(byte) : '?',
                        columns == 2 ? CellKind::wideLeft : CellKind::character, drawing.attribute);
    }
    if (drawing.column + columns > drawing.width) {
      // A wide character is never split across rows: the last column stays blank.
      if (segment_.empty()) {
        scrollIntoRegion(drawing);
        segmentAt_ = cellAt(drawing.column, drawing.row);
      }
      segment_.push_back(blank);
      placeSegment(drawing);
      drawing.column = 0;
      ++drawing.row;
    }
    if (segment_.empty()) {
      scrollIntoRegion(drawing);
      segmentAt_ = cellAt(drawing.column, drawing.row);
    }
    segment_.push_back(cell);
    if (columns == 2) {
      cell.setKind(CellKind::wideRight);
      segment_.push_back(cell);
    }
    drawing.column += columns;
    if (drawing.column >= drawing.width) {
      placeSegment(drawing);
      drawing.column = 0;
      ++drawing.row;
    }
  }
  placeSegment(drawing);
  std::copy_n(drawing.gathered.data() + drawing.gatheredCount - kept, kept,
              drawing.gathered.data());
  drawing.gatheredCount = static_cast<int32_t>(kept);
  drawing.placedColumn = drawing.column;
  drawing.placedRow = drawing.row;
}

// Writes the row built so far; its last character stays joinable.
void ConsoleWriter::placeSegment(Drawing& drawing) {
  if (segment_.empty()) return;
  screen_->writeCharacters(segmentAt_, segment_);
  Joinable last;
  last.count = segment_.back().kind() == CellKind::wideRight && segment_.size() >= 2 ? 2 : 1;
  const size_t first = segment_.size() - static_cast<size_t>(last.count);
  std::copy_n(segment_.begin() + static_cast<std::ptrdiff_t>(first), last.count, last.cells);
  last.at = cellAt(segmentAt_.column + static_cast<int32_t>(first), segmentAt_.row);
  const int32_t after = segmentAt_.column + static_cast<int32_t>(segment_.size());
  last.cursorAfter =
      after >= drawing.width ? cellAt(0, segmentAt_.row + 1) : cellAt(after, segmentAt_.row);
  joinable_ = last;
  segment_.clear();
}

// A mark joins the character before it: the one being placed, or the one
// placed last; with none, it stands over a blank of its own.
void ConsoleWriter::joinMark(Drawing& drawing, char32_t mark) {
  const auto join = [mark](ScreenCell& cell) {
    if (cell.kind() == CellKind::byte) {
      // A byte with a mark is drawn as the character its glyph is.
      const ScreenCell glyph(codePage437Glyph(static_cast<uint8_t>(cell.byte)), cell.byte,
                             CellKind::character, cell.attribute);
      if (ScreenCell marked = glyph; marked.addMark(mark)) cell = marked;
      return;
    }
    cell.addMark(mark);
  };
  if (!segment_.empty()) {
    const size_t last = segment_.size() - 1;
    join(segment_[segment_.back().kind() == CellKind::wideRight && last > 0 ? last - 1 : last]);
    return;
  }
  if (joinable_) {
    join(joinable_->cells[0]);
    screen_->writeCharacters(joinable_->at, std::span(joinable_->cells, joinable_->count));
    return;
  }
  ScreenCell cell(U' ', ' ', CellKind::character, drawing.attribute);
  join(cell);
  scrollIntoRegion(drawing);
  segmentAt_ = cellAt(drawing.column, drawing.row);
  segment_.push_back(cell);
  if (++drawing.column >= drawing.width) {
    placeSegment(drawing);
    drawing.column = 0;
    ++drawing.row;
  }
}

void ConsoleWriter::finishDrawing(Drawing& drawing) {
  const bool moved = drawing.column != drawing.placedColumn || drawing.row != drawing.placedRow;
  if (drawing.gatheredCount > 0) {
    placeGathered(drawing);
  } else if (moved) {
    scrollIntoRegion(drawing);
  }
  // Text that filled the bottom row up to the right edge owes its line feed
  // to the next output instead of scrolling now.
  if (drawing.column == 0 && drawing.row == regionBottom(drawing) + 1) {
    drawing.column = drawing.width - 1;
    drawing.row = regionBottom(drawing);
    pendingLineFeed_ = true;
  }
  screen_->setCursorPosition(cellAt(drawing.column, drawing.row));
  if (drawing.windowMoved) {
    screen_->setWindow({area_.left, static_cast<int16_t>(region_.top), area_.right,
                        static_cast<int16_t>(regionBottom(drawing))});
  }
  ScreenInfo info;
  captureArea(info);
}

void ConsoleWriter::scrollIntoRegion(Drawing& drawing) {
  if (drawing.row > regionBottom(drawing)) scroll(drawing, drawing.row - regionBottom(drawing));
}

void ConsoleWriter::scroll(Drawing& drawing, int32_t rows) {
  joinable_.reset();
  const CellRect buffer{0, 0, static_cast<int16_t>(drawing.width - 1),
                        static_cast<int16_t>(drawing.height - 1)};
  if (regionMatchesWindow()) {
    const int32_t moved = std::min(std::max(drawing.height - 1 - regionBottom(drawing), 0), rows);
    if (moved > 0) {
      region_.top += moved;
      rows -= moved;
      drawing.windowMoved = true;
    }
    if (rows == 0) return;
    if (drawing.height <= rows) {
      blankRows(region_.top, regionBottom(drawing), drawing.width, drawing.attribute);
    } else {
      screen_->scrollUp(buffer, rows, drawing.attribute);
    }
  } else if (regionBottom(drawing) - region_.top + 1 <= rows) {
    blankRows(region_.top, regionBottom(drawing), drawing.width, drawing.attribute);
  } else {
    screen_->scrollUp({0, static_cast<int16_t>(region_.top), buffer.right,
                       static_cast<int16_t>(regionBottom(drawing))},
                      rows, drawing.attribute);
  }
  drawing.row = regionBottom(drawing);
}

void ConsoleWriter::blankRows(int32_t top, int32_t bottom, int32_t width, uint16_t attribute) {
  if (bottom < top) return;
  const int32_t count = (bottom - top + 1) * width;
  screen_->fillCharacters(cellAt(0, top), count, ' ');
  screen_->fillAttributes(cellAt(0, top), count, attribute);
}

// The bytes counted in the column, then what the flags ask for. A line end
// before the first set-up sets the writer up, and to a byte stream takes the
// inline path after all. (An empty print that leaves the line open must not
// touch the device, so it sets up nothing.)
void ConsoleWriter::printCounted(std::string_view bytes, int32_t flags) {
  if (!isSetUp_ && printEndsLine(flags)) {
    setUp();
    if (stream_ != nullptr) {
      printText(bytes, flags);
      return;
    }
  }
  writeCounted(bytes);
  if (printEndsLine(flags)) {
    writeCounted(device_.lineEnd());
  } else if ((flags & printNextZone) != 0) {
    advanceToZone();
  }
}

void ConsoleWriter::writeCounted(std::string_view bytes) {
  writeConsole(bytes, 0);
  countColumns(bytes);
}

// The column is what follows the last line end of the run, or the old
// column plus the whole drawing.
void ConsoleWriter::countColumns(std::string_view bytes) {
  if (bytes.empty()) return;
  const std::size_t after = afterLastLineEnd(bytes);
  const auto tail = static_cast<int64_t>(bytes.size() - after);
  int64_t count = after == 0 ? int64_t{columnCounter_} + tail : tail;
  if (consoleWidth_ != 0) {
    count %= consoleWidth_;
  } else if (count > std::numeric_limits<int32_t>::max()) {
    // Without a width only the column within a zone matters.
    count %= zoneWidth;
  }
  columnCounter_ = static_cast<int32_t>(count);
}

void ConsoleWriter::advanceToZone() {
  setUp();
  const int64_t column = columnCounter_;
  int64_t zone = (column + zoneWidth) / zoneWidth * zoneWidth + 1;
  if (zoneWidth_ != 0 && zone > zoneWidth_ - zoneWidth) zone = 1;
  if (zone > column + 1) {
    writeCounted(std::string(static_cast<size_t>(zone - column - 1), ' '));
  } else {
    writeCounted(device_.lineEnd());
  }
}

void ConsoleWriter::clearScreen(int32_t mode) {
  setUp();
  if (stream_ != nullptr) {
    if (mode != 1) stream_->clearStream();
    return;
  }
  if (mode == 1) return;
  const bool regionOnly = mode == clearDefaultMode || mode == 2;
  const int32_t first = regionOnly ? region_.top : area_.top;
  int32_t last = regionOnly ? region_.top + region_.height - 1 : area_.bottom;
  uint16_t attribute = defaultAttribute;
  ScreenInfo info;
  if (screen_->queryScreen(info)) {
    attribute = info.attribute;
    last = std::min<int32_t>(last, info.height - 1);
  }
  const int32_t width = area_.right - area_.left + 1;
  for (int32_t row = last; row >= first; --row) {
    screen_->fillAttributes(cellAt(area_.left, row), width, attribute);
    screen_->fillCharacters(cellAt(area_.left, row), width, ' ');
  }
  screen_->setCursorPosition(cellAt(area_.left, first));
  pendingLineFeed_ = false;
  joinable_.reset();
  columnCounter_ = 0;
}

}  // namespace zopl
