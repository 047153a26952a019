#include "engine/script_check.h"

#include <cstdio>
#include <string_view>

#include "engine/statements.h"
#include "engine/vocabulary.h"
#include "runtime/number_text.h"

namespace zopl {

namespace {

constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
constexpr std::size_t longestShown = 40;

bool isBuiltIn(std::string_view lowerName) {
  for (std::string_view name : builtInNames) {
    if (lowerName == name) return true;
  }
  return false;
}

// The statement word a first token names, lower case; empty for none.
std::string_view statementWordOf(std::string_view token) {
  const StatementWord* statement = findStatement(token);
  return statement != nullptr ? statement->word : std::string_view();
}

std::string lowered(const Text& text) {
  return textToLower(text).str();
}

// Built by appending: GCC 12 warns falsely (-Wrestrict) of "'" + text in an
// optimised build.
std::string quoted(std::string_view bytes) {
  std::string text = "'";
  text += shownText(bytes);
  text += '\'';
  return text;
}

bool isWordCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Whether a quoted stretch is still open at the end of `token`, by the
// splitter's rule: inside a stretch two quotes stand for one. An open stretch
// runs to the end of the line, so only the last token of a line can end in one.
bool endsInsideQuote(std::string_view token) {
  bool inQuote = false;
  for (std::size_t i = 0; i < token.size(); ++i) {
    if (token[i] != '"') continue;
    if (inQuote && i + 1 < token.size() && token[i + 1] == '"') {
      ++i;
    } else {
      inQuote = !inQuote;
    }
  }
  return inQuote;
}

// The statement a first token that names none was most likely meant to be:
// the word glued to what follows it, or behind tabs, which are no blanks.
// Empty when it looks like no statement at all.
std::string_view meantStatement(std::string_view token) {
  std::size_t start = token.find_first_not_of('\t');
  if (start == std::string_view::npos) return {};
  std::string_view rest = token.substr(start);
  for (std::size_t length : {3, 5}) {
    if (rest.size() < length) continue;
    std::string_view word = statementWordOf(rest.substr(0, length));
    if (word.empty()) continue;
    if (rest.size() == length || !isWordCharacter(rest[length])) return word;
  }
  return {};
}

// A number token with a comma inside (not only at its end), which ends the
// number there: "1,000" reads as 1.
bool hasInnerComma(const Text& token) {
  std::string_view bytes = token.view();
  while (!bytes.empty() && bytes.back() == ',') bytes.remove_suffix(1);
  return bytes.find(',') != std::string_view::npos;
}

bool looksLikeNumber(const Text& token) {
  if (token.empty()) return false;
  const char first = static_cast<char>(token.at(0));
  return (first >= '0' && first <= '9') || first == '-' || first == '+' || first == '.' ||
         first == '&';
}

}  // namespace

std::string shownText(std::string_view bytes) {
  std::string shown = escapedText(bytes.substr(0, longestShown));
  if (bytes.size() > longestShown) shown += "...";
  return shown;
}

std::string escapedText(std::string_view bytes) {
  std::string shown;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c == '\t') {
      shown += "\\t";
    } else if (c == '\r') {
      shown += "\\r";
    } else if (c < 32 || c == 127) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
      shown += escaped;
    } else {
      shown.push_back(static_cast<char>(c));
    }
  }
  return shown;
}

void ScriptCheck::note(std::string message) {
  findings_.push_back({lineNumber_, std::move(message)});
}

bool ScriptCheck::isDeclared(const Text& name) const {
  return declared_.count(lowered(name)) != 0;
}

void ScriptCheck::addLine(const Text& line) {
  ++lineNumber_;
  tokens_.split(line);
  // Blank lines and comments hold no statement and need none.
  const bool hasStatement = tokens_.tokenLength(0) > 0;
  if (endLine_ != 0) {
    if (hasStatement && !toldUnreached_) {
      note("never reached: the run ends at the 'end' on line " + std::to_string(endLine_));
      toldUnreached_ = true;
    }
    return;
  }
  checkBytes(line);
  if (!hasStatement || !checkStatementWord()) return;
  lineEndsInQuote_ = endsInsideQuote(tokens_.tokenView(tokens_.tokenCount() - 1));
  toldQuote_ = false;
  const std::string_view word = statementWordOf(tokens_.tokenView(0));
  if (word == "end") {
    checkNothingAfter("end");
    endLine_ = lineNumber_;
  } else if (word == "cls") {
    checkNothingAfter("cls");
  } else if (word == "dim") {
    checkDim();
  } else if (word == "sleep") {
    checkSleep();
  } else {
    checkList(word == "input");
  }
  if (lineEndsInQuote_ && !toldQuote_) {
    note("unclosed quote: the rest of the line, blanks and apostrophes included, is one word");
  }
}

