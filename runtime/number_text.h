// Number text: a value as print shows it, and text read as a number.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "runtime/text.h"

namespace zopl {

// The longest text numberToText writes, "-1.797693134862316e+308" and the like.
constexpr std::size_t numberTextCapacity = 24;

// The display text of a value: at most 16 significant digits, the fixed form
// for 0.1 <= |value| < 1e16 and the exponential form ("1.e+020") otherwise.
// Infinities are "inf" and "-inf", not-a-number is "nan", and both zeros are "0".
Text numberToText(double value);
// The same text written into out, which holds numberTextCapacity bytes; gives
// the length written (no zero byte is added).
std::size_t writeNumberText(double value, char* out);
// writeNumberText by the general path alone, without the short one for
// whole numbers; the same bytes for every value.
std::size_t writeRoundedNumberText(double value, char* out);

// The value of the number at the start of text: leading blanks, then either
// "&H", "&O" or "&B" digits read as a wrapping 32-bit pattern, or the decimal
// form with an "e", "E", "d" or "D" exponent. Anything else gives 0; reading
// stops at the first character that doesn't fit, and at a zero byte.
double textToNumber(const Text& text);
// textToNumber of bytes that need not be a Text of their own (a token where
// it lies in its line).
double bytesToNumber(std::string_view bytes);

// The decimal form alone: optional white space, a sign, digits with at most
// one point, an optional exponent. Magnitudes beyond the double range give an
// infinity of that sign; below the smallest denormal they give a zero.
double decimalFormToNumber(std::string_view text);

// An input item without a point, read as a whole number: items of up to 11
// characters give a radix pattern of 32 bits, longer ones of 64 bits; decimal
// digits are read up to the first other character, clamped to 64 bits.
double wholeItemToNumber(std::string_view item);

// The nearest whole number, halfway cases to the even one, whatever the
// processor's rounding mode; outside 32 bits, and for not-a-number, -2147483648.
int32_t roundToWhole(double value);

// The base of a radix form "&H", "&O" or "&B" at the start of text, or 0.
unsigned radixBase(std::string_view text);

}  // namespace zopl
