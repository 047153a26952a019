// The statement handlers the step dispatches to.
#pragma once

#include <cstdint>
#include <string_view>

#include "runtime/text.h"

namespace zopl {

class Script;
class TokenLine;

// The statement handlers the step dispatches to. Each runs while the step
// holds the Script's lock and reads its arguments from the step's TokenLine.
void runDim(Script& script, const TokenLine& tokens);
void runPrint(Script& script, const TokenLine& tokens);
void runInput(Script& script, const TokenLine& tokens);
void runSleep(Script& script, const TokenLine& tokens);
void runCls(Script& script, const TokenLine& tokens);
// Carries "input" on once the entry of the item at `item` has ended.
void continueInput(Script& script, const TokenLine& tokens, int32_t item);

// The codes "dim" writes into the Script's errorCode; the last write stays.
constexpr int32_t dimErrorDigitFirst = 1;  // a name that starts with a digit
constexpr int32_t dimErrorKeyword = 2;     // a name that is a statement word
constexpr int32_t dimErrorRedeclared = 3;  // a name already declared, here or further out

// Whether the token at `next`, after a declaration, starts another one: not
// when it is missing, nor when it ends in a comma without a "," token after it.
bool dimListGoesOn(const TokenLine& tokens, int32_t next);

// The first name test of "dim" (the second, isKeyword, is in vocabulary.h).
// An empty text does not start with a digit.

bool startsWithDigit(const Text& text);

}  // namespace zopl
