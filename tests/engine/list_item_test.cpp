#include "engine/list_item.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zopl {
namespace {

// Every token of up to six bytes made of a quote, a semicolon and a letter:
// the text of a quoted item is the slice from its second byte that leaves
// out the closing one or two, by the slice rules also for the shortest items.
TEST(ListItem, QuotedTextIsTheSliceBetweenTheQuotes) {
  std::vector<std::string> tokens{""};
  for (std::size_t begin = 0, length = 0; length < 6; ++length) {
    const std::size_t end = tokens.size();
    for (std::size_t i = begin; i < end; ++i) {
      for (char c : {'"', ';', 'a'}) tokens.push_back(tokens[i] + c);
    }
    begin = end;
  }
  for (const std::string& token : tokens) {
    SCOPED_TRACE("token [" + token + "]");
    const ListItem item{token};
    const auto length = static_cast<int32_t>(token.size());
    const bool continued = !token.empty() && token.back() == ';';
    EXPECT_EQ(item.continued(), continued);
    EXPECT_EQ(item.quoted(), !token.empty() && token.front() == '"');
    EXPECT_EQ(item.quotedText(), viewMid(token, 2, length - (continued ? 3 : 2)));
    EXPECT_EQ(item.variableName(), continued ? viewLeft(token, length - 1) : token);
  }
}

TEST(ListItem, ShortestQuotedItems) {
  struct Case {
    std::string token;
    std::string text;
  };
  const Case cases[] = {
      {"\"", ""}, {"\"\"", ""}, {"\";", ";"}, {"\"\";", ""}, {"\"a", ""}, {"\"ab", "a"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ListItem{c.token}.quotedText(), c.text) << c.token;
  }
}

}  // namespace
}  // namespace zopl
