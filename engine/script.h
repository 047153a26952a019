// Script: one run of one script, the step, its waits and entries.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

#include "console/console.h"
#include "engine/line_source.h"
#include "engine/lock.h"
#include "engine/name_prefetch.h"
#include "engine/run_context.h"
#include "engine/scope.h"
#include "engine/token_line.h"
#include "runtime/text.h"

namespace zopl {

// What a run is doing once a step has returned.
enum class StepState : uint8_t {
  ranLine,          // a line ran to its end (or a wait or entry of one did)
  waitingForKey,    // a "sleep" waits for a key, and for a time when one is set
  waitingForEntry,  // an "input" entry is being typed
  sleeping,         // a "sleep" waits for a time that no key shortens
  finished,         // "end" ran, or the lines ran out
  stopped,          // stop() ended the run
  variableLimit,    // the run declared more variables than its host allows
  textLimit,        // the run held more bytes of text than its host allows
  failed,           // the run could not go on (out of memory)
  busy,             // an advance did its share of the work and has more to do at once
};

// What a host lets a run hold; 0 is no limit. Text counts the line being run
// and the names of the variables.
struct RunLimits {
  std::size_t variables = 0;
  std::size_t textBytes = 0;
  std::size_t entryBytes = 0;  // the longest line an entry takes
  // The most keys one advance feeds an entry, from 1 to mostKeysPerAdvance.
  std::size_t keysPerAdvance = 1024;
};

// A line as a step takes it, shown to a line hook before it runs.
struct LineEvent {
  std::string_view name;  // the script's file name, or the name a host gave its text
  int32_t number = 0;     // from 1
  std::string_view text;  // the line's bytes, without its line end
  bool runs = false;      // false for a line the step ignores (no statement word)
};

// One run of one script file, the object a host embeds: create it for a file
// name, call step until `finished` is non-zero, then read variables with
// lookupVariable. A file that cannot be opened is a run with no lines.
// Everything a run reaches outside the engine comes from its run context.
class Script {
 public:
  // The context must outlive the Script.
  Script(const Text& name, RunContext& context);
  // A run over lines the host hands over instead of a file: the same step
  // reads them one per call and the run ends when the source has none left.
  // The source must outlive the Script; `fileName` stays empty.
  Script(LineSource& lines, RunContext& context);
  // A run over a file already open under `fileNumber` in the context's file
  // table, which the Script closes; `name` is what the line hook is told.
  Script(RunContext& context, int32_t fileNumber, const Text& name);
  // Closes the file and releases the scopes; no other thread may be using the Script.
  ~Script();
  Script(const Script&) = delete;
  Script& operator=(const Script&) = delete;

  // Reads and executes the next line, waits and entries included; sets
  // `finished` at "end" or at the end of the file.
  void step();
  // Steps until the run is over, as step in a loop does. The lines run one
  // after another under one hold of the lock, up to linesPerHold of them, so
  // that the per-step costs are paid once per run of lines while another
  // thread waits for the lock no longer than those lines (or a wait) take.
  void run();
  static constexpr int linesPerHold = 256;
  // As step, but a wait or an entry is handed back to the caller instead of
  // waited out: the state says what the run waits for, and the next call
  // carries on with it (feeding the keys that came meanwhile).
  StepState advance();
  // The most keys one advance can be let feed an entry (RunLimits): a paste
  // of a million keys is taken a share at a time, the state busy in between.
  static constexpr std::size_t mostKeysPerAdvance = std::size_t{1} << 20;
  StepState state() const { return state_.load(std::memory_order_acquire); }
  // The time on the context's clock at which a timed wait ends; none
  // otherwise. Takes no lock: it answers from a hook or a console callback
  // of the step under way too (with what the last step left).
  std::optional<int64_t> wakeTime() const;
  // The line the last step read, from any thread while a step runs.
  int32_t shownLineNumber() const { return __atomic_load_n(&lineNumber, __ATOMIC_ACQUIRE); }
  // Ends the run in the failed state (the library ran out of memory).
  void fail();
  // Ends the run at the next look, also inside a wait or an entry (a
  // blocked one at once); from any thread.
  void stop();
  // Ends the statement under way at the next look, its wait or entry with
  // it; the run goes on with the next line. From any thread. With no wait
  // under way it is kept for the line running or the next one.
  void interrupt();
  // Called before each line runs (under the Script's lock: it must not step
  // this Script). An exception from it leaves the step; the line is not run.
  void setLineHook(std::function<void(const LineEvent&)> hook) { lineHook_ = std::move(hook); }
  // Past a limit the run ends, before the line that read too much text runs
  // or after the declaration that went past the count.
  // A share of keys of 0 is the default's, one past the most is the most.
  void setLimits(RunLimits limits) {
    if (limits.keysPerAdvance == 0) limits.keysPerAdvance = RunLimits{}.keysPerAdvance;
    if (limits.keysPerAdvance > mostKeysPerAdvance) limits.keysPerAdvance = mostKeysPerAdvance;
    limits_ = limits;
    limited_ = limits.variables != 0 || limits.textBytes != 0;
  }

