// LineEditor: one line edited on the console, fed one key at a time.
#include "console/line_editor.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <optional>
#include <string>

#include "console/code_page.h"
#include "console/console_writer.h"
#include "console/control_bytes.h"
#include "console/key_buffer.h"

namespace zopl {
namespace {

constexpr int32_t tabStop = 8;
constexpr uint32_t ctrlD = controlByte::endOfTransmission;

}  // namespace

LineEditor::LineEditor(ConsoleDevice& device, ConsoleWriter& writer, KeyReader& keys,
                       bool acceptsEndOfInput)
    : device_(device),
      writer_(writer),
      keys_(keys),
      screen_(writer_.screen()),
      drawing_(screen_ != nullptr),
      acceptsEndOfInput_(acceptsEndOfInput),
      utf8_(writer_.codePage() == ConsoleCodePage::utf8) {}

void LineEditor::start() {
  if (history_ != nullptr) recalled_ = history_->size();
  wasVisible_ = drawing_ && screen_->cursorVisible();
  if (drawing_) {
    screen_->setCursorVisible(false);
    writer_.writeConsole(line_, 0);
    screen_->setCursorVisible(true);
  }
  awaitKey();
  startColumn_ = cursorColumn();
}

bool LineEditor::feed(uint32_t code) {
  if (ended_) return false;
  try {
    ScreenInfo now;
    if (reshaped(now)) takeNewShape(now);
    if (act(code)) {
      awaitKey();
      return true;
    }
  } catch (const std::bad_alloc&) {
    line_.clear();
  }
  end();
  return false;
}

bool LineEditor::feedBufferedKeys(std::size_t most) {
  keysLeft_ = false;
  uint32_t code = 0;
  for (std::size_t fed = 0; !ended_ && fed < most; ++fed) {
    if (!keys_.tryTakeKey(code)) break;
    if (!feed(code)) return false;
  }
  if (!ended_ && keys_.bufferedCount() > 0) {
    keysLeft_ = true;
    return true;
  }
  // A resize with no key after it is drawn too: a terminal may tell of one
  // after the keys typed in the new size.
  ScreenInfo now;
  if (!ended_ && reshaped(now)) {
    takeNewShape(now);
    awaitKey();
  }
  return !ended_;
}

Text LineEditor::takeLine() {
  end();
  return Text(std::move(line_));
}

// The cursor goes to the end of the text and its visibility is put back.
void LineEditor::end() {
  if (ended_) return;
  ended_ = true;
  if (!drawing_) return;
  moveBy(cellsTo(line_.size()));
  screen_->setCursorVisible(wasVisible_);
}

// What the next key is measured against: where the cursor stands and the
// buffer's shape while the editor waits.
void LineEditor::awaitKey() {
  readCursor();
  atWait_ = {};
  if (drawing_) screen_->queryScreen(atWait_);
}

// Whether the buffer changed shape during the wait, as a terminal's does
// when it is resized: a size and its way back count too.
bool LineEditor::reshaped(ScreenInfo& now) {
  if (!drawing_ || !screen_->queryScreen(now)) return false;
  return now.width != atWait_.width || now.height != atWait_.height ||
         now.shapeChanges != atWait_.shapeChanges;
}

// A screen model that counts its changes of shape moves its cells as
// redrawInNewShape knows; a console that does not (Windows, which wraps its
// text anew) moved the entry with its cursor, so the place is read again.
void LineEditor::takeNewShape(const ScreenInfo& now) {
  if (now.shapeChanges != atWait_.shapeChanges) {
    redrawInNewShape(now);
    return;
  }
  writer_.refreshArea();
  readCursor();
  startColumn_ = std::min(startColumn_, width() - 1);
}

// The resize moved the rows as one, by as many as the cursor's row moved,
// and kept each cell's column, cut off at a narrower width. What is left of
// the entry there is blanked, and the entry drawn again whole from its
// start, wrapped at the new width, the cursor at its place in it.
void LineEditor::redrawInNewShape(const ScreenInfo& now) {
  const int64_t oldWidth = width();
  const auto rowOf = [oldWidth](int64_t index) {  // rounded down, also above the buffer
    return index >= 0 ? index / oldWidth : -((oldWidth - 1 - index) / oldWidth);
  };
  const auto columnOf = [&](int64_t index) { return index - rowOf(index) * oldWidth; };
  const int64_t rowsMoved = int64_t{now.cursor.row} - atWait_.cursor.row;
  const int64_t start = cursor_ - cellsBefore(static_cast<std::size_t>(position_));
  const int64_t last = start + cellsBefore(line_.size()) - 1;
  writer_.refreshArea();
  const int64_t newWidth = width();
  const int64_t startRow = rowOf(start) + rowsMoved;
  const int64_t lastRow = rowOf(last) + rowsMoved;
  for (int64_t row = std::max<int64_t>(startRow, 0); last >= start && row <= lastRow; ++row) {
    const int64_t from = row == startRow ? columnOf(start) : 0;
    const int64_t to = std::min(row == lastRow ? columnOf(last) : oldWidth - 1, newWidth - 1);
    if (from <= to && row < now.height) {
      screen_->fillCharacters({static_cast<int16_t>(from), static_cast<int16_t>(row)},
                              static_cast<int>(to - from + 1), ' ');
    }
  }
  startColumn_ = std::min(columnOf(start), newWidth - 1);
  place(std::max<int64_t>(startRow, 0) * newWidth + startColumn_);
  redraw(line_, cellsBefore(static_cast<std::size_t>(position_)));
}

// False when the key ends the entry.
bool LineEditor::act(uint32_t code) {
  const int64_t length = static_cast<int64_t>(line_.size());
  const auto here = static_cast<std::size_t>(position_);
  if ((code >= 32 && code <= 255) || keyCode::isUnicodeCharacter(code)) {
    const std::string text = characterText(code);
    if (!text.empty()) insert(text);
    return true;
  }
  if (code == ctrlD && acceptsEndOfInput_ && line_.empty()) {
    endOfInput_ = true;
    return false;
  }
  switch (code) {
    case keyCode::tab:
      insert(std::string(tabStop - cellsBefore(here) % tabStop, ' '));
      break;
    case keyCode::backspace:
      if (position_ > 0) {
        moveTo(characterBefore(here));
        erase(static_cast<int64_t>(here) - position_);
      }
      break;
    case keyCode::deleteKey:
      if (position_ < length) {
        erase(static_cast<int64_t>(characterAfter(here)) - position_);
      } else {
        device_.beep(bellFrequency, bellMilliseconds);
      }
      break;
    case keyCode::escape:
      moveTo(0);
      erase(length);
      break;
    case keyCode::left:
      if (position_ > 0) moveTo(characterBefore(here));
      break;
    case keyCode::right:
      if (position_ < length) moveTo(characterAfter(here));
      break;
    case keyCode::home:
      moveTo(0);
      break;
    case keyCode::end:
      moveTo(line_.size());
      break;
    case keyCode::up:
      if (history_ != nullptr) {
        recall(-1);
      } else if (const int64_t before = cellsBefore(here); before >= width()) {
        moveTo(placeAtCells(before - width()));
      }
      break;
    case keyCode::down:
      if (history_ != nullptr) {
        recall(1);
      } else if (const int64_t after = cellsBefore(here) + width();
                 after <= cellsBefore(line_.size())) {
        moveTo(placeAtCells(after));
      }
      break;
    case keyCode::enter:
    case keyCode::ctrlEnter:
      return false;
    default:
      break;
  }
  return true;
}

// One line older (-1) or newer (1) in the history, as far as there is one.
void LineEditor::recall(int64_t step) {
  const std::size_t newest = history_->size();
  if (recalled_ > newest) recalled_ = newest;
  if ((step < 0 && recalled_ == 0) || (step > 0 && recalled_ == newest)) return;
  if (recalled_ == newest) typed_ = line_;
  recalled_ = step < 0 ? recalled_ - 1 : recalled_ + 1;
  replaceLine(recalled_ == newest ? typed_ : (*history_)[recalled_]);
}

// The whole line is blanked and the text written in its place, the cursor after it.
void LineEditor::replaceLine(const std::string& text) {
  moveTo(0);
  erase(static_cast<int64_t>(line_.size()));
  insert(text);
}

// The line becomes its characters before the cursor, the new ones and the
// rest; the new characters and everything after them are drawn from the cursor.
void LineEditor::insert(const std::string& characters) {
  if (mostBytes_ != 0 && line_.size() + characters.size() > mostBytes_) {
    device_.beep(bellFrequency, bellMilliseconds);
    return;
  }
  // Appended, then turned into place: typing at the end of the line costs
  // the same however long it is.
  const auto at = static_cast<std::size_t>(position_);
  line_.append(characters);
  const auto count = static_cast<std::string::difference_type>(characters.size());
  std::rotate(line_.begin() + static_cast<std::string::difference_type>(at), line_.end() - count,
              line_.end());
  if (!utf8_) {
    redraw(std::string_view(line_.data() + at, line_.size() - at), count);
    position_ += count;
    return;
  }
  // The cursor goes after the inserted text and the marks that join it.
  std::size_t after = at + characters.size();
  while (after < line_.size() && startsWithMark(std::string_view(line_).substr(after))) {
    after = characterAfter(after);
  }
  // A mark joins the character before it, which is drawn again with it.
  if (at > 0 && startsWithMark(characters)) moveTo(characterBefore(at));
  const std::string_view from = std::string_view(line_).substr(static_cast<size_t>(position_));
  redraw(from,
         cellsOf(from.substr(0, after - static_cast<std::size_t>(position_)), cursorColumn()));
  position_ = static_cast<int64_t>(after);
}

// The characters after the deleted ones move left over them; spaces blank
// the cells that fell free, and the cursor stays where it is.
void LineEditor::erase(int64_t count) {
  if (count <= 0) return;
  const auto at = static_cast<size_t>(position_);
  const int64_t column = utf8_ ? cursorColumn() : 0;
  const int64_t drawn = utf8_ ? cellsOf(std::string_view(line_).substr(at), column) : 0;
  line_.erase(at, static_cast<size_t>(count));
  std::string tail = line_.substr(at);
  const int64_t freed = utf8_ ? drawn - cellsOf(tail, column) : count;
  tail.append(static_cast<size_t>(std::max<int64_t>(freed, 0)), ' ');
  redraw(tail, 0);
}

// Writes bytes from the cursor with the cursor hidden, then puts the
// cursor `advance` cells after where it stood. When the text ran past the
// bottom of the window the console scrolled under it, so the place is
// counted back from where the writing ended instead.
void LineEditor::redraw(std::string_view bytes, int64_t advance) {
  if (!drawing_ || bytes.empty()) return;
  screen_->setCursorVisible(false);
  const int64_t start = cursor_;
  const int64_t bottom = writer_.area().bottom;
  const int64_t cells = utf8_ ? cellsOf(bytes, cursorColumn()) : static_cast<int64_t>(bytes.size());
  writer_.writeConsole(bytes, 0);
  const int64_t lastCell = start + cells - 1;
  if (lastCell / width() > bottom) {
    readCursor();
    place(cursor_ - (cells - advance));
  } else {
    place(start + advance);
  }
  screen_->setCursorVisible(true);
}

void LineEditor::moveTo(std::size_t at) {
  moveBy(cellsTo(at));
  position_ = static_cast<int64_t>(at);
}

void LineEditor::moveBy(int64_t cells) {
  if (drawing_) place(cursor_ + cells);
}

// A place the writer reached by scrolling is read back from the screen.
void LineEditor::place(int64_t index) {
  cursor_ = index;
  if (writer_.moveCursorTo(index)) readCursor();
}

void LineEditor::readCursor() {
  if (!drawing_) return;
  if (std::optional<int64_t> place = writer_.cursorPlace()) cursor_ = *place;
}

int64_t LineEditor::width() {
  return writer_.areaWidth();
}

std::string LineEditor::characterText(uint32_t code) const {
  const bool unicode = keyCode::isUnicodeCharacter(code);
  if (!utf8_) {
    // A character 437 has no byte for cannot be typed here.
    const int byte = unicode ? codePage437Byte(keyCode::characterOf(code)) : static_cast<int>(code);
    return byte >= 32 ? std::string(1, static_cast<char>(byte)) : std::string();
  }
  if (code < 0x80) return std::string(1, static_cast<char>(code));
  // A code of the PC's (an Alt code, a byte a host typed) is its 437 character.
  std::string text;
  appendUtf8(text,
             unicode ? keyCode::characterOf(code) : codePage437Glyph(static_cast<uint8_t>(code)));
  return text;
}

std::size_t LineEditor::characterBefore(std::size_t at) const {
  if (!utf8_) return at - 1;
  const std::string_view line = line_;
  std::size_t start = at;
  do {
    std::size_t length = 1;
    for (std::size_t tried = 2; tried <= 4 && tried <= start; ++tried) {
      const Utf8Character read = readUtf8(line.substr(start - tried));
      if (read.valid && read.length == tried) length = tried;
    }
    start -= length;
  } while (start > 0 && startsWithMark(line.substr(start)));
  return start;
}

std::size_t LineEditor::characterAfter(std::size_t at) const {
  if (!utf8_) return at + 1;
  const std::string_view line = line_;
  at += readUtf8(line.substr(at)).length;
  while (at < line.size() && startsWithMark(line.substr(at)))
    at += readUtf8(line.substr(at)).length;
  return at;
}

bool LineEditor::startsWithMark(std::string_view bytes) const {
  if (bytes.empty() || static_cast<uint8_t>(bytes.front()) < 0x80) return false;
  const Utf8Character read = readUtf8(bytes);
  return read.valid && characterColumns(read.character) == 0;
}

// As the writer places them: a mark joins the character before it (one
// alone stands over a blank of its own), and a character two columns wide
// that would not fit leaves the last column blank and starts the next row.
int64_t LineEditor::cellsOf(std::string_view bytes, int64_t column) {
  if (!utf8_) return static_cast<int64_t>(bytes.size());
  const int64_t rowWidth = width();
  int64_t cells = 0;
  bool first = true;
  while (!bytes.empty()) {
    const Utf8Character read = readUtf8(bytes);
    bytes.remove_prefix(read.length);
    int columns = read.valid && read.character >= 0x80 ? characterColumns(read.character) : 1;
    if (columns == 0 && first) columns = 1;
    if (columns == 2 && rowWidth > 1 && (column + cells) % rowWidth == rowWidth - 1) ++cells;
    cells += columns;
    first = false;
  }
  return cells;
}

int64_t LineEditor::cellsBefore(std::size_t at) {
  if (!utf8_) return static_cast<int64_t>(at);
  return cellsOf(std::string_view(line_).substr(0, at), startColumn_);
}

// One character on either side is measured from the cursor; farther, from
// the line's start.
int64_t LineEditor::cellsTo(std::size_t at) {
  const auto here = static_cast<std::size_t>(position_);
  if (!utf8_) return static_cast<int64_t>(at) - position_;
  if (at == here) return 0;
  const std::string_view line = line_;
  if (at > here && characterAfter(here) == at) {
    return cellsOf(line.substr(here, at - here), cursorColumn());
  }
  if (at < here && characterAfter(at) == here) {
    const int64_t cells = cellsOf(line.substr(at, here - at), 0);
    // Only a wide character that ends on the third column may have left a
    // blank at the end of the row before.
    if (cells != 2 || cursorColumn() != 2) return -cells;
  }
  return cellsBefore(at) - cellsBefore(here);
}

std::size_t LineEditor::placeAtCells(int64_t cells) {
  if (!utf8_) return static_cast<std::size_t>(cells);
  std::size_t at = 0;
  while (at < line_.size()) {
    const std::size_t next = characterAfter(at);
    if (cellsBefore(next) > cells) break;
    at = next;
  }
  return at;
}

int64_t LineEditor::cursorColumn() {
  const int64_t rowWidth = width();
  return ((cursor_ % rowWidth) + rowWidth) % rowWidth;
}

}  // namespace zopl
