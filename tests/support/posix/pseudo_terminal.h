// PseudoTerminal: a pseudo-terminal for tests of the terminal code.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zopl {

// A pseudo-terminal, for tests of the terminal code without a terminal
// emulator: terminal() is the side a program reads and writes as its
// terminal, controller() the side an emulator would hold. POSIX only.
class PseudoTerminal {
 public:
  PseudoTerminal();
  ~PseudoTerminal();
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  // False where no pseudo-terminal is to be had.
  bool isOpen() const { return terminal_ >= 0; }
  int terminal() const { return terminal_; }
  int controller() const { return controller_; }

  // The bytes, as if typed at the terminal; false when they could not all be sent.
  bool type(std::string_view bytes) const;
  // How many typed bytes the terminal side holds, not yet read.
  int waitingBytes() const;

 private:
  int controller_ = -1;
  int terminal_ = -1;
};

// Standard input and output on other descriptors, and TERM set to "xterm",
// for the life of the object. Nothing may be asserted meanwhile: the test's
// own output would go there too.
class StandardStreamsOn {
 public:
  StandardStreamsOn(int input, int output);
  ~StandardStreamsOn();
  StandardStreamsOn(const StandardStreamsOn&) = delete;
  StandardStreamsOn& operator=(const StandardStreamsOn&) = delete;

 private:
  int savedInput_ = -1;
  int savedOutput_ = -1;
  std::optional<std::string> term_;
};

}  // namespace zopl
