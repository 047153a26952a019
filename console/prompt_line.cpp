#include "console/prompt_line.h"

#include "console/line_editor.h"

namespace zopl {

namespace {

// A prompt after output that kept its line open starts a row of its own.
void startRow(Console& console) {
  ConsoleWriter& writer = console.writer();
  writer.writeConsole("", writeEvenIfEmpty);
  ScreenInfo info;
  if (console.device().queryScreen(info) && info.cursor.column != writer.area().left) {
    writer.printText(Text(), printLineEnd);
  }
}

}  // namespace

std::optional<Text> readPromptLine(Console& console, const Text& prompt) {
  console.flush();
  if (!console.device().isInputConsole()) return std::nullopt;
  startRow(console);
  console.writer().printText(prompt, printNoLineEnd);
  std::optional<Text> line = editLineOrLeave(console.device(), console.writer(), console.keys());
  console.writer().printText(Text(), printLineEnd);
  console.flush();
  return line;
}

}  // namespace zopl
