// A double to and from decimal characters, through the C library where the standard one lacks it.
#include "runtime/double_chars.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

namespace zopl {

std::to_chars_result cScientificChars(char* first, char* last, double value, int precision) {
  // snprintf ends its text with a zero byte, which the result leaves out.
  const int length = std::snprintf(nullptr, 0, "%.*e", precision, value);
  if (length < 0 || length > last - first) return {last, std::errc::value_too_large};
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  std::snprintf(text.data(), text.size(), "%.*e", precision, value);
  std::memcpy(first, text.data(), static_cast<std::size_t>(length));
  return {first + length, std::errc()};
}

std::from_chars_result cDecimalFromChars(const char* first, const char* last, double& value) {
  const char* p = first;
  bool nonZero = false;
  auto takeDigits = [&] {
    const char* const start = p;
    for (; p < last && *p >= '0' && *p <= '9'; ++p) nonZero = nonZero || *p != '0';
    return p != start;
  };
  const bool wholeDigits = takeDigits();
  bool fractionDigits = false;
  if (p < last && *p == '.') {
    ++p;
    fractionDigits = takeDigits();
  }
  if (!wholeDigits && !fractionDigits) return {first, std::errc::invalid_argument};
  // An exponent belongs to the number only with at least one digit.
  if (p < last && (*p == 'e' || *p == 'E')) {
    const char* q = p + 1;
    if (q < last && (*q == '+' || *q == '-')) ++q;
    if (q < last && *q >= '0' && *q <= '9') {
      while (q < last && *q >= '0' && *q <= '9') ++q;
      p = q;
    }
  }
  // strtod rounds on the exact value, as from_chars does, and sees only the
  // form found above, ended by a zero byte. musl (the WebAssembly build's C
  // library) reads the point whatever the locale, glibc in the "C" locale.
  const std::string text(first, p);
  const double read = std::strtod(text.c_str(), nullptr);
  if (std::isinf(read) || (read == 0 && nonZero)) return {p, std::errc::result_out_of_range};
  value = read;
  return {p, std::errc()};
}

}  // namespace zopl
