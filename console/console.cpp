// Console: a run context's console, its waits and line entries over the writer and key reader.
#include "console/console.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "runtime/input_source.h"

namespace zopl {

namespace {

constexpr int32_t pollStep = 50;  // milliseconds between keyboard polls of a wait
constexpr int32_t shortestPolledWait = 100;

// Times near the ends of a host's clock: a sum or a difference stops at the
// end of the range instead of wrapping round to the other end.
int64_t timeSum(int64_t time, int64_t milliseconds) {
  int64_t sum = 0;
  if (__builtin_add_overflow(time, milliseconds, &sum)) {
    return milliseconds > 0 ? INT64_MAX : INT64_MIN;
  }
  return sum;
}

int64_t timeBetween(int64_t from, int64_t to) {
  int64_t difference = 0;
  if (__builtin_sub_overflow(to, from, &difference)) return to > from ? INT64_MAX : INT64_MIN;
  return difference;
}

}  // namespace

Console::Console(std::unique_ptr<ConsoleDevice> device)
    : device_(std::move(device)), writer_(*device_), keys_(*device_) {}

Console::~Console() {
  // Nothing leaves a destructor: output that a device fails to take at the
  // end (a host's flush that throws) is lost rather than ending the program.
  try {
    flush();
  } catch (...) {
  }
}

void Console::flush() {
  device_->flush();
}

void Console::clearScreen(int32_t mode) {
  writer_.clearScreen(mode);
}

PendingEntry::PendingEntry(Console& console, bool endLine, InputSource& source)
    : editor(console.device(), console.writer(), console.keys()),
      endLine(endLine),
      source(source) {}

void Console::readKeyboardLine(const Text& prompt, bool addQuestionMark, bool endLine,
                               InputSource& source) {
  std::unique_ptr<PendingEntry> entry = beginEntry(prompt, addQuestionMark, endLine, source);
  if (!entry) return;
  while (!entryEnded(*entry)) {
    if (waitsBlock()) {
      device_->waitForInput(-1, true);
    } else {
      device_->sleep(keyPollMilliseconds);
    }
  }
}

std::unique_ptr<PendingEntry> Console::beginEntry(const Text& prompt, bool addQuestionMark,
                                                  bool endLine, InputSource& source) {
  flush();
  if (!inputIsConsole()) {
    source.useStream();
    return nullptr;
  }
  source.clearLine();
  // An entry after output that filled the bottom row starts on a fresh row.
  writer_.writeConsole("", writeEvenIfEmpty);
  writer_.printText(prompt.view(), printNoLineEnd);
  if (addQuestionMark) writer_.printText("? ", printNoLineEnd);
  auto entry = std::make_unique<PendingEntry>(*this, endLine, source);
  entry->editor.start();
  return entry;
}

bool Console::entryEnded(PendingEntry& entry, std::size_t mostKeys) {
  if (entry.editor.feedBufferedKeys(mostKeys)) return false;
  Text line = entry.editor.takeLine();
  if (entry.endLine) writer_.printText({}, printLineEnd);
  entry.source.setLine(std::move(line));
  return true;
}

void Console::abandonEntry(PendingEntry& entry) {
  entry.editor.takeLine();
  writer_.printText({}, printLineEnd);
  flush();
}

void Console::timedWait(int32_t milliseconds) {
  timedWait(milliseconds, 0);
}

void Console::timedWait(int32_t milliseconds, int32_t flag) {
  if (std::optional<PendingWait> wait = beginWait(milliseconds, flag, now())) sleepOut(*wait);
}

std::optional<PendingWait> Console::beginWait(int32_t milliseconds, int32_t flag, int64_t now) {
  if (flag != 0 && flag != 1) return std::nullopt;
  flush();
  PendingWait wait;
  wait.until = timeSum(now, std::max(milliseconds, 0));
  // The looks come every pollStep while more than a pollStep is left.
  wait.keysUntil =
      timeSum(now, pollStep * ((std::max(milliseconds, pollStep) - pollStep - 1) / pollStep));
  if (flag == 1) {
    // A negative time is no time: the wait returns at once.
    if (milliseconds <= 0) return std::nullopt;
    wait.timed = true;
  } else if (milliseconds == -1) {
    // No key events arrive from a file or a pipe, so a wait for a key
    // returns at once and leaves the stream untouched.
    if (!inputIsConsole()) return std::nullopt;
    wait.keyEnds = true;
  } else if (milliseconds < -1) {
    return std::nullopt;
  } else {
    // Without a console for input no key can end the wait, so it runs its
    // whole time; a short one is a plain sleep.
    wait.timed = true;
    wait.keyEnds = milliseconds >= shortestPolledWait && inputIsConsole();
  }
  return wait;
}

// A key ends a timed wait only at a poll, and the polls come every pollStep
// while more than a pollStep is left.
bool Console::waitEnded(const PendingWait& wait, int64_t now) {
  if (!wait.timed) return keys_.takeKeyPressed();
  const int64_t remaining = timeBetween(now, wait.until);
  if (remaining <= 0) return true;
  return wait.keyEnds && remaining > pollStep && keys_.takeKeyPressed();
}

int32_t Console::waitSlice(const PendingWait& wait, int64_t now) const {
  if (!wait.timed) return pollStep;
  const int64_t remaining = std::max<int64_t>(timeBetween(now, wait.until), 0);
  // A real sleep is taken in steps, so that a stop ends it soon.
  if ((wait.keyEnds && remaining > pollStep) || device_->sleepTakesTime()) {
    return static_cast<int32_t>(std::min<int64_t>(remaining, pollStep));
  }
  return static_cast<int32_t>(std::min<int64_t>(remaining, INT32_MAX));
}

// A key ends the slice only where a look of the wait would see it: up to the
// last look of a timed wait.
WaitSlice Console::blockingSlice(const PendingWait& wait, int64_t now) const {
  if (!wait.timed) return {-1, true};
  if (wait.keyEnds && now < wait.keysUntil) {
    return {static_cast<int32_t>(std::min<int64_t>(timeBetween(now, wait.keysUntil), INT32_MAX)),
            true};
  }
  const int64_t remaining = std::clamp<int64_t>(timeBetween(now, wait.until), 0, INT32_MAX);
  return {static_cast<int32_t>(remaining), false};
}

void Console::sleepOut(const PendingWait& wait) {
  while (!waitEnded(wait, now())) {
    if (waitsBlock()) {
      const WaitSlice slice = blockingSlice(wait, now());
      device_->waitForInput(slice.milliseconds, slice.keysEnd);
    } else {
      device_->sleep(waitSlice(wait, now()));
    }
  }
}

bool Console::inputIsConsole() {
  if (!inputIsConsole_) inputIsConsole_ = device_->isInputConsole();
  return *inputIsConsole_;
}

}  // namespace zopl
