#include "engine/token_line.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <utility>

namespace zopl {

namespace {
constexpr char blank = ' ';
constexpr char quote = '"';
constexpr char apostrophe = '\'';

// Bytes that are neither blank, quote, apostrophe nor zero: inside a token
// they change nothing. A zero byte inside the line changes nothing either,
// but the scan stops at it: the one std::string keeps behind the last byte
// ends the line, so the scan tests for the end only at a zero byte and not
// at every byte.
constexpr std::array<bool, 256> ordinaryBytes = [] {
  std::array<bool, 256> table{};
  table.fill(true);
  for (char c : {blank, quote, apostrophe, '\0'}) table[static_cast<uint8_t>(c)] = false;
  return table;
}();

bool isOrdinary(char c) {
  return ordinaryBytes[static_cast<uint8_t>(c)];
}

// From just after an opening quote to just after the quote that closes the
// stretch; inside, a doubled quote is one quote character, and a quote never
// closed keeps the rest of the line.
const char* afterQuoted(const char* p, const char* end) {
  for (;;) {
    const void* found = std::memchr(p, quote, static_cast<std::size_t>(end - p));
    if (found == nullptr) return end;
    p = static_cast<const char*>(found) + 1;
    // At the end of the line *p is the zero byte behind it.
    if (*p != quote) return p;
    ++p;
  }
}

// Where the token that begins at `p` ends: at the first blank or apostrophe
// outside quotes, or at the end of the line.
const char* tokenEnd(const char* p, const char* end) {
  for (;;) {
    while (isOrdinary(*p)) ++p;
    if (*p == quote) {
      p = afterQuoted(p + 1, end);
    } else if (*p == '\0' && p != end) {
      ++p;
    } else {
      return p;
    }
  }
}
}  // namespace

TokenLine::TokenLine(TokenLine&& other) noexcept
    : text_(std::move(other.text_)),
      spans_(std::move(other.spans_)),
      count_(other.count_),
      hasContent_(other.hasContent_) {
  other.clear();
}

TokenLine& TokenLine::operator=(TokenLine&& other) noexcept {
  if (this != &other) {
    text_ = std::move(other.text_);
    spans_ = std::move(other.spans_);
    count_ = other.count_;
    hasContent_ = other.hasContent_;
    other.clear();
  }
  return *this;
}

void TokenLine::clear() {
  text_ = Text();
  spans_ = {};
  count_ = 0;
  hasContent_ = false;
}

// Every split starts from an empty span list and replaces whatever an
// earlier one left; the storage of the text and the spans is kept for the
// next line, which reads the same as a fresh record.
void TokenLine::split(const Text& line) {
  text_.str().assign(line.view());
  splitText();
}

void TokenLine::splitTaking(Text& line) {
  text_.str().swap(line.str());
  line.str().clear();
  splitText();
}

// Room for every span a line of `length` bytes can have: n tokens take at
// least 2n - 1 bytes (a blank between each two), so at most length / 2 + 1.
TokenSpan* TokenLine::spanRoom(std::size_t length) {
  const std::size_t most = length / 2 + 1;
  if (spans_.size() < most) spans_.resize(most);
  return spans_.data();
}

// One pass over `text`, a token at a time. Blanks separate tokens outside
// quoted stretches, and an apostrophe outside quotes ends the line. The first
// token begins after any leading blanks even where nothing follows (it is
// then empty); a later one begins only at a character that is not an
// apostrophe, so trailing blanks and a comment after a blank add none.
void TokenLine::splitText() {
  count_ = 0;
  hasContent_ = true;
  // Spans count in 32 bits: a longer line (the file table never gives one)
  // has no tokens, and so is no statement.
  const std::size_t length = text_.str().size();
  if (length == 0 || length > static_cast<std::size_t>(INT32_MAX)) return;
  const char* const s = text_.data();
  const char* const end = s + length;
  TokenSpan* const first = spanRoom(length);
  TokenSpan* next = first;
  const char* p = s;
  while (*p == blank) ++p;  // the zero byte behind the line stops this
  for (;;) {
    const char* const tokenStart = p;
    p = tokenEnd(p, end);
    *next++ = {static_cast<int32_t>(tokenStart - s), static_cast<int32_t>(p - tokenStart - 1)};
    if (*p != blank) break;
    while (*p == blank) ++p;
    if (p == end || *p == apostrophe) break;
  }
  count_ = static_cast<int32_t>(next - first);
}

Text TokenLine::lineText() const {
  return hasContent_ ? text_ : Text();
}

Text TokenLine::tokenText(int32_t index) const {
  return Text(tokenView(index));
}

int32_t TokenLine::tokenLength(int32_t index) const {
  if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(count_)) return 0;
  return spans_[static_cast<std::size_t>(index)].lastOffset + 1;
}

}  // namespace zopl
