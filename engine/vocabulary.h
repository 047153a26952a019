// The words of the language: statement words, refused names, built-in names.
#pragma once

#include <array>
#include <string_view>

#include "engine/statements.h"
#include "runtime/text.h"

namespace zopl {

// The words of the language in one place: the statement words with the
// handler each runs, which of them "dim" refuses as a name, and the built-in
// names the scopes answer themselves. The step, "dim", the scopes and the
// checker all read these, so they cannot disagree about a word.

using StatementHandler = void (*)(StatementRun&, const TokenLine&);

struct StatementWord {
  std::string_view word;     // lower case; a line may spell it in any case
  StatementHandler handler;  // none for "end", which the step carries out itself
  bool keyword;              // a name "dim" refuses
};

// "input" is the one statement word that a declaration takes as a name.
inline constexpr std::array<StatementWord, 6> statementWords{{
    {"end", nullptr, true},
    {"cls", runCls, true},
    {"dim", runDim, true},
    {"sleep", runSleep, true},
    {"input", runInput, false},
    {"print", runPrint, true},
}};

// The names that read a service rather than a variable, lower case: "rnd"
// draws a random number (and an assignment to it reseeds), "timer" reads the
// clock.
inline constexpr std::string_view rndName = "rnd";
inline constexpr std::string_view timerName = "timer";
inline constexpr std::array<std::string_view, 2> builtInNames{rndName, timerName};

// The statement a line's first token names, in any case; none for any other word.
const StatementWord* findStatement(std::string_view word);

// A statement word that "dim" refuses as a name, in any case.
bool isKeyword(const Text& text);

}  // namespace zopl
