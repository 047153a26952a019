// Text: a byte string with value semantics, and its comparisons.
#include "runtime/text.h"

namespace zopl {

// char_traits<char> orders bytes as unsigned char, and a prefix first.
int textCompare(const Text& a, const Text& b) {
  int order = a.view().compare(b.view());
  // compare() promises only a sign, which this reduces to -1, 0 or 1.
  return (order > 0) - (order < 0);
}

int32_t textLength(const Text& t) {
  return t.length();
}

Text textToLower(const Text& t) {
  Text lower = t;
  lowerInPlace(lower);
  return lower;
}

std::string_view viewLeft(std::string_view bytes, int32_t n) {
  // A negative n would turn into a huge size_t and take the whole text. An n past the end needs no
  // test, as substr stops there.
  if (bytes.empty() || n <= 0) return {};
  return bytes.substr(0, static_cast<std::size_t>(n));
}

Text textLeft(const Text& t, int32_t n) {
  if (n >= t.length()) return t;
  return Text(viewLeft(t.view(), n));
}

Text textRight(const Text& t, int32_t n) {
  if (t.empty() || n <= 0) return Text();
  // Keeps the start below from going negative, where substr would throw. For "abcd" and 3 the
  // start is 1, giving "bcd".
  if (n >= t.length()) return t;
  return Text(t.view().substr(t.length() - n));
}

std::string_view viewMid(std::string_view bytes, int32_t start, int32_t count) {
  // A start past the last byte gives an empty view here, before substr could throw. "abcd" from 2
  // with count 2 gives "bc".
  if (bytes.empty() || start < 1 || static_cast<std::size_t>(start) > bytes.size() || count == 0) {
    return {};
  }
  std::size_t from = static_cast<std::size_t>(start - 1);
  std::size_t take = count < 0 ? std::string_view::npos : static_cast<std::size_t>(count);
  return bytes.substr(from, take);
}

Text textMid(const Text& t, int32_t start, int32_t count) {
  return Text(viewMid(t.view(), start, count));
}

Text textTrimRight(const Text& t, const Text& pattern) {
  // With an empty pattern trailing zero bytes stay too.
  if (pattern.empty()) return t;
  // Further bytes of a longer pattern are ignored.
  const char p = pattern.data()[0];
  std::string_view bytes = t.view();
  while (!bytes.empty() && (bytes.back() == p || bytes.back() == '\0')) bytes.remove_suffix(1);
  return Text(bytes);
}

Text textConcat(const Text& a, const Text& b) {
  std::string joined;
  // Room for both parts up front, so the second append need not reallocate.
  joined.reserve(a.str().size() + b.str().size());
  joined.append(a.view()).append(b.view());
  return Text(std::move(joined));
}

}  // namespace zopl
