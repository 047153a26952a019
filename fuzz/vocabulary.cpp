// Any word names the statement that a plain comparison, byte by byte in
// lower case, finds in the table of statement words, and is a keyword exactly
// when that one is.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

#include "engine/vocabulary.h"

namespace {

char lowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

const zopl::StatementWord* plainLookup(std::string_view word) {
  for (const zopl::StatementWord& entry : zopl::statementWords) {
    if (entry.word.size() != word.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < word.size(); ++i)
      same = same && lowerAscii(word[i]) == entry.word[i];
    if (same) return &entry;
  }
  return nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A copy of exactly the word's bytes, so that a read past its end is seen.
  std::unique_ptr<char[]> bytes(new char[size]);
  if (size > 0) std::memcpy(bytes.get(), data, size);
  const std::string_view word(bytes.get(), size);
  const zopl::StatementWord* found = zopl::findStatement(word);
  if (found != plainLookup(word)) std::abort();
  const bool keyword = found != nullptr && found->keyword;
  if (zopl::isKeyword(zopl::Text(word)) != keyword) std::abort();
  return 0;
}
