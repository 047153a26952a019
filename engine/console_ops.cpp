/*
 * Each function passes its arguments unchanged to the method of the same name on defaultContext(),
 * asked for at every call, so this code keeps no state of its own.
 */
#include "engine/console_ops.h"

#include "engine/run_context.h"

namespace zopl {

void printText(std::string_view bytes, int32_t flags) {
  defaultContext().printText(bytes, flags);
}

void clearScreen(int32_t mode) {
  defaultContext().clearScreen(mode);
}

void readKeyboardLine(const Text& prompt, bool addQuestionMark, bool endLine) {
  defaultContext().readKeyboardLine(prompt, addQuestionMark, endLine);
}

void timedWait(int32_t milliseconds) {
  defaultContext().timedWait(milliseconds);
}

void timedWait(int32_t milliseconds, int32_t flag) {
  defaultContext().timedWait(milliseconds, flag);
}

}  // namespace zopl
