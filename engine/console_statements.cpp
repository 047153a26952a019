// The statements that reach the console: print, input, sleep and cls.

#include "engine/list_item.h"
#include "engine/run_context.h"
#include "engine/scope.h"
#include "engine/script.h"
#include "engine/statements.h"
#include "engine/token_line.h"
#include "runtime/input_source.h"
#include "runtime/number_text.h"
#include "runtime/text.h"

namespace zopl {

namespace {

// The statements write straight to the console's writer, the print path's first layer.
ConsoleWriter& output(Script& script) {
  return script.context().console().writer();
}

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
  ConsoleWriter& writer = output(script);
  int32_t index = 1;
  if (item.token.empty()) writer.printText({}, printLineEnd);
  char number[numberTextCapacity];
  while (!item.token.empty()) {
    const std::string_view text =
        item.quoted() ? item.quotedText() : valueText(*script.currentScope, item, number);
    if (!item.continued()) {
      writer.printText(text, printLineEnd);
      return;
    }
    writer.printText(text, printNoLineEnd);
    item = listItem(tokens, ++index);
  }
}

// The number of the entry that has just ended goes to the item's variable;
// true when the list goes on after it.
bool takeEntry(Script& script, const TokenLine& tokens, int32_t index) {
  const ListItem item = listItem(tokens, index);
  const double value = readInputNumber(script.context().input());
  Text name(item.variableName());
  script.currentScope->setValue(name, value);
  return item.continued();
}

// The input list from the item at `index` on, up to its end or to an entry
// that waits for its keys.
void inputFrom(Script& script, const TokenLine& tokens, int32_t index) {
  for (ListItem item = listItem(tokens, index); !item.token.empty();
       item = listItem(tokens, ++index)) {
    if (item.quoted()) {
      output(script).printText(item.quotedText(), item.continued() ? printNoLineEnd : printLineEnd);
      if (!item.continued()) return;
    } else {
      if (!script.beginEntry(index)) return;
      if (!takeEntry(script, tokens, index)) return;
    }
  }
}

}  // namespace

void runPrint(Script& script, const TokenLine& tokens) {
  const ListItem first = listItem(tokens, 1);
  // Most prints are one text or one variable and the line end: such a line
  // goes straight out, without the list's state.
  if (first.quoted() && !first.continued()) {
    const std::string_view text = first.quotedText();
    output(script).printText(text, printLineEnd);
    return;
  }
  if (!first.token.empty() && !first.continued()) {
    char number[numberTextCapacity];
    // The text first: the writer is found after the lookup, which keeps
    // fewer values alive across it.
    const std::string_view text = valueText(*script.currentScope, first, number);
    output(script).printText(text, printLineEnd);
    return;
  }
  printList(script, tokens, first);
}

void runInput(Script& script, const TokenLine& tokens) {
  inputFrom(script, tokens, 1);
}

void continueInput(Script& script, const TokenLine& tokens, int32_t item) {
  if (takeEntry(script, tokens, item)) inputFrom(script, tokens, item + 1);
}

void runSleep(Script& script, const TokenLine& tokens) {
  switch (tokens.tokenCount()) {
    case 1:
      script.beginWait(-1, 0);
      break;
    case 2:
      script.beginWait(roundToWhole(textToNumber(tokens.tokenText(1))), 0);
      break;
    case 3: {
      Text time = textTrimRight(tokens.tokenText(1), Text(","));
      script.beginWait(roundToWhole(textToNumber(time)),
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
