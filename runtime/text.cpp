#include "runtime/text.h"

#include <algorithm>
#include <cstring>

namespace zopl {

int textCompare(const Text& a, const Text& b) {
  std::size_t common = std::min(a.str().size(), b.str().size());
  int order = common == 0 ? 0 : std::memcmp(a.data(), b.data(), common);
  if (order == 0) {
    if (a.length() == b.length()) return 0;
    return a.length() < b.length() ? -1 : 1;
  }
  return order < 0 ? -1 : 1;
}

int32_t textLength(const Text& t) {
  return t.length();
}

Text textToLower(const Text& t) {
  Text lower = t;
  lowerInPlace(lower);
  return lower;
}

Text textLeft(const Text& t, int32_t n) {
  if (t.empty() || n <= 0) return Text();
  if (n >= t.length()) return t;
  return Text(t.view().substr(0, n));
}

Text textRight(const Text& t, int32_t n) {
  if (t.empty() || n <= 0) return Text();
  if (n >= t.length()) return t;
  return Text(t.view().substr(t.length() - n));
}

Text textMid(const Text& t, int32_t start, int32_t count) {
  if (t.empty() || start < 1 || start > t.length() || count == 0) return Text();
  std::size_t from = static_cast<std::size_t>(start - 1);
  std::size_t take = count < 0 ? std::string_view::npos : static_cast<std::size_t>(count);
  return Text(t.view().substr(from, take));
}

Text textTrimRight(const Text& t, const Text& pattern) {
  if (pattern.empty()) return t;
  const char p = pattern.data()[0];
  std::string_view bytes = t.view();
  while (!bytes.empty() && (bytes.back() == p || bytes.back() == '\0')) bytes.remove_suffix(1);
  return Text(bytes);
}

Text textConcat(const Text& a, const Text& b) {
  std::string joined;
  joined.reserve(a.str().size() + b.str().size());
  joined.append(a.view()).append(b.view());
  return Text(std::move(joined));
}

}  // namespace zopl
