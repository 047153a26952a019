// KeyScript: the key events of a user's typing, fed to an emulated console.
#include "support/key_script.h"

namespace zopl {

// Turns typing into key events and queues them on the console given to the script. The typing
// methods build pairs of key down and key up and pass them to push, which wraps each in an
// InputEvent for enqueue. A time set by at() stays in force for the events after it, so the order
// of chained calls matters.
KeyEvent keyUpOf(KeyEvent down) {
  down.keyDown = false;
  return down;
}

KeyScript& KeyScript::at(int64_t milliseconds) {
  at_ = milliseconds;
  return *this;
}

KeyScript& KeyScript::push(const KeyEvent& event) {
  InputEvent input;
  input.key = event;
  return enqueue(input);
}

KeyScript& KeyScript::pushOther() {
  InputEvent input;
  input.kind = InputEvent::Kind::mouse;
  return enqueue(input);
}

KeyScript& KeyScript::enqueue(const InputEvent& input) {
  if (at_ < 0) {
    console_.pushInput(input);
  } else {
    console_.pushInputAt(at_, input);
  }
  return *this;
}

void KeyScript::pushModifier(uint16_t virtualKey, bool down, uint32_t modifiers) {
  KeyEvent event = keyDownEvent(virtualKey, modifiers);
  event.keyDown = down;
  push(event);
}

KeyScript& KeyScript::type(std::string_view text) {
  for (char byte : text) {
    const KeyEvent event = characterEvent(static_cast<uint8_t>(byte));
    const bool shifted = (event.modifiers & keyState::shift) != 0;
    const bool ctrl = (event.modifiers & keyState::leftCtrl) != 0;
    if (shifted) pushModifier(virtualKey::shift, true, keyState::shift);
    if (ctrl) pushModifier(virtualKey::control, true, keyState::leftCtrl);
    push(event);
    push(keyUpOf(event));
    // Modifiers come up in the reverse of the order they went down: the key-up of Ctrl drops only
    // its own bit and still shows a held Shift, then the key-up of Shift carries none.
    if (ctrl) pushModifier(virtualKey::control, false, event.modifiers & ~keyState::leftCtrl);
    if (shifted) pushModifier(virtualKey::shift, false, 0);
  }
  return *this;
}

KeyScript& KeyScript::press(uint16_t virtualKey, uint32_t modifiers) {
  const KeyEvent event = keyDownEvent(virtualKey, modifiers);
  push(event);
  return push(keyUpOf(event));
}

KeyScript& KeyScript::pressModifier(uint16_t virtualKey) {
  // A key other than these three is sent with no state bits.
  uint32_t held = 0;
  if (virtualKey == virtualKey::shift) held = keyState::shift;
  if (virtualKey == virtualKey::control) held = keyState::leftCtrl;
  if (virtualKey == virtualKey::menu) held = keyState::leftAlt;
  pushModifier(virtualKey, true, held);
  pushModifier(virtualKey, false, 0);
  return *this;
}

KeyScript& KeyScript::altKeypad(std::string_view digits) {
  pushModifier(virtualKey::menu, true, keyState::leftAlt);
  for (char digit : digits) {
    // Each digit must be '0' to '9', as its distance from '0' picks the key: '7' gives numpad0 +
    // 7.
    const KeyEvent event = keyDownEvent(static_cast<uint16_t>(virtualKey::numpad0 + (digit - '0')),
                                        keyState::leftAlt | keyState::numLock);
    push(event);
    push(keyUpOf(event));
  }
  pushModifier(virtualKey::menu, false, 0);
  return *this;
}

}  // namespace zopl
