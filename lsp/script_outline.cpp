// A script's lines split as a run splits them, with the span of each token kept.
#include "lsp/script_outline.h"

#include <algorithm>

#include "engine/list_item.h"
#include "engine/statements.h"
#include "engine/token_line.h"
#include "engine/vocabulary.h"
#include "runtime/text.h"

namespace zopl::lsp {

namespace {

// Goes byte by byte through lowerByte, so the length stays the same. Names are stored in this
// form, and the lookups below compare them exactly, so a caller must lower a name before asking
// for it.
std::string lowerCase(std::string_view bytes) {
  std::string lower(bytes);
  for (char& c : lower) c = lowerByte(c);
  return lower;
}

// The byte in the line where token `index` begins. The index must be that of an existing token,
// since spans() is read without a check.
std::size_t startOf(const TokenLine& tokens, int32_t index) {
  return static_cast<std::size_t>(tokens.spans()[static_cast<std::size_t>(index)].start);
}

}  // namespace

// Walks the line once, turning `inQuote` over at each quote mark. In `print "a""b" 'c` the quote
// at byte 6 opens, the pair at 8 and 9 is stepped over, the quote at 11 closes, and the apostrophe
// at 13 is returned. After a quote that is never closed, no apostrophe counts.
std::size_t commentStart(std::string_view line) {
  bool inQuote = false;
  for (std::size_t at = 0; at < line.size(); ++at) {
    const char c = line[at];
    if (c == '"') {
      if (inQuote && at + 1 < line.size() && line[at + 1] == '"') {
        // A doubled quote inside quotes stands for a quote mark and does not end the text, so both
        // bytes are passed and `inQuote` stays true.
        ++at;
        continue;
      }
      inQuote = !inQuote;
    } else if (c == '\'' && !inQuote) {
      return at;
    }
  }
  return std::string_view::npos;
}

// Reads the lines in order, which keeps pieces_ and declarations_ in script order;
// declarationInForce and the choice of endLine_ rely on that.
ScriptOutline::ScriptOutline(const Document& document) {
  const auto lines = static_cast<int64_t>(document.lineCount());
  lineFirstPiece_.reserve(static_cast<std::size_t>(lines) + 1);
  statements_.resize(static_cast<std::size_t>(lines));
  for (int64_t line = 0; line < lines; ++line) {
    // Line n owns the pieces from lineFirstPiece_[n] up to lineFirstPiece_[n + 1]. A line without
    // pieces has two equal bounds.
    lineFirstPiece_.push_back(pieces_.size());
    readLine(line, document.line(line));
  }
  // The closing bound, which gives the last line an end like the others and lets pieceAt read
  // entry line + 1.
  lineFirstPiece_.push_back(pieces_.size());
}

void ScriptOutline::add(PieceKind kind, int64_t line, std::size_t start, std::size_t length,
                        std::string name) {
  pieces_.push_back({kind, {line, start, length}, std::move(name)});
}

// Splits the line into tokens, looks up the first one as a statement word and then sorts the rest
// by that statement's own rules. Tokens the statement does not reach become one ignored piece, and
// the comment comes last. Lines after an "end" are read in the same way; isIgnoredLine tells them
// apart.
void ScriptOutline::readLine(int64_t line, std::string_view text) {
  TokenLine tokens;
  tokens.split(Text(std::string(text)));
  const int32_t count = tokens.tokenCount();
  const auto token = [&](int32_t index) { return tokens.tokenView(index); };
  const auto addToken = [&](PieceKind kind, int32_t index, std::string name = {}) {
    add(kind, line, startOf(tokens, index), token(index).size(), std::move(name));
  };
  // What the statement never reads: from token `index` to the last one.
  const auto ignoreFrom = [&](int32_t index) {
    // Callers may pass an index past the last token, as the "dim" and list branches do when they
    // use up the line, so the bound is checked before the token is looked at.
    if (index >= count || token(index).empty()) return;
    const std::size_t start = startOf(tokens, index);
    add(PieceKind::ignored, line, start,
        startOf(tokens, count - 1) + token(count - 1).size() - start);
  };
  const std::size_t comment = commentStart(text);
  const bool hasStatementWord = count > 0 && !token(0).empty();
  const StatementWord* statement = hasStatementWord ? findStatement(token(0)) : nullptr;
  if (statement == nullptr) {
    ignoreFrom(0);
  } else {
    // Stores the vocabulary's spelling of the word, not the one typed in the script. A line that
    // never gets here keeps its empty string, which statementOf returns for no statement.
    statements_[static_cast<std::size_t>(line)] = std::string(statement->word);
    addToken(PieceKind::statement, 0);
    const char first = statement->word.front();
    if (first == 'e' || first == 'c') {
      // Only the first such line is kept, since a run stops there and later ones are never
      // reached.
      if (first == 'e' && endLine_ < 0) endLine_ = line;
      ignoreFrom(1);
    } else if (first == 'd') {
      int32_t i = 1;
      for (;;) {
        if (i < count) {
          // The index of the piece about to be added. An index is kept because pieces_ may move
          // its elements as it grows, which would leave a pointer dangling.
          const std::size_t namePiece = pieces_.size();
          addToken(PieceKind::declaration, i, lowerCase(token(i)));
          // `whole` starts out as the name's span and is lengthened below when "=" follows.
          Declaration declaration{namePiece, {}, false, pieces_.back().span};
          if (token(i + 1) == "=") {
            addToken(PieceKind::equals, i + 1);
            i += 2;
            // Set by the "=" alone: `dim x =` has hasValue true and an empty valueToken.
            declaration.hasValue = true;
            if (i < count) {
              declaration.valueToken = std::string(token(i));
              // The first character decides: a value that starts with a digit is a number and
              // carries no name, anything else is a use of another variable and can be found by
              // piecesNaming.
              const bool isNumber = startsWithDigit(Text(declaration.valueToken));
              addToken(isNumber ? PieceKind::number : PieceKind::use, i,
                       isNumber ? std::string() : lowerCase(token(i)));
              // Measured from the name's start to the value's end. In `dim x = 5` the name is at
              // byte 4 and the value at byte 8, so the length is 8 + 1 - 4 = 5.
              declaration.whole.length =
                  startOf(tokens, i) + token(i).size() - declaration.whole.start;
            } else {
              // Nothing follows the "=", so the span ends with that one byte. Here i has already
              // moved past it, hence i - 1: in `dim x =` the length is 6 + 1 - 4 = 3.
              declaration.whole.length = startOf(tokens, i - 1) + 1 - declaration.whole.start;
            }
          }
          declarations_.push_back(std::move(declaration));
        }
        // Steps past the name, or past the value when there was one, to where dimListGoesOn
        // decides whether another declaration follows.
        ++i;
        if (!dimListGoesOn(tokens, i)) break;
      }
      ignoreFrom(i);
    } else if (first == 's') {
      // More than two numbers: the statement reads none of them.
      for (int32_t i = 1; i < count; ++i)
        addToken(count > 3 ? PieceKind::ignored : PieceKind::number, i);
    } else {
      // Takes items for as long as each one says that the list continues; what stands after the
      // last item is ignored.
      int32_t index = 1;
      for (; index < count; ++index) {
        const ListItem item{token(index)};
        if (item.token.empty()) break;
        if (item.quoted()) {
          addToken(PieceKind::text, index);
        } else {
          const std::string_view name = item.variableName();
          // Only the name's bytes are covered, not the whole token, so that an edit of this span
          // leaves the rest of the token in place.
          add(PieceKind::use, line, startOf(tokens, index), name.size(), lowerCase(name));
        }
        if (!item.continued()) break;
      }
      ignoreFrom(index + 1);
    }
  }
  if (comment != std::string_view::npos)
    add(PieceKind::comment, line, comment, text.size() - comment);
}

// Looks only at the pieces of the given line. A piece that contains the byte wins over one that
// merely ends there: with spans 4 to 5 and 5 to 6 side by side, byte 5 gives the second.
const Piece* ScriptOutline::pieceAt(int64_t line, std::size_t byte) const {
  if (line < 0 || static_cast<std::size_t>(line) + 1 >= lineFirstPiece_.size()) return nullptr;
  const std::size_t first = lineFirstPiece_[static_cast<std::size_t>(line)];
  const std::size_t last = lineFirstPiece_[static_cast<std::size_t>(line) + 1];
  // A position just after a piece belongs to it too, as a cursor at a word's end does.
  const Piece* touching = nullptr;
  for (std::size_t i = first; i < last; ++i) {
    const ByteSpan& span = pieces_[i].span;
    if (byte >= span.start && byte < span.start + span.length) return &pieces_[i];
    // An empty span is left out, as there is nothing in it for a cursor to touch.
    if (byte == span.start + span.length && span.length > 0) touching = &pieces_[i];
  }
  return touching;
}

std::string_view ScriptOutline::statementOf(int64_t line) const {
  if (line < 0 || static_cast<std::size_t>(line) >= statements_.size()) return {};
  return statements_[static_cast<std::size_t>(line)];
}

// The line of the "end" itself still counts as carried out; only those after it do not.
bool ScriptOutline::isIgnoredLine(int64_t line) const {
  return statementOf(line).empty() || (endLine_ >= 0 && line > endLine_);
}

// The pointers lead into declarations_, which does not change after construction, so they hold for
// as long as this outline does.
std::vector<const Declaration*> ScriptOutline::declarationsOf(std::string_view name) const {
  std::vector<const Declaration*> found;
  for (const Declaration& declaration : declarations_) {
    if (pieces_[declaration.piece].name == name) found.push_back(&declaration);
  }
  return found;
}

// Declarations come in script order, so the last one that passes the test is the nearest before
// the place.
const Declaration* ScriptOutline::declarationInForce(std::string_view name, int64_t line,
                                                     std::size_t byte) const {
  const Declaration* inForce = nullptr;
  for (const Declaration* declaration : declarationsOf(name)) {
    const ByteSpan& whole = declaration->whole;
    // A declaration's own value is read before the name is added.
    if (whole.line < line || (whole.line == line && whole.start + whole.length <= byte)) {
      inForce = declaration;
    }
  }
  return inForce;
}

// Includes names on lines after the "end", since those lines are split into pieces too. The
// pointers hold for as long as this outline does.
std::vector<const Piece*> ScriptOutline::piecesNaming(std::string_view name) const {
  std::vector<const Piece*> found;
  for (const Piece& piece : pieces_) {
    if ((piece.kind == PieceKind::declaration || piece.kind == PieceKind::use) &&
        piece.name == name) {
      found.push_back(&piece);
    }
  }
  return found;
}

}  // namespace zopl::lsp
