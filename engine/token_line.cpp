#include "engine/token_line.h"

namespace zopl {

namespace {
constexpr char blank = ' ';
constexpr char quote = '"';
constexpr char apostrophe = '\'';

bool isOrdinary(char c) {
  return c != blank && c != quote && c != apostrophe;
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

// One pass over `text`; blanks separate tokens outside quoted stretches, and
// an apostrophe outside quotes ends the line.
void TokenLine::splitText() {
  spans.clear();
  count = 0;
  hasContent = yes;
  if (text.empty()) return;
  const std::string_view s = text.view();
  const int32_t length = text.length();
  int32_t p = 0;
  int32_t tokenStart = 0;
  bool inQuote = false;
  bool inGap = false;

  if (s[0] == blank) {
    while (p < length && s[p] == blank) tokenStart = ++p;
  }
  while (p != length) {
    const int32_t at = p;
    const char c = s[p++];
    if (c == blank) {
      if (!inQuote && !inGap) {
        addSpan(tokenStart, at - tokenStart - 1);
        inGap = true;
      }
      continue;
    }
    if (c == quote) {
      // Inside quotes a doubled quote is one quote character.
      if (inQuote && p < length && s[p] == quote) {
        ++p;
      } else {
        inQuote = !inQuote;
      }
    }
    if (s[p - 1] == apostrophe && !inQuote) {
      --p;
      break;
    }
    if (inGap) {
      tokenStart = at;
      inGap = false;
    }
    // Inside a token the characters that are neither blank, quote nor
    // apostrophe change nothing, so a run of them is passed in one go.
    while (p != length && isOrdinary(s[p])) ++p;
  }
  if (!inGap) addSpan(tokenStart, p - tokenStart - 1);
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
