// ConsoleDevice: a console as the platform gives it: a byte output, a key input, maybe a screen.
#pragma once

#include "console/byte_output.h"
#include "console/key_input.h"
#include "console/screen.h"

namespace zopl {

// What a run's console is made of: every device is a byte output and a key
// input; one whose output is a screen buffer (a terminal, the Windows console,
// the emulated console) hands that screen out too. A stream (redirected
// output, a host's own console, the page's standard output) has none. The
// writer, the key reader and the line editor are written once against these
// three; each platform (and the emulated console of the tests) provides them.
class ConsoleDevice : public ByteOutput, public KeyInput {
 public:
  // The screen the output draws on; none when the output is a stream of bytes.
  virtual Screen* outputScreen() { return nullptr; }
  // A tone, where the device has something to sound it on.
  virtual void beep(int /*frequency*/, int /*milliseconds*/) {}
};

}  // namespace zopl
