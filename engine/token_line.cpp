#include "engine/token_line.h"

#include <array>
#include <cstdint>
#include <cstring>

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

void TokenLine::destroy() {
  clear();
  isInitialized = no;
}

void TokenLine::clear() {
  if (isInitialized != yes) return;
  text = Text();
  spans = {};
  count = 0;
  hasContent = no;
}

void TokenLine::addSpan(int32_t start, int32_t lastOffset) {
  spans.push_back({start, lastOffset});
  ++count;
}

// Every split starts from an empty span list and replaces whatever an
// earlier one left; the storage of the text and the spans is kept for the
// next line, which reads the same as a fresh record.
void TokenLine::split(const Text& line) {
  if (isInitialized != yes) return;
  text.str().assign(line.view());
  splitText();
}

void TokenLine::splitTaking(Text& line) {
  if (isInitialized != yes) return;
  text.str().swap(line.str());
  line.str().clear();
  splitText();
}

// One pass over `text`, a token at a time. Blanks separate tokens outside
// quoted stretches, and an apostrophe outside quotes ends the line. The first
// token begins after any leading blanks even where nothing follows (it is
// then empty); a later one begins only at a character that is not an
// apostrophe, so trailing blanks and a comment after a blank add none.
void TokenLine::splitText() {
  spans.clear();
  count = 0;
  hasContent = yes;
  if (text.empty()) return;
  const char* const s = text.view().data();
  const int32_t length = text.length();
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
  return hasContent == yes && index >= 0 && index < count;
}

Text TokenLine::lineText() const {
  return hasContent == yes ? text : Text();
}

Text TokenLine::tokenText(int32_t index) const {
  return Text(tokenView(index));
}

std::string_view TokenLine::tokenView(int32_t index) const {
  if (!holds(index)) return {};
  const TokenSpan& span = spans[index];
  return text.view().substr(static_cast<std::size_t>(span.start),
                            static_cast<std::size_t>(span.lastOffset + 1));
}

int32_t TokenLine::tokenLength(int32_t index) const {
  return holds(index) ? spans[index].lastOffset + 1 : 0;
}

int32_t TokenLine::tokenCount() const {
  return hasContent == yes ? count : 0;
}

}  // namespace zopl
