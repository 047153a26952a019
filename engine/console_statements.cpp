// The statements that reach the console: print, input, sleep and cls.

#include "console/run_context.h"
#include "engine/list_item.h"
#include "engine/scope.h"
#include "engine/script.h"
#include "engine/statements.h"
#include "engine/token_line.h"
#include "runtime/input_source.h"
#include "runtime/number_text.h"
#include "runtime/text.h"

namespace zopl {

namespace {

ListItem listItem(const TokenLine& tokens, int32_t index) {
  return ListItem{tokens.tokenView(index)};
}

// The display text of a variable item's value, written into `out`.
std::string_view valueText(Scope& scope, const ListItem& item, char (&out)[numberTextCapacity]) {
  const double value = scope.getValue(ScopeName(item.variableName()));
  return std::string_view(out, writeNumberText(value, out));
}

// The print list from its first item on. Kept out of runPrint, so that the
// common line does not pay for the state of the list.
[[gnu::noinline]] void printList(Script& script, const TokenLine& tokens, ListItem item) {
  RunContext& context = script.context();
  int32_t index = 1;
  if (item.token.empty()) context.printText(Text(), printLineEnd);
  char number[numberTextCapacity];
  while (!item.token.empty()) {
    const std::string_view text =
        item.quoted() ? item.quotedText() : valueText(*script.currentScope, item, number);
    if (!item.continued()) {
      context.printBytes(text, printLineEnd);
      return;
    }
    context.printBytes(text, printNoLineEnd);
    item = listItem(tokens, ++index);
  }
}

}  // namespace

void runPrint(Script& script, const TokenLine& tokens) {
  const ListItem first = listItem(tokens, 1);
  // Most prints are one text and its line end: such a line goes straight
  // out, without the list's state.
  if (first.quoted() && !first.continued()) {
    script.context().printBytes(first.quotedText(), printLineEnd);
    return;
  }
  printList(script, tokens, first);
}

void runInput(Script& script, const TokenLine& tokens) {
  RunContext& context = script.context();
  int32_t index = 1;
  ListItem item = listItem(tokens, index);
  while (!item.token.empty()) {
    if (item.quoted()) {
      context.printBytes(item.quotedText(), item.continued() ? printNoLineEnd : printLineEnd);
    } else {
      context.readKeyboardLine(Text(), true, true);
      double value = readInputNumber(context.input());
      Text name(item.variableName());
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
