// The statements that reach the console: print, input, sleep and cls.

#include "engine/list_item.h"
#include "engine/run_context.h"
#include "engine/scope.h"
#include "engine/statement_run.h"
#include "engine/statements.h"
#include "engine/token_line.h"
#include "runtime/input_source.h"
#include "runtime/number_text.h"
#include "runtime/text.h"

namespace zopl {

namespace {

// The statements write straight to the console's writer, the print path's first layer.
ConsoleWriter& output(StatementRun& run) {
  return run.context().console().writer();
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
[[gnu::noinline]] void printList(StatementRun& run, const TokenLine& tokens, ListItem item) {
  ConsoleWriter& writer = output(run);
  int32_t index = 1;
  if (item.token.empty()) writer.printText({}, printLineEnd);
  char number[numberTextCapacity];
  while (!item.token.empty()) {
    const std::string_view text =
        item.quoted() ? item.quotedText() : valueText(run.scope(), item, number);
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
bool takeEntry(StatementRun& run, const TokenLine& tokens, int32_t index) {
  const ListItem item = listItem(tokens, index);
  const double value = readInputNumber(run.context().input());
  Text name(item.variableName());
  run.scope().setValue(name, value);
  return item.continued();
}

// The input list from the item at `index` on, up to its end or to an entry
// that waits for its keys.
void inputFrom(StatementRun& run, const TokenLine& tokens, int32_t index) {
  for (ListItem item = listItem(tokens, index); !item.token.empty();
       item = listItem(tokens, ++index)) {
    if (item.quoted()) {
      output(run).printText(item.quotedText(), item.continued() ? printNoLineEnd : printLineEnd);
      if (!item.continued()) return;
    } else {
      if (!run.beginEntry(index)) return;
      if (!takeEntry(run, tokens, index)) return;
    }
  }
}

}  // namespace

void runPrint(StatementRun& run, const TokenLine& tokens) {
  const ListItem first = listItem(tokens, 1);
  // Most prints are one text or one variable and the line end: such a line
  // goes straight out, without the list's state.
  if (first.quoted() && !first.continued()) {
    const std::string_view text = first.quotedText();
    output(run).printText(text, printLineEnd);
    return;
  }
  if (!first.token.empty() && !first.continued()) {
    char number[numberTextCapacity];
    // The text first: the writer is found after the lookup, which keeps
    // fewer values alive across it.
    const std::string_view text = valueText(run.scope(), first, number);
    output(run).printText(text, printLineEnd);
    return;
  }
  printList(run, tokens, first);
}

void runInput(StatementRun& run, const TokenLine& tokens) {
  inputFrom(run, tokens, 1);
}

void continueInput(StatementRun& run, const TokenLine& tokens, int32_t item) {
  if (takeEntry(run, tokens, item)) inputFrom(run, tokens, item + 1);
}

void runSleep(StatementRun& run, const TokenLine& tokens) {
  switch (tokens.tokenCount()) {
    case 1:
      run.beginWait(-1, 0);
      break;
    case 2:
      run.beginWait(roundToWhole(textToNumber(tokens.tokenText(1))), 0);
      break;
    case 3: {
      Text time = textTrimRight(tokens.tokenText(1), Text(","));
      run.beginWait(roundToWhole(textToNumber(time)),
                    roundToWhole(textToNumber(tokens.tokenText(2))));
      break;
    }
    default:
      break;
  }
}

void runCls(StatementRun& run, const TokenLine&) {
  run.context().clearScreen(clearDefaultMode);
}

}  // namespace zopl
