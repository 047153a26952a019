// The POSIX standard input as a ByteStream: descriptor 0, read in blocks.
#include <unistd.h>

#include <cerrno>

#include "runtime/input_source.h"

namespace zopl {
namespace {

// File descriptor 0, read in blocks: a read gives what is there (a line
// from a pipe, a block of a file) and waits only when nothing is.
class StandardInput final : public ByteStream {
 public:
  std::size_t readSome(char* buffer, std::size_t size) override {
    for (;;) {
      ssize_t count = ::read(STDIN_FILENO, buffer, size);
      if (count >= 0) return static_cast<std::size_t>(count);
      if (errno != EINTR) return 0;
    }
  }
};

}  // namespace

std::unique_ptr<ByteStream> openStandardInput() {
  return std::make_unique<StandardInput>();
}

}  // namespace zopl
