// An open document's text, and positions in it as an editor counts them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zopl::lsp {

// How a position's character counts: bytes of UTF-8, or UTF-16 code units.
enum class Encoding { utf8, utf16 };

// A place in a document: its line and character, from 0.
struct Position {
  int64_t line = 0;
  int64_t character = 0;
  friend bool operator==(const Position&, const Position&) = default;
};

struct Range {
  Position start;
  Position end;
  friend bool operator==(const Range&, const Range&) = default;
};

// A line's bytes, from `start` and `length` bytes long, in line `line`.
struct ByteSpan {
  int64_t line = 0;
  std::size_t start = 0;
  std::size_t length = 0;
};

// The text of one document and where its lines start. Lines end at LF, as a
// script file's do; a CR before the LF is no part of the line.
class Document {
 public:
  explicit Document(std::string text = {}) { replace(std::move(text)); }

  void replace(std::string text);
  // Puts `text` in place of the bytes from `from` to `to` (clamped to the text).
  void edit(std::size_t from, std::size_t to, std::string_view text);

  const std::string& text() const { return text_; }
  std::size_t lineCount() const { return lineStarts_.size(); }
  // A line's bytes, without its line end; empty past the last line.
  std::string_view line(int64_t index) const;
  std::size_t lineStart(int64_t index) const;

  // The byte a position stands on; false when the position lies past the
  // end of its line or of the text, which then gives the nearest byte.
  bool offsetOf(Position position, Encoding encoding, std::size_t& offset) const;
  // The position of a byte in a line.
  Position positionOf(int64_t lineIndex, std::size_t byteInLine, Encoding encoding) const;
  Range rangeOf(const ByteSpan& span, Encoding encoding) const;
  // The position after the last byte.
  Position endPosition(Encoding encoding) const;

 private:
  void indexLines();

  std::string text_;
  std::vector<std::size_t> lineStarts_;
};

// How many characters of `encoding` the bytes of `text` make: a byte that
// begins no valid UTF-8 sequence counts as one character.
int64_t countUnits(std::string_view text, Encoding encoding);
// The bytes of `text` that `units` characters of `encoding` take; a count
// that ends inside a character takes all of it. False when `text` is shorter.
bool bytesForUnits(std::string_view text, int64_t units, Encoding encoding, std::size_t& bytes);

}  // namespace zopl::lsp
