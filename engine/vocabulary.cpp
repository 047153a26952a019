#include "engine/vocabulary.h"

namespace zopl {

const StatementWord* findStatement(std::string_view word) {
  for (const StatementWord& entry : statementWords) {
    if (equalsLowered(word, entry.word)) return &entry;
  }
  return nullptr;
}

bool isKeyword(const Text& text) {
  const StatementWord* statement = findStatement(text.view());
  return statement != nullptr && statement->keyword;
}

}  // namespace zopl
