#include "engine/vocabulary.h"

#include <algorithm>
#include <array>

namespace zopl {

namespace {

constexpr std::size_t longestStatementWord = [] {
  std::size_t longest = 0;
  for (const StatementWord& entry : statementWords) longest = std::max(longest, entry.word.size());
  return longest;
}();

}  // namespace

// Every line asks: a word longer than any statement word is none, and any
// other is lower-cased once and then compared whole with each word.
const StatementWord* findStatement(std::string_view word) {
  if (word.size() > longestStatementWord) return nullptr;
  std::array<char, longestStatementWord> lowered{};
  for (std::size_t i = 0; i < word.size(); ++i) lowered[i] = lowerByte(word[i]);
  const std::string_view probe(lowered.data(), word.size());
  for (const StatementWord& entry : statementWords) {
    if (entry.word == probe) return &entry;
  }
  return nullptr;
}

bool isKeyword(const Text& text) {
  const StatementWord* statement = findStatement(text.view());
  return statement != nullptr && statement->keyword;
}

}  // namespace zopl
