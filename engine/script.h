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
#include "zopl/zopl_types.h"

namespace zopl {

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
  RunState advance();
  // The most keys one advance can be let feed an entry (Limits): a paste
  // of a million keys is taken a share at a time, the state busy in between.
  static constexpr std::size_t mostKeysPerAdvance = std::size_t{1} << 20;
  RunState state() const { return state_.load(std::memory_order_acquire); }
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
  void setLineHook(std::function<void(const LineInfo&)> hook) { lineHook_ = std::move(hook); }
  // Past a limit the run ends, before the line that read too much text runs
  // or after the declaration that went past the count.
  // A share of keys of 0 is the default's, one past the most is the most.
  void setLimits(Limits limits) {
    if (limits.keysPerAdvance == 0) limits.keysPerAdvance = Limits{}.keysPerAdvance;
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

  static bool waits(RunState state) {
    return state == RunState::waitingForKey || state == RunState::waitingForEntry ||
           state == RunState::sleeping || state == RunState::busy;
  }
  RunState advanceHeld();
  RunState advancePlain();
  template <bool plain>
  RunState runNextLine();
  void waitOut();
  void blockForInput(ConsoleDevice& device);
  void wakeTheWait();
  RunState interruptNow();
  RunState endAt(RunState state);
  bool overText();
  bool overVariables();
  RunState carryOn();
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
  std::function<void(const LineInfo&)> lineHook_;
  Pending pending_ = Pending::nothing;
  int32_t pendingItem_ = 0;
  std::unique_ptr<PendingEntry> entry_;
  PendingWait wait_;
  Limits limits_;
  bool limited_ = false;
  // The device a blocking step waits on, for a stop or an interrupt to wake.
  std::mutex waitMutex_;
  ConsoleDevice* waitingOn_ = nullptr;
  std::atomic<bool> stopRequested_{false};
  std::atomic<bool> interruptRequested_{false};
  std::atomic<RunState> state_{RunState::ranLine};
  // What wakeTime answers, published at the end of each step.
  std::atomic<bool> wakes_{false};
  std::atomic<int64_t> wakeAt_{0};
};

}  // namespace zopl
