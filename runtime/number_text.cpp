#include "runtime/number_text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <system_error>

namespace zopl {

namespace {

// ---- number to text ----

constexpr int significantDigits = 16;

char* writeText(char* out, std::string_view text) {
  std::memcpy(out, text.data(), text.size());
  return out + text.size();
}

// A whole number below 10^16 is exact in a double and has at most 16 digits,
// so its digits need no rounding.
char* writeWhole(char* out, uint64_t whole) {
  return std::to_chars(out, out + significantDigits, whole).ptr;
}

// The magnitude rounded to 16 significant digits: d[0] is never '0'
// and magnitude ~ d[0].d[1]...d[15] x 10^exponent.
struct RoundedDigits {
  char d[significantDigits];
  int exponent;
  int kept;  // digits up to the last one that is not a zero
};

// 10^0 to 10^22, as 128-bit whole numbers.
constexpr std::array<unsigned __int128, 23> wholePowersOfTen = [] {
  std::array<unsigned __int128, 23> powers{};
  unsigned __int128 power = 1;
  for (unsigned __int128& entry : powers) {
    entry = power;
    power *= 10;
  }
  return powers;
}();

// The two digits of 0 to 99, one pair after another.
constexpr std::array<char, 200> digitPairs = [] {
  std::array<char, 200> pairs{};
  for (int n = 0; n < 100; ++n) {
    pairs[2 * n] = static_cast<char>('0' + n / 10);
    pairs[2 * n + 1] = static_cast<char>('0' + n % 10);
  }
  return pairs;
}();

void writeFourDigits(char* out, uint32_t value) {
  std::memcpy(out, &digitPairs[2 * (value / 100)], 2);
  std::memcpy(out + 2, &digitPairs[2 * (value % 100)], 2);
}

// Exactly 16 digits, leading zeros included, as four independent groups of
// four rather than one chain of divisions.
void writeSixteenDigits(char* out, uint64_t value) {
  const auto high = static_cast<uint32_t>(value / 100000000);
  const auto low = static_cast<uint32_t>(value % 100000000);
  writeFourDigits(out, high / 10000);
  writeFourDigits(out + 4, high % 10000);
  writeFourDigits(out + 8, low / 10000);
  writeFourDigits(out + 12, low % 10000);
}

void trimZeros(RoundedDigits& r) {
  r.kept = significantDigits;
  while (r.d[r.kept - 1] == '0') --r.kept;
}

// The digits by exact arithmetic on whole numbers, for magnitudes from about
// 1e-7 to 1e16 that are not whole (most of what scripts show): the magnitude
// is m x 2^e exactly, so m x 10^k / 2^-e with its remainder gives the 16
// digits and settles a halfway case on the exact value, to the even digit.
// False outside that range.
bool roundTo16DigitsExactly(double magnitude, RoundedDigits& r) {
  const auto bits = std::bit_cast<uint64_t>(magnitude);
  const auto biasedExponent = static_cast<int>(bits >> 52);  // the sign bit is clear
  if (biasedExponent == 0) return false;                     // a denormal
  const uint64_t m = (bits & ((uint64_t{1} << 52) - 1)) | (uint64_t{1} << 52);
  // magnitude = m x 2^-shift
  const int shift = 1075 - biasedExponent;
  if (shift <= 0 || shift > 100) return false;
  // 2^(b-1) <= magnitude < 2^b, with b = 53 - shift, puts the power of ten at
  // floor((b - 1) log10 2) or one above; 78913 / 2^18 is log10 2 closely
  // enough for every b here.
  int power = ((52 - shift) * 78913) >> 18;
  constexpr unsigned __int128 lowest = wholePowersOfTen[significantDigits - 1];
  constexpr unsigned __int128 beyond = wholePowersOfTen[significantDigits];
  for (int attempt = 0; attempt < 2; ++attempt, ++power) {
    const int scale = significantDigits - 1 - power;
    if (scale < 0 || scale > 22) return false;
    const unsigned __int128 scaled = m * wholePowersOfTen[static_cast<std::size_t>(scale)];
    unsigned __int128 digits = scaled >> shift;
    if (digits >= beyond) continue;
    if (digits < lowest) return false;
    const unsigned __int128 rest = scaled - (digits << shift);
    const unsigned __int128 half = static_cast<unsigned __int128>(1) << (shift - 1);
    if (rest > half || (rest == half && (digits & 1) != 0)) ++digits;
    if (digits == beyond) {
      digits = lowest;
      ++power;
    }
    writeSixteenDigits(r.d, static_cast<uint64_t>(digits));
    r.exponent = power;
    trimZeros(r);
    return true;
  }
  return false;
}

RoundedDigits roundTo16Digits(double magnitude) {
  RoundedDigits exact{};
  if (roundTo16DigitsExactly(magnitude, exact)) return exact;
  // "d.ddddddddddddddde+XX": the scientific form gives correctly rounded digits.
  char scientific[32];
  std::to_chars_result done = std::to_chars(scientific, scientific + sizeof scientific, magnitude,
                                            std::chars_format::scientific, significantDigits - 1);
  RoundedDigits r{};
  r.d[0] = scientific[0];
  std::memcpy(r.d + 1, scientific + 2, significantDigits - 1);
  const char* sign = scientific + significantDigits + 2;  // behind the 'e'
  int exponent = 0;
  for (const char* p = sign + 1; p < done.ptr; ++p) exponent = exponent * 10 + (*p - '0');
  r.exponent = *sign == '-' ? -exponent : exponent;
  trimZeros(r);
  return r;
}

// 15 - exponent digits after the point, without the trailing zeros; the
// point goes with the last of them.
char* writeFixed(char* out, const RoundedDigits& r) {
  if (r.exponent < 0) {
    out = writeText(out, "0.");
    return writeText(out, std::string_view(r.d, static_cast<std::size_t>(r.kept)));
  }
  int wholeDigits = r.exponent + 1;
  out = writeText(out, std::string_view(r.d, static_cast<std::size_t>(wholeDigits)));
  if (r.kept > wholeDigits) {
    *out++ = '.';
    out = writeText(
        out, std::string_view(r.d + wholeDigits, static_cast<std::size_t>(r.kept - wholeDigits)));
  }
  return out;
}

// The point stays even when no digit follows it: "1.e+020".
char* writeExponential(char* out, const RoundedDigits& r) {
  *out++ = r.d[0];
  *out++ = '.';
  out = writeText(out, std::string_view(r.d + 1, static_cast<std::size_t>(r.kept - 1)));
  *out++ = 'e';
  *out++ = r.exponent < 0 ? '-' : '+';
  int exponent = r.exponent < 0 ? -r.exponent : r.exponent;
  *out++ = static_cast<char>('0' + exponent / 100);
  *out++ = static_cast<char>('0' + exponent / 10 % 10);
  *out++ = static_cast<char>('0' + exponent % 10);
  return out;
}

// ---- text to number ----

bool isBlank(char c) {
  return c == ' ';
}

bool isWhiteSpace(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

bool isExponentLetter(char c) {
  return c == 'e' || c == 'E' || c == 'd' || c == 'D';
}

// The value of c as a digit of base 16, 8 or 2, or -1.
int digitValue(char c, unsigned base) {
  unsigned value;
  if (c >= '0' && c <= '9') {
    value = static_cast<unsigned>(c - '0');
  } else if (c >= 'A' && c <= 'F') {
    value = static_cast<unsigned>(c - 'A' + 10);
  } else if (c >= 'a' && c <= 'f') {
    value = static_cast<unsigned>(c - 'a' + 10);
  } else {
    return -1;
  }
  return value < base ? static_cast<int>(value) : -1;
}

// The base of a radix form "&H", "&O" or "&B" at the start of text, or 0.
unsigned radixBase(std::string_view text) {
  if (text.size() < 2 || text[0] != '&') return 0;
  switch (text[1]) {
    case 'H':
    case 'h':
      return 16;
    case 'O':
    case 'o':
      return 8;
    case 'B':
    case 'b':
      return 2;
    default:
      return 0;
  }
}

// The digits behind the radix letter in an unsigned accumulator that wraps
// around, up to the first character that is not a digit of the base.
template <typename Unsigned>
Unsigned accumulateRadix(std::string_view text, unsigned base) {
  Unsigned value = 0;
  for (std::size_t i = 2; i < text.size(); ++i) {
    int digit = digitValue(text[i], base);
    if (digit < 0) break;
    value = static_cast<Unsigned>(value * base + static_cast<unsigned>(digit));
  }
  return value;
}

std::string_view skipBlanks(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && isBlank(text[i])) ++i;
  return text.substr(i);
}

std::string_view skipWhiteSpace(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && isWhiteSpace(text[i])) ++i;
  return text.substr(i);
}

// Drops the white space and the sign that may lead a decimal; true for "-".
bool takeSign(std::string_view& text) {
  text = skipWhiteSpace(text);
  bool negative = !text.empty() && text[0] == '-';
  if (!text.empty() && (text[0] == '+' || negative)) text.remove_prefix(1);
  return negative;
}

// The length of the longest prefix of text of the form digits with at most
// one point, at least one digit, then optionally an exponent; 0 if none.
// exponentAt is where the exponent letter stands (npos without one).
std::size_t scanUnsignedDecimal(std::string_view text, std::size_t& exponentAt) {
  std::size_t i = 0;
  bool point = false;
  bool digit = false;
  for (; i < text.size(); ++i) {
    if (isDigit(text[i])) {
      digit = true;
    } else if (text[i] == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  exponentAt = std::string_view::npos;
  if (!digit) return 0;
  if (i < text.size() && isExponentLetter(text[i])) {
    std::size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    if (j < text.size() && isDigit(text[j])) {
      while (j < text.size() && isDigit(text[j])) ++j;
      exponentAt = i;
      i = j;
    }
  }
  return i;
}

// The power of ten of the first significant digit of digits with at most
// one point ("0.05" gives -2, "120" gives 2).
long long leadingPower(std::string_view mantissa) {
  std::size_t first = mantissa.find_first_of("123456789");
  if (first == std::string_view::npos) return 0;
  std::size_t point = std::min(mantissa.find('.'), mantissa.size());
  return first < point ? static_cast<long long>(point - first - 1)
                       : -static_cast<long long>(first - point);
}

// A sign and digits, saturated far beyond any power of ten that matters.
long long exponentValue(std::string_view exponent) {
  bool negative = exponent[0] == '-';
  if (exponent[0] == '+' || exponent[0] == '-') exponent.remove_prefix(1);
  long long value = 0;
  for (std::size_t i = 0; i < exponent.size() && value < 1000000000; ++i) {
    value = value * 10 + (exponent[i] - '0');
  }
  return negative ? -value : value;
}

// Whether a decimal that from_chars found out of range lies above the double
// range rather than below it (beyond 1e308, not below 1e-324).
bool aboveRange(std::string_view number, std::size_t exponentAt) {
  long long power = leadingPower(number.substr(0, exponentAt));
  if (exponentAt != std::string_view::npos) power += exponentValue(number.substr(exponentAt + 1));
  return power > 0;
}

// Converts an unsigned decimal that has the form; the exponent letter is
// "e" for from_chars, so "d" and "D" are replaced in a copy.
double convertUnsignedDecimal(std::string_view number, std::size_t exponentAt) {
  std::string copy;
  char local[64];
  std::string_view input = number;
  if (exponentAt != std::string_view::npos &&
      (number[exponentAt] == 'd' || number[exponentAt] == 'D')) {
    char* bytes = local;
    if (number.size() > sizeof local) {
      copy.assign(number);
      bytes = copy.data();
    } else {
      std::memcpy(local, number.data(), number.size());
    }
    bytes[exponentAt] = 'e';
    input = std::string_view(bytes, number.size());
  }
  double value = 0;
  std::from_chars_result done =
      std::from_chars(input.data(), input.data() + input.size(), value, std::chars_format::general);
  if (done.ec == std::errc::result_out_of_range) {
    return aboveRange(number, exponentAt) ? std::numeric_limits<double>::infinity() : 0.0;
  }
  return done.ec == std::errc() ? value : 0.0;
}

// From a digit or a point on, from_chars reads the same form as ours as
// long as the exponent letter is "e" or "E", so most texts need no scan of
// their own. False when the scan has to decide: no digit at all, a "d" or
// "D" behind the digits, or a magnitude out of range.
bool quickUnsignedDecimal(std::string_view text, double& magnitude) {
  if (text.empty() || !(isDigit(text[0]) || text[0] == '.')) return false;
  const char* end = text.data() + text.size();
  std::from_chars_result done =
      std::from_chars(text.data(), end, magnitude, std::chars_format::general);
  if (done.ec != std::errc()) return false;
  return done.ptr == end || !(*done.ptr == 'd' || *done.ptr == 'D');
}

// Optional white space, an optional sign, decimal digits up to the first
// other character; beyond 64 bits the nearer limit.
int64_t readWholeDecimal(std::string_view text) {
  bool negative = takeSign(text);
  const uint64_t limit = negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
  uint64_t magnitude = 0;
  for (char c : text) {
    if (!isDigit(c)) break;
    unsigned digit = static_cast<unsigned>(c - '0');
    magnitude = magnitude > (limit - digit) / 10 ? limit : magnitude * 10 + digit;
  }
  // The wrap of 2^63 to the lowest value is what is meant here.
  return static_cast<int64_t>(negative ? 0 - magnitude : magnitude);
}

}  // namespace

std::size_t writeNumberText(double value, char* out) {
  char* end = out;
  if (std::isnan(value)) {
    end = writeText(out, "nan");
  } else if (value == 0) {
    end = writeText(out, "0");
  } else {
    if (std::signbit(value)) *end++ = '-';
    double magnitude = std::fabs(value);
    if (std::isinf(magnitude)) {
      end = writeText(end, "inf");
    } else if (magnitude < 1e16 &&
               magnitude == static_cast<double>(static_cast<uint64_t>(magnitude))) {
      end = writeWhole(end, static_cast<uint64_t>(magnitude));
    } else {
      // The form goes by the power of the rounded digits; no double rounds
      // across 0.1 or 1e16, so this is the same as going by the magnitude.
      RoundedDigits r = roundTo16Digits(magnitude);
      end = r.exponent >= -1 && r.exponent <= 15 ? writeFixed(end, r) : writeExponential(end, r);
    }
  }
  return static_cast<std::size_t>(end - out);
}

Text numberToText(double value) {
  char text[numberTextCapacity];
  return Text(text, writeNumberText(value, text));
}

double decimalFormToNumber(std::string_view text) {
  bool negative = takeSign(text);
  double magnitude = 0;
  if (!quickUnsignedDecimal(text, magnitude)) {
    std::size_t exponentAt;
    std::size_t length = scanUnsignedDecimal(text, exponentAt);
    if (length == 0) return 0;
    magnitude = convertUnsignedDecimal(text.substr(0, length), exponentAt);
  }
  return negative ? -magnitude : magnitude;
}

double textToNumber(const Text& text) {
  return bytesToNumber(text.view());
}

double bytesToNumber(std::string_view bytes) {
  std::string_view rest = skipBlanks(bytes);
  if (rest.empty()) return 0;
  if (unsigned base = radixBase(rest)) {
    return static_cast<int32_t>(accumulateRadix<uint32_t>(rest, base));
  }
  return decimalFormToNumber(rest);
}

double wholeItemToNumber(std::string_view item) {
  constexpr std::size_t longest32BitItem = 11;
  bool wide = item.size() > longest32BitItem;
  std::string_view rest = skipBlanks(item);
  if (rest.empty()) return 0;
  if (unsigned base = radixBase(rest)) {
    if (wide)
      return static_cast<double>(static_cast<int64_t>(accumulateRadix<uint64_t>(rest, base)));
    return static_cast<int32_t>(accumulateRadix<uint32_t>(rest, base));
  }
  // An item of up to 11 characters always fits 64 bits, so a decimal such as
  // "3000000000" keeps its value rather than wrapping around in 32 bits.
  return static_cast<double>(readWholeDecimal(rest));
}

int32_t roundToWhole(double value) {
  constexpr int32_t outside = std::numeric_limits<int32_t>::min();
  // 2147483647.5 goes to the even 2147483648, which no longer fits; and
  // everything from -2147483648.5 down gives -2147483648 either way.
  if (!(value > -2147483648.5 && value < 2147483647.5)) return outside;
  // The conversion truncates and the subtraction is exact, so no step here
  // depends on the rounding mode.
  int64_t whole = static_cast<int64_t>(value);
  double fraction = value - static_cast<double>(whole);
  bool odd = (whole & 1) != 0;
  if (fraction > 0.5 || (fraction == 0.5 && odd)) {
    ++whole;
  } else if (fraction < -0.5 || (fraction == -0.5 && odd)) {
    --whole;
  }
  // Inside the range tested above, neither step leaves 32 bits.
  return static_cast<int32_t>(whole);
}

}  // namespace zopl
