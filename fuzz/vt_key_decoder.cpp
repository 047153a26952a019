// Any bytes from a terminal decode into key events without a fault, in any
// split: the same bytes fed at once and one at a time give the same keys, and
// after a time-out no sequence is left half read.
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "terminal/vt_key_decoder.h"

namespace {

bool sameKey(const zopl::KeyEvent& a, const zopl::KeyEvent& b) {
  return a.virtualKey == b.virtualKey && a.scanCode == b.scanCode && a.character == b.character &&
         a.modifiers == b.modifiers;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte picks the character set.
  const auto charset =
      (data[0] & 1) != 0 ? zopl::TerminalCharset::utf8 : zopl::TerminalCharset::ascii;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

  zopl::VtKeyDecoder whole(charset);
  std::vector<zopl::KeyEvent> wholeKeys;
  whole.decode(bytes, wholeKeys);
  whole.timeOut(wholeKeys);
  if (whole.waiting()) std::abort();

  zopl::VtKeyDecoder byByte(charset);
  std::vector<zopl::KeyEvent> byteKeys;
  for (char byte : bytes) byByte.decode(std::string_view(&byte, 1), byteKeys);
  byByte.timeOut(byteKeys);
  if (byByte.waiting() || byteKeys.size() != wholeKeys.size()) std::abort();
  for (size_t i = 0; i < wholeKeys.size(); ++i) {
    if (!sameKey(wholeKeys[i], byteKeys[i])) std::abort();
  }
  return 0;
}
