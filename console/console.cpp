#include "console/console.h"

#include <utility>

#include "console/line_editor.h"
#include "runtime/input_source.h"

namespace zopl {

namespace {

constexpr int32_t pollStep = 50;  // milliseconds between keyboard polls of a wait
constexpr int32_t shortestPolledWait = 100;

}  // namespace

Console::Console(std::unique_ptr<ConsoleDevice> device)
    : device_(std::move(device)), writer_(*device_), keys_(*device_) {}

Console::~Console() {
  flush();
}

void Console::flush() {
  device_->flush();
}

void Console::printText(const Text& text, int32_t flags) {
  writer_.printText(text, flags);
}

void Console::clearScreen(int32_t mode) {
  writer_.clearScreen(mode);
}

void Console::readKeyboardLine(const Text& prompt, bool addQuestionMark, bool endLine,
                               InputSource& source) {
  flush();
  if (!inputIsConsole()) {
    source.useStream();
    return;
  }
  source.clearLine();
  // An entry after output that filled the bottom row starts on a fresh row.
  writer_.writeConsole("", writeEvenIfEmpty);
  writer_.printText(prompt, printNoLineEnd);
  if (addQuestionMark) writer_.printText(Text("? "), printNoLineEnd);
  Text line = editLine(*device_, writer_, keys_);
  if (endLine) writer_.printText(Text(""), printLineEnd);
  source.setLine(std::move(line));
}

void Console::timedWait(int32_t milliseconds) {
  flush();
  if (milliseconds == -1) {
    waitForKey();
  } else if (milliseconds < -1) {
    return;
  } else if (milliseconds < shortestPolledWait || !inputIsConsole()) {
    // Without a console for input no key can end the wait, so it runs its
    // whole time.
    device_->sleep(milliseconds);
  } else {
    int32_t remaining = milliseconds;
    while (remaining > pollStep) {
      if (keys_.waitPoll()) return;
      device_->sleep(pollStep);
      remaining -= pollStep;
    }
    device_->sleep(remaining);
  }
}

void Console::timedWait(int32_t milliseconds, int32_t flag) {
  if (flag == 0) {
    timedWait(milliseconds);
  } else if (flag == 1) {
    flush();
    // A negative time is no time: the wait returns at once.
    if (milliseconds > 0) device_->sleep(milliseconds);
  }
}

bool Console::inputIsConsole() {
  if (!inputIsConsole_) inputIsConsole_ = device_->isInputConsole();
  return *inputIsConsole_;
}

void Console::waitForKey() {
  // No key events arrive from a file or a pipe, so a wait for a key returns
  // at once and leaves the stream untouched.
  if (!inputIsConsole()) return;
  while (!keys_.waitPoll()) device_->sleep(pollStep);
}

}  // namespace zopl
