// The statements that reach the console: print, input, sleep and cls.

#include "console/run_context.h"
#include "engine/scope.h"
#include "engine/script.h"
#include "engine/statements.h"
#include "engine/token_line.h"
#include "runtime/input_source.h"
#include "runtime/number_text.h"
#include "runtime/text.h"

namespace zopl {

namespace {

// One item of a print or input list: a token, by its first and last character.
struct ListItem {
  Text token;

  // A continued item ends in ";": the statement goes on with the next token,
  // and what it writes gets no line end.
  bool continued() const { return !token.empty() && token.at(token.length() - 1) == ';'; }
  bool quoted() const { return !token.empty() && token.at(0) == '"'; }
  // The first character and the closing one (or two, for a continued item)
  // are dropped, whatever they are; a count of -1 means up to the end.
  Text quotedText() const { return textMid(token, 2, token.length() - (continued() ? 3 : 2)); }
  Text variableName() const { return continued() ? textLeft(token, token.length() - 1) : token; }
};

ListItem listItem(const TokenLine& tokens, int32_t index) {
  return ListItem{tokens.tokenText(index)};
}

constexpr int32_t noLineEnd = 0;
constexpr int32_t lineEnd = 1;

}  // namespace

void runPrint(Script& script, const TokenLine& tokens) {
  RunContext& context = script.context();
  int32_t index = 1;
  ListItem item = listItem(tokens, index);
  if (item.token.empty()) context.printText(Text(), lineEnd);
  while (!item.token.empty()) {
    Text text;
    if (item.quoted()) {
      text = item.quotedText();
    } else {
      Text name = item.variableName();
      text = numberToText(script.currentScope->getValue(name));
    }
    if (!item.continued()) {
      context.printText(text, lineEnd);
      return;
    }
    context.printText(text, noLineEnd);
    item = listItem(tokens, ++index);
  }
}

void runInput(Script& script, const TokenLine& tokens) {
  RunContext& context = script.context();
  int32_t index = 1;
  ListItem item = listItem(tokens, index);
  while (!item.token.empty()) {
    if (item.quoted()) {
      context.printText(item.quotedText(), item.continued() ? noLineEnd : lineEnd);
    } else {
      context.readKeyboardLine(Text(), true, true);
      double value = readInputNumber(context.input());
      Text name = item.variableName();
      script.currentScope->setValue(name, value);
    }
    if (!item.continued()) return;
    item = listItem(tokens, ++index);
  }
}

void runSleep(Script& script, const TokenLine& tokens) {
  RunContext& context = script.context();
  switch (tokens.tokenCount()) {
    case 1:
      context.timedWait(-1);
      break;
    case 2:
      context.timedWait(roundToWhole(textToNumber(tokens.tokenText(1))));
      break;
    case 3: {
      Text time = textTrimRight(tokens.tokenText(1), Text(","));
      context.timedWait(roundToWhole(textToNumber(time)),
                        roundToWhole(textToNumber(tokens.tokenText(2))));
      break;
    }
    default:
      break;
  }
}

void runCls(Script& script, const TokenLine&) {
  script.context().clearScreen(clearDefaultMode);
}

}  // namespace zopl