void ScriptCheck::checkBytes(const Text& line) {
  if (lineNumber_ == 1 && line.view().starts_with(byteOrderMark)) {
    note(
        "the file starts with a byte-order mark, which is read as part of the first word: "
        "the line is ignored");
  }
  if (line.view().find('\0') != std::string_view::npos) {
    note("the line holds a zero byte, which is read as an ordinary character");
  }
}

// False when the first word names no statement: the line is ignored.
bool ScriptCheck::checkStatementWord() {
  const std::string_view token = tokens_.tokenView(0);
  if (!statementWordOf(token).empty()) return true;
  if (lineNumber_ == 1 && token.starts_with(byteOrderMark)) return false;
  const std::string_view meant = meantStatement(token);
  const std::string what = quoted(token) + " is not a statement";
  if (meant.empty()) {
    note(what + ": the line is ignored");
  } else if (token.find('\t') != std::string_view::npos) {
    note(what + " (a tab does not separate words): the line is ignored");
  } else {
    note(what + " ('" + std::string(meant) + "' needs a blank after it): the line is ignored");
  }
  return false;
}

void ScriptCheck::checkNothingAfter(const char* word) {
  if (tokens_.tokenCount() > 1) ignoredFrom(1, std::string("'") + word + "' takes nothing");
}

// Tokens from `index` on that the statement never reads.
void ScriptCheck::ignoredFrom(int32_t index, const std::string& reason) {
  std::string rest;
  for (int32_t i = index; i < tokens_.tokenCount(); ++i) {
    if (!rest.empty()) rest.push_back(' ');
    rest.append(tokens_.tokenView(i));
  }
  note(quoted(rest) + " is ignored: " + reason);
}

void ScriptCheck::checkDim() {
  int32_t i = 1;
  for (;;) {
    Text name = tokens_.tokenText(i);
    checkDeclaredName(name);
    if (tokens_.tokenView(i + 1) == "=") {
      i += 2;
      checkDeclaredValue(name, i);
    }
    declared_.insert(lowered(name));
    ++i;
    if (!dimListGoesOn(tokens_, i)) break;
  }
  if (i < tokens_.tokenCount()) {
    ignoredFrom(i, "a name that ends in ',' ends the declarations unless a ',' comes next");
  }
}

void ScriptCheck::checkDeclaredName(const Text& name) {
  const std::string shown = quoted(name.view());
  const std::string lower = lowered(name);
  if (name.empty()) {
    note("'dim' without a name declares a variable with an empty name");
  } else if (startsWithDigit(name)) {
    note(shown + " starts with a digit: it is declared (the run records error code 1), " +
         "but as a value it reads as the number " + numberToText(textToNumber(name)).str());
  } else if (isKeyword(name)) {
    note(shown + " is a keyword: it is declared all the same (the run records error code 2)");
  } else if (isBuiltIn(lower)) {
    note(shown + " is a built-in name: it is declared, but reading it still gives " +
         (lower == rndName ? "a random number" : "the clock's seconds"));
  } else if (name.view().find('=') != std::string_view::npos) {
    note(shown + " is declared as one name: '=' counts only as a word of its own, between blanks");
  } else if (name.view().ends_with(',')) {
    note(shown + " is declared with the comma in its name: a ',' after a name is part of it");
  }
}

void ScriptCheck::checkDeclaredValue(const Text& name, int32_t index) {
  const Text value = tokens_.tokenText(index);
  const std::string gets = quoted(name.view()) + " gets 0";
  if (value.empty()) {
    note("nothing after '=': " + gets);
    return;
  }
  if (startsWithDigit(value)) {
    if (hasInnerComma(value)) {
      note(quoted(value.view()) + " reads as " + numberToText(textToNumber(value)).str() +
           ": a ',' ends a number");
    }
    return;
  }
  const std::string lower = lowered(value);
  if (isBuiltIn(lower)) {
    if (declared_.empty()) {
      note(quoted(value.view()) + " reads 0 here: until something is declared, every name reads 0");
    }
    return;
  }
  if (isDeclared(value)) return;
  const std::string shown = quoted(value.view());
  if (looksLikeNumber(value)) {
    note(shown + " does not start with a digit, so it is read as a variable name: " + gets);
  } else if (lower.ends_with(',') && isDeclared(textLeft(value, value.length() - 1))) {
    note(shown + " is read as a name with the comma in it, which is not declared: " + gets);
  } else {
    note(shown + " is neither a number nor a declared name: " + gets);
  }
}

