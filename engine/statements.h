// The statement handlers the step dispatches to.
#pragma once

#include <cstdint>
#include <string_view>

#include "runtime/text.h"

namespace zopl {

class StatementRun;
class TokenLine;

// The statement handlers the step dispatches to. Each runs while the step
// holds the run's lock, reaches the run through what the step hands it
// (statement_run.h) and reads its arguments from the step's TokenLine.
void runDim(StatementRun& run, const TokenLine& tokens);
void runPrint(StatementRun& run, const TokenLine& tokens);
void runInput(StatementRun& run, const TokenLine& tokens);
void runSleep(StatementRun& run, const TokenLine& tokens);
void runCls(StatementRun& run, const TokenLine& tokens);
// Carries "input" on once the entry of the item at `item` has ended.
void continueInput(StatementRun& run, const TokenLine& tokens, int32_t item);

// The codes "dim" sets as the run's errorCode; the last one set stays.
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
