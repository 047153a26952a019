// KeyScript: the key events of a user's typing, fed to an emulated console.
#pragma once

#include <cstdint>
#include <string_view>

#include "console/emulated_console.h"
#include "console/key_layout.h"

namespace zopl {

// Feeds an emulated console the key events a user's typing produces: key
// down and key up, with Shift pressed and released around shifted characters.
// Events are available at once, or from the time given with at().
class KeyScript {
 public:
  explicit KeyScript(EmulatedConsole& console) : console_(console) {}

  // Later events become available at this virtual time.
  KeyScript& at(int64_t milliseconds);
  // Each character as the US layout types it.
  KeyScript& type(std::string_view text);
  // A key pressed and released under modifiers (keyState bits).
  KeyScript& press(uint16_t virtualKey, uint32_t modifiers = 0);
  // Shift, Ctrl or Alt pressed and released on its own.
  KeyScript& pressModifier(uint16_t virtualKey);
  // Alt held while the digits are typed on the keypad, then released.
  KeyScript& altKeypad(std::string_view digits);
  // One event as it is.
  KeyScript& push(const KeyEvent& event);
  KeyScript& pushOther();  // a mouse event

 private:
  KeyScript& enqueue(const InputEvent& input);
  void pushModifier(uint16_t virtualKey, bool down, uint32_t modifiers);

  EmulatedConsole& console_;
  int64_t at_ = -1;  // -1: available at once
};

// The key-up event that ends a key-down event.
KeyEvent keyUpOf(KeyEvent down);

}  // namespace zopl
