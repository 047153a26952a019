// Any text reads as some number, and every finite number's text reads back
// within the rounding of its 16 digits. (Sixteen digits don't always survive a
// second round trip: 1e105 is stored as 9.99999999999999940e104.)
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "runtime/number_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const zopl::Text text(reinterpret_cast<const char*>(data), size);
  const double value = zopl::textToNumber(text);
  const zopl::Text shown = zopl::numberToText(value);
  if (shown.str().size() >= zopl::numberTextCapacity) std::abort();
  if (std::isfinite(value) && std::fabs(value) >= 1e-300) {
    const double again = zopl::textToNumber(shown);
    if (!(std::fabs(again - value) <= std::fabs(value) * 1e-15)) std::abort();
  }
  if (size >= sizeof(double)) {
    double bits;
    std::memcpy(&bits, data, sizeof bits);
    if (zopl::numberToText(bits).str().size() >= zopl::numberTextCapacity) std::abort();
    (void)zopl::roundToWhole(bits);
  }
  return 0;
}
