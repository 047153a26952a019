// KeyBuffer: the ring of key codes, and the key codes by name.
#pragma once

#include <array>
#include <cstdint>

namespace zopl {

// Key codes the system acts on: 1 to 255 are characters of code page 437,
// larger values up to 0xFFFF are extended keys, (scan code * 256) + 255. A
// UTF-8 console gives a character beyond ASCII as its code point with
// `unicodeFlag` set, one code however many bytes it takes.
namespace keyCode {
constexpr uint32_t unicodeFlag = 0x01000000;
constexpr uint32_t unicodeCharacter(char32_t character) {
  return unicodeFlag | character;
}
constexpr bool isUnicodeCharacter(uint32_t code) {
  return (code & unicodeFlag) != 0;
}
constexpr char32_t characterOf(uint32_t code) {
  return static_cast<char32_t>(code & 0x1FFFFF);
}

constexpr uint32_t backspace = 8;
constexpr uint32_t tab = 9;
constexpr uint32_t ctrlEnter = 10;
constexpr uint32_t enter = 13;
constexpr uint32_t escape = 27;
constexpr uint32_t home = 0x47FF;
constexpr uint32_t up = 0x48FF;
constexpr uint32_t left = 0x4BFF;
constexpr uint32_t right = 0x4DFF;
constexpr uint32_t end = 0x4FFF;
constexpr uint32_t down = 0x50FF;
constexpr uint32_t deleteKey = 0x53FF;
constexpr uint32_t altF4 = 0x6BFF;
}  // namespace keyCode

// A ring of key codes: they enter at the head and leave at the tail. One
// entry always stays free, so it holds at most 511 codes; a code that arrives
// when it is full pushes out the oldest one. It takes no lock of its own:
// its KeyReader's mutex guards it.
class KeyBuffer {
 public:
  static constexpr int entryCount = 512;
  static constexpr int capacity = entryCount - 1;

  void put(uint32_t code);
  // False when empty; code is then untouched.
  bool take(uint32_t& code);
  bool empty() const { return head_ == tail_; }
  int size() const;
  void clear() { head_ = tail_ = 0; }

 private:
  std::array<uint32_t, entryCount> entries_{};
  int head_ = 0;
  int tail_ = 0;
};

}  // namespace zopl
