// TerminalCharset: what a VT terminal shows for each byte, and how.
#include "terminal/terminal_charset.h"

#include "console/control_bytes.h"

namespace zopl {

std::string shownAsText(std::string_view bytes, TerminalCharset charset, PassedControls passed) {
  const auto passes = [passed](char byte) {
    if (byte == controlByte::carriageReturn || byte == controlByte::lineFeed) return true;
    // Under lineEnds a tab, backspace or bell fails this test and goes through appendGlyph
    // instead, so in ascii it shows as '?'.
    return passed == PassedControls::textMotion &&
           (byte == controlByte::tab || byte == controlByte::backspace ||
            byte == controlByte::bell);
  };
  std::string shown;
  // Only a lower bound: in utf8 a byte outside printable ASCII can take several bytes, and the
  // string then grows.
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
    // One character per byte keeps columns aligned: NUL, blank in code page 437, gives a space,
    // ESC (27) a '?'.
    out += byte == 0 ? ' ' : '?';
  }
}

}  // namespace zopl
