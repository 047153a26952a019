// The browser's standard input: none, so a script in the default context finds it ended.
#include "runtime/input_source.h"

namespace zopl {
namespace {

// A page has no standard input (the browser would ask for one in a dialog):
// a script in the default context finds it ended. The page's own runs read
// the input that it gives their contexts.
class NoInput final : public ByteStream {
 public:
  std::size_t readSome(char*, std::size_t) override { return 0; }
};

}  // namespace

std::unique_ptr<ByteStream> openStandardInput() {
  return std::make_unique<NoInput>();
}

}  // namespace zopl
