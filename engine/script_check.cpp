// The checker behind --check: what a script's lines do that they most likely do not mean.
#include "engine/script_check.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "console/code_page.h"
#include "engine/scope.h"
#include "engine/statements.h"
#include "engine/vocabulary.h"
#include "runtime/number_text.h"
#include "runtime/shown_bytes.h"

namespace zopl {

namespace {

constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
constexpr std::size_t longestShown = 40;

// Whether the name, in any case, is "rnd" or "timer".
bool isBuiltIn(std::string_view name) {
  for (std::string_view builtIn : builtInNames) {
    if (equalsLowered(name, builtIn)) return true;
  }
  return false;
}

bool endsWithComma(std::string_view bytes) {
  return !bytes.empty() && bytes.back() == ',';
}

// The statement word a first token names, lower case; empty for none.
std::string_view statementWordOf(std::string_view token) {
  const StatementWord* statement = findStatement(token);
  return statement != nullptr ? statement->word : std::string_view();
}

// Built by appending: GCC 12 warns falsely (-Wrestrict) of "'" + text in an
// optimised build.
// The bytes of the UTF-8 character `bytes` starts with (a C1 control
// counts, being valid UTF-8); 0 for a byte that starts none.
std::size_t utf8Length(std::string_view bytes) {
  const auto first = static_cast<uint8_t>(bytes[0]);
  if (first < 0x80) return 1;
  const Utf8Character read = readUtf8(bytes);
  if (read.valid) return read.length;
  const bool control = first == 0xC2 && bytes.size() > 1 &&
                       static_cast<uint8_t>(bytes[1]) >= 0x80 &&
                       static_cast<uint8_t>(bytes[1]) <= 0x9F;
  return control ? 2 : 0;
}

std::string quoted(std::string_view bytes) {
  std::string text = "'";
  text += shownText(bytes);
  text += '\'';
  return text;
}

bool isWordCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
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

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

bool isDigitOfBase(char c, unsigned base) {
  if (base == 16 && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return true;
  return c >= '0' && static_cast<unsigned>(c - '0') < std::min(base, 10u);
}

bool isWhiteSpace(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

bool isExponentLetter(char c) {
  return c == 'e' || c == 'E' || c == 'd' || c == 'D';
}

// How many bytes at the start of `bytes` textToNumber takes for its number,
// by its rules in their order: blanks, then an "&" form, or else white space,
// a sign, digits with at most one point and an exponent that has a digit.
// 0 when it finds no number, and reads 0.
std::size_t numberLength(std::string_view bytes) {
  const auto has = [&](std::size_t at) { return at < bytes.size(); };
  std::size_t at = 0;
  while (has(at) && bytes[at] == ' ') ++at;
  if (const unsigned base = radixBase(bytes.substr(at))) {
    at += 2;
    while (has(at) && isDigitOfBase(bytes[at], base)) ++at;
    return at;
  }
  while (has(at) && isWhiteSpace(bytes[at])) ++at;
  if (has(at) && (bytes[at] == '+' || bytes[at] == '-')) ++at;
  bool point = false;
  bool digit = false;
  for (; has(at); ++at) {
    if (isDigit(bytes[at])) {
      digit = true;
    } else if (bytes[at] == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (!digit) return 0;
  if (has(at) && isExponentLetter(bytes[at])) {
    std::size_t exponent = at + 1;
    if (has(exponent) && (bytes[exponent] == '+' || bytes[exponent] == '-')) ++exponent;
    const std::size_t digits = exponent;
    while (has(exponent) && isDigit(bytes[exponent])) ++exponent;
    if (exponent > digits) at = exponent;
  }
  return at;
}

// A number token as textToNumber reads it: what stands after the number,
// leaving out the commas at the end (a list's separators, which change
// nothing), and the value, read when asked for.
struct NumberToken {
  std::string_view token;
  std::string_view rest;
  bool isNumber = false;  // whether a number starts the token at all

  double value() const { return bytesToNumber(token); }
  // Whether the value can be beyond the largest number: not without an
  // exponent and with at most 15 bytes.
  bool mayBeInfinite() const {
    if (token.size() > 15) return true;
    for (char c : token) {
      if (isExponentLetter(c)) return true;
    }
    return false;
  }
};

NumberToken readNumberToken(std::string_view token) {
  while (!token.empty() && token.back() == ',') token.remove_suffix(1);
  const std::size_t length = numberLength(token);
  return {token, token.substr(length), length > 0};
}

// Why a number ends before `rest`, which is not empty.
std::string whyTheNumberEnds(std::string_view rest) {
  if (rest.front() == ',') return "a ',' ends a number";
  return "the number ends before " + quoted(rest);
}

// What "sleep" waits for a time t with the flag 0 or 1, as its forms say.
std::string sleepWaits(int32_t t, int32_t flag) {
  const std::string time = std::to_string(t) + (t == 1 ? " millisecond" : " milliseconds");
  if (flag == 1) return t > 0 ? "waits " + time : "does not wait";
  if (t == -1) return "waits for a key";
  if (t <= 0) return "does not wait";
  // Shorter waits do not look at the keyboard.
  if (t < 100) return "waits " + time;
  return "waits " + time + " or until a key is pressed";
}

// A line that prints one closed text without a quote or a zero byte in it,
// its "print" in lower case and one blank after it: split, it is the word
// and the text, and nothing in it is worth a finding. Most print lines are
// such, and are passed over without a split.
bool isPlainTextPrint(std::string_view line) {
  constexpr std::string_view opening = "print \"";
  // The last byte first: it turns most other lines away at once (looking
  // at the opening first made the checks of "print v" lines a fifth slower).
  if (line.size() <= opening.size() || line.back() != '"' || !line.starts_with(opening)) {
    return false;
  }
  const std::string_view text = line.substr(opening.size(), line.size() - opening.size() - 1);
  return text.find('"') == std::string_view::npos && text.find('\0') == std::string_view::npos;
}

bool looksLikeNumber(const Text& token) {
  if (token.empty()) return false;
  const char first = static_cast<char>(token.at(0));
  return (first >= '0' && first <= '9') || first == '-' || first == '+' || first == '.' ||
         first == '&';
}

}  // namespace

std::string shownText(std::string_view bytes) {
  std::string shown;
  std::size_t kept = std::min(bytes.size(), longestShown);
  // The cut keeps a character of UTF-8 whole, or leaves it out.
  if (kept < bytes.size()) {
    const std::size_t cut = cutOffUtf8(bytes.substr(0, kept));
    if (cut > 0 && readUtf8(bytes.substr(kept - cut)).valid) kept -= cut;
  }
  appendShown(shown, bytes.substr(0, kept));
  if (bytes.size() > longestShown) shown += "...";
  return shown;
}

std::size_t firstNotUtf8(std::string_view line) {
  for (std::size_t at = 0; at < line.size();) {
    const std::size_t length = utf8Length(line.substr(at));
    if (length == 0) return at;
    at += length;
  }
  return std::string_view::npos;
}

// The scope's own hash of a name, which lower-cases it as it goes.
uint32_t DeclaredNames::hashOf(std::string_view name) {
  return nameHash(name);
}

std::string_view DeclaredNames::nameIn(const Slot& slot) const {
  if (slot.size <= inlineBytes) return {slot.bytes, slot.size};
  std::size_t start = 0;
  std::memcpy(&start, slot.bytes, sizeof start);
  return std::string_view(longNames_).substr(start, slot.size);
}

// The slot that holds the name, or the free one where it would go.
std::size_t DeclaredNames::slotOf(std::string_view name, uint32_t hash) const {
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
    const Slot& at = slots_[slot];
    if (at.line == 0) return slot;
    if (at.hash == hash && at.size == name.size() && equalsLowered(name, nameIn(at))) return slot;
  }
}

int64_t DeclaredNames::lineOf(std::string_view name) const {
  if (count_ == 0) return 0;
  return slots_[slotOf(name, hashOf(name))].line;
}

DeclaredNames::Place DeclaredNames::placeOf(std::string_view name) {
  if (2 * (count_ + 1) > slots_.size()) grow();
  const uint32_t hash = hashOf(name);
  return {hash, slotOf(name, hash)};
}

void DeclaredNames::addAt(const Place& place, std::string_view name, int64_t line) {
  Slot& slot = slots_[place.slot];
  if (slot.line != 0) return;
  slot.line = line;
  slot.hash = place.hash;
  slot.size = static_cast<uint32_t>(name.size());
  char* to = slot.bytes;
  if (name.size() > inlineBytes) {
    const std::size_t start = longNames_.size();
    std::memcpy(slot.bytes, &start, sizeof start);
    longNames_.append(name);
    to = longNames_.data() + start;
  } else {
    std::memcpy(to, name.data(), name.size());
  }
  for (std::size_t at = 0; at < name.size(); ++at) to[at] = lowerByte(to[at]);
  ++count_;
}

void DeclaredNames::grow() {
  std::vector<Slot> old(std::max<std::size_t>(64, 2 * slots_.size()));
  old.swap(slots_);
  const std::size_t mask = slots_.size() - 1;
  for (const Slot& taken : old) {
    if (taken.line == 0) continue;
    std::size_t slot = taken.hash & mask;
    while (slots_[slot].line != 0) slot = (slot + 1) & mask;
    slots_[slot] = taken;
  }
}

void ScriptCheck::note(std::string message) {
  findings_.push_back({lineNumber_, std::move(message)});
}

void ScriptCheck::addLine(const Text& line) {
  tokens_.split(line);
  checkSplitLine();
}

bool ScriptCheck::readLine(LineSource& lines) {
  // Names looked up in a small index are in the caches already: its
  // lines are read one at a time.
  if (aheadTaken_ == aheadRead_ && !declared_.large()) {
    if (!readUnsplit(lines, tokens_)) return false;
  } else if (!takeLineAhead(lines)) {
    return false;
  }
  // A line left unsplit is a plain print of a text, which holds nothing
  // to find but its bytes, unless an "end" comes before it.
  if (!tokens_.hasContent()) {
    if (endLine_ == 0) {
      ++lineNumber_;
      if (expectUtf8_) checkUtf8(tokens_.text().view());
      return true;
    }
    tokens_.splitWhatWasRead();
  }
  checkSplitLine();
  return true;
}

// The next line into `line`, split unless it is a plain print of a text.
bool ScriptCheck::readUnsplit(LineSource& lines, TokenLine& line) {
  bool read = false;
  line.readUnsplit([&lines, &read](Text& text) { read = lines.readLineUnlessAtEnd(text); });
  if (!read) return false;
  if (!isPlainTextPrint(line.text().view())) line.splitWhatWasRead();
  return true;
}

// The next of the lines read ahead, reading more when they are used up.
// (Apart from readLine, whose common path it would slow.)
[[gnu::noinline]] bool ScriptCheck::takeLineAhead(LineSource& lines) {
  if (aheadTaken_ == aheadRead_) {
    readAhead(lines);
    if (aheadRead_ == 0) return false;
  }
  // The storage of the line checked last goes back to be read into.
  swap(tokens_, ahead_[static_cast<std::size_t>(aheadTaken_++)]);
  return true;
}

void ScriptCheck::readAhead(LineSource& lines) {
  aheadTaken_ = 0;
  aheadRead_ = 0;
  for (TokenLine& line : ahead_) {
    if (!readUnsplit(lines, line)) break;
    ++aheadRead_;
    if (line.hasContent()) hintNames(line);
  }
}

// The name a line's statement looks up first: a declaration's, or the
// first item of a print or input list.
void ScriptCheck::hintNames(const TokenLine& line) const {
  const std::string_view word = statementWordOf(line.tokenView(0));
  if (word.empty()) return;
  std::string_view name = line.tokenView(1);
  if (word.front() == 'p' || word.front() == 'i') {
    const ListItem item{name};
    if (item.quoted()) return;
    name = item.variableName();
  } else if (word.front() != 'd') {
    return;
  }
  if (!name.empty()) declared_.hint(name);
}

void ScriptCheck::checkSplitLine() {
  const Text& line = tokens_.text();
  ++lineNumber_;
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
  if (!hasStatement) return;
  const std::string_view word = statementWordOf(tokens_.tokenView(0));
  if (word.empty()) {
    checkStatementWord();
    return;
  }
  lineEndsInQuote_ = tokens_.endsInQuote();
  toldQuote_ = false;
  static_assert(
      [] {
        for (std::size_t i = 0; i < statementWords.size(); ++i) {
          for (std::size_t j = i + 1; j < statementWords.size(); ++j) {
            if (statementWords[i].word.front() == statementWords[j].word.front()) return false;
          }
        }
        return true;
      }(),
      "the statement words are told apart by their first letters");
  switch (word.front()) {
    case 'e':
      checkNothingAfter("end");
      endLine_ = lineNumber_;
      break;
    case 'c':
      checkNothingAfter("cls");
      break;
    case 'd':
      checkDim();
      break;
    case 's':
      checkSleep();
      break;
    default:
      checkList(word.front() == 'i');
      break;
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
  if (expectUtf8_) checkUtf8(line.view());
}

// Where the byte is, in characters from 1, as an editor showing UTF-8 counts.
void ScriptCheck::checkUtf8(std::string_view line) {
  const std::size_t at = firstNotUtf8(line);
  if (at == std::string_view::npos) return;
  int64_t character = 1;
  for (std::size_t byte = 0; byte < at; ++character) byte += utf8Length(line.substr(byte));
  int64_t count = 0;
  for (std::size_t from = at; from != std::string_view::npos;) {
    ++count;
    const std::size_t next = firstNotUtf8(line.substr(from + 1));
    from = next == std::string_view::npos ? next : from + 1 + next;
  }
  constexpr std::string_view digits = "0123456789ABCDEF";
  const auto byte = static_cast<uint8_t>(line[at]);
  const std::string where = std::string("0x") + digits[byte >> 4] + digits[byte & 15] +
                            " at character " + std::to_string(character);
  note(count == 1
           ? "the line holds a byte that is not UTF-8 (" + where +
                 "), which the console shows as its code page 437 glyph"
           : "the line holds " + std::to_string(count) + " bytes that are not UTF-8 (the first " +
                 where + "), which the console shows as their code page 437 glyphs");
}

// A first word that names no statement: the line is ignored.
void ScriptCheck::checkStatementWord() {
  const std::string_view token = tokens_.tokenView(0);
  if (lineNumber_ == 1 && token.starts_with(byteOrderMark)) return;
  const std::string_view meant = meantStatement(token);
  const std::string what = quoted(token) + " is not a statement";
  if (meant.empty()) {
    note(what + ": the line is ignored");
  } else if (token.find('\t') != std::string_view::npos) {
    note(what + " (a tab does not separate words): the line is ignored");
  } else {
    note(what + " ('" + std::string(meant) + "' needs a blank after it): the line is ignored");
  }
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
    // The values read below look up other names only: the place stays.
    const DeclaredNames::Place place = declared_.placeOf(name.view());
    checkDeclaredName(name, declared_.lineAt(place));
    if (tokens_.tokenView(i + 1) == "=") {
      i += 2;
      checkDeclaredValue(name, i);
    }
    declared_.addAt(place, name.view(), lineNumber_);
    ++i;
    if (!dimListGoesOn(tokens_, i)) break;
  }
  if (i < tokens_.tokenCount()) {
    ignoredFrom(i, "a name that ends in ',' ends the declarations unless a ',' comes next");
  }
}

void ScriptCheck::checkDeclaredName(const Text& name, int64_t earlier) {
  const std::string_view bytes = name.view();
  if (name.empty()) {
    note("'dim' without a name declares a variable with an empty name");
  } else if (startsWithDigit(name)) {
    note(quoted(bytes) + " starts with a digit: it is declared (the run records error code 1), " +
         "but as a value it reads as the number " + numberToText(textToNumber(name)).str());
  } else if (isKeyword(name)) {
    note(quoted(bytes) +
         " is a keyword: it is declared all the same (the run records error code 2)");
  } else if (isBuiltIn(bytes)) {
    note(quoted(bytes) + " is a built-in name: it is declared, but reading it still gives " +
         (equalsLowered(bytes, rndName) ? "a random number" : "the clock's seconds"));
  } else if (bytes.find('=') != std::string_view::npos) {
    note(quoted(bytes) +
         " is declared as one name: '=' counts only as a word of its own, between blanks");
  } else if (endsWithComma(bytes)) {
    note(quoted(bytes) +
         " is declared with the comma in its name: a ',' after a name is part of it");
  }
  if (earlier != 0 && !name.empty()) {
    const std::string where =
        earlier == lineNumber_ ? " on this line" : " (line " + std::to_string(earlier) + ")";
    note(quoted(bytes) + " is already declared" + where +
         ": it is declared again all the same (the run records error code 3)");
  }
}

void ScriptCheck::checkDeclaredValue(const Text& name, int32_t index) {
  const Text value = tokens_.tokenText(index);
  const auto gets = [&] { return quoted(name.view()) + " gets 0"; };
  if (value.empty()) {
    note("nothing after '=': " + gets());
    return;
  }
  if (startsWithDigit(value)) {
    const NumberToken number = readNumberToken(value.view());
    if (!number.rest.empty()) {
      note(quoted(value.view()) + " reads as " + numberToText(number.value()).str() + ": " +
           whyTheNumberEnds(number.rest));
    } else if (number.mayBeInfinite() && std::isinf(number.value())) {
      note(quoted(value.view()) + " is beyond the largest number: " + quoted(name.view()) +
           " gets infinity, which prints as " + numberToText(number.value()).str());
    }
    return;
  }
  const std::string_view bytes = value.view();
  if (isBuiltIn(bytes)) {
    if (declared_.empty()) {
      note(quoted(bytes) + " reads 0 here: until something is declared, every name reads 0");
    }
    return;
  }
  if (isDeclared(bytes)) return;
  if (looksLikeNumber(value)) {
    note(quoted(bytes) +
         " does not start with a digit, so it is read as a variable name: " + gets());
  } else if (endsWithComma(bytes) && isDeclared(viewLeft(bytes, value.length() - 1))) {
    note(quoted(bytes) +
         " is read as a name with the comma in it, which is not declared: " + gets());
  } else {
    note(quoted(bytes) + " is neither a number nor a declared name: " + gets());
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
      checkVariableItem(item.variableName(), isInput);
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
  const auto writes = [&] { return quoted(item.quotedText()); };
  if (isLast && lineEndsInQuote_) {
    note(
        "unclosed quote: the rest of the line, blanks and apostrophes included, is one item: "
        "it writes " +
        writes());
    toldQuote_ = true;
    return;
  }
  const int32_t closing = item.length() - (item.continued() ? 2 : 1);
  const bool endsWithQuote = closing >= 1 && item.token[static_cast<std::size_t>(closing)] == '"';
  // The common text: no quote between its two, so it closes where it ends and
  // writes what it shows; one look at its bytes says so.
  if (endsWithQuote && item.token.substr(1, static_cast<std::size_t>(closing) - 1).find('"') ==
                           std::string_view::npos) {
    return;
  }
  const std::size_t closesAt = closingQuoteAt(item.token);
  if (!endsWithQuote) {
    note(quoted(item.token) + " is one item, and its text ends without a quote: it writes " +
         writes());
  } else if (closesAt < static_cast<std::size_t>(closing)) {
    note(quoted(item.token) + " is one item (" +
         (item.token[closesAt + 1] == ';' ? "a ';' needs a blank after it to end an item"
                                          : "its text goes on after its closing quote") +
         "): it writes " + writes());
  } else if (item.quotedText().find("\"\"") != std::string_view::npos) {
    note("'\"\"' inside a text is written as two quotes: it writes " + writes());
  }
}

void ScriptCheck::checkVariableItem(std::string_view name, bool isInput) {
  const char* const outcome = isInput ? "the number entered is dropped" : "it writes 0";
  if (isBuiltIn(name)) {
    if (declared_.empty()) {
      note(quoted(name) + (isInput ? " takes no number" : " writes 0") +
           " here: until something is declared, every name reads 0");
    } else if (isInput && equalsLowered(name, timerName)) {
      note(isDeclared(name)
               ? "the number entered goes to the declared 'timer', but reading it gives the clock"
               : "'timer' cannot be set: the number entered is dropped");
    }
    return;
  }
  if (isDeclared(name)) return;
  if (name.empty()) {
    note(std::string("';' alone names no variable: ") + outcome);
  } else if (endsWithComma(name) && isDeclared(name.substr(0, name.size() - 1))) {
    note(quoted(name) +
         " is read as a name with the comma in it (items are separated by ';'): " + outcome);
  } else if (numberLength(name) == name.size()) {
    note(quoted(name) + " is a number, not a variable name: " + outcome);
  } else {
    note(quoted(name) + " is not declared before this line: " + outcome);
  }
}

void ScriptCheck::checkSleep() {
  const int32_t count = tokens_.tokenCount();
  if (count > 3) {
    note("'sleep' with " + std::to_string(count - 1) +
         " numbers does nothing: it takes at most two");
    return;
  }
  const int32_t flag = roundToWhole(bytesToNumber(tokens_.tokenView(2)));
  if (count >= 2) checkSleepTime(flag);
  if (count == 3) {
    checkSleepNumber(2, std::nullopt);
    if (flag != 0 && flag != 1) {
      note("a second number other than 0 or 1 makes 'sleep' wait not at all");
    }
  }
}

void ScriptCheck::checkSleepTime(int32_t flag) {
  const std::string_view token = tokens_.tokenView(1);
  const NumberToken number = readNumberToken(token);
  const int32_t t = roundToWhole(number.value());
  const bool waits = flag == 0 || flag == 1;
  if (number.isNumber && number.rest.empty() && number.value() > 0 && t == INT32_MIN) {
    note(quoted(token) + " is more milliseconds than 'sleep' can count (" +
         std::to_string(INT32_MAX) + " at most): it does not wait");
    return;
  }
  // A flag that stops the wait has a finding of its own.
  checkSleepNumber(1, waits ? std::optional(std::pair(t, flag)) : std::nullopt);
}

// A number of "sleep" that is none, or that has more after it; `waits` says
// what the statement does when the number ends early for any reason but a comma.
void ScriptCheck::checkSleepNumber(int32_t index,
                                   std::optional<std::pair<int32_t, int32_t>> waits) {
  const std::string_view token = tokens_.tokenView(index);
  const NumberToken number = readNumberToken(token);
  if (!number.isNumber) {
    note(quoted(token) + " is not a number, and 'sleep' looks up no names: it reads 0");
  } else if (!number.rest.empty()) {
    const bool tellWait = waits && number.rest.front() != ',';
    note(quoted(token) + " reads as " + numberToText(number.value()).str() + ": " +
         whyTheNumberEnds(number.rest) +
         (tellWait ? ", and 'sleep' " + sleepWaits(waits->first, waits->second) : std::string()));
  }
}

std::vector<Finding> checkScript(LineSource& lines) {
  ScriptCheck check;
  while (check.readLine(lines)) {
  }
  return check.findings();
}

namespace {

// A line of a file is read in pieces of at most this many bytes, and a CR
// that ends a piece (but for zero bytes) ends the line.
constexpr std::size_t linePiece = 511;

// The line, counted from 1, that the text-mode reading of a file is on once it
// has delivered `data`: an LF ends a line (a CR LF comes as one LF), and so does
// a CR that is the last byte but zero bytes of a piece.
int64_t lineAtEndOf(std::string_view data) {
  int64_t line = 1;
  std::size_t inPiece = 0;
  char last = '\0';  // the piece's last byte that is not zero
  for (std::size_t i = 0; i < data.size(); ++i) {
    char c = data[i];
    if (c == '\r' && i + 1 < data.size() && data[i + 1] == '\n') {
      c = '\n';
      ++i;
    }
    ++inPiece;
    if (c != '\0') last = c;
    if (c == '\n' || inPiece == linePiece) {
      if (last == '\n' || last == '\r') ++line;
      inPiece = 0;
      last = '\0';
    }
  }
  return line;
}

bool holdsOnlyBlanks(std::string_view bytes) {
  return bytes.find_first_not_of(" \t\r\n\x1a") == std::string_view::npos;
}

std::string linesText(std::size_t count) {
  return count == 1 ? "the line after it" : "the " + std::to_string(count) + " lines after it";
}

}  // namespace

std::optional<Finding> findDataEnd(std::string_view bytes) {
  const std::size_t end = bytes.find('\x1a');
  if (end == std::string_view::npos) return std::nullopt;
  const std::string_view after = bytes.substr(end + 1);
  if (holdsOnlyBlanks(after)) return std::nullopt;
  const std::size_t lineEnd = after.find('\n');
  const bool restOfLine = !holdsOnlyBlanks(after.substr(0, lineEnd));
  const std::string_view later =
      lineEnd == std::string_view::npos ? std::string_view() : after.substr(lineEnd + 1);
  std::size_t laterLines = static_cast<std::size_t>(std::count(later.begin(), later.end(), '\n'));
  if (!later.empty() && later.back() != '\n') ++laterLines;
  std::string hidden;
  if (restOfLine) hidden = laterLines == 0 ? "the rest of this line" : "the rest of this line and ";
  if (laterLines > 0) hidden += linesText(laterLines);
  const bool one = laterLines == 0 || (laterLines == 1 && !restOfLine);
  return Finding{lineAtEndOf(bytes.substr(0, end)),
                 "a byte 0x1A (Ctrl+Z) ends the script here: " + hidden +
                     (one ? " never runs" : " never run")};
}

}  // namespace zopl
