// KeyReader: a device's key events turned into key codes in the KeyBuffer.
#include "console/key_reader.h"

#include <array>

namespace zopl {
namespace {

constexpr uint16_t lastTableScanCode = 0x58;

uint32_t extendedCode(uint8_t scan) {
  return static_cast<uint32_t>(scan) * 256 + 255;
}

// The PC keyboard BIOS codes of a key alone, with Shift, with Ctrl and with
// Alt; a non-zero entry is the scan byte of an extended code, 0 means the key
// gives its character there (or nothing).
using BiosEntry = std::array<uint8_t, 4>;

constexpr std::array<BiosEntry, lastTableScanCode + 1> makeBiosTable() {
  std::array<BiosEntry, lastTableScanCode + 1> table{};
  table[0x01] = {0, 0, 0, 0x01};  // Esc
  // Digits 1 to 0, minus and equals: Alt gives 0x78 to 0x83; Ctrl+2 is NUL.
  for (uint8_t scan = 0x02; scan <= 0x0D; ++scan) {
    table[scan] = {0, 0, 0, static_cast<uint8_t>(0x76 + scan)};
  }
  table[0x03][2] = 0x03;
  table[0x0E] = {0, 0, 0, 0x0E};        // Backspace
  table[0x0F] = {0, 0x0F, 0x94, 0xA5};  // Tab
  // The letter rows, brackets, Enter, the punctuation: Alt gives the scan.
  for (uint8_t scan : {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B,
                       0x1C, 0x1E, 0x1F, 0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28,
                       0x29, 0x2B, 0x2C, 0x2D, 0x2E, 0x2F, 0x30, 0x31, 0x32, 0x33, 0x34, 0x35}) {
    table[scan] = {0, 0, 0, scan};
  }
  table[0x37] = {0, 0, 0x96, 0x37};  // keypad *
  // F1 to F10.
  for (uint8_t scan = 0x3B; scan <= 0x44; ++scan) {
    table[scan] = {scan, static_cast<uint8_t>(scan + 0x19), static_cast<uint8_t>(scan + 0x23),
                   static_cast<uint8_t>(scan + 0x2D)};
  }
  // The keypad with Num Lock off.
  table[0x47] = {0x47, 0, 0x77, 0};        // Home
  table[0x48] = {0x48, 0, 0x8D, 0};        // Up
  table[0x49] = {0x49, 0, 0x84, 0};        // Page Up
  table[0x4A] = {0, 0, 0x8E, 0x4A};        // keypad -
  table[0x4B] = {0x4B, 0, 0x73, 0};        // Left
  table[0x4C] = {0x4C, 0, 0x8F, 0};        // keypad 5
  table[0x4D] = {0x4D, 0, 0x74, 0};        // Right
  table[0x4E] = {0, 0, 0x90, 0x4E};        // keypad +
  table[0x4F] = {0x4F, 0, 0x75, 0};        // End
  table[0x50] = {0x50, 0, 0x91, 0};        // Down
  table[0x51] = {0x51, 0, 0x76, 0};        // Page Down
  table[0x52] = {0x52, 0, 0x92, 0};        // Insert
  table[0x53] = {0x53, 0, 0x93, 0};        // Delete
  table[0x57] = {0x85, 0x87, 0x89, 0x8B};  // F11
  table[0x58] = {0x86, 0x88, 0x8A, 0x8C};  // F12
  return table;
}

constexpr std::array<BiosEntry, lastTableScanCode + 1> biosTable = makeBiosTable();

bool isNavigationBlock(uint16_t scan) {
  switch (scan) {
    case 0x47:
    case 0x48:
    case 0x49:
    case 0x4B:
    case 0x4D:
    case 0x4F:
    case 0x50:
    case 0x51:
    case 0x52:
    case 0x53:
      return true;
    default:
      return false;
  }
}

using keyState::altHeld;
using keyState::ctrlHeld;
using keyState::shiftHeld;

bool altAlone(uint32_t modifiers) {
  return altHeld(modifiers) && !ctrlHeld(modifiers) && !shiftHeld(modifiers);
}

// The table column for the modifier state: Alt over Ctrl over Shift.
int modifierColumn(uint32_t modifiers) {
  if (altHeld(modifiers)) return 3;
  if (ctrlHeld(modifiers)) return 2;
  if (shiftHeld(modifiers)) return 1;
  return 0;
}

// The separate navigation block: alone and with Shift the scan itself, with
// Ctrl the keypad's Ctrl code, with Alt the scan moved up by 0x50.
uint8_t navigationCode(uint8_t scan, int column) {
  switch (column) {
    case 2:
      return biosTable[scan][2];
    case 3:
      return static_cast<uint8_t>(scan + 0x50);
    default:
      return scan;
  }
}

uint8_t lowerCase(uint8_t character) {
  return character >= 'A' && character <= 'Z' ? static_cast<uint8_t>(character + 32) : character;
}

}  // namespace

uint32_t translateKey(const KeyEvent& event, const KeyLayout& layout) {
  int column = modifierColumn(event.modifiers);
  if (event.character == 0 && (event.modifiers & keyState::enhancedKey) != 0) {
    if (!isNavigationBlock(event.scanCode)) return 0;
    return extendedCode(navigationCode(static_cast<uint8_t>(event.scanCode), column));
  }
  if (event.scanCode <= lastTableScanCode) {
    uint8_t extended = biosTable[event.scanCode][column];
    // A character other than the key's own (a layout's AltGr character, a
    // shifted symbol) is typed as that character.
    if (extended != 0 &&
        lowerCase(event.character) == lowerCase(layout.unshiftedCharacter(event.virtualKey))) {
      return extendedCode(extended);
    }
  }
  return event.character;
}

KeyReader::KeyReader(KeyInput& device) : KeyReader(device, usKeyLayout()) {}

KeyReader::KeyReader(KeyInput& device, const KeyLayout& layout)
    : device_(device), layout_(layout) {}

KeyReader::~KeyReader() {
  if (handlerInstalled_) device_.setControlHandler(nullptr);
}

void KeyReader::poll() {
  if (!handlerInstalled_) {
    handlerInstalled_ = true;
    device_.setControlHandler([this](int event) { return handleControl(event); });
  }
  InputEvent event;
  // Only while the buffer has room: the device keeps the rest, so that no key
  // typed ahead pushes out an older one.
  while (bufferedCount() < KeyBuffer::capacity && device_.nextInputEvent(event)) {
    if (event.kind == InputEvent::Kind::key) readKeyEvent(event.key);
  }
}

bool KeyReader::takeKeyPressed() {
  poll();
  std::lock_guard guard(mutex_);
  bool pressed = keyPressedFlag_;
  keyPressedFlag_ = false;
  return pressed;
}

uint32_t KeyReader::takeKey() {
  uint32_t code = 0;
  while (!tryTakeKey(code)) device_.sleep(keyPollMilliseconds);
  return code;
}

bool KeyReader::tryTakeKey(uint32_t& code) {
  poll();
  std::lock_guard guard(mutex_);
  if (!keyBuffer_.take(code)) return false;
  keyPressedFlag_ = false;
  return true;
}

bool KeyReader::handleControl(int event) {
  if (event == controlEvent::interrupt || event == controlEvent::breakKey) {
    std::function<bool()> handler;
    {
      std::lock_guard guard(mutex_);
      handler = interruptHandler_;
    }
    if (!handler || !handler()) return false;
    {
      std::lock_guard guard(mutex_);
      interrupted_ = true;
    }
    // A prompt blocked for its keys looks at the interrupt at once.
    device_.wake();
    return true;
  }
  if (event != controlEvent::close && event != controlEvent::logoff &&
      event != controlEvent::shutdown) {
    return false;
  }
  store(keyCode::altF4);
  device_.wake();
  return true;
}

void KeyReader::onInterrupt(std::function<bool()> handler) {
  std::lock_guard guard(mutex_);
  interruptHandler_ = std::move(handler);
}

bool KeyReader::takeInterrupted() {
  std::lock_guard guard(mutex_);
  const bool interrupted = interrupted_;
  interrupted_ = false;
  return interrupted;
}

int KeyReader::bufferedCount() {
  std::lock_guard guard(mutex_);
  return keyBuffer_.size();
}

bool KeyReader::keyPressedFlag() {
  std::lock_guard guard(mutex_);
  return keyPressedFlag_;
}

void KeyReader::readKeyEvent(const KeyEvent& event) {
  if (!event.keyDown) {
    // Releasing Alt ends an Alt code.
    if (!altAlone(event.modifiers) && altCode_ != 0) storeAltCode();
    return;
  }
  if (event.repeatCount == 0) return;
  if (altAlone(event.modifiers) && event.virtualKey >= virtualKey::numpad0 &&
      event.virtualKey <= virtualKey::numpad9) {
    altCode_ = altCode_ * 10 + (event.virtualKey - virtualKey::numpad0);
    return;
  }
  uint32_t code = translateKey(event, layout_);
  // A character, not the extended code of its key.
  if (codePage_ == ConsoleCodePage::utf8 && event.codePoint >= 0x80 &&
      (code == 0 || code == event.character)) {
    code = keyCode::unicodeCharacter(event.codePoint);
  }
  if (code != 0) {
    altCode_ = 0;
    store(code);
  } else if (!altAlone(event.modifiers) && altCode_ != 0) {
    storeAltCode();
  }
}

void KeyReader::store(uint32_t code) {
  std::lock_guard guard(mutex_);
  keyBuffer_.put(code);
  keyPressedFlag_ = true;
}

void KeyReader::storeAltCode() {
  store(altCode_ & 0xFF);
  altCode_ = 0;
}

}  // namespace zopl
