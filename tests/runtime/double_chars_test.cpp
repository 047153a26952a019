// Tests of the double conversions against the standard library's own.
#include "runtime/double_chars.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <system_error>

// The C library's conversions stand in for the floating-point charconv where
// a standard library lacks it, so here the standard library's own are the
// oracle: the same characters, the same values, the same ends and errors.
namespace zopl {
namespace {

// Both outputs start from this value, so an error that should leave the output untouched shows up
// if either side writes to it. It is negative, and the reader under test takes no sign, so a
// successful read cannot produce it.
constexpr double sentinel = -12345.0;

::testing::AssertionResult readsAsFromChars(const std::string& text) {
  const char* first = text.data();
  const char* last = first + text.size();
  double want = sentinel;
  double got = sentinel;
  const std::from_chars_result expected =
      std::from_chars(first, last, want, std::chars_format::general);
  const std::from_chars_result result = cDecimalFromChars(first, last, got);
  // Comparing the bytes tells -0 from 0, which == would not.
  if (result.ec == expected.ec && result.ptr == expected.ptr &&
      std::memcmp(&got, &want, sizeof got) == 0) {
    return ::testing::AssertionSuccess();
  }
  char values[80];
  // 17 significant digits tell any two different doubles apart.
  std::snprintf(values, sizeof values, "%.17g, want %.17g", got, want);
  return ::testing::AssertionFailure()
         << '"' << text << "\" reads " << values << ", used " << result.ptr - first << " want "
         << expected.ptr - first << ", error " << static_cast<int>(result.ec) << " want "
         << static_cast<int>(expected.ec);
}

::testing::AssertionResult writesAsToChars(double value, int precision) {
  // The longest text asked for here has 40 decimals: sign, digit, point, 40 digits and an exponent
  // such as e-324 make 48 characters.
  char want[400];
  char got[400];
  const std::to_chars_result expected =
      std::to_chars(want, want + sizeof want, value, std::chars_format::scientific, precision);
  const std::to_chars_result result = cScientificChars(got, got + sizeof got, value, precision);
  // Neither text is read up to a zero byte; the returned end pointer alone gives its length.
  const std::string wantText(want, expected.ptr);
  const std::string gotText(got, result.ptr);
  if (result.ec == expected.ec && gotText == wantText) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "writes " << gotText << ", want " << wantText;
}

TEST(CDecimalFromChars, EdgesAgreeWithFromChars) {
  const char* const texts[] = {
      // forms, and where they end
      "0", "7", "42", "2.5", ".5", "5.", ".", "..5", "1.2.3", "0007.2500", "00000.0000", "1e5",
      "1E5", "1e+5", "1e-5", "1e", "1e+", "1e-", "1.5e+x", "2.5ex", "1d5", "1D5", "3 4", "12abc",
      "0x10", ".e5", "e5", "", "+3",
      // the edges of the double range
      "1.7976931348623157e308", "1.7976931348623158e308", "1.7976931348623159e308", "1e308",
      "1e309", "1e400", "2.2250738585072011e-308", "2.2250738585072014e-308", "1e-310", "4.9e-324",
      "2.4703282292062328e-324", "2.4703282292062327e-324", "2e-324", "1e-400", "0e999999",
      "0.000e-99999", "1e999999999999999999", "1e-999999999999999999",
      // halfway between two doubles, and just beside
      "9007199254740993", "9007199254740993.0000000000000000000001", "9007199254740992.9999999999",
      "0.1", "0.30000000000000004", "123456789012345678901234567890",
      "0.000000000000000000000000000000000000000000000000000000000000000000000001"};
  // Some texts stop early: "1e+" reads as 1 with one character used, since an exponent without
  // digits is left unread. 9007199254740993 is 2^53 + 1, a tie that goes to the even
  // 9007199254740992, while a nonzero digit far behind the point tips it to 9007199254740994.
  for (const char* text : texts) EXPECT_TRUE(readsAsFromChars(text));
}

// from_chars reads these too, but no caller gives them.
TEST(CDecimalFromChars, SignsInfinitiesAndNotANumberAreInvalid) {
  for (const std::string text : {"-3", "-0.5", "inf", "INF", "nan", "infinity"}) {
    double value = sentinel;
    const std::from_chars_result result =
        cDecimalFromChars(text.data(), text.data() + text.size(), value);
    EXPECT_EQ(result.ec, std::errc::invalid_argument) << text;
    EXPECT_EQ(result.ptr, text.data()) << text;
    EXPECT_EQ(value, sentinel) << text;
  }
}

// Digits, points, exponent letters, signs and other bytes in every order,
// with the exponents long enough to leave the range now and then.
TEST(CDecimalFromChars, RandomTextsAgreeWithFromChars) {
  std::mt19937_64 random(4242);
  const std::string pieces[] = {"0", "1", "5", "9", "00", "123", "99999999", ".",   "e", "E",
                                "+", "-", "d", "x", " ",  "308", "324",      "5e-", "e3"};
  for (int i = 0; i < 200000; ++i) {
    // The text has to begin with a digit: from_chars accepts a leading minus and cDecimalFromChars
    // does not, so a sign in front would make the two disagree.
    std::string text = std::to_string(random() % 10);
    for (int count = static_cast<int>(random() % 8); count > 0; --count) {
      text += pieces[random() % std::size(pieces)];
    }
    ASSERT_TRUE(readsAsFromChars(text));
  }
}

TEST(CDecimalFromChars, ShortestTextsOfRandomDoublesReadBack) {
  std::mt19937_64 random(99);
  for (int i = 0; i < 100000; ++i) {
    // Clears the sign bit, because the reader takes no minus.
    const uint64_t bits = random() & ~(uint64_t{1} << 63);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    if (!std::isfinite(value)) continue;
    char text[40];
    // Without a format, to_chars picks the shorter of fixed and scientific notation, so both
    // layouts get read.
    const std::to_chars_result done = std::to_chars(text, text + sizeof text, value);
    ASSERT_TRUE(readsAsFromChars(std::string(text, done.ptr)));
  }
}

TEST(CScientificChars, AgreesWithToChars) {
  const double edges[] = {0.0,
                          -0.0,
                          1.0,
                          0.5,
                          9.5,
                          0.1,
                          1e16 + 2,
                          1234567890123456.5,
                          std::numeric_limits<double>::max(),
                          std::numeric_limits<double>::min(),
                          std::numeric_limits<double>::denorm_min(),
                          std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity()};
  for (double value : edges) {
    // Precision 0 turns 9.5 into a tie that carries to a new power, 1e+01. Precision 40 goes past
    // the 17 digits that identify a double, so the digits of its exact value are needed.
    for (int precision : {0, 1, 15, 16, 17, 40}) EXPECT_TRUE(writesAsToChars(value, precision));
  }
  std::mt19937_64 random(2024);
  for (int i = 0; i < 200000; ++i) {
    const uint64_t bits = random();
    double value;
    std::memcpy(&value, &bits, sizeof value);
    if (!std::isfinite(value)) continue;
    ASSERT_TRUE(writesAsToChars(value, 15));
    // Whole numbers of 16 digits and a half lie exactly halfway at the 16th.
    const auto halfway = static_cast<double>(1000000000000000ULL + random() % 9000000000000000ULL);
    // The half survives only below 2^52 = 4503599627370496; from there on doubles are whole and
    // the sum rounds to a whole number.
    ASSERT_TRUE(writesAsToChars(halfway + 0.5, 15));
  }
}

TEST(CScientificChars, TooSmallABufferIsValueTooLarge) {
  char text[8];
  // The full text takes 21 characters: one digit, the point, 15 decimals and e-01.
  const std::to_chars_result result = cScientificChars(text, text + sizeof text, 1.0 / 3, 15);
  EXPECT_EQ(result.ec, std::errc::value_too_large);
  EXPECT_EQ(result.ptr, text + sizeof text);
  // Exactly as long as the characters: no room is needed for a zero byte.
  char exact[21];
  const std::to_chars_result fits = cScientificChars(exact, exact + sizeof exact, 1.0 / 3, 15);
  EXPECT_EQ(fits.ec, std::errc());
  EXPECT_EQ(std::string(exact, fits.ptr), "3.333333333333333e-01");
}

}  // namespace
}  // namespace zopl
