// A document kept by its edits, and the editor's line and character positions turned into bytes and
// back.
#include "lsp/document.h"

#include <algorithm>
#include <utility>

namespace zopl::lsp {

namespace {

// The bytes of the UTF-8 character at the start of `text` and the UTF-16
// units it takes; a byte that starts no valid sequence is one of each.
std::pair<std::size_t, int64_t> characterAt(std::string_view text) {
  // `text` must hold at least one byte: the lead is read with no check for an empty view, so
  // callers test for that first.
  const auto lead = static_cast<unsigned char>(text[0]);
  std::size_t size = 1;
  // C0 and C1 could begin nothing but overlong forms, and leads above F4 would pass U+10FFFF, so
  // they keep size 1 along with ASCII and stray continuation bytes.
  if (lead >= 0xC2 && lead <= 0xDF) {
    size = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    size = 3;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    size = 4;
  }
  // A sequence cut off by the end of the text gives up its lead byte alone; the caller's loop then
  // meets the bytes after it one at a time.
  if (size > text.size()) return {1, 1};
  for (std::size_t i = 1; i < size; ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) return {1, 1};
  }
  // The ranges that would be overlong or surrogates are not characters.
  const auto second = static_cast<unsigned char>(size > 1 ? text[1] : 0);
  if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) ||
      (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second > 0x8F)) {
    return {1, 1};
  }
  // Four bytes mean a character above U+FFFF, which UTF-16 writes as a surrogate pair, hence two
  // units.
  return {size, size == 4 ? 2 : 1};
}

}  // namespace

int64_t countUnits(std::string_view text, Encoding encoding) {
  if (encoding == Encoding::utf8) return static_cast<int64_t>(text.size());
  int64_t units = 0;
  while (!text.empty()) {
    const auto [size, width] = characterAt(text);
    units += width;
    text.remove_prefix(size);
  }
  return units;
}

bool bytesForUnits(std::string_view text, int64_t units, Encoding encoding, std::size_t& bytes) {
  // Raised to 0 first, because a negative count cast to `size_t` would turn into a huge one.
  if (units < 0) units = 0;
  if (encoding == Encoding::utf8) {
    bytes = std::min(text.size(), static_cast<std::size_t>(units));
    return static_cast<std::size_t>(units) <= text.size();
  }
  bytes = 0;
  // `units` may drop below zero: for 2 units of "a😀b", the `a` leaves 1, the emoji takes four
  // bytes and leaves -1, so `bytes` is 5 and the result is true.
  while (units > 0 && bytes < text.size()) {
    const auto [size, width] = characterAt(text.substr(bytes));
    bytes += size;
    units -= width;
  }
  return units <= 0;
}

void Document::replace(std::string text) {
  text_ = std::move(text);
  indexLines();
}

void Document::edit(std::size_t from, std::size_t to, std::string_view text) {
  // `from` is bounded first, since `std::clamp` needs its lower bound no greater than its upper. A
  // `to` before `from` becomes `from`, which makes the edit a plain insertion.
  from = std::min(from, text_.size());
  to = std::clamp(to, from, text_.size());
  text_.replace(from, to - from, text);
  indexLines();
}

void Document::indexLines() {
  // The entry 0 is there even for an empty text, so there is at least one line. "a\nb\n" gives 0,
  // 2 and 4: the empty line after the final LF counts.
  lineStarts_.assign(1, 0);
  for (std::size_t at = text_.find('\n'); at != std::string::npos; at = text_.find('\n', at + 1)) {
    lineStarts_.push_back(at + 1);
  }
}

std::size_t Document::lineStart(int64_t index) const {
  if (index < 0) return 0;
  // An index past the last line gives the text's size, so asking for the start of the next line
  // works on the last line too.
  if (static_cast<std::size_t>(index) >= lineStarts_.size()) return text_.size();
  return lineStarts_[static_cast<std::size_t>(index)];
}

std::string_view Document::line(int64_t index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= lineStarts_.size()) return {};
  const std::size_t start = lineStarts_[static_cast<std::size_t>(index)];
  std::size_t end = static_cast<std::size_t>(index) + 1 < lineStarts_.size()
                        ? lineStarts_[static_cast<std::size_t>(index) + 1] - 1
                        : text_.size();
  // `end` is below the text's size just when an LF stands there, so a CR that ends the text
  // without an LF stays in the line.
  if (end > start && text_[end - 1] == '\r' && end < text_.size()) --end;
  return std::string_view(text_).substr(start, end - start);
}

bool Document::offsetOf(Position position, Encoding encoding, std::size_t& offset) const {
  if (position.line < 0) {
    offset = 0;
    return false;
  }
  if (static_cast<std::size_t>(position.line) >= lineStarts_.size()) {
    offset = text_.size();
    return false;
  }
  // A position may stand on the line's own end, its CR included.
  const std::size_t start = lineStart(position.line);
  // `next - 1` is the place of the LF. The last line has none, so there the text's size is taken
  // instead.
  const std::size_t next = lineStart(position.line + 1);
  const bool last = static_cast<std::size_t>(position.line) + 1 == lineStarts_.size();
  const std::string_view withEnd =
      std::string_view(text_).substr(start, (last ? text_.size() : next - 1) - start);
  std::size_t bytes = 0;
  const bool inside = bytesForUnits(withEnd, position.character, encoding, bytes);
  offset = start + bytes;
  // A negative character has been counted as 0, giving the line's start, yet it is still reported
  // as outside.
  return inside && position.character >= 0;
}

Position Document::positionOf(int64_t lineIndex, std::size_t byteInLine, Encoding encoding) const {
  // The bytes come without the line end, so a byte on the CR or beyond is brought back to the end
  // of the line.
  const std::string_view bytes = line(lineIndex);
  return {lineIndex, countUnits(bytes.substr(0, std::min(byteInLine, bytes.size())), encoding)};
}

Range Document::rangeOf(const ByteSpan& span, Encoding encoding) const {
  return {positionOf(span.line, span.start, encoding),
          positionOf(span.line, span.start + span.length, encoding)};
}

Position Document::endPosition(Encoding encoding) const {
  const auto last = static_cast<int64_t>(lineStarts_.size()) - 1;
  const std::size_t start = lineStarts_.back();
  return {last, countUnits(std::string_view(text_).substr(start), encoding)};
}

}  // namespace zopl::lsp
