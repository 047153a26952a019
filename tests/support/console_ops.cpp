// The four console operations on the process's default context, as the tests call them.
#include "support/console_ops.h"

#include "engine/run_context.h"

namespace zopl {

void printText(std::string_view bytes, int32_t flags) {
  defaultContext().printText(bytes, flags);
}

void clearScreen(int32_t mode) {
  defaultContext().clearScreen(mode);
}

void readKeyboardLine(const Text& prompt, bool addQuestionMark, bool endLine) {
  RunContext& context = defaultContext();
  context.console().readKeyboardLine(prompt, addQuestionMark, endLine, context.input());
}

void timedWait(int32_t milliseconds) {
  defaultContext().timedWait(milliseconds);
}

void timedWait(int32_t milliseconds, int32_t flag) {
  defaultContext().console().timedWait(milliseconds, flag);
}

}  // namespace zopl
