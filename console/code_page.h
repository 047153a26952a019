// ConsoleCodePage: how a console reads bytes as characters, in 437 or in UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zopl {

// How a console reads the bytes it is given as characters: every byte one
// character of code page 437, or UTF-8, where a byte outside a valid
// sequence still shows as its code page 437 glyph. Output that is not a
// console passes the bytes unchanged in either.
enum class ConsoleCodePage : uint8_t { cp437, utf8 };

// The character the console shows for a byte of code page 437: the glyphs of
// the PC, also for the control bytes 1 to 31 and 127; byte 0 shows as a blank.
char32_t codePage437Glyph(uint8_t byte);

// The byte of code page 437 from 128 to 255 that shows a character, or -1
// when the code page has none there. ASCII maps to itself.
int codePage437Byte(char32_t character);

// One character read from UTF-8: its code point and how many bytes it took.
// `valid` is false for a byte that starts no complete, shortest sequence of
// a character a console shows (a control of the range U+0080 to U+009F, a
// surrogate and a stray continuation byte included); that byte alone is
// then the character, length 1.
struct Utf8Character {
  char32_t character = 0;
  uint8_t length = 1;
  bool valid = false;
};

// The character at the start of `bytes`, which is not empty. ASCII is valid
// and a character of its own.
Utf8Character readUtf8(std::string_view bytes);

// How many trailing bytes of `bytes` begin a sequence that its end cut off
// (0 to 3): they may be completed by the bytes that follow.
std::size_t cutOffUtf8(std::string_view bytes);

// The columns a character takes on a screen: 0 for a mark that joins the
// character before it, 2 for a wide one (East Asian wide and full-width
// forms, emoji), 1 for the rest. Unicode's table, as utf8proc has it.
int characterColumns(char32_t character);

// Whether the bytes are valid UTF-8 and hold at least one character beyond
// ASCII: text that an editor wrote in UTF-8, where text of code page 437
// (box drawing, accented letters as single bytes) is almost never valid.
// Fed in pieces, so that a file is judged as it is read.
class Utf8Judge {
 public:
  void feed(std::string_view bytes);
  bool isUtf8Text() const { return valid_ && beyondAscii_ && cutOff_ == 0; }
  // False once a byte broke the rules: nothing more can make it UTF-8.
  bool stillValid() const { return valid_; }

 private:
  bool valid_ = true;
  bool beyondAscii_ = false;
  // The start of a sequence that the last piece cut off.
  char held_[4] = {};
  std::size_t cutOff_ = 0;
};

bool isUtf8Text(std::string_view bytes);

void appendUtf8(std::string& out, char32_t character);

}  // namespace zopl
