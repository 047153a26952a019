// TokenLine: a line split into tokens, each a span of the line.
#include "engine/token_line.h"

#include <algorithm>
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
// stretch; inside, a doubled quote is one quote character. None for a quote
// never closed, which keeps the rest of the line.
const char* afterQuoted(const char* p, const char* end) {
  for (;;) {
    const void* found = std::memchr(p, quote, static_cast<std::size_t>(end - p));
    if (found == nullptr) return nullptr;
    p = static_cast<const char*>(found) + 1;
    // At the end of the line *p is the zero byte behind it.
    if (*p != quote) return p;
    ++p;
  }
}

// Where the token that begins at `p` ends: at the first blank or apostrophe
// outside quotes, or at the end of the line, which `open` tells apart from
// the end of a quoted stretch that never closed.
const char* tokenEnd(const char* p, const char* end, bool& open) {
  for (;;) {
    while (isOrdinary(*p)) ++p;
    if (*p == quote) {
      p = afterQuoted(p + 1, end);
      if (p == nullptr) {
        open = true;
        return end;
      }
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
      hasContent_(other.hasContent_),
      endsInQuote_(other.endsInQuote_) {
  other.clear();
}

TokenLine& TokenLine::operator=(TokenLine&& other) noexcept {
  if (this != &other) {
    text_ = std::move(other.text_);
    spans_ = std::move(other.spans_);
    count_ = other.count_;
    hasContent_ = other.hasContent_;
    endsInQuote_ = other.endsInQuote_;
    other.clear();
  }
  return *this;
}

void TokenLine::clear() {
  text_ = Text();
  spans_ = {};
  count_ = 0;
  hasContent_ = false;
  endsInQuote_ = false;
}

// Every split starts from an empty span list and replaces whatever an
// earlier one left; the storage of the text and the spans is kept for the
// next line, which reads the same as a fresh record.
void TokenLine::split(const Text& line) {
  text_.str().assign(line.view());
  splitText();
}

// More room for spans, `next` being the first free entry: twice as many
// entries, so that a line of many tokens grows the room a few times only, and
// one of few tokens, however long, needs little.
TokenSpan* TokenLine::moreRoom(TokenSpan* next) {
  const auto used = static_cast<std::size_t>(next - spans_.data());
  spans_.resize(std::max<std::size_t>(16, 2 * used));
  return spans_.data() + used;
}

// One pass over `text`, a token at a time. Blanks separate tokens outside
// quoted stretches, and an apostrophe outside quotes ends the line. The first
// token begins after any leading blanks even where nothing follows (it is
// then empty); a later one begins only at a character that is not an
// apostrophe, so trailing blanks and a comment after a blank add none.
void TokenLine::splitText() {
  count_ = 0;
  hasContent_ = true;
  endsInQuote_ = false;
  // Spans count in 32 bits: a longer line (the file table never gives one)
  // has no tokens, and so is no statement.
  const std::size_t length = text_.str().size();
  if (length == 0 || length > static_cast<std::size_t>(INT32_MAX)) return;
  const char* const s = text_.data();
  const char* const end = s + length;
  // The room kept from earlier lines is filled without a push_back's care;
  // only where it runs out does it grow.
  TokenSpan* next = spans_.data();
  TokenSpan* roomEnd = next + spans_.size();
  const char* p = s;
  while (*p == blank) ++p;  // the zero byte behind the line stops this
  for (;;) {
    const char* const tokenStart = p;
    p = tokenEnd(p, end, endsInQuote_);
    if (next == roomEnd) {
      next = moreRoom(next);
      roomEnd = spans_.data() + spans_.size();
    }
    *next++ = {static_cast<int32_t>(tokenStart - s), static_cast<int32_t>(p - tokenStart - 1)};
    if (*p != blank) break;
    while (*p == blank) ++p;
    if (p == end || *p == apostrophe) break;
  }
  count_ = static_cast<int32_t>(next - spans_.data());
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

std::size_t closingQuoteAt(std::string_view token) {
  for (std::size_t i = token.find('"', 1); i != std::string_view::npos;
       i = token.find('"', i + 1)) {
    if (i + 1 < token.size() && token[i + 1] == '"') {
      ++i;
      continue;
    }
    return i;
  }
  return std::string_view::npos;
}

}  // namespace zopl