void ScriptCheck::checkList(bool isInput) {
  const int32_t count = tokens_.tokenCount();
  int32_t index = 1;
  for (;;) {
    ListItem item{tokens_.tokenView(index)};
    if (item.token.empty()) return;
    if (item.quoted()) {
      checkQuotedItem(item, index == count - 1);
    } else {
      checkVariableItem(Text(item.variableName()), isInput);
    }
    if (!item.continued()) break;
    ++index;
  }
  if (index + 1 < count) {
    ignoredFrom(index + 1, quoted(tokens_.tokenView(index)) +
                               " has no ';' at its end, so the statement ends there");
  }
}

void ScriptCheck::checkQuotedItem(const ListItem& item, bool isLast) {
  const std::string writes = quoted(item.quotedText());
  if (isLast && lineEndsInQuote_) {
    note(
        "unclosed quote: the rest of the line, blanks and apostrophes included, is one item: "
        "it writes " +
        writes);
    toldQuote_ = true;
    return;
  }
  const int32_t closing = item.length() - (item.continued() ? 2 : 1);
  if (closing < 1 || item.token[static_cast<std::size_t>(closing)] != '"') {
    note(quoted(item.token) + " is one item, and its text ends without a quote: it writes " +
         writes);
  } else if (item.quotedText().find("\"\"") != std::string_view::npos) {
    note("'\"\"' inside a text is written as two quotes: it writes " + writes);
  }
}

void ScriptCheck::checkVariableItem(const Text& name, bool isInput) {
  const std::string lower = lowered(name);
  const std::string shown = quoted(name.view());
  const std::string outcome = isInput ? "the number entered is dropped" : "it writes 0";
  if (isBuiltIn(lower)) {
    if (declared_.empty()) {
      note(shown + (isInput ? " takes no number" : " writes 0") +
           " here: until something is declared, every name reads 0");
    } else if (isInput && lower == timerName) {
      note(isDeclared(name)
               ? "the number entered goes to the declared 'timer', but reading it gives the clock"
               : "'timer' cannot be set: the number entered is dropped");
    }
    return;
  }
  if (isDeclared(name)) return;
  if (name.empty()) {
    note("';' alone names no variable: " + outcome);
  } else if (lower.ends_with(',') && isDeclared(textLeft(name, name.length() - 1))) {
    note(shown +
         " is read as a name with the comma in it (items are separated by ';'): " + outcome);
  } else {
    note(shown + " is not declared before this line: " + outcome);
  }
}

void ScriptCheck::checkSleep() {
  const int32_t count = tokens_.tokenCount();
  if (count > 3) {
    note("'sleep' with " + std::to_string(count - 1) +
         " numbers does nothing: it takes at most two");
    return;
  }
  if (count >= 2) checkSleepNumber(1);
  if (count == 3) {
    checkSleepNumber(2);
    const int32_t flag = roundToWhole(textToNumber(tokens_.tokenText(2)));
    if (flag != 0 && flag != 1) {
      note("a second number other than 0 or 1 makes 'sleep' wait not at all");
    }
  }
}

void ScriptCheck::checkSleepNumber(int32_t index) {
  const Text token = tokens_.tokenText(index);
  const std::string shown = quoted(token.view());
  if (!looksLikeNumber(token)) {
    note(shown + " is not a number, and 'sleep' looks up no names: it reads 0");
  } else if (hasInnerComma(token)) {
    note(shown + " reads as " + numberToText(textToNumber(token)).str() + ": a ',' ends a number");
  }
}

std::vector<CheckFinding> checkScript(LineSource& lines) {
  ScriptCheck check;
  Text line;
  while (!lines.atEnd()) {
    lines.readLine(line);
    check.addLine(line);
  }
  return check.findings();
}

}  // namespace zopl
