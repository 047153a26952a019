// Number text: a value as print shows it, and text read as a number.
#include "runtime/number_text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <system_error>

#include "runtime/bit_cast.h"
#include "runtime/double_chars.h"

namespace zopl {

namespace {

// ---- number to text ----

constexpr int significantDigits = 16;
constexpr uint64_t lowestDigits = 1000000000000000;   // 10^15
constexpr uint64_t beyondDigits = 10000000000000000;  // 10^16

using Wide = unsigned __int128;

char* writeText(char* out, std::string_view text) {
  std::memcpy(out, text.data(), text.size());
  return out + text.size();
}

// A magnitude rounded to 16 significant digits: lowestDigits <= digits <
// beyondDigits, and magnitude ~ digits x 10^(exponent - 15).
struct RoundedDigits {
  uint64_t digits;
  int exponent;
};

// 10^q as high:low x 2^exponent, where high:low is a 128-bit number with its
// top bit set that is never above the exact power and less than two units of
// its last bit below it.
struct PowerOfTen {
  uint64_t high;
  uint64_t low;
  int exponent;
};

// A 256-bit number, most significant limb first, times 2^exponent: the
// powers of ten are built in this width, one truncating step at a time, so
// that a few hundred steps still leave the top 128 bits within one unit.
struct WidePower {
  std::array<uint64_t, 4> limbs;
  int exponent;
};

constexpr WidePower timesTen(WidePower v) {
  std::array<uint64_t, 5> product{};  // v x 5, at most 259 bits
  uint64_t carry = 0;
  for (int i = 3; i >= 0; --i) {
    const Wide part = static_cast<Wide>(v.limbs[static_cast<std::size_t>(i)]) * 5 + carry;
    product[static_cast<std::size_t>(i) + 1] = static_cast<uint64_t>(part);
    carry = static_cast<uint64_t>(part >> 64);
  }
  product[0] = carry;
  // The top bit of v was set, so carry is 2 to 4 and the shift 2 or 3.
  const int shift = 64 - std::countl_zero(carry);
  for (std::size_t i = 0; i < 4; ++i) {
    v.limbs[i] = (product[i] << (64 - shift)) | (product[i + 1] >> shift);
  }
  v.exponent += shift + 1;
  return v;
}

constexpr WidePower dividedByTen(WidePower v) {
  std::array<uint64_t, 5> quotient{};  // v x 2^64 / 5
  uint64_t rest = 0;
  for (std::size_t i = 0; i < 5; ++i) {
    const Wide part = (static_cast<Wide>(rest) << 64) | (i < 4 ? v.limbs[i] : 0);
    quotient[i] = static_cast<uint64_t>(part / 5);
    rest = static_cast<uint64_t>(part % 5);
  }
  // v >= 2^255 puts the top of the quotient at bit 61 or 62 of its first limb.
  const int shift = std::countl_zero(quotient[0]);
  for (std::size_t i = 0; i < 4; ++i) {
    v.limbs[i] = (quotient[i] << shift) | (quotient[i + 1] >> (64 - shift));
  }
  v.exponent -= shift + 1;
  return v;
}

// Enough for every double: 10^-293 brings the largest to 16 digits and
// 10^339 the smallest denormal.
constexpr int lowestPowerOfTen = -295;
constexpr int highestPowerOfTen = 340;

constexpr std::array<PowerOfTen, highestPowerOfTen - lowestPowerOfTen + 1> powersOfTen = [] {
  std::array<PowerOfTen, highestPowerOfTen - lowestPowerOfTen + 1> table{};
  auto keep = [&table](int q, const WidePower& v) {
    table[static_cast<std::size_t>(q - lowestPowerOfTen)] = {v.limbs[0], v.limbs[1],
                                                             v.exponent + 128};
  };
  const WidePower one{{uint64_t{1} << 63, 0, 0, 0}, -255};
  WidePower v = one;
  for (int q = 0; q <= highestPowerOfTen; ++q, v = timesTen(v)) keep(q, v);
  v = one;
  for (int q = 0; q >= lowestPowerOfTen; --q, v = dividedByTen(v)) keep(q, v);
  return table;
}();

constexpr const PowerOfTen& powerOfTen(int q) {
  return powersOfTen[static_cast<std::size_t>(q - lowestPowerOfTen)];
}

// Up to 10^55 the powers are exact; 10^22 is 5^22 x 2^22, and 5^22 is
// 0x878678326eac9.
static_assert(powerOfTen(0).high == uint64_t{1} << 63 && powerOfTen(0).low == 0 &&
              powerOfTen(0).exponent == -127);
static_assert(powerOfTen(22).high == 0x87867832'6eac9000 && powerOfTen(22).low == 0 &&
              powerOfTen(22).exponent == 73 - 127);

// The magnitude as m x 2^exponent with the top bit of m set.
struct Normalized {
  uint64_t m;
  int exponent;
};

Normalized normalize(double magnitude) {
  const auto bits = bitCast<uint64_t>(magnitude);  // the sign bit is clear
  const auto biasedExponent = static_cast<int>(bits >> 52);
  const uint64_t fraction = bits & ((uint64_t{1} << 52) - 1);
  if (biasedExponent == 0) {  // a denormal, fraction x 2^-1074
    const int shift = std::countl_zero(fraction);
    return {fraction << shift, -1074 - shift};
  }
  return {(fraction | (uint64_t{1} << 52)) << 11, biasedExponent - 1075 - 11};
}

// The digits by one 64 x 128-bit multiplication with the power of ten that
// brings the magnitude to 10^15..10^16, for every finite magnitude. The
// product lies less than three units of its last bit below the exact scaled
// value (two from the power, one from the product bits dropped), so its
// fraction settles the rounding unless it is within three units below one
// half: an exact halfway case or one of its near misses, left to the
// library's printer (false then).
bool roundTo16DigitsQuickly(double magnitude, RoundedDigits& r) {
  const Normalized n = normalize(magnitude);
  // 2^b <= magnitude < 2^(b+1) with b = n.exponent + 63 puts the power of ten
  // at floor(b log10 2) or one above; 78913 / 2^18 is log10 2 closely enough
  // for that floor for every b a double has.
  int power = ((n.exponent + 63) * 78913) >> 18;
  for (int attempt = 0; attempt < 2; ++attempt, ++power) {
    const PowerOfTen& scale = powerOfTen(significantDigits - 1 - power);
    const Wide scaled =
        static_cast<Wide>(n.m) * scale.high + ((static_cast<Wide>(n.m) * scale.low) >> 64);
    // scaled x 2^-(64 + shift) ~ magnitude x 10^(15 - power), where shift is
    // about 6 to 14, so the digits are in the high word alone.
    const auto high = static_cast<uint64_t>(scaled >> 64);
    const auto low = static_cast<uint64_t>(scaled);
    const int shift = -(n.exponent + scale.exponent + 128);
    uint64_t digits = high >> shift;
    if (digits >= beyondDigits) continue;
    // The top 64 bits of the fraction; with shift >= 2 the three units lie
    // within one unit of it, so a value next to one half is undecided.
    const uint64_t fraction = (high << (64 - shift)) | (low >> shift);
    constexpr uint64_t half = uint64_t{1} << 63;
    if (fraction == half || fraction == half - 1) return false;
    if (fraction > half) ++digits;
    if (digits == beyondDigits) {
      digits = lowestDigits;
      ++power;
    }
    // Only a product just below 10^15 has fewer digits, and it rounds up.
    if (digits < lowestDigits) return false;
    r = {digits, power};
    return true;
  }
  return false;
}

RoundedDigits roundTo16Digits(double magnitude) {
  RoundedDigits r{};
  if (roundTo16DigitsQuickly(magnitude, r)) return r;
  // The rare value next to a halfway point: the library's scientific form,
  // "d.ddddddddddddddde+XX", rounds on the exact value, to the even digit.
  char scientific[32];
  std::to_chars_result done =
      scientificChars(scientific, scientific + sizeof scientific, magnitude, significantDigits - 1);
  r.digits = static_cast<uint64_t>(scientific[0] - '0');
  for (int i = 2; i < significantDigits + 1; ++i) {
    r.digits = r.digits * 10 + static_cast<uint64_t>(scientific[i] - '0');
  }
  const char* sign = scientific + significantDigits + 2;  // behind the 'e'
  int exponent = 0;
  for (const char* p = sign + 1; p < done.ptr; ++p) exponent = exponent * 10 + (*p - '0');
  r.exponent = *sign == '-' ? -exponent : exponent;
  return r;
}

// 10^0 to 10^(Count - 1) in the type T, where every one of them is exact.
template <typename T, std::size_t Count>
constexpr std::array<T, Count> powersOfTenIn() {
  std::array<T, Count> powers{};
  T power = 1;
  for (T& entry : powers) {
    entry = power;
    power *= 10;
  }
  return powers;
}

constexpr auto wholePowersOfTen = powersOfTenIn<uint64_t, 17>();

// The two digits of 0 to 99, one pair after another.
constexpr std::array<char, 200> digitPairs = [] {
  std::array<char, 200> pairs{};
  for (int n = 0; n < 100; ++n) {
    pairs[2 * n] = static_cast<char>('0' + n / 10);
    pairs[2 * n + 1] = static_cast<char>('0' + n % 10);
  }
  return pairs;
}();

// Eight digits of value < 10^8, leading zeros included. value x 2^48 / 10^6
// holds the first two digits in its whole part, and each multiplication of
// its fraction by 100 brings the next two there: one multiplication per
// pair rather than a division. The reciprocal is rounded up by less than
// one, which 2^48 > 10^14 keeps below one in the last digit.
void writeEightDigits(char* out, uint32_t value) {
  constexpr uint64_t fractionMask = (uint64_t{1} << 48) - 1;
  uint64_t scaled = value * uint64_t{281474977};  // 2^48 / 10^6, rounded up
  for (int i = 0; i < 8; i += 2) {
    std::memcpy(out + i, &digitPairs[static_cast<std::size_t>(2 * (scaled >> 48))], 2);
    scaled = (scaled & fractionMask) * 100;
  }
}

// How many of the first limit digits are left without their trailing
// zeros, for a limit of 8 or 16: those zeros are whole bytes of 0 once "0" is
// taken from every byte, counted from the end a word at a time.
int keptDigits(const char* digits, int limit) {
  constexpr uint64_t zeros = 0x3030303030303030;
  uint64_t first;
  uint64_t second;
  std::memcpy(&first, digits, 8);
  std::memcpy(&second, digits + 8, 8);
  first ^= zeros;
  second = limit > 8 ? second ^ zeros : 0;
  // The first digit is never a zero, so first is never 0.
  if constexpr (std::endian::native == std::endian::little) {
    return second != 0 ? 16 - static_cast<int>(static_cast<unsigned>(std::countl_zero(second)) / 8)
                       : 8 - static_cast<int>(static_cast<unsigned>(std::countl_zero(first)) / 8);
  } else {
    return second != 0 ? 16 - static_cast<int>(static_cast<unsigned>(std::countr_zero(second)) / 8)
                       : 8 - static_cast<int>(static_cast<unsigned>(std::countr_zero(first)) / 8);
  }
}

// 16 digits (lowestDigits <= digits < beyondDigits) as characters, and how
// many of them are left without their trailing zeros. Values of up to
// eight significant digits, the usual ones, need only the first half.
int writeSixteenDigits(char* out, uint64_t digits) {
  const auto low = static_cast<uint32_t>(digits % 100000000);
  writeEightDigits(out, static_cast<uint32_t>(digits / 100000000));
  if (low == 0) {
    std::memcpy(out + 8, "00000000", 8);
    return keptDigits(out, 8);
  }
  writeEightDigits(out + 8, low);
  return keptDigits(out, 16);
}

// floor(log10 whole) for 1 <= whole < 10^16: from the bit length, as in
// roundTo16DigitsQuickly, and one comparison.
int decimalPower(uint64_t whole) {
  const int guess = ((std::bit_width(whole) - 1) * 78913) >> 18;
  return guess + (whole >= wholePowersOfTen[static_cast<std::size_t>(guess) + 1] ? 1 : 0);
}

// A whole number below 10^16 is exact in a double and has at most 16 digits,
// so its digits need no rounding. They are made right-aligned in 8 or 16
// with leading zeros, which are skipped by where the copy starts.
char* writeWhole(char* out, uint64_t whole) {
  if (whole < 100) {
    std::memcpy(out, &digitPairs[static_cast<std::size_t>(2 * whole + (whole < 10 ? 1 : 0))], 2);
    return out + (whole < 10 ? 1 : 2);
  }
  const int count = decimalPower(whole) + 1;
  char digits[32];
  if (count <= 8) {
    writeEightDigits(digits, static_cast<uint32_t>(whole));
    std::memcpy(out, digits + 8 - count, 8);
  } else {
    writeEightDigits(digits, static_cast<uint32_t>(whole / 100000000));
    writeEightDigits(digits + 8, static_cast<uint32_t>(whole % 100000000));
    std::memcpy(out, digits + 16 - count, 16);
  }
  return out + count;
}

// The layouts below copy 16 digits at a time, whatever is kept, into a text
// that has room behind them; the length then cuts off what is not meant.
// Fixed form: 15 - exponent digits after the point without the trailing
// zeros; the point goes with the last of them.
char* layFixed(char* out, const char* digits, int kept, int exponent) {
  if (exponent < 0) {
    std::memcpy(out, "0.", 2);
    std::memcpy(out + 2, digits, 16);
    return out + 2 + kept;
  }
  const int wholeDigits = exponent + 1;
  std::memcpy(out, digits, 16);
  out[wholeDigits] = '.';
  std::memcpy(out + wholeDigits + 1, digits + wholeDigits, 16);
  return kept > wholeDigits ? out + kept + 1 : out + wholeDigits;
}

// The point stays even when no digit follows it: "1.e+020".
char* layExponential(char* out, const char* digits, int kept, int exponent) {
  out[0] = digits[0];
  out[1] = '.';
  std::memcpy(out + 2, digits + 1, 16);
  char* tail = out + kept + 1;
  tail[0] = 'e';
  tail[1] = exponent < 0 ? '-' : '+';
  const int size = exponent < 0 ? -exponent : exponent;
  tail[2] = static_cast<char>('0' + size / 100);
  tail[3] = static_cast<char>('0' + size / 10 % 10);
  tail[4] = static_cast<char>('0' + size % 10);
  return tail + 5;
}

// The text is made in a local buffer with room for the wide copies and
// then copied whole, numberTextCapacity bytes, so no copy has a length that
// is only known at run time.
std::size_t writeRounded(char* out, bool negative, RoundedDigits r) {
  char digits[32];  // 16 digits, then what the copies of 16 may read
  const int kept = writeSixteenDigits(digits, r.digits);
  char text[48];
  text[0] = '-';
  char* start = text + (negative ? 1 : 0);
  // The form goes by the power of the rounded digits; no double rounds
  // across 0.1 or 1e16, so this is the same as going by the magnitude.
  char* end = r.exponent >= -1 && r.exponent <= 15
                  ? layFixed(start, digits, kept, r.exponent)
                  : layExponential(start, digits, kept, r.exponent);
  std::memcpy(out, text, numberTextCapacity);
  return static_cast<std::size_t>(end - text);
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
  std::from_chars_result done = decimalFromChars(input.data(), input.data() + input.size(), value);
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
  std::from_chars_result done = decimalFromChars(text.data(), end, magnitude);
  if (done.ec != std::errc()) return false;
  return done.ptr == end || !(*done.ptr == 'd' || *done.ptr == 'D');
}

// 10^22 is the last power of ten a double holds exactly.
constexpr auto exactPowersOfTen = powersOfTenIn<double, 23>();

// Whether double arithmetic is done in double precision, as the short
// reading below needs (not so on an x87 that keeps more bits).
constexpr bool doublesComputeInDoubles = FLT_EVAL_METHOD == 0;

// Adds the digits from p on to whole, up to the first other character;
// gives where that stands.
const char* takeDigits(const char* p, const char* end, uint64_t& whole) {
  for (; p < end; ++p) {
    const uint64_t digit = static_cast<unsigned char>(*p) - uint64_t{'0'};
    if (digit > 9) break;
    whole = whole * 10 + digit;
  }
  return p;
}

// The decimals that scripts mostly write, such as 42, 2.5 or 7.53e-3, read
// without the general conversion: at most 19 significant digits, a whole
// number up to 2^53 once the point is taken out, and a power of ten within
// 22 of it. Both are exact as doubles then, so the one multiplication or
// division rounds correctly. False for every other form (also for one
// without a digit), which the general reading takes.
bool readShortDecimal(std::string_view text, double& magnitude) {
  const char* p = text.data();
  const char* const end = p + text.size();
  const char* const start = p;
  while (p < end && *p == '0') ++p;
  const char* significant = p;  // the first digit that is not a zero
  uint64_t digits = 0;
  p = takeDigits(p, end, digits);
  int count = static_cast<int>(p - significant);
  // Whole numbers, the most common, end here: exact up to 2^53 (and not
  // wrapped around, which needs 20 digits).
  if (p == end && count <= 19 && digits <= uint64_t{1} << 53) {
    magnitude = static_cast<double>(digits);
    return true;
  }
  int power = 0;
  bool anyDigit = p != start;
  if (p < end && *p == '.') {
    const char* const fraction = ++p;
    significant = fraction;
    if (digits == 0) {
      while (p < end && *p == '0') ++p;
      significant = p;
    }
    p = takeDigits(p, end, digits);
    count += static_cast<int>(p - significant);
    power = static_cast<int>(fraction - p);
    anyDigit = anyDigit || p != fraction;
  }
  // Beyond 19 digits the whole number may have wrapped around.
  if (!anyDigit || count > 19) return false;
  if (p + 1 < end && isExponentLetter(*p)) {
    const char* q = p + 1;
    const bool negative = *q == '-';
    if (*q == '+' || *q == '-') ++q;
    uint64_t exponent = 0;
    const char* const exponentDigits = q;
    q = takeDigits(q, end, exponent);
    // Past 6 digits (or a wrapped exponent) the power is far beyond 22.
    if (q - exponentDigits > 6) exponent = 1000000;
    power += negative ? -static_cast<int>(exponent) : static_cast<int>(exponent);
  }
  if (digits == 0) {
    magnitude = 0;
    return true;
  }
  if (!doublesComputeInDoubles || digits > uint64_t{1} << 53 || power < -22 || power > 22) {
    return false;
  }
  const auto whole = static_cast<double>(digits);
  magnitude = power < 0 ? whole / exactPowersOfTen[static_cast<std::size_t>(-power)]
                        : whole * exactPowersOfTen[static_cast<std::size_t>(power)];
  return true;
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

// Flattened, as it was when it was the only caller of the general path.
[[gnu::flatten]] std::size_t writeNumberText(double value, char* out) {
  const auto bits = bitCast<uint64_t>(value);
  const bool negative = (bits >> 63) != 0;
  const uint64_t magnitudeBits = bits & ~(uint64_t{1} << 63);
  constexpr uint64_t infinityBits = uint64_t{0x7ff} << 52;
  // Zeros, infinities and not-a-number all in one comparison.
  if (magnitudeBits - 1 >= infinityBits - 1) {
    if (magnitudeBits > infinityBits) return static_cast<std::size_t>(writeText(out, "nan") - out);
    if (magnitudeBits == 0) return static_cast<std::size_t>(writeText(out, "0") - out);
    return static_cast<std::size_t>(writeText(out, negative ? "-inf" : "inf") - out);
  }
  const auto magnitude = bitCast<double>(magnitudeBits);
  if (magnitude < 1e16 && magnitude == static_cast<double>(static_cast<int64_t>(magnitude))) {
    *out = '-';
    char* end = writeWhole(out + (negative ? 1 : 0), static_cast<uint64_t>(magnitude));
    return static_cast<std::size_t>(end - out);
  }
  return writeRounded(out, negative, roundTo16Digits(magnitude));
}

std::size_t writeRoundedNumberText(double value, char* out) {
  const auto bits = bitCast<uint64_t>(value);
  const auto magnitude = bitCast<double>(bits & ~(uint64_t{1} << 63));
  if (!(magnitude > 0 && magnitude < std::numeric_limits<double>::infinity())) {
    return writeNumberText(value, out);
  }
  return writeRounded(out, (bits >> 63) != 0, roundTo16Digits(magnitude));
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
  // A token that starts with a digit, as every number a declaration holds,
  // has no blanks, radix form or sign to look for.
  double magnitude;
  if (!bytes.empty() && isDigit(bytes[0]) &&
      (readShortDecimal(bytes, magnitude) || quickUnsignedDecimal(bytes, magnitude))) {
    return magnitude;
  }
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
