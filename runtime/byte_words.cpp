// The plain forms of the word-at-a-time helpers, and the hash of names.
#include "runtime/byte_words.h"

namespace zopl {

namespace {

char plainLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Eight bytes from their places in memory to a word and back.
struct WordBytes {
  char bytes[8];
  explicit WordBytes(uint64_t word) { std::memcpy(bytes, &word, 8); }
  uint64_t word() const { return wordAt(bytes); }
};

}  // namespace

uint64_t zeroBytesByByte(uint64_t word) {
  const WordBytes in(word);
  WordBytes out(0);
  for (int i = 0; i < 8; ++i) out.bytes[i] = in.bytes[i] == 0 ? '\x80' : '\0';
  return out.word();
}

uint64_t lowerBytesOfWordByByte(uint64_t word) {
  WordBytes bytes(word);
  for (char& c : bytes.bytes) c = plainLower(c);
  return bytes.word();
}

bool isControlByte(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte < 32 || byte == 127;
}

bool holdsControlByByte(const char* bytes, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    if (isControlByte(bytes[i])) return true;
  }
  return false;
}

uint32_t sixteenEqualToByByte(const char* at, std::initializer_list<char> bytes) {
  uint32_t hits = 0;
  for (int i = 0; i < 16; ++i) {
    for (char byte : bytes) {
      if (at[i] == byte) hits |= uint32_t{1} << i;
    }
  }
  return hits;
}

uint32_t sixteenControlsByByte(const char* at) {
  uint32_t hits = 0;
  for (int i = 0; i < 16; ++i) {
    if (isControlByte(at[i])) hits |= uint32_t{1} << i;
  }
  return hits;
}

uint32_t nameHash(std::string_view name) {
  using nameHashing::finishHash;
  using nameHashing::mixWord;
  const std::size_t size = name.size();
  if (size <= 8) {
    return nameHashing::shortNameHash(size, lowerBytesOfWord(leadingBytes(name.data(), size)));
  }
  uint64_t hash = size;
  std::size_t at = 0;
  for (; at + 8 <= size; at += 8) hash = mixWord(hash, lowerBytesOfWord(wordAt(name.data() + at)));
  if (at < size) {
    hash = mixWord(hash, lowerBytesOfWord(leadingBytes(name.data() + at, size - at)));
  }
  return static_cast<uint32_t>(finishHash(hash));
}

// A word at a time too, as the hash is defined, but each word gathered and
// lower-cased a byte at a time.
uint32_t nameHashByByte(std::string_view name) {
  uint64_t hash = name.size();
  std::size_t at = 0;
  do {
    WordBytes word(0);
    for (std::size_t i = 0; i < 8 && at + i < name.size(); ++i) {
      word.bytes[i] = plainLower(name[at + i]);
    }
    hash = nameHashing::mixWord(hash, word.word());
    at += 8;
  } while (at < name.size());
  return static_cast<uint32_t>(nameHashing::finishHash(hash));
}

}  // namespace zopl
