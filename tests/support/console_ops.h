// The four console operations on the process's default context, as the tests call them.
#pragma once

#include <cstdint>
#include <string_view>

#include "console/console_writer.h"  // clearDefaultMode
#include "runtime/text.h"

namespace zopl {

// Each acts on the default context (engine/run_context.h) and reports nothing
// to its caller; a context of one's own has the same operations on its console.

// Writes the bytes; bit 0 or bit 2 of flags adds "\r\n", bit 1 (alone) moves
// to the next print zone.
void printText(std::string_view bytes, int32_t flags);
// Blanks console rows by mode (clearDefaultMode: the output region); writes
// nothing when the output is not a console.
void clearScreen(int32_t mode);
// One keyboard line entry into the context's input source; when the standard
// input is not a console it only switches the source to stream mode.
void readKeyboardLine(const Text& prompt, bool addQuestionMark, bool endLine);
// Waits t milliseconds, or until a key is pressed for t = -1 (see Console).
void timedWait(int32_t milliseconds);
// f = 0 waits as timedWait(t), f = 1 sleeps the full time, any other f returns.
void timedWait(int32_t milliseconds, int32_t flag);

}  // namespace zopl
