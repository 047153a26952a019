// Tests of Text: bytes, copies and comparisons.
#include "runtime/text.h"

#include <gtest/gtest.h>

#include <string>

namespace zopl {
namespace {

// The explicit length 3 carries the zero byte into the text; built from the bare literal, the
// string would end after "a". Index 3 lies one past the counted bytes, so the last zero is a
// terminator that length() leaves out.
TEST(Text, HoldsAnyByteAndAZeroBehind) {
  const Text t(std::string("a\0b", 3));
  EXPECT_EQ(t.length(), 3);
  EXPECT_EQ(t.at(1), 0);
  EXPECT_EQ(t.data()[3], '\0');
  EXPECT_EQ(Text().length(), 0);
  EXPECT_EQ(Text(""), Text());
}

TEST(Text, AssignmentCopies) {
  Text a("abc");
  Text b = a;
  // Writing through str() changes the bytes of b in place, so a keeps "abc" only if the copy has
  // bytes of its own.
  b.str()[0] = 'x';
  EXPECT_EQ(a, Text("abc"));
  Text& same = a;  // a self-assignment the compiler does not see as one
  a = same;
  EXPECT_EQ(a, Text("abc"));
  a = Text();
  EXPECT_TRUE(a.empty());
}

TEST(Text, Compare) {
  struct Case {
    Text a, b;
    int want;
  };
  // Bytes compare as unsigned: 0xC8 is 200 and sorts above 0x7F, though as a signed char it would
  // be -56 and sort below. When one text is a prefix of the other, the longer one is greater, even
  // if its extra byte is zero.
  const Case cases[] = {
      {"abc", "abd", -1}, {"abc", "ab", 1},         {"", "", 0},       {"a", "A", 1},
      {"ab", "abc", -1},  {"\xC8", "\x7F", 1},      {"end", "END", 1}, {"same", "same", 0},
      {"", "a", -1},      {Text("a\0", 2), "a", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a.str() + " vs " + c.b.str());
    EXPECT_EQ(textCompare(c.a, c.b), c.want);
    EXPECT_EQ(textCompare(c.b, c.a), -c.want);
  }
}

TEST(Text, ToLowerTouchesOnlyAToZ) {
  EXPECT_EQ(textToLower("DIM X"), Text("dim x"));
  // The bytes @ and [ border on A to Z, ` and { on a to z, so a range check that is off by one
  // would change one of them.
  EXPECT_EQ(textToLower("\xC4@[`{Zz"), Text("\xC4@[`{zz"));
  EXPECT_EQ(textToLower(""), Text());
  EXPECT_EQ(textLength(textToLower("ABC")), 3);
}

// The two forms that work without a copy lower-case exactly as textToLower does.
TEST(Text, LowerInPlaceAndEqualsLoweredAgreeWithToLower) {
  const Text samples[] = {"DIM X", "\xC4@[`{Zz", "", Text("A\0B", 3), "already lower"};
  for (const Text& sample : samples) {
    Text inPlace = sample;
    lowerInPlace(inPlace);
    EXPECT_EQ(inPlace, textToLower(sample));
    EXPECT_TRUE(equalsLowered(sample.view(), textToLower(sample).view()));
  }
  EXPECT_TRUE(equalsLowered("PrInT", "print"));
  EXPECT_FALSE(equalsLowered("print", "PRINT"));  // the word is compared as given
  EXPECT_FALSE(equalsLowered("prin", "print"));
  EXPECT_FALSE(equalsLowered("\xC4", "\xE4"));  // no case outside A to Z
}

TEST(Text, Slicing) {
  struct Case {
    const char* what;
    Text got;
    Text want;
  };
  const Text hello("hello");
  // Positions count from 1, and a length of -1 takes the rest. A length past the end is cut short,
  // so 4,10 gives "lo", but a start below 1 gives an empty text and is not moved up to 1.
  const Case cases[] = {
      {"mid 2,3", textMid(hello, 2, 3), "ell"},    {"mid 4,10", textMid(hello, 4, 10), "lo"},
      {"mid 2,-1", textMid(hello, 2, -1), "ello"}, {"mid 0,2", textMid(hello, 0, 2), ""},
      {"mid 6,1", textMid(hello, 6, 1), ""},       {"mid 5,1", textMid(hello, 5, 1), "o"},
      {"mid 1,0", textMid(hello, 1, 0), ""},       {"mid -3,2", textMid(hello, -3, 2), ""},
      {"mid of empty", textMid("", 1, -1), ""},    {"left 0", textLeft(hello, 0), ""},
      {"left -2", textLeft(hello, -2), ""},        {"left 2", textLeft(hello, 2), "he"},
      {"left 5", textLeft(hello, 5), "hello"},     {"left 9", textLeft(hello, 9), "hello"},
      {"left of empty", textLeft("", 3), ""},      {"right 2", textRight(hello, 2), "lo"},
      {"right -1", textRight(hello, -1), ""},      {"right 0", textRight(hello, 0), ""},
      {"right 9", textRight(hello, 9), "hello"},   {"right of empty", textRight("", 1), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.got, c.want);
  }
}

TEST(Text, TrimRight) {
  struct Case {
    Text text, pattern, want;
  };
  // Trailing zero bytes go along with the pattern, in any mixture: "5\0,\0" loses a zero, the
  // comma and another zero, leaving "5". A comma in front stays.
  const Case cases[] = {
      {"1000,", ",", "1000"},
      {"1000,,,", ",", "1000"},
      {",5,", ",", ",5"},
      {",,", ",", ""},
      {Text("5,\0", 3), ",", "5"},
      {Text("5\0,\0", 4), ",", "5"},
      {"5,", "", "5,"},
      {"", ",", ""},
      {"a b ", " ", "a b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.str());
    EXPECT_EQ(textTrimRight(c.text, c.pattern), c.want);
  }
}

TEST(Text, Concat) {
  EXPECT_EQ(textConcat("Final value of someVar:  ", "5"), Text("Final value of someVar:  5"));
  EXPECT_EQ(textConcat("", ""), Text());
  EXPECT_EQ(textConcat("a", ""), Text("a"));
  // A zero byte in the left text does not end it, so the result has both bytes.
  EXPECT_EQ(textConcat(Text("\0", 1), "b"), Text("\0b", 2));
}

}  // namespace
}  // namespace zopl
