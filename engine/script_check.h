// The checker behind --check: what a script's lines do that they most likely do not mean.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/line_source.h"
#include "engine/list_item.h"
#include "engine/token_line.h"
#include "runtime/text.h"
#include "zopl/zopl_types.h"

namespace zopl {

// The names a script declared so far, lower case and whole (a trailing
// comma included), each with the line it was first declared on. Looked up
// in any case, as names compare, without a lower-cased copy of the name.
// A name of up to 16 bytes lies in its slot of the index beside its hash
// and line, so that a lookup of a short name reads one slot and no more
// (one cache miss where the index is larger than the caches).
class DeclaredNames {
 public:
  // Where a name is in the index, or would go: one look for the test of
  // a declaration and its add. Valid until the next add.
  struct Place {
    uint32_t hash = 0;
    std::size_t slot = 0;
  };

  // The line the name was first declared on; 0 for a name not declared.
  int64_t lineOf(std::string_view name) const;
  // The place of a name about to be declared (the index grows first, if it must).
  Place placeOf(std::string_view name);
  int64_t lineAt(const Place& place) const { return slots_[place.slot].line; }
  // Notes a declaration; a name declared before keeps its first line.
  void add(std::string_view name, int64_t line) { addAt(placeOf(name), name, line); }
  void addAt(const Place& place, std::string_view name, int64_t line);
  bool empty() const { return count_ == 0; }
  // Whether the index is larger than the caches keep near: only then do
  // lookups wait on memory, and a hint for them pays.
  bool large() const { return slots_.size() >= largeSlots; }
  // Asks the caches for the slot where the name is looked for first, so
  // that they have it by the time it is looked up.
  void hint(std::string_view name) const {
    if (!slots_.empty()) __builtin_prefetch(&slots_[hashOf(name) & (slots_.size() - 1)]);
  }

 private:
  static constexpr std::size_t inlineBytes = 16;
  static constexpr std::size_t largeSlots = std::size_t{1} << 16;  // 2 MB of slots
  // A declared name: its first line (0: a free slot), its hash and size,
  // and its lower-case bytes; a longer name's lie in longNames_, from the
  // offset its slot holds in their place.
  struct Slot {
    int64_t line = 0;
    uint32_t hash = 0;
    uint32_t size = 0;
    char bytes[inlineBytes] = {};
  };
  static_assert(sizeof(Slot) == 32, "two slots to a cache line");
  static uint32_t hashOf(std::string_view name);
  std::string_view nameIn(const Slot& slot) const;
  std::size_t slotOf(std::string_view name, uint32_t hash) const;
  void grow();

  std::vector<Slot> slots_;  // a power of two of them, at most half in use
  std::size_t count_ = 0;
  std::string longNames_;
};

// Reads a script line by line without running it, and notes every line the
// engine will ignore or read differently from what it most likely means.
// It splits lines with the step's TokenLine, names statements by the step's
// table and walks lists by the statements' own item rules, so it reads each
// line exactly as a run would. As a run has no jumps, the declarations of the
// lines before a line are the ones it sees.
class ScriptCheck {
 public:
  // For a script shown in UTF-8: a line with a byte that is no part of a
  // UTF-8 character gets a finding, since the console shows that byte as
  // its code page 437 glyph.
  void expectUtf8(bool on) { expectUtf8_ = on; }
  // The next line of the script, without its line end.
  void addLine(const Text& line);
  // The same for the next line of `lines`, read into the splitter's own
  // text; false, with nothing read, when `lines` is at its end.
  bool readLine(LineSource& lines);
  const std::vector<Finding>& findings() const { return findings_; }
  // The findings made so far, for the caller to take and clear: one that
  // clears them after each line holds no more than that line's.
  std::vector<Finding>& newFindings() { return findings_; }

 private:
  static bool readUnsplit(LineSource& lines, TokenLine& line);
  bool takeLineAhead(LineSource& lines);
  void readAhead(LineSource& lines);
  void hintNames(const TokenLine& line) const;
  void checkSplitLine();
  void checkBytes(const Text& line);
  void checkUtf8(std::string_view line);
  void checkStatementWord();
  void checkDim();
  void checkDeclaredName(const Text& name, int64_t earlier);
  void checkDeclaredValue(const Text& name, int32_t index);
  void checkList(bool isInput);
  void checkVariableItem(std::string_view name, bool isInput);
  void checkQuotedItem(const ListItem& item, bool isLast);
  void checkSleep();
  void checkSleepTime(int32_t flag);
  // `waits`: what the statement waits for, said when the number ends early
  // for any reason but a comma; none for the second number.
  void checkSleepNumber(int32_t index, std::optional<std::pair<int32_t, int32_t>> waits);
  void checkNothingAfter(const char* word);
  void ignoredFrom(int32_t index, const std::string& reason);

  bool isDeclared(std::string_view name) const { return declared_.lineOf(name) != 0; }
  void note(std::string message);

  bool expectUtf8_ = false;
  int64_t lineNumber_ = 0;
  int64_t endLine_ = 0;  // the line of the "end" that stops the run, 0 before one
  bool toldUnreached_ = false;
  bool lineEndsInQuote_ = false;
  bool toldQuote_ = false;
  TokenLine tokens_;
  // Lines read and split ahead of the one checked, so that their names'
  // slots are asked for together and their cache misses overlap.
  static constexpr int linesAhead = 16;
  std::array<TokenLine, linesAhead> ahead_;
  int aheadTaken_ = 0;
  int aheadRead_ = 0;
  DeclaredNames declared_;
  std::vector<Finding> findings_;
};

// Every finding for the lines of `lines`, read to their end.
std::vector<Finding> checkScript(LineSource& lines);

// A byte 0x1A in the bytes of a script file, which ends the file's data there
// as its text-mode reading does: the finding on the line the byte stands on,
// which says how many lines after it never run. None without such a byte, or
// with nothing after it but blanks, line ends and more of those bytes.
// checkScript cannot see the byte, since the lines of such a file stop at it;
// its findings all lie on that line or before, so this one comes after them.
std::optional<Finding> findDataEnd(std::string_view bytes);

// A byte text as a message shows it (appendShown), a long text cut
// short with "..." (never inside a UTF-8 character).
std::string shownText(std::string_view bytes);

// Where the first byte of the line is that is no part of a UTF-8 character
// (a C1 control, though valid UTF-8, counts as a character); npos for none.
std::size_t firstNotUtf8(std::string_view line);

}  // namespace zopl
