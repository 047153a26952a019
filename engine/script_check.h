#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/line_source.h"
#include "engine/list_item.h"
#include "engine/token_line.h"
#include "runtime/text.h"

namespace zopl {

// Something a script's writer most likely did not mean: the line it is on
// (counted from 1) and what the line will do instead.
struct CheckFinding {
  int64_t line = 0;
  std::string message;
  friend bool operator==(const CheckFinding&, const CheckFinding&) = default;
};

// Reads a script line by line without running it, and notes every line the
// engine will ignore or read differently from what it most likely means.
// It splits lines with the step's TokenLine, names statements by the step's
// table and walks lists by the statements' own item rules, so it reads each
// line exactly as a run would. As a run has no jumps, the declarations of the
// lines before a line are the ones it sees.
class ScriptCheck {
 public:
  // The next line of the script, without its line end.
  void addLine(const Text& line);
  const std::vector<CheckFinding>& findings() const { return findings_; }

 private:
  void checkBytes(const Text& line);
  bool checkStatementWord();
  void checkDim();
  void checkDeclaredName(const Text& name);
  void checkDeclaredValue(const Text& name, int32_t index);
  void checkList(bool isInput);
  void checkVariableItem(const Text& name, bool isInput);
  void checkQuotedItem(const ListItem& item, bool isLast);
  void checkSleep();
  void checkSleepTime(int32_t flag);
  void checkSleepNumber(int32_t index, const std::string& waits);
  void checkNothingAfter(const char* word);
  void ignoredFrom(int32_t index, const std::string& reason);

  bool isDeclared(const Text& name) const;
  void note(std::string message);

  int64_t lineNumber_ = 0;
  int64_t endLine_ = 0;  // the line of the "end" that stops the run, 0 before one
  bool toldUnreached_ = false;
  bool lineEndsInQuote_ = false;
  bool toldQuote_ = false;
  TokenLine tokens_;
  // The names declared so far, lower case and whole (a trailing comma
  // included), each with the line it was first declared on.
  std::map<std::string, int64_t> declared_;
  std::vector<CheckFinding> findings_;
};

// Every finding for the lines of `lines`, read to their end.
std::vector<CheckFinding> checkScript(LineSource& lines);

// A byte 0x1A in the bytes of a script file, which ends the file's data there
// as its text-mode reading does: the finding on the line the byte stands on,
// which says how many lines after it never run. None without such a byte, or
// with nothing after it but blanks, line ends and more of those bytes.
// checkScript cannot see the byte, since the lines of such a file stop at it;
// its findings all lie on that line or before, so this one comes after them.
std::optional<CheckFinding> findDataEnd(std::string_view bytes);

// A byte text as a message shows it: control bytes written as \t, \r, \xNN,
// and a long text cut short with "...".
std::string shownText(std::string_view bytes);
// The same, whole.
std::string escapedText(std::string_view bytes);

}  // namespace zopl
