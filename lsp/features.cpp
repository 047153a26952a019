// Hovers, completion, names, symbols, mends and colours, read from the outline of a document.
#include "lsp/features.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <set>

#include "engine/list_item.h"
#include "engine/statements.h"
#include "engine/token_line.h"
#include "engine/vocabulary.h"
#include "runtime/number_text.h"
#include "runtime/text.h"

namespace zopl::lsp {

namespace {

// The words of the language, as the hover shows them.
struct WordHelp {
  std::string_view word;
  std::string_view syntax;
  std::string_view does;
};

// Completion offers the words in this order. They must be in small letters: `statementHover`
// compares them as they are, and `inCaseOf` makes capitals by arithmetic that holds for a to z
// alone.
constexpr std::array<WordHelp, 6> statementHelp{{
    {"end", "end",
     "Stops the script. The lines after it are never read, and the rest of its own line is "
     "ignored."},
    {"cls", "cls",
     "Clears the screen and puts the cursor at its top left corner; the rest of the line is "
     "ignored. Written to a file or a pipe it writes nothing."},
    {"dim", "dim NAME [= VALUE] [NAME [= VALUE]] ...",
     "Declares variables, each starting at VALUE or at 0. A VALUE that starts with a digit is a "
     "number; any other is a name, and gives that variable's value now. The `=` must stand "
     "alone between blanks, and a `,` glued to a name is part of the name."},
    {"sleep", "sleep [T [, F]]",
     "Waits: with no T until a key is pressed; T milliseconds (from 100 up a key ends the wait "
     "early); with F = 1, T milliseconds whatever is typed. T and F are numbers written in the "
     "line, never names."},
    {"input", "input [\"PROMPT\";] NAME[; NAME] ...",
     "Writes each quoted prompt and reads one number into each declared NAME, one entry per "
     "name. An item that ends in `;` goes on; the first one without ends the statement."},
    {"print", "print ITEM[; ITEM] ...",
     "Writes quoted texts and the values of variables. An item that ends in `;` goes on with "
     "no line end; the first one without is the last, followed by a line end."},
}};

constexpr std::string_view rndHelp =
    "`rnd` (built in): reads a fresh random number from 0 up to 1; `input rnd` reseeds the "
    "generator.";
constexpr std::string_view timerHelp =
    "`timer` (built in): reads the seconds of the clock, with a fraction.";

// A type's index here is the number `semanticTokens` writes for it, so a change of order must be
// made in both places.
constexpr std::array<std::string_view, 6> tokenTypes{"keyword", "variable", "number",
                                                     "string",  "comment",  "operator"};
// Modifiers are bits by index: `declaration` is 1 and `defaultLibrary` is 2, the values
// `semanticTokens` writes.
constexpr std::array<std::string_view, 2> tokenModifiers{"declaration", "defaultLibrary"};

std::string lowerCase(std::string_view bytes) {
  std::string lower(bytes);
  for (char& c : lower) c = lowerByte(c);
  return lower;
}

// Compares bytes as they are, so a name as the user wrote it must go through `lowerCase` first.
bool isBuiltIn(std::string_view lowerName) {
  return lowerName == rndName || lowerName == timerName;
}

std::string code(std::string_view bytes) {
  // A backtick inside would end the span early; a longer fence holds it.
  const std::string fence = bytes.find('`') == std::string_view::npos ? "`" : "`` ";
  const std::string close = fence.size() == 1 ? "`" : " ``";
  return fence + std::string(bytes) + close;
}

std::string valueText(double value) {
  return numberToText(value).str();
}

// The result is a view into the document's own text, so it lasts no longer than that text stays
// unchanged.
std::string_view pieceText(const DocumentQuery& query, const Piece& piece) {
  return query.document.line(piece.span.line).substr(piece.span.start, piece.span.length);
}

std::string linesText(std::size_t count) {
  return count == 1 ? "1 line" : std::to_string(count) + " lines";
}

// The starting value a declaration gives, said in words.
std::string startingValue(const DocumentQuery& query, const Declaration& declaration) {
  // The cases go from no value, to a digit, to the built-in names, to other variables. The
  // built-ins come before the lookup because reading them gives the built-in value even when a
  // variable of that name is declared.
  if (!declaration.hasValue || declaration.valueToken.empty()) return "starts at 0";
  const Text value(declaration.valueToken);
  if (startsWithDigit(value)) return "starts at " + valueText(textToNumber(value));
  const std::string name = lowerCase(declaration.valueToken);
  if (name == rndName) return "starts at a random number";
  if (name == timerName) return "starts at the clock's seconds";
  const ByteSpan& whole = declaration.whole;
  // The value is read where it stands, before its own name is declared.
  const std::size_t valueStart = whole.start + whole.length - declaration.valueToken.size();
  // Looking up at the value's own place makes `dim a = a` find an earlier `a`, if there is one,
  // and not the one being declared.
  if (query.outline.declarationInForce(name, whole.line, valueStart) == nullptr) {
    return "starts at 0 (" + code(declaration.valueToken) + " is not declared before it)";
  }
  return "starts at the value of " + code(declaration.valueToken);
}

std::string declarationLine(const DocumentQuery& query, const Declaration& declaration,
                            bool again) {
  const ByteSpan& whole = declaration.whole;
  const std::string_view written =
      query.document.line(whole.line).substr(whole.start, whole.length);
  // Lines are kept from 0 and shown from 1, here and in the other messages that name a line.
  return std::string("- declared ") + (again ? "again " : "") + "on line " +
         std::to_string(whole.line + 1) + ": " + code(written) + ", " +
         startingValue(query, declaration);
}

std::string nameHover(const DocumentQuery& query, const Piece& piece) {
  const std::string_view written = pieceText(query, piece);
  const std::vector<const Declaration*> declarations = query.outline.declarationsOf(piece.name);
  std::string text;
  // Built-in names are tested first because a script may declare one too; the text then gives the
  // built-in meaning and still goes on to the declarations. A name that is neither built in nor
  // declared returns early, with no list and no count of uses.
  if (isBuiltIn(piece.name)) {
    text = std::string(piece.name == rndName ? rndHelp : timerHelp);
    if (!declarations.empty())
      text += " Declaring it makes a variable, but reading it still does this.";
    text += "\n\n";
  } else if (declarations.empty()) {
    if (startsWithDigit(Text(std::string(written)))) {
      return code(written) +
             " is read as the name of a variable, and none is declared so: it reads 0.";
    }
    return code(written) +
           " is not declared anywhere: it reads 0, and a number put into it is dropped.";
  } else {
    text = "**" + std::string(written) + "** (a variable)\n\n";
  }
  // The declarations are listed in the outline's order, and those after the first are worded as
  // declared again.
  for (std::size_t i = 0; i < declarations.size(); ++i) {
    text += declarationLine(query, *declarations[i], i > 0) + "\n";
  }
  std::set<int64_t> lines;
  for (const Piece* naming : query.outline.piecesNaming(piece.name)) {
    if (naming->kind == PieceKind::use) lines.insert(naming->span.line);
  }
  text += "\nUsed on " + linesText(lines.size()) + ".";
  // This part is for a use alone: which declaration holds depends on where the name is read.
  // Built-ins are left out because a declaration does not change what reading them gives.
  if (piece.kind == PieceKind::use && !isBuiltIn(piece.name)) {
    const Declaration* inForce =
        query.outline.declarationInForce(piece.name, piece.span.line, piece.span.start);
    // The name does have a declaration by now, so a null here means that none is in force at this
    // place.
    if (inForce == nullptr) {
      text += " Here it is not declared yet: it reads 0, and a number put into it is dropped.";
    } else if (declarations.size() > 1) {
      // With a single declaration the list above has already shown which one it is, so the line is
      // named just when there are several to choose from.
      text += " Here it is the one of line " + std::to_string(inForce->whole.line + 1) + ".";
    }
  }
  return text;
}

// What "sleep" on this line waits for, by its number of tokens.
std::string sleepWaits(std::string_view line) {
  TokenLine tokens;
  tokens.split(Text(std::string(line)));
  const int32_t count = tokens.tokenCount();
  // The count takes in the word `sleep` itself, so 1 means no numbers and 3 means both T and F.
  if (count == 1) return "This line waits until a key is pressed.";
  if (count > 3) return "This line does not wait: `sleep` takes at most two numbers.";
  // In `sleep 50, 1` the comma is glued to the time, giving the token `50,`, and it is taken off
  // before the number is read. With a time alone the token is read as it stands.
  std::string_view time = tokens.tokenView(1);
  while (count == 3 && time.ends_with(',')) time.remove_suffix(1);
  const int32_t t = roundToWhole(bytesToNumber(time));
  const int32_t flag = count == 3 ? roundToWhole(bytesToNumber(tokens.tokenView(2))) : 0;
  const std::string ms = std::to_string(t) + (t == 1 ? " millisecond" : " milliseconds");
  // The flag is settled before the time, as it changes what a time means: -1 waits for a key when
  // the flag is 0, but does not wait at all when the flag is 1.
  if (flag == 1)
    return t > 0 ? "This line waits " + ms + ", whatever is typed." : "This line does not wait.";
  if (flag != 0) return "This line does not wait: a second number other than 0 or 1 stops it.";
  // This must come before the test for zero or less, which would otherwise take -1 as no wait.
  if (t == -1) return "This line waits until a key is pressed.";
  if (t <= 0) return "This line does not wait.";
  // The flag is 0 from here on. A time of 99 runs its course, while 100 or more can be cut short
  // by a key.
  if (t < 100) return "This line waits " + ms + ".";
  return "This line waits " + ms + ", or until a key is pressed.";
}

std::string statementHover(const DocumentQuery& query, int64_t line) {
  // An empty word matches no help, and the result is then empty; `hover` answers null if nothing
  // else is added to it.
  const std::string_view word = query.outline.statementOf(line);
  for (const WordHelp& help : statementHelp) {
    if (help.word != word) continue;
    std::string text = "```\n" + std::string(help.syntax) + "\n```\n" + std::string(help.does);
    if (word == "sleep") text += "\n\n" + sleepWaits(query.document.line(line));
    return text;
  }
  return {};
}

std::string numberHover(const DocumentQuery& query, const Piece& piece) {
  const std::string_view token = pieceText(query, piece);
  // Commas glued to the number are left out of the reading, yet the hover quotes the token with
  // them, as it stands in the line.
  std::string_view number = token;
  while (number.ends_with(',')) number.remove_suffix(1);
  const double value = bytesToNumber(number);
  std::string text = code(token) + " reads as " + valueText(value);
  if (std::isinf(value)) text += ": it is beyond the largest number";
  if (query.outline.statementOf(piece.span.line) == "sleep") {
    // A token with none of these beginnings looks like a name, so the hover says why it was not
    // looked up. The leading comma-free part is tested, the same bytes the value came from.
    if (!(startsWithDigit(Text(std::string(number))) || number.starts_with('&') ||
          number.starts_with('.') || number.starts_with('+') || number.starts_with('-'))) {
      text += " (`sleep` reads numbers only; a name is not looked up)";
    }
    // Added to the same sentence, whose full stop comes at the return, so the parts before it must
    // not end in one.
    text += ", which `sleep` rounds to " + std::to_string(roundToWhole(value));
  }
  return text + ".";
}

std::string textHover(const DocumentQuery& query, const Piece& piece) {
  const ListItem item{pieceText(query, piece)};
  std::string text = "Writes " + code(item.quotedText());
  text += item.continued() ? " with no line end." : " and a line end.";
  return text;
}

std::string ignoredHover(const DocumentQuery& query, const Piece& piece) {
  // Text can be ignored for two reasons: it stands in a statement that does not read it, or its
  // line begins with no statement word. The second answer quotes the first token, as that is what
  // decided it.
  if (!query.outline.statementOf(piece.span.line).empty()) {
    return "Ignored: the statement does not read this.";
  }
  TokenLine tokens;
  tokens.split(Text(std::string(query.document.line(piece.span.line))));
  return "This line is ignored: " + code(tokens.tokenView(0)) +
         " is not a statement word (`end`, `cls`, `dim`, `sleep`, `input`, `print`).";
}

std::string pieceHover(const DocumentQuery& query, const Piece& piece) {
  // There is no `default`, so a compiler that checks switches over enums can point out a kind
  // added without a hover.
  switch (piece.kind) {
    case PieceKind::statement:
      return statementHover(query, piece.span.line);
    case PieceKind::declaration:
    case PieceKind::use:
      return nameHover(query, piece);
    case PieceKind::number:
      return numberHover(query, piece);
    case PieceKind::text:
      return textHover(query, piece);
    case PieceKind::equals:
      return "`=` gives the name before it the value after it.";
    case PieceKind::comment:
      return "A comment: the rest of the line is not read.";
    case PieceKind::ignored:
      return ignoredHover(query, piece);
  }
  return {};
}

// The findings on the piece's part of its line (on a line that is no
// statement, all of them): what the line does instead, in the checker's words.
std::string whatTheCheckerSays(const DocumentQuery& query, const Piece& piece) {
  std::string said;
  const ByteSpan& span = piece.span;
  // `query.diagnostics` is read with no test for null, so `hover` must test it before the call.
  const bool wholeLine = query.outline.statementOf(span.line).empty();
  for (const Diagnostic& diagnostic : *query.diagnostics) {
    const ByteSpan& at = diagnostic.span;
    // A finding that runs over several lines is about lines never reached, which `hover` says in
    // its own words, so it is not repeated here.
    if (at.line != span.line || diagnostic.through >= 0) continue;
    // Both spans exclude their end, so parts that merely touch do not overlap: a piece at bytes 4
    // to 7 and a finding from byte 7 fail at 7 < 7.
    const bool overlaps = at.start < span.start + span.length && span.start < at.start + at.length;
    if (!wholeLine && !overlaps) continue;
    said += "\n\n`zopl --check`: " + diagnostic.message;
  }
  return said;
}

// The names declared before a place, each once, as last written.
std::map<std::string, std::string> namesBefore(const DocumentQuery& query, int64_t line,
                                               std::size_t byte) {
  std::map<std::string, std::string> names;
  for (const Declaration& declaration : query.outline.declarations()) {
    const Piece& piece = query.outline.pieces()[declaration.piece];
    const ByteSpan& whole = declaration.whole;
    // Stopping at the first declaration that ends after the place relies on the outline keeping
    // declarations in document order. One that ends exactly at the byte still counts as before it.
    if (whole.line > line || (whole.line == line && whole.start + whole.length > byte)) break;
    // A later declaration overwrites the spelling of an earlier one, since both share a key: `dim
    // Total` and then `dim TOTAL` leave one entry, `TOTAL`.
    if (!piece.name.empty()) names[piece.name] = std::string(pieceText(query, piece));
  }
  return names;
}

// A statement word in the case a typed word uses.
std::string inCaseOf(std::string_view word, std::string_view typed) {
  std::string result(word);
  // Capitals are used throughout when the typed part has a capital and no small letter: "PR" gives
  // "PRINT", and so does "P" alone. "Pr" gives "Print", while "pr", "pR" or nothing typed leaves
  // the word as it is.
  const bool upper = !typed.empty() && std::all_of(typed.begin(), typed.end(), [](char c) {
    return !(c >= 'a' && c <= 'z');
  }) && std::any_of(typed.begin(), typed.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
  if (upper) {
    for (char& c : result) c = static_cast<char>(c - 'a' + 'A');
  } else if (!typed.empty() && typed[0] >= 'A' && typed[0] <= 'Z') {
    result[0] = static_cast<char>(result[0] - 'a' + 'A');
  }
  return result;
}

// The test for null comes first, so callers may use the piece freely once this has returned true.
// An empty name is refused because it would match nothing useful.
bool isNameable(const Piece* piece) {
  return piece != nullptr &&
         (piece->kind == PieceKind::declaration || piece->kind == PieceKind::use) &&
         !piece->name.empty();
}

json locationJson(const DocumentQuery& query, const ByteSpan& span) {
  return {{"uri", query.uri}, {"range", spanJson(query, span)}};
}

// Why a name cannot be the new name of a variable; empty when it can.
std::string refusalOf(const DocumentQuery& query, const std::string& name, const std::string& old) {
  // The first rule broken gives the reason. The characters refused here are ones that separate or
  // mark parts of a line, so a name holding one would be read differently once written back.
  if (name.empty()) return "a name cannot be empty";
  for (char c : name) {
    if (c == ' ' || c == '\t') return "a name cannot hold blanks or tabs";
    if (c == '"' || c == '\'') return "a name cannot hold quotes or apostrophes";
    if (c == '=' || c == ';' || c == ',') return "a name cannot hold '=', ';' or ','";
    if (c == '\n' || c == '\r') return "a name is on one line";
  }
  if (startsWithDigit(Text(name))) return "a name that starts with a digit reads as a number";
  const std::string lower = lowerCase(name);
  if (isKeyword(Text(name)) || lower == "input") return "'" + name + "' is a statement word";
  if (isBuiltIn(lower)) return "'" + name + "' is a built-in name";
  // A name that differs from the old one in case alone is let through, so `total` can become
  // `Total`. `old` has to be in small letters for this comparison to hold.
  if (lower != old && !query.outline.declarationsOf(lower).empty()) {
    return "'" + name + "' is declared already: the two would become one";
  }
  return {};
}

// The mends of one line that are certain, as code actions.
void glueMends(const DocumentQuery& query, int64_t line, json& actions, const json& diagnostics);

json action(const DocumentQuery& query, const std::string& title, json edits,
            const json& diagnostics) {
  // `edits` must be an array, as the protocol maps each document's address to a list of edits.
  json result = {{"title", title},
                 {"kind", "quickfix"},
                 {"isPreferred", true},
                 {"edit", {{"changes", {{query.uri, std::move(edits)}}}}}};
  // The key is left out when the request named no findings on the line, so the mend is offered
  // without being tied to one.
  if (!diagnostics.empty()) result["diagnostics"] = diagnostics;
  return result;
}

json textEdit(const DocumentQuery& query, int64_t line, std::size_t start, std::size_t length,
              const std::string& text) {
  // A length of 0 makes an empty range, which turns the edit into an insertion.
  return {{"range", spanJson(query, {line, start, length})}, {"newText", text}};
}

// The statement word a word is with one letter added, when only one is.
std::string wordMissingALetter(std::string_view typed) {
  const std::string lower = lowerCase(typed);
  std::string found;
  for (const StatementWord& statement : statementWords) {
    const std::string_view word = statement.word;
    // Just the words one letter longer are tried, dropping one letter at a time: "print" without
    // its "i" is "prnt", so "prnt" means "print".
    if (word.size() != lower.size() + 1) continue;
    for (std::size_t drop = 0; drop < word.size(); ++drop) {
      std::string shorter(word);
      shorter.erase(drop, 1);
      if (shorter == lower) {
        // Two different words that fit leave the meaning open, so nothing is offered.
        if (!found.empty() && found != word) return {};
        found = std::string(word);
        // One match settles a word; "sleep" would give "slep" twice, once for either "e".
        break;
      }
    }
  }
  return found;
}

// The diagnostics of the request's context on a line.
json diagnosticsOn(const json& context, int64_t line) {
  json found = json::array();
  // The key is tested before it is read, because `[]` on a constant JSON object needs the key to
  // be there. A context without a list of findings gives an empty array, and `action` then adds
  // none.
  if (!context.is_object() || !context.contains("diagnostics") ||
      !context["diagnostics"].is_array()) {
    return found;
  }
  for (const json& diagnostic : context["diagnostics"]) {
    // A finding belongs to the line it starts on, so one that runs over several lines goes with
    // the first alone.
    if (diagnostic.is_object() && diagnostic.contains("range") &&
        diagnostic["range"]["start"]["line"].is_number_integer() &&
        diagnostic["range"]["start"]["line"].get<int64_t>() == line) {
      found.push_back(diagnostic);
    }
  }
  return found;
}

void glueMends(const DocumentQuery& query, int64_t line, json& actions, const json& diagnostics) {
  const std::string_view text = query.document.line(line);
  TokenLine tokens;
  tokens.split(Text(std::string(text)));
  // The statement word picks the mend: a line without one may have a misspelled word, `print` and
  // `input` may need blanks between texts, and `dim` may need them around `=`. Other statements
  // add no action.
  const std::string_view word = query.outline.statementOf(line);
  const int32_t count = tokens.tokenCount();
  // Token spans count bytes from the start of the line, the same measure `ByteSpan` uses, so they
  // go into `textEdit` unchanged.
  const auto startOf = [&](int32_t i) {
    return static_cast<std::size_t>(tokens.spans()[static_cast<std::size_t>(i)].start);
  };
  if (word.empty() && count > 0 && !tokens.tokenView(0).empty()) {
    const std::string_view typed = tokens.tokenView(0);
    // A word holding a digit or a sign is not compared, since dropping one letter from a statement
    // word cannot produce it.
    const bool letters = std::all_of(typed.begin(), typed.end(), [](char c) {
      return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    });
    const std::string meant = letters ? wordMissingALetter(typed) : std::string();
    if (!meant.empty()) {
      // The mend keeps the case of the typed word, so "PRNT" becomes "PRINT".
      const std::string fixed = inCaseOf(meant, typed);
      json edits = json::array({textEdit(query, line, startOf(0), typed.size(), fixed)});
      actions.push_back(action(query, "Change '" + std::string(typed) + "' to '" + fixed + "'",
                               std::move(edits), diagnostics));
    }
    return;
  }
  if (word == "print" || word == "input") {
    json edits = json::array();
    for (int32_t i = 1; i < count; ++i) {
      const std::string_view token = tokens.tokenView(i);
      // Each text glued to the next by a ';': a blank after the ';'.
      for (std::size_t at = 0; at < token.size() && token[at] == '"';) {
        const std::size_t close = closingQuoteAt(token.substr(at));
        if (close == std::string_view::npos) break;
        // `close` counts from `at`, so both are added. For `"a";"b"` at byte 6, the first text
        // closes at 2, `after` is 3, and the blank goes in at 6 + 3 + 1 = 10; the second text then
        // reaches the end of the token and stops the loop.
        const std::size_t after = at + close + 1;
        // The length is tested first, which keeps `token[after]` within the token. It also passes
        // over a `;` that ends the token, where a blank or the line's end already follows.
        if (after + 1 >= token.size() || token[after] != ';') break;
        edits.push_back(textEdit(query, line, startOf(i) + after + 1, 0, " "));
        at = after + 1;
      }
      // An item without a final `;` ends the statement, so what comes after it is not read and
      // needs no mend.
      if (!token.ends_with(';')) break;
    }
    if (!edits.empty()) {
      actions.push_back(action(query, "Put a blank after the ';' that ends a text",
                               std::move(edits), diagnostics));
    }
    return;
  }
  if (word == "dim") {
    json edits = json::array();
    for (int32_t i = 1; i < count; ++i) {
      const std::string_view token = tokens.tokenView(i);
      const std::size_t equals = token.find('=');
      // A lone `=` is already right, and a token with two of them can be split in more than one
      // way, so neither is changed.
      if (token == "=" || equals == std::string_view::npos ||
          token.find('=', equals + 1) != std::string_view::npos) {
        continue;
      }
      // "a=5" and "a=" are a name and its "="; "=5" is an "=" and its value after a name.
      const bool afterName = i >= 2 && tokens.tokenView(i - 1) != "=" && equals == 0;
      if (equals == 0 && !afterName) continue;
      if (equals == 0 && token.size() == 1) continue;
      // The parts are joined with one blank where there is something to part: `a=5` becomes `a =
      // 5`, `a=` becomes `a =`, and `=5` becomes `= 5` with no blank in front.
      std::string fixed(token.substr(0, equals));
      if (!fixed.empty()) fixed += ' ';
      fixed += '=';
      if (equals + 1 < token.size()) fixed += " " + std::string(token.substr(equals + 1));
      edits.push_back(textEdit(query, line, startOf(i), token.size(), fixed));
    }
    if (!edits.empty()) {
      // The edits of the line go into one action, so they are applied together. Their places are
      // those of the line before any change, which is how the protocol reads a list of edits.
      actions.push_back(action(query, "Put blanks around the '='", std::move(edits), diagnostics));
    }
  }
}

}  // namespace

json rangeJson(const Range& range) {
  return {{"start", {{"line", range.start.line}, {"character", range.start.character}}},
          {"end", {{"line", range.end.line}, {"character", range.end.character}}}};
}

json spanJson(const DocumentQuery& query, const ByteSpan& span) {
  // Spans are in bytes while the editor counts in its agreed encoding, so the change of units is
  // made here and callers keep working in bytes.
  return rangeJson(query.document.rangeOf(span, query.encoding));
}

PlaceInLine placeOf(const DocumentQuery& query, const json& position) {
  // `at` throws when a key is missing, so a malformed position ends the request here.
  const Position at{position.at("line").get<int64_t>(), position.at("character").get<int64_t>()};
  std::size_t offset = 0;
  // The result is not looked at: for a position outside the text the nearest byte is still given,
  // and that is the one wanted.
  query.document.offsetOf(at, query.encoding, offset);
  PlaceInLine place;
  place.line =
      std::clamp<int64_t>(at.line, 0, static_cast<int64_t>(query.document.lineCount()) - 1);
  // The inner `min` keeps the unsigned subtraction from wrapping round. The outer one brings a
  // place on the CR back into the line: character 3 of "ab\r\n" is byte 3, while the line has 2
  // bytes, so the place is byte 2.
  place.byte = std::min(offset - std::min(offset, query.document.lineStart(place.line)),
                        query.document.line(place.line).size());
  // The piece may be null, so callers must test it before use.
  place.piece = query.outline.pieceAt(place.line, place.byte);
  return place;
}

json hover(const DocumentQuery& query, const json& position) {
  const PlaceInLine place = placeOf(query, position);
  if (place.piece == nullptr) return nullptr;
  std::string text = pieceHover(query, *place.piece);
  // A negative end line means that no `end` stops the script; the lines after an `end` keep their
  // usual hover below this notice.
  const int64_t end = query.outline.endLine();
  if (end >= 0 && place.line > end) {
    text = "Never reached: the run ends at the `end` on line " + std::to_string(end + 1) + ".\n\n" +
           text;
  }
  // The findings are optional, and they come last, after what the piece means.
  if (query.diagnostics != nullptr) text += whatTheCheckerSays(query, *place.piece);
  if (text.empty()) return nullptr;
  return {{"contents", {{"kind", "markdown"}, {"value", text}}},
          {"range", spanJson(query, place.piece->span)}};
}

json completion(const DocumentQuery& query, const json& position) {
  const PlaceInLine place = placeOf(query, position);
  const std::string_view line = query.document.line(place.line);
  std::size_t start = place.byte;
  // The typed word reaches back to a blank, a quote or a `;`, so after `print a;to` it is `to`. A
  // comma does not end it, as a comma can be part of a name.
  while (start > 0 && line[start - 1] != ' ' && line[start - 1] != '"' && line[start - 1] != ';')
    --start;
  const std::string_view typed = line.substr(start, place.byte - start);
  json items = json::array();
  // Inside a text or a comment nothing is offered.
  if (commentStart(line.substr(0, place.byte)) != std::string_view::npos) return items;
  // With nothing but blanks before the word, it stands where a statement begins. The whole list
  // goes out whatever was typed, which affects just the case of the words; narrowing it is left to
  // the editor.
  if (line.substr(0, start).find_first_not_of(' ') == std::string_view::npos) {
    for (const WordHelp& help : statementHelp) {
      items.push_back(
          {{"label", inCaseOf(help.word, typed)}, {"kind", 14}, {"detail", help.syntax}});
    }
    return items;
  }
  // Names are gathered up to the start of the typed word, so a name still being written in a `dim`
  // is not offered to itself.
  for (const auto& [lower, written] : namesBefore(query, place.line, start)) {
    // A declared `rnd` or `timer` is passed over, since both are added below and would be listed
    // twice.
    if (isBuiltIn(lower)) continue;
    items.push_back({{"label", written}, {"kind", 6}});
  }
  items.push_back({{"label", "rnd"}, {"kind", 21}, {"detail", "a random number from 0 up to 1"}});
  items.push_back({{"label", "timer"}, {"kind", 21}, {"detail", "the clock's seconds"}});
  return items;
}

json definition(const DocumentQuery& query, const json& position) {
  const PlaceInLine place = placeOf(query, position);
  json locations = json::array();
  if (!isNameable(place.piece)) return locations;
  const Piece& piece = *place.piece;
  // A use leads to the declaration in force where it stands. On a declaration this starts as null,
  // and the loop sets it to the declaration under the cursor.
  const Declaration* first =
      piece.kind == PieceKind::declaration
          ? nullptr
          : query.outline.declarationInForce(piece.name, piece.span.line, piece.span.start);
  const std::vector<const Declaration*> declarations = query.outline.declarationsOf(piece.name);
  for (const Declaration* declaration : declarations) {
    const Piece& name = query.outline.pieces()[declaration->piece];
    // Compared by address, because declarations of one variable share the same name. It works as
    // long as the place's piece points into the same outline's list.
    if (piece.kind == PieceKind::declaration && &name == &piece) first = declaration;
  }
  // The best answer goes first and the others follow. For a name used before it is declared there
  // is no best one, and its later declarations are still given.
  if (first != nullptr)
    locations.push_back(locationJson(query, query.outline.pieces()[first->piece].span));
  for (const Declaration* declaration : declarations) {
    if (declaration != first)
      locations.push_back(locationJson(query, query.outline.pieces()[declaration->piece].span));
  }
  return locations;
}

json references(const DocumentQuery& query, const json& position, bool includeDeclaration) {
  const PlaceInLine place = placeOf(query, position);
  json locations = json::array();
  if (!isNameable(place.piece)) return locations;
  // The match is by name, so a variable declared several times is treated as one, with the uses of
  // each declaration together.
  for (const Piece* piece : query.outline.piecesNaming(place.piece->name)) {
    if (piece->kind == PieceKind::declaration && !includeDeclaration) continue;
    locations.push_back(locationJson(query, piece->span));
  }
  return locations;
}

json documentSymbols(const DocumentQuery& query) {
  json symbols = json::array();
  for (const Declaration& declaration : query.outline.declarations()) {
    const Piece& name = query.outline.pieces()[declaration.piece];
    // A declaration without a written name has nothing to show or select, so it is left out.
    if (name.span.length == 0) continue;
    json symbol = {{"name", std::string(pieceText(query, name))},
                   {"kind", 13},
                   {"range", spanJson(query, declaration.whole)},
                   {"selectionRange", spanJson(query, name.span)}};
    if (declaration.hasValue && !declaration.valueToken.empty())
      symbol["detail"] = "= " + declaration.valueToken;
    symbols.push_back(std::move(symbol));
  }
  return symbols;
}

json prepareRename(const DocumentQuery& query, const json& position) {
  const PlaceInLine place = placeOf(query, position);
  // These are the same conditions `rename` starts with, answered with null instead of an
  // exception. Keep the two in step, or the editor would ask for a new name that is then refused.
  if (!isNameable(place.piece) || isBuiltIn(place.piece->name) ||
      query.outline.declarationsOf(place.piece->name).empty()) {
    return nullptr;
  }
  return {{"range", spanJson(query, place.piece->span)},
          {"placeholder", std::string(pieceText(query, *place.piece))}};
}

json rename(const DocumentQuery& query, const json& position, const std::string& newName) {
  const PlaceInLine place = placeOf(query, position);
  // The checks go from the place, to the declaration, to the new name, and they finish before an
  // edit is made, so a refusal leaves nothing half done.
  if (!isNameable(place.piece) || isBuiltIn(place.piece->name)) {
    throw RenameRefused{"there is no variable here to rename"};
  }
  if (query.outline.declarationsOf(place.piece->name).empty()) {
    throw RenameRefused{"'" + std::string(pieceText(query, *place.piece)) + "' is not declared"};
  }
  if (const std::string refusal = refusalOf(query, newName, place.piece->name); !refusal.empty()) {
    throw RenameRefused{refusal};
  }
  json edits = json::array();
  // Declarations and uses change together, whatever case they were written in, and take the new
  // name exactly as given. Changing some of them alone would leave names that read 0.
  for (const Piece* piece : query.outline.piecesNaming(place.piece->name)) {
    edits.push_back({{"range", spanJson(query, piece->span)}, {"newText", newName}});
  }
  return {{"changes", {{query.uri, std::move(edits)}}}};
}

json codeActions(const DocumentQuery& query, const json& range, const json& context) {
  json actions = json::array();
  // Both ends are brought into the document. If the last line then comes before the first, the
  // loop does not run and the list stays empty.
  const int64_t first = std::max<int64_t>(0, range.at("start").at("line").get<int64_t>());
  const int64_t last = std::min<int64_t>(range.at("end").at("line").get<int64_t>(),
                                         static_cast<int64_t>(query.document.lineCount()) - 1);
  // A mend of a line at a time: a range of many lines is one made by hand.
  for (int64_t line = first; line <= last && line - first < 1000; ++line) {
    glueMends(query, line, actions, diagnosticsOn(context, line));
  }
  return actions;
}

json semanticTokensLegend() {
  // The editor reads the numbers of `semanticTokens` by these two lists, so both must be sent as
  // they stand in the arrays above.
  return {{"tokenTypes", tokenTypes}, {"tokenModifiers", tokenModifiers}};
}

json semanticTokens(const DocumentQuery& query) {
  std::vector<int64_t> data;
  Position previous;
  for (const Piece& piece : query.outline.pieces()) {
    // An empty piece would colour nothing, and as it is passed over before `previous` is set, it
    // does not disturb the next distance.
    if (piece.span.length == 0) continue;
    int64_t type = 0;
    int64_t modifiers = 0;
    switch (piece.kind) {
      case PieceKind::statement:
        type = 0;
        break;
      case PieceKind::declaration:
        type = 1;
        modifiers = 1;
        break;
      case PieceKind::use:
        type = 1;
        // The 2 is the bit of `defaultLibrary`. A declaration of a built-in name takes the branch
        // above and is marked as a declaration alone.
        modifiers = isBuiltIn(piece.name) ? 2 : 0;
        break;
      case PieceKind::number:
        type = 2;
        break;
      case PieceKind::text:
        type = 3;
        break;
      case PieceKind::comment:
      case PieceKind::ignored:
        type = 4;
        break;
      case PieceKind::equals:
        type = 5;
        break;
    }
    // Starts and lengths have to be in the editor's units, not in bytes, or colours would drift
    // after a character outside ASCII.
    const Range range = query.document.rangeOf(piece.span, query.encoding);
    const int64_t deltaLine = range.start.line - previous.line;
    data.insert(data.end(), {deltaLine,
                             deltaLine == 0 ? range.start.character - previous.character
                                            : range.start.character,
                             range.end.character - range.start.character, type, modifiers});
    previous = range.start;
  }
  return {{"data", std::move(data)}};
}

}  // namespace zopl::lsp
