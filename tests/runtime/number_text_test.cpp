// Tests of number text: worked examples, edges and round trips.
#include "runtime/number_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfenv>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace zopl {
namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr int32_t outside = std::numeric_limits<int32_t>::min();

uint64_t bitsOf(double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// Doubles compared bit for bit, so that -0 and 0 differ.
::testing::AssertionResult sameDouble(double got, double want) {
  if (bitsOf(got) == bitsOf(want)) return ::testing::AssertionSuccess();
  char text[80];
  std::snprintf(text, sizeof text, "got %.17g, want %.17g", got, want);
  return ::testing::AssertionFailure() << text;
}

TEST(NumberToText, WorkedExamples) {
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {
      {0, "0"},
      {5, "5"},
      {-5, "-5"},
      {100, "100"},
      {2.5, "2.5"},
      {-0.5, "-0.5"},
      {0.1, "0.1"},
      {3.14159, "3.14159"},
      {1.0 / 3, "0.3333333333333333"},
      {2.0 / 3, "0.6666666666666666"},
      {0.05, "5.e-002"},
      {0.015, "1.5e-002"},
      {0.00001, "1.e-005"},
      {0.000123, "1.23e-004"},
      {1000000, "1000000"},
      {4294967295.0, "4294967295"},
      {1234567890123456.0, "1234567890123456"},
      {1e15, "1000000000000000"},
      {1e16, "1.e+016"},
      {1e20, "1.e+020"},
      {-1e20, "-1.e+020"},
      {123456789012345678.0, "1.234567890123457e+017"},
      {1.5e300, "1.5e+300"},
      {std::numeric_limits<double>::max(), "1.797693134862316e+308"},
      {std::numeric_limits<double>::denorm_min(), "4.940656458412465e-324"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(numberToText(c.value).str(), c.text) << c.text;
  }
}

TEST(NumberToText, EdgesAndChosenSpellings) {
  struct Case {
    const char* what;
    double value;
    const char* text;
  };
  const Case cases[] = {
      {"negative zero", -0.0, "0"},
      {"infinity", infinity, "inf"},
      {"negative infinity", -infinity, "-inf"},
      {"not-a-number", std::numeric_limits<double>::quiet_NaN(), "nan"},
      {"negative not-a-number", -std::numeric_limits<double>::quiet_NaN(), "nan"},
      {"halfway, 16th digit even", 1234567890123456.5, "1234567890123456"},
      {"halfway, 16th digit odd", 1234567890123457.5, "1234567890123458"},
      {"the double below 0.1", std::nextafter(0.1, 0.0), "9.999999999999999e-002"},
      {"just below 0.1", 0.09375, "9.375e-002"},
      {"largest below 1e16", 9999999999999998.0, "9999999999999998"},
      {"rounds up to a new power", 99999999999999999.0, "1.e+017"},
      {"fraction below 1e16", 123456789012345.67, "123456789012345.7"},
      {"negative exponential", -0.000123, "-1.23e-004"},
      {"three-digit exponent below", 1.25e-100, "1.25e-100"},
      {"smallest normal", std::numeric_limits<double>::min(), "2.225073858507201e-308"},
      {"sixteen digits, no trailing zeros", 0.1 + 0.2, "0.3"},
      {"the long double of 0.3", 0.30000000000000004, "0.3"},
      {"2^53 + 2", 9007199254740994.0, "9007199254740994"},
      {"halfway below 1e-7, 16th digit even", 5.9604644775390625e-8, "5.960464477539062e-008"},
      {"halfway below 1e-7, 16th digit odd", 3 * 5.9604644775390625e-8, "1.788139343261719e-007"},
      {"rounds up to 0.1", 0.09999999999999999167, "9.999999999999999e-002"},
      {"a fraction whose zeros fill the whole part", 12345678000.000002, "12345678000"},
      {"largest below 1e8, whole", 99999999.0, "99999999"},
      {"1e8, whole", 100000000.0, "100000000"},
      {"two digits, whole", 42.0, "42"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(numberToText(c.value).str(), c.text) << c.what;
  }
}

TEST(NumberToText, WritesIntoABufferOfTheStatedCapacity) {
  char out[numberTextCapacity];
  std::size_t length = writeNumberText(-std::numeric_limits<double>::denorm_min(), out);
  EXPECT_EQ(std::string(out, length), "-4.940656458412465e-324");
  EXPECT_LE(length, numberTextCapacity - 1);
}

TEST(TextToNumber, WorkedExamples) {
  struct Case {
    Text text;
    double value;
  };
  const Case cases[] = {
      {"5", 5},       {"   5", 5},         {"5,", 5},          {"12abc", 12},
      {"5.5.5", 5.5}, {"1,000", 1},        {"1.5e3", 1500},    {"2D2", 200},
      {"1e", 1},      {".5", 0.5},         {"-2.5", -2.5},     {"+7", 7},
      {"00012", 12},  {"&H1F", 31},        {"&hff", 255},      {"&O17", 15},
      {"&B101", 5},   {"&H1G", 1},         {"&HFFFFFFFF", -1}, {"&H100000000", 0},
      {"&H", 0},      {"&X1", 0},          {"0x1F", 0},        {"abc", 0},
      {"", 0},        {"1e999", infinity}, {"\t5", 5},         {"\t&H10", 0},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(sameDouble(textToNumber(c.text), c.value)) << '"' << c.text.str() << '"';
  }
}

TEST(TextToNumber, Edges) {
  const std::string zeros(400, '0');
  struct Case {
    const char* what;
    Text text;
    double value;
  };
  const Case cases[] = {
      {"blank between radix letter and digits", "&H 1", 0},
      {"sign after the radix letter", "&H-1", 0},
      {"lowest 32-bit pattern", "&H80000000", -2147483648.0},
      {"octal stops at 8", "&o79", 7},
      {"binary without digits", "&b", 0},
      {"blanks, then a radix form", "  &B11", 3},
      {"a zero byte ends the digits",
       Text("12\0"
            "34",
            5),
       12},
      {"a zero byte ends radix digits",
       Text("&H1\0"
            "F",
            5),
       1},
      {"a zero byte first",
       Text("\0"
            "5",
            2),
       0},
      {"white space of every kind after blanks", " \t\n\v\f\r 5", 5},
      {"a sign apart from its digits", "- 5", 0},
      {"a point alone", ".", 0},
      {"a sign alone", "-", 0},
      {"sign and leading point", "+.5", 0.5},
      {"point before the exponent", "1.e2", 100},
      {"exponent sign without digits", "1e+", 1},
      {"negative D exponent", "1d-2", 0.01},
      {"upper-case E with sign", "25E-1", 2.5},
      {"words are not numbers", "inf", 0},
      {"not-a-number is not a number", "nan", 0},
      {"negative infinity", "-1e999", -infinity},
      {"huge exponent digits", "1e99999999999999999999", infinity},
      {"zero with a huge exponent", "0e99999999999999999999", 0},
      {"below the smallest denormal", "1e-400", 0},
      {"below the smallest denormal, negative", "-1e-400", -0.0},
      {"nearest is the smallest denormal", "3e-324", std::numeric_limits<double>::denorm_min()},
      {"nearest is zero", "2e-324", 0},
      {"a denormal", "1e-310", 1e-310},
      {"long digits beyond the range", Text("1" + zeros), infinity},
      {"long fraction below the range", Text("0." + zeros + "1"), 0},
      {"long fraction brought back by the exponent", Text("0." + zeros + "1e401"), 1},
      {"a long text with a D exponent", Text("1" + std::string(70, '0') + "D-70"), 1},
      {"long text beyond the range with a D exponent", Text("1" + zeros + "D1"), infinity},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(sameDouble(textToNumber(c.text), c.value)) << c.what;
  }
}

// Exponents of every length from 1 to 20 digits, with leading zeros and
// without, and exponents that wrap around in 32 and in 64 bits, behind
// mantissas that the short reading takes and ones it leaves: each text reads
// as the C library's correctly rounded strtod reads it, with or without the
// blanks that send it the general way.
TEST(TextToNumber, ExponentsOfEveryDigitCount) {
  std::vector<std::string> exponents;
  for (int digits = 1; digits <= 20; ++digits) {
    exponents.push_back("1" + std::string(static_cast<std::size_t>(digits - 1), '0'));
    exponents.push_back(std::string(static_cast<std::size_t>(digits), '9'));
    exponents.push_back(std::string(static_cast<std::size_t>(digits - 1), '0') + "1");
    exponents.push_back(std::string(static_cast<std::size_t>(digits - 1), '0') + "7");
  }
  // 2^32 + 5 and 2^32 + 1, 2^63 + 5, 2^64 + 1 and 2^64 + 5: what they wrap to is small.
  for (const char* wraps : {"4294967301", "4294967297", "9223372036854775813",
                            "18446744073709551617", "18446744073709551621"}) {
    exponents.emplace_back(wraps);
  }
  const char* const mantissas[] = {"1", "2.5", "0", "7.53", "123456789012345678", "0.000001"};
  for (const std::string& exponent : exponents) {
    for (const char* mantissa : mantissas) {
      for (const char* sign : {"", "+", "-"}) {
        const std::string form = std::string(mantissa) + "e" + sign + exponent;
        const double want = std::strtod(form.c_str(), nullptr);
        for (char letter : {'e', 'D'}) {
          std::string text = form;
          text[std::strlen(mantissa)] = letter;
          EXPECT_TRUE(sameDouble(textToNumber(Text(text)), want)) << text;
          EXPECT_TRUE(sameDouble(textToNumber(Text("  " + text)), want)) << "  " << text;
        }
      }
    }
  }
}

TEST(WholeItemToNumber, WidthsAndChosenReadings) {
  struct Case {
    const char* item;
    double value;
  };
  const Case cases[] = {
      {"&H123456789", 591751049},    // 11 characters: 32 bits, wraps
      {"&H0123456789", 4886718345},  // 12 characters: 64 bits
      {"&HFFFFFFFFFFFFFFFF", -1},    // the 64-bit pattern read as signed
      {"&H10000000000000000", 0},    // wraps in 64 bits
      {"&H00000000FFG1", 255},       // stray character: the digits before it
      {"3000000000", 3000000000},    // short items keep values beyond 32 bits
      {"-3000000000", -3000000000},  //
      {"99999999999", 99999999999},  //
      {"99999999999999999999", 9223372036854775807.0},
      {"-99999999999999999999", -9223372036854775808.0},
      {"-9223372036854775808", -9223372036854775808.0},
      {"9223372036854775807", 9223372036854775807.0},
      {"1e5", 1},
      {"  42", 42},
      {"\t-7", -7},
      {"+-7", 0},
      {"", 0},
      {"   ", 0},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(sameDouble(wholeItemToNumber(c.item), c.value)) << c.item;
  }
}

// Restores the rounding mode that a test changed.
class RoundingModeGuard {
 public:
  RoundingModeGuard() : saved_(std::fegetround()) {}
  ~RoundingModeGuard() { std::fesetround(saved_); }

 private:
  int saved_;
};

TEST(RoundToWhole, TiesToEvenInEveryRoundingMode) {
  struct Case {
    double value;
    int32_t whole;
  };
  const Case cases[] = {
      {0.5, 0},
      {1.5, 2},
      {2.5, 2},
      {3.5, 4},
      {-2.5, -2},
      {-0.5, 0},
      {-1.5, -2},
      {0.49999999999999994, 0},
      {2.5000000000000004, 3},
      {-7.75, -8},
      {7.25, 7},
      {1e-300, 0},
      {2147483647.4, 2147483647},
      {2147483646.5, 2147483646},
      {2147483647.5, outside},
      {-2147483648.4, -2147483648},
      {-2147483648.5, -2147483648},
      {-2147483648.6, outside},
      {3000000000.0, outside},
      {-3000000000.0, outside},
      {infinity, outside},
      {-infinity, outside},
      {std::numeric_limits<double>::quiet_NaN(), outside},
  };
  RoundingModeGuard guard;
  for (int mode : {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
    ASSERT_EQ(std::fesetround(mode), 0);
    for (const Case& c : cases) {
      EXPECT_EQ(roundToWhole(c.value), c.whole) << c.value << " in rounding mode " << mode;
    }
  }
}

// ---- properties over many values ----

// A finite double from a random bit pattern: every magnitude is equally
// likely, denormals included.
double randomFiniteDouble(std::mt19937_64& random) {
  for (;;) {
    uint64_t bits = random();
    double value;
    std::memcpy(&value, &bits, sizeof value);
    if (std::isfinite(value)) return value;
  }
}

// The 16 significant digits and the power of ten of a display text, taken
// apart again, with a note of what is wrong with its layout.
struct ShownDigits {
  std::string digits;
  int exponent = 0;
  bool exponential = false;
  std::string fault;
};

ShownDigits takeApart(std::string text) {
  ShownDigits shown;
  if (!text.empty() && text[0] == '-') text.erase(0, 1);
  std::size_t e = text.find('e');
  shown.exponential = e != std::string::npos;
  std::string mantissa = text.substr(0, e);
  std::size_t point = mantissa.find('.');
  if (shown.exponential) {
    std::string exponent = text.substr(e + 1);
    if (exponent.size() != 4 || (exponent[0] != '+' && exponent[0] != '-')) {
      shown.fault = "exponent not a sign and three digits";
    }
    shown.exponent = std::atoi(exponent.c_str());
    if (point != 1) shown.fault = "no point behind the first digit";
    shown.digits = mantissa.substr(0, 1) + mantissa.substr(2);
  } else {
    std::string whole = mantissa.substr(0, point);
    std::string fraction = point == std::string::npos ? "" : mantissa.substr(point + 1);
    if (point != std::string::npos && fraction.empty()) shown.fault = "point without fraction";
    if (whole == "0") {
      shown.exponent = -1;
      shown.digits = fraction;
    } else {
      shown.exponent = static_cast<int>(whole.size()) - 1;
      shown.digits = whole + fraction;
    }
  }
  if (point != std::string::npos && mantissa.size() > point + 1 && mantissa.back() == '0') {
    shown.fault = "trailing zero in the fraction";
  }
  if (shown.digits.empty() || shown.digits[0] == '0') shown.fault = "leading zero";
  if (shown.digits.size() > 16) shown.fault = "more than 16 digits";
  shown.digits.resize(16, '0');
  return shown;
}

// The C library's %.15e gives the correctly rounded 16 digits, and strtod
// the double that those digits denote.
void checkAgainstOracle(double value) {
  Text text = numberToText(value);
  ASSERT_LE(text.length(), 23);
  char oracle[40];
  std::snprintf(oracle, sizeof oracle, "%.15e", value);
  const char* digits = oracle + (value < 0 ? 1 : 0);
  std::string want = std::string(1, digits[0]) + std::string(digits + 2, 15);
  int wantExponent = std::atoi(digits + 18);

  ShownDigits shown = takeApart(text.str());
  ASSERT_EQ(shown.fault, "") << text.str();
  ASSERT_EQ(shown.digits, want) << text.str() << " for " << oracle;
  ASSERT_EQ(shown.exponent, wantExponent) << text.str() << " for " << oracle;
  ASSERT_EQ(shown.exponential, wantExponent < -1 || wantExponent > 15) << text.str();
  ASSERT_EQ(text.at(0) == '-', value < 0) << text.str();
  ASSERT_TRUE(sameDouble(textToNumber(text), std::strtod(oracle, nullptr))) << text.str();
}

TEST(NumberTextProperty, RandomBitPatternsShowTheirRoundedDigitsAndReadBack) {
  std::mt19937_64 random(20240601);
  for (int i = 0; i < 150000; ++i) {
    double value = randomFiniteDouble(random);
    if (value == 0) continue;
    checkAgainstOracle(value);
    if (HasFatalFailure()) return;
  }
}

// Short decimals, whole numbers and values next to powers of ten, where the
// layout changes and the 16th digit is most often a rounding case.
TEST(NumberTextProperty, ShortDecimalsWholeNumbersAndPowerEdges) {
  std::mt19937_64 random(7);
  for (int i = 0; i < 50000; ++i) {
    uint64_t limit = 1;
    for (int digits = 1 + static_cast<int>(random() % 17); digits > 0; --digits) limit *= 10;
    int exponent = static_cast<int>(random() % 60) - 30;
    char text[64];
    std::snprintf(text, sizeof text, "%llue%d", static_cast<unsigned long long>(random() % limit),
                  exponent);
    double value = std::strtod(text, nullptr);
    if (value != 0) checkAgainstOracle(value);
    double power = std::pow(10.0, exponent);
    checkAgainstOracle(std::nextafter(power, 0.0));
    checkAgainstOracle(std::nextafter(power, infinity));
    checkAgainstOracle(-static_cast<double>(random() % (1ULL << 53)) - 1);
    if (HasFatalFailure()) return;
  }
}

// The magnitudes scripts mostly show, 1e-8 to 1e16, spread evenly over their
// powers of ten, and values that lie exactly halfway at the 16th digit
// (whole numbers of 16 digits and a half, and halves of 2^-n below them).
TEST(NumberTextProperty, EverydayMagnitudesAndExactHalfwayCases) {
  std::mt19937_64 random(31337);
  std::uniform_real_distribution<double> power(-8.0, 16.0);
  for (int i = 0; i < 100000; ++i) {
    checkAgainstOracle(std::pow(10.0, power(random)));
    const auto whole = static_cast<double>(1000000000000000ULL + random() % 9000000000000000ULL);
    checkAgainstOracle(whole + 0.5);
    checkAgainstOracle(std::ldexp(static_cast<double>(random() % (1ULL << 40)) + 0.5,
                                  -static_cast<int>(random() % 40)));
    if (HasFatalFailure()) return;
  }
}

// The text numberToText should give, from the library's correctly rounded
// scientific form "d.ddddddddddddddde+XX" and the layout rules written out
// plainly, one character at a time (no allocation: this runs millions of
// times).
std::size_t writeLibraryNumberText(double value, char* out) {
  char scientific[40];
  const std::to_chars_result done =
      std::to_chars(scientific, scientific + sizeof scientific, std::fabs(value),
                    std::chars_format::scientific, 15);
  char digits[16];
  digits[0] = scientific[0];
  std::memcpy(digits + 1, scientific + 2, 15);
  int kept = 16;
  while (digits[kept - 1] == '0') --kept;
  int exponent = 0;
  for (const char* p = scientific + 19; p < done.ptr; ++p) exponent = exponent * 10 + (*p - '0');
  if (scientific[18] == '-') exponent = -exponent;

  char* end = out;
  if (value < 0) *end++ = '-';
  if (exponent >= 0 && exponent <= 15) {
    for (int i = 0; i <= exponent; ++i) *end++ = i < kept ? digits[i] : '0';
    if (kept > exponent + 1) *end++ = '.';
    for (int i = exponent + 1; i < kept; ++i) *end++ = digits[i];
  } else if (exponent == -1) {
    *end++ = '0';
    *end++ = '.';
    for (int i = 0; i < kept; ++i) *end++ = digits[i];
  } else {
    *end++ = digits[0];
    *end++ = '.';
    for (int i = 1; i < kept; ++i) *end++ = digits[i];
    const int size = std::abs(exponent);
    *end++ = 'e';
    *end++ = exponent < 0 ? '-' : '+';
    *end++ = static_cast<char>('0' + size / 100);
    *end++ = static_cast<char>('0' + size / 10 % 10);
    *end++ = static_cast<char>('0' + size % 10);
  }
  return static_cast<std::size_t>(end - out);
}

::testing::AssertionResult showsAsTheLibrary(double value) {
  char got[numberTextCapacity];
  char want[40];
  const std::size_t gotLength = writeNumberText(value, got);
  const std::size_t wantLength = writeLibraryNumberText(value, want);
  if (gotLength == wantLength && std::memcmp(got, want, gotLength) == 0) {
    return ::testing::AssertionSuccess();
  }
  char exact[40];
  std::snprintf(exact, sizeof exact, "%.17g", value);
  return ::testing::AssertionFailure() << exact << " shows as " << std::string(got, gotLength)
                                       << ", want " << std::string(want, wantLength);
}

#if defined(__SANITIZE_ADDRESS__)
constexpr int libraryComparisons = 100000;  // each kind; sanitizers run it slowly
#else
constexpr int libraryComparisons = 1000000;
#endif

// Every finite double is written without the library, so the whole range
// is compared with it: random bit patterns give every magnitude alike, and
// random short decimal texts the values scripts mostly hold, with the
// 16th digit often a rounding case next to one half.
TEST(NumberTextProperty, AgreesWithTheLibraryOverTheWholeRange) {
  std::mt19937_64 random(20261221);
  for (int i = 0; i < libraryComparisons; ++i) {
    const double value = randomFiniteDouble(random);
    if (value != 0) {
      ASSERT_TRUE(showsAsTheLibrary(value));
    }
  }
  for (int i = 0; i < libraryComparisons; ++i) {
    uint64_t limit = 1;
    for (int digits = 1 + static_cast<int>(random() % 18); digits > 0; --digits) limit *= 10;
    char text[64];
    std::snprintf(text, sizeof text, "%c%llue%d", random() % 2 ? '-' : '+',
                  static_cast<unsigned long long>(random() % limit),
                  static_cast<int>(random() % 660) - 340);
    const double value = std::strtod(text, nullptr);
    if (value != 0 && std::isfinite(value)) {
      ASSERT_TRUE(showsAsTheLibrary(value)) << text;
    }
  }
}

// The short path of whole numbers, and any other the formatter takes, gives
// what the general path and the library give, most of all where a short
// path must give way: a unit or a few off a short decimal or a whole
// number, next to one half of the 16th digit, around powers of ten and at
// the ends of the whole numbers' range (1e15 to 1e17).
TEST(NumberTextProperty, ShortPathsAgreeWithTheGeneralPath) {
  auto same = [](double value) -> ::testing::AssertionResult {
    char shortText[numberTextCapacity];
    char general[numberTextCapacity];
    const std::size_t shortLength = writeNumberText(value, shortText);
    const std::size_t generalLength = writeRoundedNumberText(value, general);
    if (shortLength != generalLength || std::memcmp(shortText, general, shortLength) != 0) {
      char exact[40];
      std::snprintf(exact, sizeof exact, "%.17g", value);
      return ::testing::AssertionFailure()
             << exact << " shows as " << std::string(shortText, shortLength)
             << ", the general path gives " << std::string(general, generalLength);
    }
    // The library's form has no zero for the oracle to lay out.
    return value == 0 ? ::testing::AssertionSuccess() : showsAsTheLibrary(value);
  };
  // The value and its neighbours a few units of the last bit away, both signs.
  auto around = [&](double value) -> ::testing::AssertionResult {
    for (double sign : {1.0, -1.0}) {
      double below = value * sign;
      double above = value * sign;
      for (int step = 0; step <= 12; ++step) {
        if (auto result = same(below); !result) return result;
        if (auto result = same(above); !result) return result;
        below = std::nextafter(below, -std::numeric_limits<double>::infinity());
        above = std::nextafter(above, std::numeric_limits<double>::infinity());
      }
    }
    return ::testing::AssertionSuccess();
  };
  EXPECT_TRUE(same(-0.0));
  EXPECT_TRUE(same(0.0));
  for (int power = -20; power <= 20; ++power) {
    ASSERT_TRUE(around(std::pow(10.0, power))) << power;
    for (double lead : {1.5, 2.0, 4.5, 5.0, 9.3, 9.5, 9.999}) {
      ASSERT_TRUE(around(lead * std::pow(10.0, power))) << lead << "e" << power;
    }
  }
  for (const char* text : {"1e15",
                           "1e16",
                           "1e17",
                           "9999999999999998",
                           "9999999999999999",
                           "10000000000000001",
                           "99999999.99999999",
                           "99999999.5",
                           "0.1",
                           "0.09999999999999999",
                           "0.30000000000000004",
                           "1.0000000000000005",
                           "1.2345000000000005",
                           "1.2345000000000015",
                           "123456.78901234565",
                           "0.12345678",
                           "0.123456785",
                           "8.5000000000000005",
                           "2.9999999999999996",
                           "4503599627370495.5",
                           "9007199254740993"}) {
    ASSERT_TRUE(around(std::strtod(text, nullptr))) << text;
  }
  std::mt19937_64 random(1221);
  for (int i = 0; i < libraryComparisons / 50; ++i) {
    // N / 10^k for N of 1 to 16 digits and 0 to 10 decimals, and the
    // value half a unit of its 16th digit above, as a script writes them.
    const int digits = 1 + static_cast<int>(random() % 16);
    uint64_t limit = 1;
    for (int d = 0; d < digits; ++d) limit *= 10;
    const unsigned long long whole = random() % limit;
    const int decimals = static_cast<int>(random() % 11);
    char text[64];
    std::snprintf(text, sizeof text, "%llue-%d", whole, decimals);
    ASSERT_TRUE(around(std::strtod(text, nullptr))) << text;
    const std::string shown = std::to_string(whole);
    const int zeros = 16 - static_cast<int>(shown.size());
    const std::string halfway = shown + std::string(static_cast<std::size_t>(zeros), '0') + "5e-" +
                                std::to_string(decimals + zeros + 1);
    ASSERT_TRUE(around(std::strtod(halfway.c_str(), nullptr))) << halfway;
  }
}

// On the decimal form, the C library's strtod is the oracle; "d" exponents
// are given to it as "e".
TEST(TextToNumberProperty, RandomDecimalFormsAgreeWithStrtod) {
  std::mt19937_64 random(99);
  const char pieces[] = "0123456789012345678900000.";
  for (int i = 0; i < 100000; ++i) {
    std::string text = random() % 2 ? "" : "-";
    int length = 1 + static_cast<int>(random() % 40);
    bool point = false;
    for (int j = 0; j < length; ++j) {
      char c = pieces[random() % (sizeof pieces - 1)];
      if (c == '.' && point) continue;
      point = point || c == '.';
      text += c;
    }
    // Without a digit nothing is converted, and C libraries differ on the
    // sign of that 0; the edge table covers those texts.
    if (text.find_first_of("0123456789") == std::string::npos) text += '7';
    if (random() % 2) {
      text += "eEdD"[random() % 4];
      text += std::to_string(static_cast<int>(random() % 800) - 400);
    }
    std::string forStrtod = text;
    for (char& c : forStrtod) {
      if (c == 'd' || c == 'D') c = 'e';
    }
    ASSERT_TRUE(sameDouble(textToNumber(Text(text)), std::strtod(forStrtod.c_str(), nullptr)))
        << text;
  }
}

// Short decimals, the kind scripts write, with and without a point and an
// exponent: their value is the correctly rounded one.
TEST(TextToNumberProperty, ShortDecimalsAgreeWithStrtod) {
  std::mt19937_64 random(2026);
  for (int i = 0; i < 200000; ++i) {
    std::string text;
    const int digits = 1 + static_cast<int>(random() % 18);
    const int point = static_cast<int>(random() % (digits + 2)) - 1;  // -1: no point
    for (int j = 0; j < digits; ++j) {
      if (j == point) text += '.';
      text += static_cast<char>('0' + random() % 10);
    }
    if (point == digits) text += '.';
    if (random() % 2)
      text += "eE"[random() % 2] + std::to_string(static_cast<int>(random() % 60) - 30);
    if (random() % 4 == 0) text += ",";
    const double expected = std::strtod(text.c_str(), nullptr);
    ASSERT_TRUE(sameDouble(textToNumber(Text(text)), expected)) << text;
  }
}

// strtod on the same text, with a "d" or "D" exponent given to it as "e".
double strtodOf(std::string text) {
  for (char& c : text) {
    if (c == 'd' || c == 'D') c = 'e';
  }
  return std::strtod(text.c_str(), nullptr);
}

// Tokens that begin with a digit are read by a short path when they are
// small enough to be exact; these lie on both sides of its limits.
TEST(TextToNumber, ShortDecimalLimitsAgreeWithStrtod) {
  const std::string zeros(30, '0');
  const char* const tokens[] = {
      "9007199254740992",
      "9007199254740993",
      "9007199254740993.0",
      "900719925474099.3",
      "9007199254740995e-22",
      "9999999999999999999",
      "18446744073709551616",
      "18446744073709551617e3",
      "1234567890123456789",
      "1e22",
      "1e23",
      "1.5e-22",
      "15e-23",
      "4.5e21",
      "9007199254740991e22",
      "1e0000005",
      "1e-0000005",
      "1e00000000000000000000001",
      "123e",
      "123e+",
      "12.5e1x",
      "7d3",
      "7D-3",
      "1.e2",
      "0e999999999999",
      "0.0",
      "00",
      "0.000",
      "5.",
      "5..5",
      "12345678901234567890e-5",
  };
  for (const char* token : tokens) {
    EXPECT_TRUE(sameDouble(bytesToNumber(token), strtodOf(token))) << token;
  }
  for (const std::string& token : {zeros + "12", "0." + zeros + "12", "0." + zeros + "12e31",
                                   "1" + zeros + "e-30", "12." + zeros}) {
    EXPECT_TRUE(sameDouble(bytesToNumber(token), strtodOf(token))) << token;
  }
}

// Random tokens around those limits: 14 to 21 digits, a point anywhere,
// exponents from -40 to 40 with leading zeros now and then, and text
// behind the number.
TEST(TextToNumberProperty, TokensNearTheShortPathLimitsAgreeWithStrtod) {
  std::mt19937_64 random(53);
  for (int i = 0; i < 100000; ++i) {
    const int digits = random() % 4 == 0 ? 1 + static_cast<int>(random() % 13)
                                         : 14 + static_cast<int>(random() % 8);
    const int point = static_cast<int>(random() % (digits + 2)) - 1;  // -1: none
    std::string token(1, static_cast<char>('1' + random() % 9));
    for (int j = 1; j < digits; ++j) {
      if (j == point) token += '.';
      token += static_cast<char>('0' + random() % 10);
    }
    if (random() % 2) {
      token += "eEdD"[random() % 4];
      if (random() % 2) token += random() % 2 ? '-' : '+';
      if (random() % 4 == 0) token += "00";
      token += std::to_string(random() % 41);
    }
    if (random() % 4 == 0) token += " x";
    ASSERT_TRUE(sameDouble(bytesToNumber(token), strtodOf(token))) << token;
  }
}

}  // namespace
}  // namespace zopl
