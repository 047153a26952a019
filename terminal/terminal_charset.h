// TerminalCharset: what a VT terminal shows for each byte, and how.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "console/code_page.h"

namespace zopl {

// What a VT terminal can show and send beyond ASCII.
enum class TerminalCharset {
  utf8,   // the console's code page 437 glyphs, encoded in UTF-8
  ascii,  // nothing beyond printable ASCII; other bytes show as '?'
};

// appendGlyph for the bytes that are not printable ASCII.
void appendOtherGlyph(std::string& out, uint8_t byte, TerminalCharset charset);

// Appends what the terminal must receive to show the byte as the console
// would. Never appends a control byte: a text cannot reach the terminal's
// own escape sequences through this. Inline, as it runs for every cell drawn.
inline void appendGlyph(std::string& out, uint8_t byte, TerminalCharset charset) {
  if (byte >= 32 && byte < 127) {
    out += static_cast<char>(byte);
  } else {
    appendOtherGlyph(out, byte, charset);
  }
}

// The controls that shownAsText passes to the terminal as they are.
enum class PassedControls {
  lineEnds,    // CR and LF
  textMotion,  // CR, LF, tab, backspace and bell: what a writer of plain text moves with
};

// Bytes printed straight to a terminal, as it must receive them: every byte
// a glyph (appendGlyph) but the controls `passed` names, so that no byte a
// script prints can act as a control sequence.
std::string shownAsText(std::string_view bytes, TerminalCharset charset, PassedControls passed);

}  // namespace zopl
