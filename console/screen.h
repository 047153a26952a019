// Screen: what a console's screen buffer offers (cells, cursor, scroll, attributes), and its types.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace zopl {

// A cell of the screen buffer, 0-based from the buffer's top left corner.
struct CellPosition {
  int16_t column = 0;
  int16_t row = 0;
  friend bool operator==(const CellPosition&, const CellPosition&) = default;
};

// An inclusive rectangle of cells.
struct CellRect {
  int16_t left = 0;
  int16_t top = 0;
  int16_t right = 0;
  int16_t bottom = 0;
  friend bool operator==(const CellRect&, const CellRect&) = default;
};

// The colours of text where nothing else is known: light grey on black.
inline constexpr uint16_t defaultAttribute = 7;
// The size taken for a screen that cannot be asked, and of a fresh one.
inline constexpr int16_t fallbackScreenWidth = 80;
inline constexpr int16_t fallbackScreenHeight = 25;

// What a screen cell shows.
enum class CellKind : uint8_t {
  byte,       // the code page 437 glyph of its byte: every cell of a 437 console
  character,  // a character of a UTF-8 console, one column wide
  wideLeft,   // the left column of a character two columns wide
  wideRight,  // its right column, which shows nothing of its own
};

// One character cell of a screen buffer, eight bytes. A 437 console places
// bytes; a UTF-8 one places its characters beyond ASCII as characters, with
// the byte of code page 437 that shows the same ('?' where it has none), and
// every other byte (ASCII, and a byte outside a valid sequence) as a byte.
struct ScreenCell {
  constexpr ScreenCell(char byte = ' ', uint16_t attribute = defaultAttribute)
      : byte(byte), attribute(attribute) {}
  // A character cell.
  constexpr ScreenCell(char32_t character, char byte, CellKind kind, uint16_t attribute)
      : byte(byte), form(static_cast<uint8_t>(kind)), attribute(attribute), value(character) {}

  CellKind kind() const { return static_cast<CellKind>(form & kindBits); }
  // The character of a character cell; 0 in a byte cell.
  char32_t character() const { return (form & markBit) != 0 ? value & 0xFFFF : value; }
  // A mark that joins the character (an accent, a variation selector), 0
  // for none. One is kept, and only on a character of the Basic
  // Multilingual Plane; false when this one is not.
  char16_t mark() const { return (form & markBit) != 0 ? static_cast<char16_t>(value >> 16) : 0; }
  bool addMark(char32_t mark) {
    if ((form & markBit) != 0 || mark > 0xFFFF || value > 0xFFFF || kind() == CellKind::byte) {
      return false;
    }
    value |= static_cast<uint32_t>(mark) << 16;
    form |= markBit;
    return true;
  }
  void setKind(CellKind kind) {
    form = static_cast<uint8_t>((form & ~kindBits) | static_cast<uint8_t>(kind));
  }

  friend bool operator==(const ScreenCell& one, const ScreenCell& other) {
    return __builtin_bit_cast(uint64_t, one) == __builtin_bit_cast(uint64_t, other);
  }

  char byte = ' ';

 private:
  static constexpr uint8_t kindBits = 3;
  static constexpr uint8_t markBit = 4;
  uint8_t form = 0;

 public:
  uint16_t attribute = defaultAttribute;

 private:
  // The character; with a mark, the character's 16 bits and the mark's.
  uint32_t value = 0;
};
static_assert(sizeof(ScreenCell) == 8);

// What a screen buffer tells about itself in one query.
struct ScreenInfo {
  int16_t width = 0;   // buffer columns
  int16_t height = 0;  // buffer rows
  CellPosition cursor;
  uint16_t attribute = defaultAttribute;  // colours of new text
  CellRect window;                        // the visible rows and columns of the buffer
  // How often a screen model changed its size since it was made: a resize
  // and its way back leave the size as it was, but not the cells. Always 0
  // from a console that keeps no count (Windows).
  uint32_t shapeChanges = 0;
};

// A screen buffer the writer and the line editor draw on: cells placed in an
// attribute, a cursor, scrolling and the window that shows part of it. The
// terminal's model, the Windows console and the emulated console are one; a
// stream of bytes (a file, a pipe, a host's own console) has none.
class Screen {
 public:
  virtual ~Screen() = default;

  // False when the screen cannot be read just now; info is then untouched.
  virtual bool queryScreen(ScreenInfo& info) = 0;

  virtual void setCursorPosition(CellPosition position) = 0;
  virtual bool cursorVisible() = 0;
  virtual void setCursorVisible(bool visible) = 0;

  // Places bytes as cells of one row, starting at `at`, in the attribute.
  virtual void writeCells(CellPosition at, std::string_view bytes, uint16_t attribute) = 0;
  // Places cells of one row as they are, starting at `at`: what a UTF-8
  // console writes. A screen that shows only bytes shows each cell's byte.
  virtual void writeCharacters(CellPosition at, std::span<const ScreenCell> cells) {
    if (cells.empty()) return;
    std::string bytes;
    for (const ScreenCell& cell : cells) bytes += cell.byte;
    writeCells(at, bytes, cells.front().attribute);
  }
  // Moves the content of `area` up by `rows`; the rows freed at its bottom
  // become spaces in `fillAttribute`.
  virtual void scrollUp(CellRect area, int rows, uint16_t fillAttribute) = 0;
  // Fill `count` cells from `at` in reading order (continuing on the next
  // row), with a character or with an attribute.
  virtual void fillCharacters(CellPosition at, int count, char character) = 0;
  virtual void fillAttributes(CellPosition at, int count, uint16_t attribute) = 0;
  // Asks the console to show this part of the buffer; it may refuse.
  virtual void setWindow(CellRect window) = 0;
  // True for a console whose window is all there is of it (a terminal, which
  // keeps no rows beyond its window for the writer to reach): the output
  // region then follows the window's height when it changes, instead of
  // keeping the height of its first use.
  virtual bool windowIsWholeBuffer() const { return false; }
  // A terminal drawn on from the row its cursor is on, below what the shell
  // showed, instead of on a screen of its own; set before the first output.
  // Other screens have nothing to change.
  virtual void drawFromCursor(bool) {}
};

}  // namespace zopl
