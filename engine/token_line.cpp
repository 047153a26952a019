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

// Bytes that are neither blank, quote nor apostrophe: inside a token they
// change nothing.
constexpr std::array<bool, 256> ordinaryBytes = [] {
  std::array<bool, 256> table{};
  table.fill(true);
  table[static_cast<uint8_t>(blank)] = false;
  table[static_cast<uint8_t>(quote)] = false;
  table[static_cast<uint8_t>(apostrophe)] = false;
  return table;
}();

bool isOrdinary(char c) {
  return ordinaryBytes[static_cast<uint8_t>(c)];
}
}  // namespace

TokenLine::TokenLine(TokenLine&& other) noexcept
    : text_(std::move(other.text_)),
      spans_(std::move(other.spans_)),
      hasContent_(other.hasContent_) {
  other.clear();
}

TokenLine& TokenLine::operator=(TokenLine&& other) noexcept {
  if (this != &other) {
    text_ = std::move(other.text_);
    spans_ = std::move(other.spans_);
    hasContent_ = other.hasContent_;
    other.clear();
  }
  return *this;
}

void TokenLine::clear() {
  text_ = Text();
  spans_ = {};
  hasContent_ = false;
}

void TokenLine::addSpan(int32_t start, int32_t lastOffset) {
  spans_.push_back({start, lastOffset});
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

// One pass over `text`, a token at a time. Blanks separate tokens outside
// quoted stretches, and an apostrophe outside quotes ends the line. The first
// token begins after any leading blanks even where nothing follows (it is
// then empty); a later one begins only at a character that is not an
// apostrophe, so trailing blanks and a comment after a blank add none.
void TokenLine::splitText() {
  spans_.clear();
  hasContent_ = true;
  // Spans count in 32 bits: a longer line (the file table never gives one)
  // has no tokens, and so is no statement.
  if (text_.empty() || text_.str().size() > static_cast<std::size_t>(INT32_MAX)) return;
  const char* const s = text_.view().data();
  const int32_t length = text_.length();
  int32_t p = 0;
  while (p < length && s[p] == blank) ++p;
  int32_t tokenStart = p;
  for (;;) {
    while (p < length && isOrdinary(s[p])) ++p;
    if (p == length || s[p] == apostrophe) break;
    if (s[p] == quote) {
      // Up to the closing quote; inside, a doubled quote is one quote
      // character, and a quote never closed keeps the rest of the line.
      for (++p;;) {
        const void* found = std::memchr(s + p, quote, static_cast<std::size_t>(length - p));
        if (found == nullptr) {
          p = length;
          break;
        }
        p = static_cast<int32_t>(static_cast<const char*>(found) - s) + 1;
        if (p == length || s[p] != quote) break;
        ++p;
      }
      continue;
    }
    addSpan(tokenStart, p - tokenStart - 1);
    while (p < length && s[p] == blank) ++p;
    if (p == length || s[p] == apostrophe) return;
    tokenStart = p;
  }
  addSpan(tokenStart, p - tokenStart - 1);
}

bool TokenLine::holds(int32_t index) const {
  return hasContent_ && index >= 0 && index < tokenCount();
}

Text TokenLine::lineText() const {
  return hasContent_ ? text_ : Text();
}

Text TokenLine::tokenText(int32_t index) const {
  return Text(tokenView(index));
}

std::string_view TokenLine::tokenView(int32_t index) const {
  if (!holds(index)) return {};
  const TokenSpan& span = spans_[static_cast<std::size_t>(index)];
  return text_.view().substr(static_cast<std::size_t>(span.start),
                             static_cast<std::size_t>(span.lastOffset + 1));
}

int32_t TokenLine::tokenLength(int32_t index) const {
  return holds(index) ? spans_[static_cast<std::size_t>(index)].lastOffset + 1 : 0;
}

int32_t TokenLine::tokenCount() const {
  return hasContent_ ? static_cast<int32_t>(spans_.size()) : 0;
}

}  // namespace zopl
