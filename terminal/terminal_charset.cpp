// TerminalCharset: what a VT terminal shows for each byte, and how.
#include "terminal/terminal_charset.h"

#include <array>

#include "console/control_bytes.h"

namespace zopl {
namespace {

// The PC's glyphs for the bytes below 32 (0 is blank).
constexpr std::array<char16_t, 32> lowGlyphs = {
    u' ',      u'\u263A', u'\u263B', u'\u2665', u'\u2666', u'\u2663', u'\u2660', u'\u2022',
    u'\u25D8', u'\u25CB', u'\u25D9', u'\u2642', u'\u2640', u'\u266A', u'\u266B', u'\u263C',
    u'\u25BA', u'\u25C4', u'\u2195', u'\u203C', u'\u00B6', u'\u00A7', u'\u25AC', u'\u21A8',
    u'\u2191', u'\u2193', u'\u2192', u'\u2190', u'\u221F', u'\u2194', u'\u25B2', u'\u25BC',
};

constexpr char16_t deleteGlyph = u'\u2302';

// Bytes 128 to 255.
constexpr std::array<char16_t, 128> highGlyphs = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

void appendUtf8(std::string& out, char32_t character) {
  if (character < 0x80) {
    out += static_cast<char>(character);
  } else if (character < 0x800) {
    out += static_cast<char>(0xC0 | (character >> 6));
    out += static_cast<char>(0x80 | (character & 0x3F));
  } else {
    // Every glyph of the code page lies in the Basic Multilingual Plane.
    out += static_cast<char>(0xE0 | (character >> 12));
    out += static_cast<char>(0x80 | ((character >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (character & 0x3F));
  }
}

}  // namespace

char32_t codePage437Glyph(uint8_t byte) {
  if (byte < lowGlyphs.size()) return lowGlyphs[byte];
  if (byte == controlByte::deleteByte) return deleteGlyph;
  if (byte >= 128) return highGlyphs[byte - 128];
  return byte;
}

int codePage437Byte(char32_t character) {
  if (character < 0x80) return static_cast<int>(character);
  for (size_t i = 0; i < highGlyphs.size(); ++i) {
    if (highGlyphs[i] == character) return static_cast<int>(128 + i);
  }
  return -1;
}

std::string shownAsText(std::string_view bytes, TerminalCharset charset, PassedControls passed) {
  const auto passes = [passed](char byte) {
    if (byte == controlByte::carriageReturn || byte == controlByte::lineFeed) return true;
    return passed == PassedControls::textMotion &&
           (byte == controlByte::tab || byte == controlByte::backspace ||
            byte == controlByte::bell);
  };
  std::string shown;
  shown.reserve(bytes.size());
  for (char byte : bytes) {
    if (passes(byte)) {
      shown += byte;
    } else {
      appendGlyph(shown, static_cast<uint8_t>(byte), charset);
    }
  }
  return shown;
}

void appendOtherGlyph(std::string& out, uint8_t byte, TerminalCharset charset) {
  if (charset == TerminalCharset::utf8) {
    appendUtf8(out, codePage437Glyph(byte));
  } else {
    out += byte == 0 ? ' ' : '?';
  }
}

}  // namespace zopl
