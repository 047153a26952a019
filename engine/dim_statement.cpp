// The dim statement: declarations, their values and what they refuse.
#include <string_view>

#include "engine/statement_run.h"
#include "engine/statements.h"
#include "engine/token_line.h"
#include "engine/vocabulary.h"
#include "runtime/number_text.h"

namespace zopl {
namespace {

bool firstIsDigit(std::string_view bytes) {
  return !bytes.empty() && bytes[0] >= '0' && bytes[0] <= '9';
}

// isKeyword of the lower-cased bytes, without a copy into a text.
bool isKeywordName(std::string_view bytes) {
  const StatementWord* statement = findStatement(bytes);
  return statement != nullptr && statement->keyword;
}

// The tests of a declared name, in their order; each hit overwrites the
// code, and the declaration goes ahead whatever they find.
void testName(StatementRun& run, const ScopeName& name) {
  const std::string_view bytes = name.view();
  if (firstIsDigit(bytes)) run.setError(dimErrorDigitFirst);
  if (isKeywordName(bytes)) run.setError(dimErrorKeyword);
  if (run.scope().findVariable(name) != nullptr) run.setError(dimErrorRedeclared);
}

// A value token that starts with a digit is a number; any other names a
// variable, looked up in a lower-cased copy of its own.
double declaredValue(Scope& scope, std::string_view token) {
  if (firstIsDigit(token)) return bytesToNumber(token);
  return scope.getValue(ScopeName(token));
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

void runDim(StatementRun& run, const TokenLine& tokens) {
  Scope& scope = run.scope();
  int32_t i = 1;
  for (;;) {
    // Lower-cased and hashed once, for the test and the add.
    const ScopeName name(tokens.tokenView(i));
    testName(run, name);
    double value = 0;
    if (tokens.tokenView(i + 1) == "=") {
      i += 2;
      value = declaredValue(scope, tokens.tokenView(i));
    }
    scope.addVariable(name, value);
    ++i;
    // A declaration past the host's limits ends the list: the step ends the run.
    if (!dimListGoesOn(tokens, i) || run.pastLimits()) return;
  }
}

}  // namespace zopl
