// readPromptLine: one line typed at a prompt, with its history.
#include "console/prompt_line.h"

#include "console/line_editor.h"

namespace zopl {

namespace {

// A prompt after output that kept its line open starts a row of its own.
void startRow(Console& console) {
  ConsoleWriter& writer = console.writer();
  writer.writeConsole("", writeEvenIfEmpty);
  ScreenInfo info;
  Screen* screen = console.device().outputScreen();
  if (screen != nullptr && screen->queryScreen(info) && info.cursor.column != writer.area().left) {
    writer.printText({}, printLineEnd);
  }
}

}  // namespace

std::optional<Text> readPromptLine(Console& console, const Text& prompt,
                                   const std::vector<std::string>* history) {
  console.flush();
  if (!console.device().isInputConsole()) return std::nullopt;
  // A Ctrl+C that came while a line ran was that line's.
  console.keys().takeInterrupted();
  startRow(console);
  ConsoleWriter& writer = console.writer();
  writer.printText(prompt.view(), printNoLineEnd);
  LineEditor editor(console.device(), console.writer(), console.keys(), true);
  editor.useHistory(history);
  editor.start();
  bool dropped = false;
  while (editor.feedBufferedKeys()) {
    if (console.keys().takeInterrupted()) {
      dropped = true;
      break;
    }
    if (console.waitsBlock()) {
      console.device().waitForInput(-1, true);
    } else {
      console.device().sleep(keyPollMilliseconds);
    }
  }
  Text line = editor.takeLine();
  if (dropped) writer.printText("^C", printNoLineEnd);
  writer.printText({}, printLineEnd);
  console.flush();
  if (dropped) return Text();
  if (editor.endOfInput()) return std::nullopt;
  return line;
}

}  // namespace zopl
