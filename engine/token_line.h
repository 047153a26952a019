#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "runtime/text.h"

namespace zopl {

// Where one token lies in its line: the 0-based index of its first character
// and the offset of its last one (its length less one; -1 when empty).
struct TokenSpan {
  int32_t start = 0;
  int32_t lastOffset = -1;
  friend bool operator==(const TokenSpan&, const TokenSpan&) = default;
};

// One line of script source and the position of every token in it. Tokens are
// not copied out: their text is cut from the stored line when asked for.
// A record starts empty and every read answers the empty text or 0 until the
// first split; each split replaces whatever the one before left.
class TokenLine {
 public:
  TokenLine() = default;
  TokenLine(const TokenLine&) = default;
  TokenLine& operator=(const TokenLine&) = default;
  // The record moved from is left empty, as clear leaves it.
  TokenLine(TokenLine&& other) noexcept;
  TokenLine& operator=(TokenLine&& other) noexcept;

  // Back to empty, with the storage of the text and the spans let go.
  void clear();
  void split(const Text& line);
  // As split, but takes the line's bytes instead of copying them. The caller's
  // text is left empty, holding the storage the record had before, so a caller
  // that reads line after line into one buffer allocates nothing.
  void splitTaking(Text& line);

  Text lineText() const;
  Text tokenText(int32_t index) const;
  // The characters tokenText gives, without a copy; valid until the next split.
  std::string_view tokenView(int32_t index) const;
  int32_t tokenLength(int32_t index) const;
  int32_t tokenCount() const;

  // True once a split has run (also for an empty line), false when empty.
  bool hasContent() const { return hasContent_; }
  const Text& text() const { return text_; }
  const std::vector<TokenSpan>& spans() const { return spans_; }

 private:
  bool holds(int32_t index) const;
  void addSpan(int32_t start, int32_t lastOffset);
  void splitText();

  Text text_;
  std::vector<TokenSpan> spans_;
  bool hasContent_ = false;
};

}  // namespace zopl
