/*
 * Forwards free-function console calls to the active console, looked up anew on each call, so no
 * state is kept here.
 */
#include "console/console_ops.h"

#include "console/console.h"
#include "runtime/input_source.h"

namespace zopl {

void printText(const Text& text, int32_t flags) {
  activeConsole().printText(text, flags);
}

void clearScreen(int32_t mode) {
  activeConsole().clearScreen(mode);
}

// Nothing is returned: the entered line, or the switch to stream mode, lands in inputSource().
void readKeyboardLine(const Text& prompt, bool addQuestionMark, bool endLine) {
  activeConsole().readKeyboardLine(prompt, addQuestionMark, endLine, inputSource());
}

void timedWait(int32_t milliseconds) {
  activeConsole().timedWait(milliseconds);
}

void timedWait(int32_t milliseconds, int32_t flag) {
  activeConsole().timedWait(milliseconds, flag);
}

}  // namespace zopl
