// Script: one run of one script, the step, its waits and entries.
#include "engine/script.h"

#include <limits>
#include <memory>

#include "engine/statements.h"
#include "engine/token_line.h"
#include "engine/vocabulary.h"
#include "runtime/zopl_assert.h"

namespace zopl {

// The run states that end a run are the ones from finished to failed.
static_assert(static_cast<int>(RunState::stopped) == static_cast<int>(RunState::finished) + 1 &&
              static_cast<int>(RunState::variableLimit) ==
                  static_cast<int>(RunState::finished) + 2 &&
              static_cast<int>(RunState::textLimit) == static_cast<int>(RunState::finished) + 3 &&
              static_cast<int>(RunState::failed) == static_cast<int>(RunState::finished) + 4);

Script::Script(const Text& name, RunContext& context) : StatementRun(context), fileName_(name) {
  LockHold hold(lock_);
  fileNumber_ = context_.files().freeFileNumber();
  // A file that cannot be opened leaves the number without a file, which
  // reads as at its end: the first step finishes the run.
  context_.files().openInputFile(fileName_, fileNumber_);
}

Script::Script(LineSource& lines, RunContext& context, const Text& name)
    : StatementRun(context), fileName_(name), lines_(&lines) {}

Script::Script(RunContext& context, int32_t openFileNumber, const Text& name)
    : StatementRun(context), fileName_(name), fileNumber_(openFileNumber) {}

Script::~Script() {
  lock_.acquire();
  abandonPending();
  if (!isFinished()) state_.store(RunState::finished, std::memory_order_release);
  // Number 0 stands for every open file of the program, so a Script that got
  // no number of its own closes nothing.
  if (fileNumber_ != 0) context_.files().closeFile(fileNumber_);
  // The scope chain goes with the StatementRun, the farthest scope first.
}

// Inline in step and advance, with the line it runs: most steps are one line
// that waits for nothing.
[[gnu::always_inline]] inline RunState Script::advanceHeld() {
  if (stopRequested_.load(std::memory_order_acquire) && !isFinished()) endAt(RunState::stopped);
  if (isFinished()) return state();
  if (pending_ != Pending::nothing && interruptRequested_.load(std::memory_order_acquire)) {
    return interruptNow();
  }
  const RunState now = pending_ != Pending::nothing ? carryOn() : runNextLine<false>();
  state_.store(now, std::memory_order_release);
  publishWake();
  return now;
}

void Script::step() {
  if (isFinished()) return;
  LockHold hold(lock_);
  if (waits(advanceHeld())) waitOut();
}

void Script::run() {
  while (!isFinished()) {
    LockHold hold(lock_);
    // A run of its own file that no hook or limit watches, with nothing
    // under way: what that takes is tested once for the lines of this hold,
    // which leave nothing under way unless they wait.
    const bool plain = lines_ == nullptr && !lineHook_ && !limited_ && pending_ == Pending::nothing;
    for (int lines = 0; lines < linesPerHold && !isFinished(); ++lines) {
      if (waits(plain ? advancePlain() : advanceHeld())) {
        waitOut();
        break;
      }
    }
  }
}

// advanceHeld of a plain line: a stop, then the line.
[[gnu::always_inline]] inline RunState Script::advancePlain() {
  if (stopRequested_.load(std::memory_order_acquire)) return endAt(RunState::stopped);
  const RunState now = runNextLine<true>();
  state_.store(now, std::memory_order_release);
  if (pending_ != Pending::nothing) publishWake();
  return now;
}

RunState Script::advance() {
  if (isFinished()) return state();
  LockHold hold(lock_);
  return advanceHeld();
}

// A blocking step sleeps between looks at its wait: on a device that blocks
// for input until the next moment the wait looks at, a key or a wake; on
// another a slice at a time, so that a stop is seen within one slice.
void Script::waitOut() {
  do {
    // Keys already typed are taken at once, a share at a time.
    if (state() == RunState::busy) continue;
    Console& console = context_.console();
    if (console.waitsBlock()) {
      blockForInput(console.device());
    } else {
      console.device().sleep(waitSlice());
    }
  } while (waits(advanceHeld()));
}

// A stop or an interrupt that comes before the wait is seen here; one that
// comes during it wakes the device.
void Script::blockForInput(ConsoleDevice& device) {
  WaitSlice slice{-1, true};
  if (pending_ == Pending::wait) {
    Console& console = context_.console();
    slice = console.blockingSlice(wait_, console.now());
  }
  {
    std::lock_guard hold(waitMutex_);
    if (stopRequested_.load(std::memory_order_acquire) ||
        interruptRequested_.load(std::memory_order_acquire)) {
      return;
    }
    waitingOn_ = &device;
  }
  device.waitForInput(slice.milliseconds, slice.keysEnd);
  std::lock_guard hold(waitMutex_);
  waitingOn_ = nullptr;
}

void Script::stop() {
  stopRequested_.store(true, std::memory_order_release);
  wakeTheWait();
}

void Script::interrupt() {
  interruptRequested_.store(true, std::memory_order_release);
  wakeTheWait();
}

void Script::wakeTheWait() {
  std::lock_guard hold(waitMutex_);
  if (waitingOn_ != nullptr) waitingOn_->wake();
}

// The run is over, in the given state; a wait or entry under way is given up.
RunState Script::endAt(RunState state) {
  abandonPending();
  publishWake();
  state_.store(state, std::memory_order_release);
  return state;
}

bool Script::overText() {
  if (limits_.textBytes == 0) return false;
  return tokens_.text().view().size() + globalScope().nameBytes > limits_.textBytes;
}

bool Script::overVariables() {
  return limits_.variables != 0 && globalScope().count > limits_.variables;
}

// An interrupt that finds no wait or entry under way is kept for the line
// running or the next one: it ends the wait or entry that line begins, or is
// dropped with it when it waits for nothing (lineDone).
RunState Script::interruptNow() {
  interruptRequested_.store(false, std::memory_order_release);
  abandonPending();
  publishWake();
  state_.store(RunState::ranLine, std::memory_order_release);
  return RunState::ranLine;
}

// A plain line (see run) comes from the file, and no hook or limit is looked at.
template <bool plain>
[[gnu::always_inline]] inline RunState Script::runNextLine() {
  if (!plain && lines_ != nullptr) {
    if (lines_->atEnd()) return endAt(RunState::finished);
    tokens_.splitRead([this](Text& line) { takeLine(line); });
  } else {
    // The test for the end and the read in one look at the file.
    bool ended = false;
    tokens_.splitRead([this, &ended](Text& line) {
      // A run with a limit of text reads a line no further than the limit.
      ended = !plain && limits_.textBytes != 0
                  ? !context_.files().readLineUnlessAtEnd(fileNumber_, line, limits_.textBytes)
                  : !context_.files().readLineUnlessAtEnd(fileNumber_, line);
    });
    if (ended) return endAt(RunState::finished);
  }
  countLine();
  if (plain || lines_ == nullptr) {
    prefetch_.lineTaken(scopes_.current(), [this](int64_t& offset) {
      return context_.files().bufferedBytes(fileNumber_, offset);
    });
  }
  if (!plain && limited_ && overText()) return endAt(RunState::textLimit);
  const StatementWord* statement = findStatement(tokens_.tokenView(0));
  if (!plain && lineHook_ && !callLineHook(statement != nullptr)) {
    return endAt(RunState::stopped);
  }
  if (statement == nullptr) {
    lineDone();
    return RunState::ranLine;
  }
  // "end": the rest of the line is ignored.
  if (statement->handler == nullptr) return endAt(RunState::finished);
  statement->handler(*this, tokens_);
  if (!plain && limited_) {
    if (overVariables()) return endAt(RunState::variableLimit);
    if (overText()) return endAt(RunState::textLimit);
  }
  if (pending_ != Pending::nothing) return carryOn();
  lineDone();
  return RunState::ranLine;
}

// False when the hook stopped the run: the line it was told of is then not run.
bool Script::callLineHook(bool runs) {
  lineHook_(LineInfo{fileName_.view(), lineNumber(), tokens_.text().view(), runs});
  return !stopRequested_.load(std::memory_order_acquire);
}

// The wait or entry that a statement left is looked at: the keys that came
// meanwhile are fed, the clock is read, and when it is over the statement
// goes on from where it stood (and may leave another). A timed wait on a
// device whose sleep costs no time (an emulated console's virtual clock) is
// slept out at once.
RunState Script::carryOn() {
  // An interrupt that came before the line began its wait ends that wait.
  if (interruptRequested_.load(std::memory_order_acquire)) return interruptNow();
  Console& console = context_.console();
  while (pending_ != Pending::nothing) {
    if (pending_ == Pending::entry) {
      if (!console.entryEnded(*entry_, limits_.keysPerAdvance)) {
        return entry_->editor.keysLeft() ? RunState::busy : RunState::waitingForEntry;
      }
      entry_.reset();
      pending_ = Pending::nothing;
      continueInput(*this, tokens_, pendingItem_);
    } else if (console.waitEnded(wait_, console.now())) {
      pending_ = Pending::nothing;
    } else if (wait_.timed && sleepsForFree()) {
      console.device().sleep(console.waitSlice(wait_, console.now()));
    } else {
      return wait_.keyEnds ? RunState::waitingForKey : RunState::sleeping;
    }
  }
  lineDone();
  return RunState::ranLine;
}

bool Script::sleepsForFree() {
  return !context_.hasHostClock() && !context_.console().device().sleepTakesTime();
}

int32_t Script::waitSlice() {
  if (pending_ == Pending::entry) return keyPollMilliseconds;
  Console& console = context_.console();
  return console.waitSlice(wait_, console.now());
}

std::optional<int64_t> Script::wakeTime() const {
  if (!wakes_.load(std::memory_order_acquire)) return std::nullopt;
  return wakeAt_.load(std::memory_order_relaxed);
}

void Script::publishWake() {
  const bool wakes = pending_ == Pending::wait && wait_.timed;
  if (wakes) wakeAt_.store(wait_.until, std::memory_order_relaxed);
  wakes_.store(wakes, std::memory_order_release);
}

void Script::fail() {
  LockHold hold(lock_);
  endAt(RunState::failed);
}

bool Script::beginEntry(int32_t item) {
  ZOPL_ASSERT(lock_.isHeld() && pending_ == Pending::nothing);
  entry_ = context_.console().beginEntry(Text(), true, true, context_.input());
  if (!entry_) return true;
  entry_->editor.limitBytes(limits_.entryBytes);
  pending_ = Pending::entry;
  pendingItem_ = item;
  return false;
}

void Script::beginWait(int32_t milliseconds, int32_t flag) {
  ZOPL_ASSERT(lock_.isHeld() && pending_ == Pending::nothing);
  Console& console = context_.console();
  std::optional<PendingWait> wait = console.beginWait(milliseconds, flag, console.now());
  if (!wait) return;
  wait_ = *wait;
  pending_ = Pending::wait;
}

void Script::abandonPending() {
  if (pending_ == Pending::entry && entry_) {
    // The screen is put in order even when the console's device fails.
    try {
      context_.console().abandonEntry(*entry_);
    } catch (...) {
    }
  }
  entry_.reset();
  pending_ = Pending::nothing;
}

// `line` holds the previous line's bytes until the read replaces them; a
// read that gives nothing leaves it empty.
void Script::takeLine(Text& line) {
  line.str().clear();
  lines_->readLine(line);
}

Variable* Script::lookupVariable(const Text& name) {
  return globalScope().findVariable(ScopeName(name.view()));
}

// An interrupt that came while the line ran, with nothing to end, ends with it.
inline void Script::lineDone() {
  if (interruptRequested_.load(std::memory_order_relaxed)) {
    interruptRequested_.store(false, std::memory_order_relaxed);
  }
  keepBuffersSmall();
}

// The token line is used again each step, so that a step allocates nothing;
// after a very long line its storage is let go rather than kept for the rest
// of the run.
void Script::keepBuffersSmall() {
  constexpr std::size_t keptBytes = 128 * 1024;
  if (tokens_.storageBytes() > keptBytes) tokens_.clear();
}

// The count stays at the largest 32-bit number once it gets there.
void Script::countLine() {
  if (linesRead_ < std::numeric_limits<int32_t>::max()) ++linesRead_;
  lineNumber_.store(linesRead_, std::memory_order_release);
}

}  // namespace zopl
