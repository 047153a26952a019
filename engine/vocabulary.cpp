// The words of the language: statement words, refused names, built-in names.
#include "engine/vocabulary.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "runtime/byte_words.h"

namespace zopl {

namespace {

// A statement word is looked up by its bytes packed into one number as they
// lie in memory (leadingBytes), each with bit 5 set. For a letter, setting bit 5 is
// lower-casing, and a byte that becomes a lower-case letter so is that
// letter in one of its two cases; every statement word is letters only, so
// two packed words are equal exactly when the lower-cased words are.
constexpr uint8_t caseBit = 0x20;

constexpr uint64_t packedWord(std::string_view word) {
  uint64_t packed = 0;
  for (std::size_t i = 0; i < word.size(); ++i) {
    const std::size_t place = std::endian::native == std::endian::little ? 8 * i : 56 - 8 * i;
    packed |= uint64_t{static_cast<uint8_t>(word[i] | caseBit)} << place;
  }
  return packed;
}

constexpr bool lettersOnly(std::string_view word) {
  for (char c : word) {
    if (c < 'a' || c > 'z') return false;
  }
  return true;
}

constexpr bool wordsArePackable = [] {
  for (const StatementWord& entry : statementWords) {
    if (!lettersOnly(entry.word)) return false;
    if (entry.word.size() != 3 && entry.word.size() != 5) return false;
  }
  return true;
}();
// findStatement packs words of the lengths it knows: 3 and 5.
static_assert(wordsArePackable, "statement words are lower-case letters, 3 or 5 of them");

constexpr std::array<uint64_t, statementWords.size()> packedWords = [] {
  std::array<uint64_t, statementWords.size()> packed{};
  for (std::size_t i = 0; i < statementWords.size(); ++i) {
    packed[i] = packedWord(statementWords[i].word);
  }
  return packed;
}();

// The statement word of `Length` bytes whose packed form is `packed`, in
// the order of the table; the loop unrolls to a compare per word of that length.
template <std::size_t Length>
const StatementWord* findPacked(uint64_t packed) {
  for (std::size_t i = 0; i < statementWords.size(); ++i) {
    if (statementWords[i].word.size() == Length && packedWords[i] == packed) {
      return &statementWords[i];
    }
  }
  return nullptr;
}

// The first `Length` bytes at `bytes`, packed as packedWord packs a word:
// loaded at once, and the case bits set all at once.
template <std::size_t Length>
uint64_t packedBytes(const char* bytes) {
  return leadingBytes<Length>(bytes) | packedWord(std::string_view("\0\0\0\0\0\0\0\0", Length));
}

template <std::size_t Length>
const StatementWord* findOfLength(const char* bytes) {
  return findPacked<Length>(packedBytes<Length>(bytes));
}

}  // namespace

// Every line asks, so the word is chosen by its length first and then
// compared in one go with the words of that length.
const StatementWord* findStatement(std::string_view word) {
  switch (word.size()) {
    case 3:
      return findOfLength<3>(word.data());
    case 5:
      return findOfLength<5>(word.data());
    default:
      return nullptr;
  }
}

bool isKeyword(const Text& text) {
  const StatementWord* statement = findStatement(text.view());
  return statement != nullptr && statement->keyword;
}

}  // namespace zopl
