// VtKeyDecoder: the bytes a VT terminal sends for keys, decoded into key events.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/key_input.h"
#include "console/screen.h"
#include "terminal/terminal_charset.h"

namespace zopl {

// Turns the bytes a VT terminal sends for key presses into the key-down
// events a Windows console would report for the same keys: virtual key, scan
// code (PC set 1, the navigation block marked enhanced), character and
// modifiers. Knows printable ASCII, the control characters (Enter is CR,
// Backspace is DEL or BS), the CSI and SS3 sequences of xterm and the Linux
// console for the cursor and editing keys and F1 to F12 with their modifier
// parameters, Alt as an ESC prefix, and UTF-8 characters, each one key with
// its code point and its code page 437 byte (0 where 437 has none). Anything
// else is read and dropped.
//
// A sequence cut off at the end of the bytes given is kept for the next
// call; only the caller knows how long to wait for the rest, so it calls
// timeOut() when nothing more came: that is how a lone ESC becomes the Esc
// key.
class VtKeyDecoder {
 public:
  explicit VtKeyDecoder(TerminalCharset charset = TerminalCharset::utf8);

  void decode(std::string_view bytes, std::vector<KeyEvent>& keys);
  // Whether bytes of an unfinished sequence are held back.
  bool waiting() const { return state_ != State::ground; }
  // The rest did not come: a lone ESC is Esc, ESC [ and ESC O are Alt with
  // that key, anything longer is dropped.
  void timeOut(std::vector<KeyEvent>& keys);

  // The terminal was asked where its cursor is (ESC [ 6 n): the next
  // position report (ESC [ row ; column R) is its answer, kept for
  // takeCursorReport(), and not the modified F3 its bytes can also spell.
  void expectCursorReport() { expectingReport_ = true; }
  // The answer's cell, from 0, once it has come; none before.
  std::optional<CellPosition> takeCursorReport();

 private:
  enum class State { ground, escape, csi, linuxFunction, ss3, utf8 };

  void decodeByte(uint8_t byte, std::vector<KeyEvent>& keys);
  void ground(uint8_t byte, bool alt, std::vector<KeyEvent>& keys);
  void sequenceByte(uint8_t byte, std::vector<KeyEvent>& keys);
  void utf8Byte(uint8_t byte, std::vector<KeyEvent>& keys);
  void finishCsi(uint8_t final, std::vector<KeyEvent>& keys);
  void finishSs3(uint8_t final, std::vector<KeyEvent>& keys);
  void emitKey(uint16_t virtualKey, uint32_t modifiers, std::vector<KeyEvent>& keys);
  void emitCharacter(uint8_t character, bool alt, std::vector<KeyEvent>& keys);
  void reset();

  TerminalCharset charset_;
  State state_ = State::ground;
  // The parameter bytes of the sequence being read; `overlong` when it grew
  // past any key's, so it is read to its end and dropped.
  std::string parameters_;
  bool intermediates_ = false;
  bool overlong_ = false;
  // The UTF-8 character being read.
  char32_t character_ = 0;
  int continuationsLeft_ = 0;
  char32_t smallest_ = 0;  // below this the encoding was overlong
  bool altCharacter_ = false;
  bool expectingReport_ = false;
  std::optional<CellPosition> cursorReport_;
};

}  // namespace zopl
