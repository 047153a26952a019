// ListItem: one item of a print or input list, read where it lies in the line.
#pragma once

#include <cstdint>
#include <string_view>

#include "runtime/text.h"

namespace zopl {

// One item of a print or input list: a token, by its first and last
// character. The token is looked at where it lies in the line. The
// statements and the checker read items the same way.
struct ListItem {
  std::string_view token;

  // A continued item ends in ";": the statement goes on with the next token,
  // and what it writes gets no line end.
  bool continued() const { return !token.empty() && token.back() == ';'; }
  bool quoted() const { return !token.empty() && token.front() == '"'; }
  int32_t length() const { return static_cast<int32_t>(token.size()); }
  // The first character and the closing one (or two, for a continued item)
  // are dropped, whatever they are; a count of -1 means up to the end.
  std::string_view quotedText() const {
    const int32_t count = length() - (continued() ? 3 : 2);
    // Every print of a text asks: an item with text between its quotes is
    // cut here, the shortest ones by the slice rules.
    if (count > 0) return {token.data() + 1, static_cast<std::size_t>(count)};
    return viewMid(token, 2, count);
  }
  std::string_view variableName() const {
    return continued() ? viewLeft(token, length() - 1) : token;
  }
};

}  // namespace zopl
