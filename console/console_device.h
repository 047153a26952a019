// ConsoleDevice: the interface every console device has, and the types it speaks in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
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

// Raw output is held back and written in blocks of this many bytes.
inline constexpr std::size_t rawOutputBlock = 1 << 16;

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

// Modifier and key-state bits of a key event, with the values the Windows
// console reports, so its backend passes them through unchanged.
namespace keyState {
constexpr uint32_t rightAlt = 0x0001;
constexpr uint32_t leftAlt = 0x0002;
constexpr uint32_t rightCtrl = 0x0004;
constexpr uint32_t leftCtrl = 0x0008;
constexpr uint32_t shift = 0x0010;
constexpr uint32_t numLock = 0x0020;
constexpr uint32_t scrollLock = 0x0040;
constexpr uint32_t capsLock = 0x0080;
constexpr uint32_t enhancedKey = 0x0100;

// Either Alt, either Ctrl, Shift: whether the modifier is held.
inline bool altHeld(uint32_t modifiers) {
  return (modifiers & (leftAlt | rightAlt)) != 0;
}
inline bool ctrlHeld(uint32_t modifiers) {
  return (modifiers & (leftCtrl | rightCtrl)) != 0;
}
inline bool shiftHeld(uint32_t modifiers) {
  return (modifiers & shift) != 0;
}
}  // namespace keyState

struct KeyEvent {
  bool keyDown = true;
  uint16_t repeatCount = 1;
  uint16_t virtualKey = 0;
  uint16_t scanCode = 0;
  uint8_t character = 0;   // 0 when the key gives no character
  uint32_t modifiers = 0;  // keyState bits
  // The character as a code point where the console knows it beyond ASCII
  // (a UTF-8 terminal, the Windows console's Unicode character); `character`
  // is then its code page 437 byte, or 0 where 437 has none. 0: not known.
  char32_t codePoint = 0;
};

struct InputEvent {
  enum class Kind { key, mouse, other };
  Kind kind = Kind::key;
  KeyEvent key;
};

// Console events that arrive outside the input queue, with the numbers the
// Windows console gives them.
namespace controlEvent {
constexpr int interrupt = 0;  // Ctrl+C
constexpr int breakKey = 1;   // Ctrl+Break
constexpr int close = 2;
constexpr int logoff = 5;
constexpr int shutdown = 6;
}  // namespace controlEvent

// The one seam between the console code and the platform: what a console
// screen buffer and its input queue offer. The writer, the key reader and the
// line editor are written once against it; each platform (and the emulated
// console of the tests) implements it.
class ConsoleDevice {
 public:
  virtual ~ConsoleDevice() = default;

  // False when the standard output is not a console; info is then untouched.
  virtual bool queryScreen(ScreenInfo& info) = 0;
  // Whether the standard input is a console that delivers key events.
  virtual bool isInputConsole() = 0;

  virtual void setCursorPosition(CellPosition position) = 0;
  virtual bool cursorVisible() = 0;
  virtual void setCursorVisible(bool visible) = 0;

  // Places bytes as cells of one row, starting at `at`, in the attribute.
  virtual void writeCells(CellPosition at, std::string_view bytes, uint16_t attribute) = 0;
  // Places cells of one row as they are, starting at `at`: what a UTF-8
  // console writes. A device that shows only bytes shows each cell's byte.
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

  // Output that is not a console: bytes passed through unchanged. False when
  // the write failed; the caller drops the rest of that write.
  virtual bool writeRaw(std::string_view bytes) = 0;
  // A clear asked of output that is not a console: nothing to blank, but a
  // device that stands for a host's own screen tells it.
  virtual void clearStream() {}
  // The bytes and then the line end "\r\n", as two writeRaw calls would
  // write them; a device that buffers may take both at once.
  virtual bool writeRawLine(std::string_view bytes) {
    if (!bytes.empty() && !writeRaw(bytes)) return false;
    return writeRaw(lineEnd());
  }
  // The line end of output that is not a console: "\r\n", as the system
  // writes it, unless a host asked for "\n" alone and the device can.
  virtual std::string_view lineEnd() const { return "\r\n"; }
  virtual void useLineFeeds(bool) {}
  // A terminal drawn on from the row its cursor is on, below what the shell
  // showed, instead of on a screen of its own; set before the first output.
  // Other devices have nothing to change.
  virtual void drawFromCursor(bool) {}
  // Pushes out whatever the device holds back (buffered raw bytes, or the
  // screen model of a terminal). Called before every wait and keyboard entry.
  virtual void flush() {}
  // A line of the host's own for the program's standard error (a trace),
  // pushed out with the output and in order with it where they meet; false
  // when the device has no such stream apart from its output, and the line
  // is to be printed there. `lineOpen`: the output's last line has no line
  // end yet. A failed write is an output error.
  virtual bool writeAside(std::string_view, bool /*lineOpen*/) { return false; }

  // The system's error (errno) of the first write of output that failed; 0
  // while every write went out. Later output is dropped.
  int outputError() const { return outputError_; }
  // Told once, at that first failure, from the write that failed.
  void onOutputError(std::function<void(int error)> handler) {
    outputErrorHandler_ = std::move(handler);
  }

  virtual void beep(int frequency, int milliseconds) = 0;
  virtual void sleep(int milliseconds) = 0;
  // Whether waitForInput blocks until something happens, so that a wait
  // need not look again every few milliseconds; false: it is a sleep.
  virtual bool blocksForInput() const { return false; }
  // Sleeps until `milliseconds` pass (-1: without end), a key comes (when
  // `keysEnd`), wake() is called or a signal comes; keys that come are read
  // and kept either way.
  virtual void waitForInput(int milliseconds, bool /*keysEnd*/) { sleep(milliseconds); }
  // Ends the waitForInput under way at once, or else the next one; from any
  // thread or a control handler.
  virtual void wake() {}
  // The clock that sleep moves on, in milliseconds: the platform's steady
  // clock unless the device keeps a virtual one.
  virtual int64_t milliseconds();
  // False for a device whose sleep only counts virtual time: a wait on it is
  // slept out at once instead of being left to the host.
  virtual bool sleepTakesTime() const { return true; }

  // Takes the next pending input event; false when the queue is empty.
  virtual bool nextInputEvent(InputEvent& event) = 0;

  // The handler for control events (close, Ctrl+C, ...). It may be called on
  // another thread; it answers whether it handled the event. When it does
  // not, the device applies the default action, which ends the program.
  using ControlHandler = std::function<bool(int event)>;
  virtual void setControlHandler(ControlHandler handler) = 0;

 protected:
  // For a device whose write failed; only the first failure counts.
  void noteOutputError(int error) {
    if (outputError_ != 0) return;
    outputError_ = error != 0 ? error : 5;  // EIO where the system gave no number
    if (outputErrorHandler_) outputErrorHandler_(outputError_);
  }

 private:
  int outputError_ = 0;
  std::function<void(int error)> outputErrorHandler_;
};

}  // namespace zopl
