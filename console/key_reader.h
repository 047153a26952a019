// KeyReader: a device's key events turned into key codes in the KeyBuffer.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>

#include "console/code_page.h"
#include "console/key_buffer.h"
#include "console/key_input.h"
#include "console/key_layout.h"

namespace zopl {

// How long a line entry sleeps between polls while no key is buffered.
inline constexpr int keyPollMilliseconds = 25;

// The key code of a key-down event under the PC keyboard BIOS table of
// extended codes; 0 when the key gives none (a modifier alone, say).
uint32_t translateKey(const KeyEvent& event, const KeyLayout& layout);

// Turns the device's key events into key codes and keeps them in a KeyBuffer.
// Keys enter the buffer only when the program polls: while it waits or edits
// a line.
class KeyReader {
 public:
  explicit KeyReader(KeyInput& device);
  KeyReader(KeyInput& device, const KeyLayout& layout);
  // Removes the control handler if a poll installed it.
  ~KeyReader();
  KeyReader(const KeyReader&) = delete;
  KeyReader& operator=(const KeyReader&) = delete;

  // Moves pending input events into the KeyBuffer while it has room; the
  // first poll installs the control handler.
  void poll();
  // Whether a key was pressed since the last time asked: polls, then reads
  // and clears keyPressedFlag; the code stays buffered.
  bool takeKeyPressed();
  // Waits for a code (polling, sleeping keyPollMilliseconds while empty) and
  // takes it from the tail of the buffer; this also clears keyPressedFlag.
  uint32_t takeKey();
  // Polls and takes a code as takeKey does, without waiting: false, with
  // code untouched, when the buffer stays empty.
  bool tryTakeKey(uint32_t& code);

  // The control handler's meaning: close, logoff and shutdown store Alt+F4
  // and count as a key press; anything else, Ctrl+C and Ctrl+Break among
  // them, is left to the default action, which ends the program, unless a
  // host's interrupt handler takes them.
  bool handleControl(int event);
  // Ctrl+C and Ctrl+Break go to the handler first (on the thread the
  // control events come on); when it answers true the program goes on, and
  // takeInterrupted tells it once.
  void onInterrupt(std::function<bool()> handler);
  bool takeInterrupted();

  // How a character typed beyond ASCII enters the buffer: its code page 437
  // byte (a key 437 has no byte for is dropped), or on a UTF-8 console its
  // code point as keyCode::unicodeCharacter.
  void setCodePage(ConsoleCodePage codePage) { codePage_ = codePage; }

  // Inspection, for tests and diagnostics.
  int bufferedCount();
  bool keyPressedFlag();
  uint32_t altCode() const { return altCode_; }
  bool handlerInstalled() const { return handlerInstalled_; }

 private:
  void readKeyEvent(const KeyEvent& event);
  void store(uint32_t code);
  void storeAltCode();

  KeyInput& device_;
  const KeyLayout& layout_;
  // The control handler runs on a thread of its own: the buffer, the flag,
  // the interrupt handler and `interrupted_` are shared with it, and each
  // is read and written only with `mutex_` held, which no call holds while
  // it calls out (to the device or a handler).
  std::mutex mutex_;
  KeyBuffer keyBuffer_;
  bool keyPressedFlag_ = false;
  std::function<bool()> interruptHandler_;
  bool interrupted_ = false;
  uint32_t altCode_ = 0;  // only the polling thread touches it
  ConsoleCodePage codePage_ = ConsoleCodePage::cp437;
  bool handlerInstalled_ = false;
};

}  // namespace zopl
