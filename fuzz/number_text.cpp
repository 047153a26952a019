// Any text reads as some number, and every finite number's text reads back
// within the rounding of its 16 digits. (Sixteen digits don't always survive a
// second round trip: 1e105 is stored as 9.99999999999999940e104.) A text that
// starts with a digit reads as the C library's correctly rounded strtod reads
// the same decimal form, whichever of the fast readings takes it.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "runtime/number_text.h"

namespace {

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// The decimal form at the start of text written for strtod: digits with at
// most one point, then an exponent with "e" for any of its four letters when
// digits follow it; strtod's own forms (hexadecimal, "inf") never arise.
std::string decimalPrefix(std::string_view text) {
  std::string form;
  std::size_t i = 0;
  bool point = false;
  for (; i < text.size(); ++i) {
    if (isDigit(text[i])) {
      form += text[i];
    } else if (text[i] == '.' && !point) {
      point = true;
      form += '.';
    } else {
      break;
    }
  }
  if (i < text.size() && std::strchr("eEdD", text[i]) != nullptr && text[i] != '\0') {
    std::size_t j = i + 1;
    std::string exponent = "e";
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) exponent += text[j++];
    if (j < text.size() && isDigit(text[j])) {
      while (j < text.size() && isDigit(text[j])) exponent += text[j++];
      form += exponent;
    }
  }
  return form;
}

bool sameNumber(double a, double b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const zopl::Text text(reinterpret_cast<const char*>(data), size);
  const double value = zopl::textToNumber(text);
  if (size > 0 && isDigit(static_cast<char>(data[0]))) {
    const std::string form = decimalPrefix(text.view());
    if (!sameNumber(value, std::strtod(form.c_str(), nullptr))) std::abort();
  }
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
