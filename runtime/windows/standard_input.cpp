// The Windows standard input as a ByteStream: the standard input handle, read in blocks.
#include <windows.h>

#include "runtime/input_source.h"

namespace zopl {
namespace {

// The standard input handle, read in blocks with ReadFile. A pipe whose
// writer has gone reports an error, which counts as the end.
class StandardInput final : public ByteStream {
 public:
  std::size_t readSome(char* buffer, std::size_t size) override {
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    if (input == nullptr || input == INVALID_HANDLE_VALUE) return 0;
    DWORD count = 0;
    DWORD wanted = size > 0x10000 ? 0x10000 : static_cast<DWORD>(size);
    if (!ReadFile(input, buffer, wanted, &count, nullptr)) return 0;
    return count;
  }
};

}  // namespace

std::unique_ptr<ByteStream> openStandardInput() {
  return std::make_unique<StandardInput>();
}

}  // namespace zopl
