// A double to and from decimal characters, in the "C" locale's form on every platform.
#pragma once

#include <charconv>

namespace zopl {

// The standard library's conversions of a double to and from decimal
// characters, where it has them for floating point; the C library's,
// which give the same characters and values, where it does not (the libc++
// of the WebAssembly build). Both kinds read and write the "C" locale's form,
// and callers give them texts that start with a digit or a point.

// std::to_chars in chars_format::scientific with that many fraction digits:
// "d.ddde+XX", rounded on the exact value.
std::to_chars_result cScientificChars(char* first, char* last, double value, int precision);
// std::from_chars in chars_format::general: digits with at most one point
// and an optional exponent, result_out_of_range (the value left alone) where
// a decimal that is not zero gives an infinity or a zero. Unlike from_chars it
// takes no sign, infinity or not-a-number: those are invalid arguments here.
std::from_chars_result cDecimalFromChars(const char* first, const char* last, double& value);

inline std::to_chars_result scientificChars(char* first, char* last, double value, int precision) {
#if defined(__cpp_lib_to_chars)
  return std::to_chars(first, last, value, std::chars_format::scientific, precision);
#else
  return cScientificChars(first, last, value, precision);
#endif
}

inline std::from_chars_result decimalFromChars(const char* first, const char* last, double& value) {
#if defined(__cpp_lib_to_chars)
  return std::from_chars(first, last, value, std::chars_format::general);
#else
  return cDecimalFromChars(first, last, value);
#endif
}

}  // namespace zopl
