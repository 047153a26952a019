// KeyLayout: which key gives which character, and the virtual key numbers by name.
#pragma once

#include <cstdint>

#include "console/key_input.h"

namespace zopl {

// Virtual key numbers, with the values the Windows console reports.
namespace virtualKey {
constexpr uint16_t back = 0x08;
constexpr uint16_t tab = 0x09;
constexpr uint16_t returnKey = 0x0D;
constexpr uint16_t shift = 0x10;
constexpr uint16_t control = 0x11;
constexpr uint16_t menu = 0x12;  // Alt
constexpr uint16_t pause = 0x13;
constexpr uint16_t capital = 0x14;  // Caps Lock
constexpr uint16_t escape = 0x1B;
constexpr uint16_t space = 0x20;
constexpr uint16_t prior = 0x21;  // Page Up
constexpr uint16_t next = 0x22;   // Page Down
constexpr uint16_t end = 0x23;
constexpr uint16_t home = 0x24;
constexpr uint16_t left = 0x25;
constexpr uint16_t up = 0x26;
constexpr uint16_t right = 0x27;
constexpr uint16_t down = 0x28;
constexpr uint16_t insert = 0x2D;
constexpr uint16_t deleteKey = 0x2E;
constexpr uint16_t numpad0 = 0x60;  // to numpad9 = 0x69
constexpr uint16_t numpad9 = 0x69;
constexpr uint16_t multiply = 0x6A;
constexpr uint16_t add = 0x6B;
constexpr uint16_t subtract = 0x6D;
constexpr uint16_t decimal = 0x6E;
constexpr uint16_t divide = 0x6F;
constexpr uint16_t f1 = 0x70;  // to f12 = 0x7B
constexpr uint16_t f12 = 0x7B;
constexpr uint16_t numLock = 0x90;
constexpr uint16_t scroll = 0x91;
// The punctuation keys, named by what they type on a US keyboard.
constexpr uint16_t semicolon = 0xBA;
constexpr uint16_t equals = 0xBB;
constexpr uint16_t comma = 0xBC;
constexpr uint16_t minus = 0xBD;
constexpr uint16_t period = 0xBE;
constexpr uint16_t slash = 0xBF;
constexpr uint16_t backquote = 0xC0;
constexpr uint16_t openBracket = 0xDB;
constexpr uint16_t backslash = 0xDC;
constexpr uint16_t closeBracket = 0xDD;
constexpr uint16_t quote = 0xDE;
}  // namespace virtualKey

// Shift-state bits of a character's key, as VkKeyScanA gives them.
namespace shiftState {
constexpr uint8_t shift = 1;
constexpr uint8_t ctrl = 2;
constexpr uint8_t alt = 4;
}  // namespace shiftState

// The key that types a character, and the modifiers it needs.
struct KeyStroke {
  bool found = false;
  uint16_t virtualKey = 0;
  uint8_t shiftState = 0;
};

// The platform's keyboard layout, as far as the key reader and the input
// decoders need it.
class KeyLayout {
 public:
  virtual ~KeyLayout() = default;
  // The character a virtual key gives with no modifier, 0 when none; letters
  // come in upper case (the contract of MapVirtualKeyA with MAPVK_VK_TO_CHAR).
  virtual uint8_t unshiftedCharacter(uint16_t virtualKey) const = 0;
  // The key and modifiers that type a character (the contract of VkKeyScanA).
  virtual KeyStroke keyForCharacter(uint8_t character) const = 0;
  // The character the console reports for a key under modifiers (keyState
  // bits), 0 when none.
  virtual uint8_t characterFor(uint16_t virtualKey, uint32_t modifiers) const = 0;
  // The PC keyboard scan code of a virtual key, 0 when it has none.
  virtual uint16_t scanCode(uint16_t virtualKey) const = 0;
  // Whether the console marks the key as enhanced: the separate navigation
  // block has the same scan codes as the keypad and is told apart by this.
  virtual bool isEnhanced(uint16_t virtualKey) const = 0;
};

// The US layout of our own, for every backend whose platform has no key
// mapping to ask.
const KeyLayout& usKeyLayout();

// The key-down event a console reports for a virtual key under modifiers
// (keyState bits), with its scan code and character taken from the layout.
KeyEvent keyDownEvent(uint16_t virtualKey, uint32_t modifiers,
                      const KeyLayout& layout = usKeyLayout());
// The key-down event that types a character, modifiers included; a character
// that no key types is reported with no virtual key, as a console does for
// text it cannot place on the keyboard.
KeyEvent characterEvent(uint8_t character, const KeyLayout& layout = usKeyLayout());
// The key-down event of a character beyond ASCII: its code page 437 byte
// typed as characterEvent types it (0 where 437 has none), and its code point.
KeyEvent codePointEvent(char32_t character, const KeyLayout& layout = usKeyLayout());

}  // namespace zopl
