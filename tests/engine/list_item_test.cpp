// Tests of ListItem: worked examples of how print and input read an item.
#include "engine/list_item.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace zopl {
namespace {

// Worked examples of the item rules: the text of a quoted item drops the
// first byte and the last one (two for a continued item), whatever they are;
// the slice from the second byte settles the shortest items (a count of 0
// gives nothing, a negative one the rest). Counts from -2 to 3 for both kinds.
struct ItemCase {
  std::string_view token;
  bool continued;
  bool quoted;
  std::string_view quotedText;
  std::string_view variableName;
};

const ItemCase itemCases[] = {
    {"", false, false, "", ""},
    {"\"", false, true, "", "\""},
    {"\"\"", false, true, "", "\"\""},
    {"\"a", false, true, "", "\"a"},
    {"\"a\"", false, true, "a", "\"a\""},
    {"\"ab", false, true, "a", "\"ab"},
    {"\"a;b", false, true, "a;", "\"a;b"},
    {"\"\"\"\"", false, true, "\"\"", "\"\"\"\""},
    {"\"abc\"", false, true, "abc", "\"abc\""},
    {";", true, false, "", ""},
    {"\";", true, true, ";", "\""},
    {";;", true, false, ";", ";"},
    {"a;", true, false, ";", "a"},
    {"\"\";", true, true, "", "\"\""},
    {"\";;", true, true, "", "\";"},
    {"\"a\";", true, true, "a", "\"a\""},
    {"\"\";;", true, true, "\"", "\"\";"},
    {"\"abc\";", true, true, "abc", "\"abc\""},
    {"x", false, false, "", "x"},
    {"ab", false, false, "", "ab"},
    {"abc", false, false, "b", "abc"},
    {"abc;", true, false, "b", "abc"},
};

TEST(ListItem, WorkedExamples) {
  for (const ItemCase& c : itemCases) {
    SCOPED_TRACE("token [" + std::string(c.token) + "]");
    const ListItem item{c.token};
    EXPECT_EQ(item.continued(), c.continued);
    EXPECT_EQ(item.quoted(), c.quoted);
    EXPECT_EQ(item.quotedText(), c.quotedText);
    EXPECT_EQ(item.variableName(), c.variableName);
  }
}

}  // namespace
}  // namespace zopl
