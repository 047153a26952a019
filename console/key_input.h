// KeyInput: the key events of a console's input, the control events, and the waits for them.
#pragma once

#include <cstdint>
#include <functional>

namespace zopl {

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

// Where keys come from, and the sleeps and waits that keys may end: a
// console's input queue, a terminal's keyboard, or an input with no keys (a
// file, a pipe, a host that hands its input over as a stream).
class KeyInput {
 public:
  virtual ~KeyInput() = default;

  // Whether the input is a console that delivers key events.
  virtual bool isInputConsole() = 0;
  // Takes the next pending input event; false when the queue is empty.
  virtual bool nextInputEvent(InputEvent& event) = 0;

  // The handler for control events (close, Ctrl+C, ...). It may be called on
  // another thread; it answers whether it handled the event. When it does
  // not, the device applies the default action, which ends the program.
  using ControlHandler = std::function<bool(int event)>;
  virtual void setControlHandler(ControlHandler handler) = 0;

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
  // clock unless the input keeps a virtual one.
  virtual int64_t milliseconds();
  // False for an input whose sleep only counts virtual time: a wait on it
  // is slept out at once instead of being left to the host.
  virtual bool sleepTakesTime() const { return true; }
};

}  // namespace zopl
