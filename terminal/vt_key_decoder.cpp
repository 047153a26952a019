// VtKeyDecoder: the bytes a VT terminal sends for keys, decoded into key events.
#include "terminal/vt_key_decoder.h"

#include <algorithm>
#include <utility>

#include "console/control_bytes.h"
#include "console/key_layout.h"

namespace zopl {
namespace {

using controlByte::deleteByte;
// No key's parameters are longer; longer ones are read and dropped.
constexpr size_t longestParameters = 16;
constexpr int largestParameter = 9999;

// The virtual key of the Ctrl combination that sends a control byte from 28
// to 31 on a US keyboard.
constexpr uint16_t controlSymbolKeys[] = {virtualKey::backslash, virtualKey::closeBracket, '6',
                                          virtualKey::minus};

// The parameters of a sequence, split at ';'; an empty field reads as 0.
// False for anything but digits and ';' (private markers, sub-parameters).
bool parseParameters(const std::string& text, std::vector<int>& values) {
  values.assign(1, 0);
  for (char byte : text) {
    if (byte == ';') {
      values.push_back(0);
    } else if (byte >= '0' && byte <= '9') {
      int& value = values.back();
      if (value <= largestParameter) value = value * 10 + (byte - '0');
    } else {
      return false;
    }
  }
  return true;
}

// The cursor keys, Home, End and F1 to F4, by the final byte of their CSI or
// SS3 sequence; 0 for none.
uint16_t keyOfFinal(uint8_t final) {
  switch (final) {
    case 'A':
      return virtualKey::up;
    case 'B':
      return virtualKey::down;
    case 'C':
      return virtualKey::right;
    case 'D':
      return virtualKey::left;
    case 'H':
      return virtualKey::home;
    case 'F':
      return virtualKey::end;
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      return static_cast<uint16_t>(virtualKey::f1 + (final - 'P'));
    default:
      return 0;
  }
}

// The editing keys and function keys of the "CSI n ~" form; 0 for none.
uint16_t keyOfTildeNumber(int number) {
  switch (number) {
    case 1:
    case 7:
      return virtualKey::home;
    case 2:
      return virtualKey::insert;
    case 3:
      return virtualKey::deleteKey;
    case 4:
    case 8:
      return virtualKey::end;
    case 5:
      return virtualKey::prior;
    case 6:
      return virtualKey::next;
    default:
      break;
  }
  // F1 to F12 are numbered with gaps: 11-15, 17-21, 23-24.
  if (number >= 11 && number <= 15) return static_cast<uint16_t>(virtualKey::f1 + number - 11);
  if (number >= 17 && number <= 21) return static_cast<uint16_t>(virtualKey::f1 + number - 12);
  if (number >= 23 && number <= 24) return static_cast<uint16_t>(virtualKey::f1 + number - 13);
  return 0;
}

// The keypad in application mode (SS3 with a lower-case final); 0 for none.
uint16_t keypadKeyOfFinal(uint8_t final) {
  if (final >= 'p' && final <= 'y') return static_cast<uint16_t>(virtualKey::numpad0 + final - 'p');
  switch (final) {
    case 'j':
      return virtualKey::multiply;
    case 'k':
      return virtualKey::add;
    case 'm':
      return virtualKey::subtract;
    case 'n':
      return virtualKey::decimal;
    case 'o':
      return virtualKey::divide;
    default:
      return 0;
  }
}

// xterm's modifier parameter: 1 plus Shift 1, Alt 2, Ctrl 4, Meta 8.
uint32_t modifiersOfParameter(int parameter) {
  if (parameter < 2) return 0;
  const int bits = parameter - 1;
  uint32_t modifiers = 0;
  if ((bits & 1) != 0) modifiers |= keyState::shift;
  if ((bits & (2 | 8)) != 0) modifiers |= keyState::leftAlt;
  if ((bits & 4) != 0) modifiers |= keyState::leftCtrl;
  return modifiers;
}

uint32_t altIf(bool alt) {
  return alt ? keyState::leftAlt : 0;
}

}  // namespace

VtKeyDecoder::VtKeyDecoder(TerminalCharset charset) : charset_(charset) {}

void VtKeyDecoder::decode(std::string_view bytes, std::vector<KeyEvent>& keys) {
  for (char byte : bytes) decodeByte(static_cast<uint8_t>(byte), keys);
}

void VtKeyDecoder::timeOut(std::vector<KeyEvent>& keys) {
  const bool bare = parameters_.empty() && !intermediates_ && !overlong_;
  if (state_ == State::escape) {
    emitKey(virtualKey::escape, 0, keys);
  } else if (state_ == State::csi && bare) {
    emitCharacter('[', true, keys);
  } else if (state_ == State::ss3 && bare) {
    emitCharacter('O', true, keys);
  }
  reset();
}

void VtKeyDecoder::reset() {
  state_ = State::ground;
  parameters_.clear();
  intermediates_ = false;
  overlong_ = false;
  continuationsLeft_ = 0;
}

void VtKeyDecoder::decodeByte(uint8_t byte, std::vector<KeyEvent>& keys) {
  switch (state_) {
    case State::ground:
      if (byte == controlByte::escape) {
        state_ = State::escape;
      } else {
        ground(byte, false, keys);
      }
      return;
    case State::escape:
      if (byte == '[') {
        state_ = State::csi;
      } else if (byte == 'O') {
        state_ = State::ss3;
      } else if (byte == controlByte::escape) {
        // The first ESC was the key itself; the second may start a sequence.
        emitKey(virtualKey::escape, 0, keys);
      } else {
        state_ = State::ground;
        ground(byte, true, keys);
      }
      return;
    case State::utf8:
      utf8Byte(byte, keys);
      return;
    default:
      sequenceByte(byte, keys);
      return;
  }
}

// A byte outside any sequence; `alt` when an ESC came just before it.
void VtKeyDecoder::ground(uint8_t byte, bool alt, std::vector<KeyEvent>& keys) {
  const uint32_t modifiers = altIf(alt);
  if (byte >= controlByte::firstPrintable && byte < deleteByte) {
    emitCharacter(byte, alt, keys);
  } else if (byte == deleteByte || byte == controlByte::backspace) {
    emitKey(virtualKey::back, modifiers, keys);
  } else if (byte == controlByte::carriageReturn) {
    emitKey(virtualKey::returnKey, modifiers, keys);
  } else if (byte == controlByte::tab) {
    emitKey(virtualKey::tab, modifiers, keys);
  } else if (byte == 0) {
    // NUL is Ctrl+@, on the 2 key.
    emitKey('2', keyState::leftCtrl | modifiers, keys);
  } else if (byte <= 26) {
    emitKey(static_cast<uint16_t>('A' + byte - 1), keyState::leftCtrl | modifiers, keys);
  } else if (byte >= 28 && byte <= 31) {
    emitKey(controlSymbolKeys[byte - 28], keyState::leftCtrl | modifiers, keys);
  } else if (byte >= 0x80 && charset_ == TerminalCharset::utf8) {
    // A lead byte; stray continuation bytes and invalid leads are dropped.
    altCharacter_ = alt;
    if (byte >= 0xC2 && byte <= 0xDF) {
      character_ = byte & 0x1F;
      continuationsLeft_ = 1;
      smallest_ = 0x80;
    } else if (byte >= 0xE0 && byte <= 0xEF) {
      character_ = byte & 0x0F;
      continuationsLeft_ = 2;
      smallest_ = 0x800;
    } else if (byte >= 0xF0 && byte <= 0xF4) {
      character_ = byte & 0x07;
      continuationsLeft_ = 3;
      smallest_ = 0x10000;
    } else {
      return;
    }
    state_ = State::utf8;
  }
}

void VtKeyDecoder::utf8Byte(uint8_t byte, std::vector<KeyEvent>& keys) {
  if (byte < 0x80 || byte > 0xBF) {
    // The character broke off: drop it and read the byte afresh.
    reset();
    decodeByte(byte, keys);
    return;
  }
  character_ = (character_ << 6) | (byte & 0x3F);
  if (--continuationsLeft_ > 0) return;
  reset();
  const bool valid = character_ >= smallest_ && character_ <= 0x10FFFF &&
                     !(character_ >= 0xD800 && character_ <= 0xDFFF);
  // A C1 control is no key. A console in 437 takes the character's byte,
  // and one in UTF-8 the character itself.
  if (!valid || character_ < 0xA0) return;
  KeyEvent event = codePointEvent(character_);
  event.modifiers |= altIf(altCharacter_);
  keys.push_back(event);
}

void VtKeyDecoder::sequenceByte(uint8_t byte, std::vector<KeyEvent>& keys) {
  if (byte < controlByte::firstPrintable || byte >= deleteByte) {
    // Not part of any sequence: the sequence is dropped and the byte read
    // afresh (an ESC starts the next one).
    reset();
    decodeByte(byte, keys);
    return;
  }
  if (state_ == State::linuxFunction) {
    if (byte >= 'A' && byte <= 'E')
      emitKey(static_cast<uint16_t>(virtualKey::f1 + byte - 'A'), 0, keys);
    reset();
    return;
  }
  if (state_ == State::csi && byte == '[' && parameters_.empty() && !intermediates_) {
    state_ = State::linuxFunction;
    return;
  }
  if (byte >= 0x30 && byte <= 0x3F) {
    if (intermediates_ || parameters_.size() >= longestParameters) {
      overlong_ = true;
    } else {
      parameters_ += static_cast<char>(byte);
    }
  } else if (byte < 0x30) {
    intermediates_ = true;
  } else {
    if (!overlong_ && !intermediates_) {
      if (state_ == State::csi) {
        finishCsi(byte, keys);
      } else {
        finishSs3(byte, keys);
      }
    }
    reset();
  }
}

std::optional<CellPosition> VtKeyDecoder::takeCursorReport() {
  return std::exchange(cursorReport_, std::nullopt);
}

void VtKeyDecoder::finishCsi(uint8_t final, std::vector<KeyEvent>& keys) {
  std::vector<int> values;
  if (!parseParameters(parameters_, values)) return;
  if (expectingReport_ && final == 'R' && values.size() == 2 && values[0] >= 1 && values[1] >= 1) {
    expectingReport_ = false;
    const auto cell = [](int value) { return static_cast<int16_t>(std::min(value, 0x7FFF) - 1); };
    cursorReport_ = CellPosition{cell(values[1]), cell(values[0])};
    return;
  }
  const uint32_t modifiers = values.size() > 1 ? modifiersOfParameter(values[1]) : 0;
  if (final == '~') {
    if (uint16_t key = keyOfTildeNumber(values[0])) emitKey(key, modifiers, keys);
  } else if (final == 'Z') {
    emitKey(virtualKey::tab, modifiers | keyState::shift, keys);
  } else if (uint16_t key = keyOfFinal(final)) {
    emitKey(key, modifiers, keys);
  }
}

void VtKeyDecoder::finishSs3(uint8_t final, std::vector<KeyEvent>& keys) {
  std::vector<int> values;
  if (!parseParameters(parameters_, values)) return;
  // Old xterms put the modifier first: ESC O 2 P is Shift+F1.
  const uint32_t modifiers = parameters_.empty() ? 0 : modifiersOfParameter(values[0]);
  if (final == 'M') {
    KeyEvent enter = keyDownEvent(virtualKey::returnKey, modifiers);
    enter.modifiers |= keyState::enhancedKey;  // the keypad's Enter
    keys.push_back(enter);
  } else if (uint16_t key = keyOfFinal(final)) {
    emitKey(key, modifiers, keys);
  } else if (uint16_t keypadKey = keypadKeyOfFinal(final)) {
    emitKey(keypadKey, modifiers, keys);
  }
}

void VtKeyDecoder::emitKey(uint16_t key, uint32_t modifiers, std::vector<KeyEvent>& keys) {
  keys.push_back(keyDownEvent(key, modifiers));
}

void VtKeyDecoder::emitCharacter(uint8_t character, bool alt, std::vector<KeyEvent>& keys) {
  KeyEvent event = characterEvent(character);
  event.modifiers |= altIf(alt);
  keys.push_back(event);
}

}  // namespace zopl
