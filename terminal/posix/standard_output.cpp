// writeAllTo: every byte written to a descriptor, through short and interrupted writes.
#include "terminal/posix/standard_output.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace zopl {

bool writeAllTo(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
    } else if (written < 0 && errno == EINTR) {
      continue;
    } else if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // An output descriptor inherited in non-blocking mode: wait until it
      // takes bytes again rather than losing them.
      pollfd ready{fd, POLLOUT, 0};
      if (::poll(&ready, 1, -1) < 0 && errno != EINTR) return false;
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace zopl
