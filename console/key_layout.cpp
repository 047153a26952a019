// KeyLayout: the US layout of our own, its virtual keys, scan codes and characters.
#include "console/key_layout.h"

#include <array>
#include <mutex>

#include "console/code_page.h"

namespace zopl {
namespace {

// A key of the main block that gives a character: its virtual key, scan
// code, and the characters without and with Shift.
struct CharacterKey {
  uint16_t virtualKey;
  uint16_t scanCode;
  uint8_t plain;
  uint8_t shifted;
};

constexpr CharacterKey characterKeys[] = {
    {'1', 0x02, '1', '!'},
    {'2', 0x03, '2', '@'},
    {'3', 0x04, '3', '#'},
    {'4', 0x05, '4', '$'},
    {'5', 0x06, '5', '%'},
    {'6', 0x07, '6', '^'},
    {'7', 0x08, '7', '&'},
    {'8', 0x09, '8', '*'},
    {'9', 0x0A, '9', '('},
    {'0', 0x0B, '0', ')'},
    {virtualKey::minus, 0x0C, '-', '_'},
    {virtualKey::equals, 0x0D, '=', '+'},
    {virtualKey::openBracket, 0x1A, '[', '{'},
    {virtualKey::closeBracket, 0x1B, ']', '}'},
    {virtualKey::semicolon, 0x27, ';', ':'},
    {virtualKey::quote, 0x28, '\'', '"'},
    {virtualKey::backquote, 0x29, '`', '~'},
    {virtualKey::backslash, 0x2B, '\\', '|'},
    {virtualKey::comma, 0x33, ',', '<'},
    {virtualKey::period, 0x34, '.', '>'},
    {virtualKey::slash, 0x35, '/', '?'},
    {virtualKey::space, 0x39, ' ', ' '},
};

// Letters by virtual key 'A' to 'Z', in scan-code terms.
constexpr std::array<uint8_t, 26> letterScanCodes = {
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

// Keys that give no character, or the same one under every modifier.
struct OtherKey {
  uint16_t virtualKey;
  uint16_t scanCode;
  uint8_t character;
  bool enhanced;
};

constexpr OtherKey otherKeys[] = {
    {virtualKey::back, 0x0E, 8, false},       {virtualKey::tab, 0x0F, 9, false},
    {virtualKey::returnKey, 0x1C, 13, false}, {virtualKey::shift, 0x2A, 0, false},
    {virtualKey::control, 0x1D, 0, false},    {virtualKey::menu, 0x38, 0, false},
    {virtualKey::capital, 0x3A, 0, false},    {virtualKey::escape, 0x01, 27, false},
    {virtualKey::prior, 0x49, 0, true},       {virtualKey::next, 0x51, 0, true},
    {virtualKey::end, 0x4F, 0, true},         {virtualKey::home, 0x47, 0, true},
    {virtualKey::left, 0x4B, 0, true},        {virtualKey::up, 0x48, 0, true},
    {virtualKey::right, 0x4D, 0, true},       {virtualKey::down, 0x50, 0, true},
    {virtualKey::insert, 0x52, 0, true},      {virtualKey::deleteKey, 0x53, 0, true},
    {virtualKey::multiply, 0x37, '*', false}, {virtualKey::add, 0x4E, '+', false},
    {virtualKey::subtract, 0x4A, '-', false}, {virtualKey::divide, 0x35, '/', true},
    {virtualKey::numLock, 0x45, 0, false},    {virtualKey::scroll, 0x46, 0, false},
};

// Keypad digits 0 to 9 and the keypad's decimal point, in scan-code terms.
constexpr std::array<uint8_t, 10> keypadScanCodes = {0x52, 0x4F, 0x50, 0x51, 0x4B,
                                                     0x4C, 0x4D, 0x47, 0x48, 0x49};
constexpr uint16_t keypadDecimalScanCode = 0x53;

bool isLetter(uint16_t key) {
  return key >= 'A' && key <= 'Z';
}
bool isKeypadDigit(uint16_t key) {
  return key >= virtualKey::numpad0 && key <= virtualKey::numpad9;
}
bool isFunctionKey(uint16_t key) {
  return key >= virtualKey::f1 && key <= virtualKey::f12;
}

const CharacterKey* findCharacterKey(uint16_t key) {
  for (const CharacterKey& entry : characterKeys) {
    if (entry.virtualKey == key) return &entry;
  }
  return nullptr;
}

const OtherKey* findOtherKey(uint16_t key) {
  for (const OtherKey& entry : otherKeys) {
    if (entry.virtualKey == key) return &entry;
  }
  return nullptr;
}

// Ctrl with a key gives the control characters of the ASCII table where
// there is one.
uint8_t controlCharacter(uint16_t key) {
  if (isLetter(key)) return static_cast<uint8_t>(key - 'A' + 1);
  switch (key) {
    case virtualKey::openBracket:
      return 27;
    case virtualKey::backslash:
      return 28;
    case virtualKey::closeBracket:
      return 29;
    case '6':
      return 30;
    case virtualKey::minus:
      return 31;
    case virtualKey::space:
      return ' ';
    case virtualKey::returnKey:
      return 10;
    case virtualKey::back:
      return 127;
    case virtualKey::tab:
      return 9;
    case virtualKey::escape:
      return 27;
    default:
      return 0;
  }
}

class UsKeyLayout final : public KeyLayout {
 public:
  UsKeyLayout() = default;

  uint8_t unshiftedCharacter(uint16_t key) const override {
    if (isLetter(key)) return static_cast<uint8_t>(key);
    if (const CharacterKey* entry = findCharacterKey(key)) return entry->plain;
    // The keypad's digits and point have none: with Num Lock on they type
    // their digit and must not read as the navigation key on the same scan
    // code.
    if (const OtherKey* entry = findOtherKey(key)) return entry->character;
    return 0;
  }

  // The table is made at the first need: a run that types nothing (most
  // runs) does not pay for it at start-up.
  KeyStroke keyForCharacter(uint8_t character) const override {
    std::call_once(strokesFound_, [this] { findStrokes(); });
    return strokes_[character];
  }

  uint8_t characterFor(uint16_t key, uint32_t modifiers) const override {
    bool alt = keyState::altHeld(modifiers);
    bool ctrl = keyState::ctrlHeld(modifiers);
    bool shift = keyState::shiftHeld(modifiers);
    if (isKeypadDigit(key)) return static_cast<uint8_t>('0' + key - virtualKey::numpad0);
    if (key == virtualKey::decimal) return '.';
    if (ctrl && alt) return 0;
    if (ctrl) return controlCharacter(key);
    if (isLetter(key)) {
      bool upper = shift != ((modifiers & keyState::capsLock) != 0);
      return static_cast<uint8_t>(upper ? key : key - 'A' + 'a');
    }
    if (const CharacterKey* entry = findCharacterKey(key)) {
      return shift ? entry->shifted : entry->plain;
    }
    if (const OtherKey* entry = findOtherKey(key)) return entry->character;
    return 0;
  }

  uint16_t scanCode(uint16_t key) const override {
    if (isLetter(key)) return letterScanCodes[key - 'A'];
    if (isKeypadDigit(key)) return keypadScanCodes[key - virtualKey::numpad0];
    if (key == virtualKey::decimal) return keypadDecimalScanCode;
    if (isFunctionKey(key)) {
      int index = key - virtualKey::f1;
      return static_cast<uint16_t>(index < 10 ? 0x3B + index : 0x57 + index - 10);
    }
    if (const CharacterKey* entry = findCharacterKey(key)) return entry->scanCode;
    if (const OtherKey* entry = findOtherKey(key)) return entry->scanCode;
    return 0;
  }

  bool isEnhanced(uint16_t key) const override {
    const OtherKey* entry = findOtherKey(key);
    return entry != nullptr && entry->enhanced;
  }

 private:
  // For each character the first key of the main block that types it,
  // trying no modifier, then Shift, then Ctrl, as VkKeyScanA prefers: one
  // pass in that order, where the first key found for a character keeps it.
  void findStrokes() const {
    constexpr struct {
      uint32_t modifiers;
      uint8_t state;
    } tries[] = {
        {0, 0}, {keyState::shift, shiftState::shift}, {keyState::leftCtrl, shiftState::ctrl}};
    for (const auto& attempt : tries) {
      for (uint16_t key = 1; key < 0xFF; ++key) {
        if (isKeypadDigit(key) || key == virtualKey::decimal || key == virtualKey::multiply ||
            key == virtualKey::add || key == virtualKey::subtract || key == virtualKey::divide) {
          continue;
        }
        const uint8_t character = characterFor(key, attempt.modifiers);
        if (character != 0 && !strokes_[character].found) {
          strokes_[character] = KeyStroke{true, key, attempt.state};
        }
      }
    }
  }

  mutable std::once_flag strokesFound_;
  mutable std::array<KeyStroke, 256> strokes_{};
};

uint32_t modifiersOf(uint8_t state) {
  uint32_t modifiers = 0;
  if (state & shiftState::shift) modifiers |= keyState::shift;
  if (state & shiftState::ctrl) modifiers |= keyState::leftCtrl;
  if (state & shiftState::alt) modifiers |= keyState::leftAlt;
  return modifiers;
}

}  // namespace

const KeyLayout& usKeyLayout() {
  static const UsKeyLayout layout;
  return layout;
}

KeyEvent keyDownEvent(uint16_t key, uint32_t modifiers, const KeyLayout& layout) {
  KeyEvent event;
  event.virtualKey = key;
  event.scanCode = layout.scanCode(key);
  event.character = layout.characterFor(key, modifiers);
  event.modifiers = modifiers | (layout.isEnhanced(key) ? keyState::enhancedKey : 0);
  return event;
}

KeyEvent characterEvent(uint8_t character, const KeyLayout& layout) {
  KeyStroke stroke = layout.keyForCharacter(character);
  if (!stroke.found) {
    KeyEvent event;
    event.character = character;
    return event;
  }
  KeyEvent event = keyDownEvent(stroke.virtualKey, modifiersOf(stroke.shiftState), layout);
  event.character = character;
  return event;
}

KeyEvent codePointEvent(char32_t character, const KeyLayout& layout) {
  const int byte = codePage437Byte(character);
  KeyEvent event = byte > 0 ? characterEvent(static_cast<uint8_t>(byte), layout) : KeyEvent{};
  event.codePoint = character;
  return event;
}

}  // namespace zopl
