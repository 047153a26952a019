#pragma once

#include <cstdint>
#include <mutex>

#include "console/console_device.h"
#include "console/key_buffer.h"

namespace zopl {

// Turns the device's key events into key codes and keeps them in a KeyBuffer.
// Keys enter the buffer only when the program polls: while it waits or edits
// a line.
class KeyReader {
 public:
  explicit KeyReader(ConsoleDevice& device);
  ~KeyReader();
  KeyReader(const KeyReader&) = delete;
  KeyReader& operator=(const KeyReader&) = delete;

  // Moves every pending input event into the KeyBuffer; the first poll
  // installs the control handler.
  void poll();
  // Polls, then reads and clears keyPressedFlag; the code stays buffered.
  bool waitPoll();
  // Waits for a code (polling, sleeping 25 ms while empty) and takes it from
  // the tail of the buffer; this also clears keyPressedFlag.
  uint32_t takeKey();

  // The control handler's meaning: close, logoff and shutdown store Alt+F4
  // and count as a key press; anything else is left to the default action.
  bool handleControl(int event);

  // Inspection for tests and the console operations.
  bool hasKey();
  int bufferedCount();
  bool handlerInstalled() const { return handlerInstalled_; }
  uint32_t altCode() const { return altCode_; }

 private:
  void readEvent(const InputEvent& event);
  void store(uint32_t code);
  void storeAltCode();

  ConsoleDevice& device_;
  std::mutex mutex_;  // the control handler may store from another thread
  KeyBuffer keyBuffer_;
  bool keyPressedFlag_ = false;
  uint32_t altCode_ = 0;
  bool handlerInstalled_ = false;
};

}  // namespace zopl
