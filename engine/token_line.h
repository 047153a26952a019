// TokenLine: a line split into tokens, each a span of the line.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <utility>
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
  // Each record takes the other's line and storage.
  friend void swap(TokenLine& one, TokenLine& other) noexcept {
    one.text_.str().swap(other.text_.str());
    one.spans_.swap(other.spans_);
    std::swap(one.count_, other.count_);
    std::swap(one.hasContent_, other.hasContent_);
    std::swap(one.endsInQuote_, other.endsInQuote_);
  }

  // Back to empty, with the storage of the text and the spans let go.
  void clear();
  void split(const Text& line);
  // As split of the line that `read(text)` puts into the record's own text,
  // which holds the previous line's storage: a reader that fills it in place
  // moves no bytes but the line's own.
  template <class Read>
  void splitRead(Read&& read) {
    read(text_);
    splitText();
  }

  // splitRead in two steps, for a reader that looks at a line before it
  // splits it: the line read into the record's own text and left unsplit
  // (tokens and all read as for an empty record meanwhile), then split.
  template <class Read>
  void readUnsplit(Read&& read) {
    count_ = 0;
    hasContent_ = false;
    endsInQuote_ = false;
    read(text_);
  }
  void splitWhatWasRead() { splitText(); }

  Text lineText() const;
  Text tokenText(int32_t index) const;
  // The characters tokenText gives, without a copy; valid until the next split.
  // (Inline: the statements read their items through it.)
  std::string_view tokenView(int32_t index) const {
    if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(count_)) return {};
    const TokenSpan span = spans_[static_cast<std::size_t>(index)];
    return {text_.data() + span.start, static_cast<std::size_t>(span.lastOffset + 1)};
  }
  int32_t tokenLength(int32_t index) const;
  int32_t tokenCount() const { return count_; }

  // Whether the line ends inside a quoted stretch that never closes: its
  // last token then runs to the end of the line, blanks and apostrophes and
  // all. False while the record is empty.
  bool endsInQuote() const { return endsInQuote_; }
  // True once a split has run (also for an empty line), false when empty.
  bool hasContent() const { return hasContent_; }
  const Text& text() const { return text_; }
  std::span<const TokenSpan> spans() const {
    return {spans_.data(), static_cast<std::size_t>(count_)};
  }
  // Bytes of storage the record keeps for the next split.
  std::size_t storageBytes() const {
    return text_.str().capacity() + spans_.capacity() * sizeof(TokenSpan);
  }

 private:
  void splitText();
  TokenSpan* moreRoom(TokenSpan* next);

  Text text_;
  // The first `count_` entries are the tokens; the rest is room kept for the
  // next split, which writes its spans into it and grows it when it runs out.
  std::vector<TokenSpan> spans_;
  int32_t count_ = 0;  // 0 while the record is empty
  bool hasContent_ = false;
  bool endsInQuote_ = false;
};

// Where the quoted stretch that opens a token closes, by the splitter's rule
// (two quotes inside stand for one); npos when it stays open.
std::size_t closingQuoteAt(std::string_view token);

}  // namespace zopl
