// Text: a byte string with value semantics, and its comparisons.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zopl {

// A byte string with value semantics. Any byte may occur, zero included;
// std::string keeps a zero byte behind the last one, so data() can also be
// read as zero-terminated text.
class Text {
 public:
  Text() = default;
  Text(const char* literal) : bytes_(literal) {}
  Text(std::string_view bytes) : bytes_(bytes) {}
  Text(const char* bytes, std::size_t length) : bytes_(bytes, length) {}
  explicit Text(std::string bytes) : bytes_(std::move(bytes)) {}

  int32_t length() const { return static_cast<int32_t>(bytes_.size()); }
  bool empty() const { return bytes_.empty(); }
  const char* data() const { return bytes_.data(); }
  std::string_view view() const { return bytes_; }
  const std::string& str() const { return bytes_; }
  std::string& str() { return bytes_; }
  // The byte at a 0-based index, as an unsigned value.
  uint8_t at(int32_t index) const { return static_cast<uint8_t>(bytes_[index]); }

  friend bool operator==(const Text& a, const Text& b) = default;

 private:
  std::string bytes_;
};

// -1, 0 or 1, comparing bytes as unsigned values; the shorter text sorts first.
int textCompare(const Text& a, const Text& b);
int32_t textLength(const Text& t);
// A to Z become a to z; every other byte, 128 to 255 included, stays.
Text textToLower(const Text& t);
// The byte textToLower makes of `c`.
inline char lowerByte(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
// textToLower in the text's own storage, for callers that lower-case their
// own text and need no copy. (Inline, like the next one: the step calls them
// on every name it looks up.)
inline void lowerInPlace(Text& t) {
  for (char& c : t.str()) c = lowerByte(c);
}
// True when `bytes`, lower-cased as textToLower does it, equal `lowerWord`.
inline bool equalsLowered(std::string_view bytes, std::string_view lowerWord) {
  if (bytes.size() != lowerWord.size()) return false;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (lowerByte(bytes[i]) != lowerWord[i]) return false;
  }
  return true;
}
// textLeft and textMid as views into the bytes they slice, for callers that
// need no copy; the slice rules are the same.
std::string_view viewLeft(std::string_view bytes, int32_t n);
std::string_view viewMid(std::string_view bytes, int32_t start, int32_t count);
Text textLeft(const Text& t, int32_t n);
Text textRight(const Text& t, int32_t n);
// Positions count from 1; a negative count means up to the end.
Text textMid(const Text& t, int32_t start, int32_t count);
// Drops trailing bytes equal to the one-byte pattern, and trailing zero bytes.
Text textTrimRight(const Text& t, const Text& pattern);
Text textConcat(const Text& a, const Text& b);

}  // namespace zopl
