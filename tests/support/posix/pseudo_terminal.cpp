// PseudoTerminal: a pseudo-terminal for tests of the terminal code.
#include "support/posix/pseudo_terminal.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace zopl {

// Opens a pseudo-terminal pair, and can put the process's standard input and output on other
// descriptors for a while. If a step of the opening fails, terminal_ stays -1, which isOpen
// reports, and the destructor closes whatever was opened. StandardStreamsOn duplicates both
// standard descriptors before replacing them, and its destructor puts them back.
PseudoTerminal::PseudoTerminal() {
  controller_ = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (controller_ < 0 || ::grantpt(controller_) != 0 || ::unlockpt(controller_) != 0) return;
  const char* name = ::ptsname(controller_);
  if (name != nullptr) terminal_ = ::open(name, O_RDWR | O_NOCTTY);
}

PseudoTerminal::~PseudoTerminal() {
  if (terminal_ >= 0) ::close(terminal_);
  if (controller_ >= 0) ::close(controller_);
}

bool PseudoTerminal::type(std::string_view bytes) const {
  while (!bytes.empty()) {
    const ssize_t written = ::write(controller_, bytes.data(), bytes.size());
    // An interrupted write is tried again, and a short one goes round with the bytes that are
    // left.
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

int PseudoTerminal::waitingBytes() const {
  int count = 0;
  return ::ioctl(terminal_, FIONREAD, &count) == 0 ? count : -1;
}

StandardStreamsOn::StandardStreamsOn(int input, int output)
    : savedInput_(::dup(STDIN_FILENO)), savedOutput_(::dup(STDOUT_FILENO)) {
  ::dup2(input, STDIN_FILENO);
  ::dup2(output, STDOUT_FILENO);
  // Copied, since setenv may replace the string getenv points to. An empty term_ records that TERM
  // was not set, so the destructor unsets it.
  if (const char* term = std::getenv("TERM")) term_ = term;
  ::setenv("TERM", "xterm", 1);
}

StandardStreamsOn::~StandardStreamsOn() {
  ::dup2(savedInput_, STDIN_FILENO);
  ::dup2(savedOutput_, STDOUT_FILENO);
  ::close(savedInput_);
  ::close(savedOutput_);
  if (term_) {
    ::setenv("TERM", term_->c_str(), 1);
  } else {
    ::unsetenv("TERM");
  }
}

}  // namespace zopl
