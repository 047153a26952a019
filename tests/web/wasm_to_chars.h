// Given to the number tests when they are built with em++ (tests/web/CMakeLists.txt):
// the libc++ there lacks the floating-point std::to_chars that they take for
// their oracle, so the one form they use comes from the C library's printer,
// which rounds on the exact value as well.
#pragma once

#include <charconv>

#include "runtime/double_chars.h"

#if !defined(__cpp_lib_to_chars)
namespace std {
inline to_chars_result to_chars(char* first, char* last, double value, chars_format format,
                                int precision) {
  if (format != chars_format::scientific) return {last, errc::invalid_argument};
  return zopl::cScientificChars(first, last, value, precision);
}
}  // namespace std
#endif
