#include <string_view>

#include "engine/script.h"
#include "engine/statements.h"
#include "engine/token_line.h"
#include "engine/vocabulary.h"
#include "runtime/number_text.h"

namespace zopl {
namespace {

bool firstIsDigit(std::string_view bytes) {
  return !bytes.empty() && bytes[0] >= '0' && bytes[0] <= '9';
}

// The tests of a declared name, in their order; each hit overwrites the
// code, and the declaration goes ahead whatever they find.
void testName(Script& script, Text& name) {
  if (startsWithDigit(name)) script.errorCode = dimErrorDigitFirst;
  if (isKeyword(name)) script.errorCode = dimErrorKeyword;
  if (script.currentScope->findVariable(name) != nullptr) script.errorCode = dimErrorRedeclared;
}

// A value token that starts with a digit is a number; any other names a
// variable, which getValue lower-cases in a copy of its own.
double declaredValue(Scope& scope, std::string_view token) {
  if (firstIsDigit(token)) return bytesToNumber(token);
  Text name(token);
  return scope.getValue(name);
}

}  // namespace

bool dimListGoesOn(const TokenLine& tokens, int32_t next) {
  std::string_view candidate = tokens.tokenView(next);
  if (candidate.empty()) return false;
  return candidate.back() != ',' || tokens.tokenView(next + 1) == ",";
}

bool startsWithDigit(const Text& text) {
  return firstIsDigit(text.view());
}

void runDim(Script& script, const TokenLine& tokens) {
  Scope& scope = *script.currentScope;
  int32_t i = 1;
  for (;;) {
    Text name = tokens.tokenText(i);
    testName(script, name);
    double value = 0;
    if (tokens.tokenView(i + 1) == "=") {
      i += 2;
      value = declaredValue(scope, tokens.tokenView(i));
    }
    scope.addVariable(name, value);
    ++i;
    if (!dimListGoesOn(tokens, i)) return;
  }
}

}  // namespace zopl