  // The newest variable of that name, any case, in the global scope; none for an
  // undeclared name. Valid until the next step.
  Variable* lookupVariable(const Text& name);
  RunContext& context() const { return context_; }

  // For "dim": whether the run holds more than its limits allow, so that a
  // declaration goes no further.
  bool pastLimits() { return limited_ && (overVariables() || overText()); }

  // For the statements: an entry for the "input" item at `item` begins, and
  // true comes back when it ended at once; otherwise the statement returns,
  // and continueInput(item) carries it on once the entry has ended.
  bool beginEntry(int32_t item);
  // A "sleep" begins its wait; the statement returns either way.
  void beginWait(int32_t milliseconds, int32_t flag);

  int32_t finished = 0;   // -1 once the run is over
  int32_t errorCode = 0;  // the last code a declaration wrote
  Text fileName;
  int32_t fileNumber = 0;
  int32_t lineNumber = 0;  // the line the last step read, counted from 1
  Scope* globalScope = nullptr;
  Scope* currentScope = nullptr;
  // Held by each step for the whole of it (by run for each run of lines):
  // the fields above, the scope chain and the wait or entry under way are
  // the step's. Another thread reads `finished` without it (atomically) and
  // the variables under their scope's own lock. At most one wait or entry
  // is under way; a statement begins one only when none is. stop(),
  // interrupt() and state() take no lock.
  Lock lock;

 private:
  enum class Pending : uint8_t { nothing, entry, wait };

  static bool waits(StepState state) {
    return state == StepState::waitingForKey || state == StepState::waitingForEntry ||
           state == StepState::sleeping || state == StepState::busy;
  }
  StepState advanceHeld();
  StepState advancePlain();
  template <bool plain>
  StepState runNextLine();
  void waitOut();
  void blockForInput(ConsoleDevice& device);
  void wakeTheWait();
  StepState interruptNow();
  StepState endAt(StepState state);
  bool overText();
  bool overVariables();
  StepState carryOn();
  bool sleepsForFree();
  int32_t waitSlice();
  void abandonPending();
  bool isFinished();
  void takeLine(Text& line);  // from the line source
  void finish();
  void countLine();
  bool callLineHook(bool runs);
  void lineDone();
  void keepBuffersSmall();
  void publishWake();

  RunContext& context_;
  LineSource* lines_ = nullptr;  // none: the lines come from the file
  int32_t linesRead_ = 0;
  TokenLine tokens_;
  NamePrefetch prefetch_;
  std::function<void(const LineEvent&)> lineHook_;
  Pending pending_ = Pending::nothing;
  int32_t pendingItem_ = 0;
  std::unique_ptr<PendingEntry> entry_;
  PendingWait wait_;
  RunLimits limits_;
  bool limited_ = false;
  // The device a blocking step waits on, for a stop or an interrupt to wake.
  std::mutex waitMutex_;
  ConsoleDevice* waitingOn_ = nullptr;
  std::atomic<bool> stopRequested_{false};
  std::atomic<bool> interruptRequested_{false};
  std::atomic<StepState> state_{StepState::ranLine};
  // What wakeTime answers, published at the end of each step.
  std::atomic<bool> wakes_{false};
  std::atomic<int64_t> wakeAt_{0};
};

}  // namespace zopl
