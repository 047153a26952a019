// What each line of a script is made of, read as a run reads it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lsp/document.h"

namespace zopl::lsp {

// The kinds of thing a line is made of.
enum class PieceKind {
  statement,    // the statement word
  declaration,  // a name "dim" declares
  use,          // a name a statement reads or writes
  number,       // a number "dim" or "sleep" reads
  text,         // a quoted item of "print" or "input"
  equals,       // the "=" of a declaration
  comment,      // from an apostrophe outside quotes to the line's end
  ignored,      // what the statement never reads, or a line that is no statement
};

struct Piece {
  PieceKind kind = PieceKind::ignored;
  ByteSpan span;
  std::string name;  // lower case, for declarations and uses
};

// One declaration of a "dim": its name and, when it has one, its value token.
struct Declaration {
  std::size_t piece = 0;   // the name's piece
  std::string valueToken;  // empty without "= VALUE"
  bool hasValue = false;
  // Through the value token, or the name alone when there is no value.
  ByteSpan whole;
};

// The pieces of every line and the declarations among them, in the order
// they stand in the script.
class ScriptOutline {
 public:
  explicit ScriptOutline(const Document& document);

  const std::vector<Piece>& pieces() const { return pieces_; }
  const std::vector<Declaration>& declarations() const { return declarations_; }
  // The piece at a byte of a line; none (nullptr) between pieces.
  const Piece* pieceAt(int64_t line, std::size_t byte) const;
  // The statement word of a line, lower case; empty for a line without one.
  std::string_view statementOf(int64_t line) const;
  // Whether the line holds no statement that a run carries out.
  bool isIgnoredLine(int64_t line) const;
  // The line of the "end" that stops every run; -1 when there is none.
  int64_t endLine() const { return endLine_; }

  // The declarations of `name` (lower case), first to last.
  std::vector<const Declaration*> declarationsOf(std::string_view name) const;
  // The declaration a read of `name` at this place reaches: the last one
  // before it; none when the name is not declared yet.
  const Declaration* declarationInForce(std::string_view name, int64_t line,
                                        std::size_t byte) const;
  // Every piece that names `name` (lower case): declarations and uses.
  std::vector<const Piece*> piecesNaming(std::string_view name) const;

 private:
  void readLine(int64_t line, std::string_view text);
  void add(PieceKind kind, int64_t line, std::size_t start, std::size_t length,
           std::string name = {});

  std::vector<Piece> pieces_;
  std::vector<std::size_t> lineFirstPiece_;  // per line, and one past the last line
  std::vector<std::string> statements_;
  std::vector<Declaration> declarations_;
  int64_t endLine_ = -1;
};

// Where a comment starts in a line: the first apostrophe outside quotes, by
// the splitter's quote rule; npos for a line without one.
std::size_t commentStart(std::string_view line);

}  // namespace zopl::lsp
