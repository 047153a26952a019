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
#include "engine/statement_run.h"
#include "engine/token_line.h"
#include "runtime/text.h"
#include "runtime/zopl_assert.h"
#include "zopl/zopl_types.h"

namespace zopl {

// One run of one script file, the object a host embeds: create it for a file
// name, call step until finished() is non-zero, then read variables with
// lookupVariable. A file that cannot be opened is a run with no lines.
// Everything a run reaches outside the engine comes from its run context.
// The statements reach the run through the StatementRun it hands them; all
// else of it is its own.
class Script final : private StatementRun {
 public:
  // The context must outlive the Script.
  Script(const Text& name, RunContext& context);
  // A run over lines the host hands over instead of a file: the same step
  // reads them one per call and the run ends when the source has none left.
  // The source must outlive the Script; `name` is what the line hook is
  // told, and no file is opened under it.
  Script(LineSource& lines, RunContext& context, const Text& name = Text());
  // A run over a file already open under `fileNumber` in the context's file
  // table, which the Script closes; `name` is what the line hook is told.
  Script(RunContext& context, int32_t fileNumber, const Text& name);
  // Closes the file and releases the scopes; no other thread may be using the Script.
  ~Script();
  Script(const Script&) = delete;
  Script& operator=(const Script&) = delete;

  // Reads and executes the next line, waits and entries included; the run
  // is finished after "end" or at the end of the file.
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
  // What the last step left; from any thread, without the lock.
  RunState state() const { return state_.load(std::memory_order_acquire); }
  // -1 once the run is over (finished, stopped, past a limit or failed), 0
  // before; from any thread, without the lock.
  int32_t finished() const { return isOver(state()) ? -1 : 0; }
  // 0, or the code of the last declaration problem; from any thread.
  int32_t errorCode() const { return errorCode_.load(std::memory_order_relaxed); }
  // The time on the context's clock at which a timed wait ends; none
  // otherwise. Takes no lock: it answers from a hook or a console callback
  // of the step under way too (with what the last step left).
  std::optional<int64_t> wakeTime() const;
  // The number of the line the last step read, from 1 (1 before the first);
  // from any thread while a step runs.
  int32_t lineNumber() const { return lineNumber_.load(std::memory_order_acquire); }
  // The script's file name, or the name a host gave its lines.
  const Text& fileName() const { return fileName_; }
  // The script file's number in the context's file table; 0 for none.
  int32_t fileNumber() const { return fileNumber_; }
  // Ends the run in the failed state (the library ran out of memory).
  void fail();
  // Ends the run at the next look, also inside a wait or an entry (a
  // blocked one at once); from any thread.
  void stop();
  // Ends the statement under way at the next look, its wait or entry with
  // it; the run goes on with the next line. From any thread. With no wait
  // under way it is kept for the line running or the next one.
  void interrupt();
  // The hook and the limits are what a step reads, so that they are set
  // between steps: from another thread after the step under way (under the
  // lock); from inside a step of this Script on its own thread (its hook, as
  // `inOwnStep` says), which holds the lock, at once.
  //
  // The hook is called before each line runs (under the Script's lock: it
  // must not step this Script). An exception from it leaves the step; the
  // line is not run.
  void setLineHook(std::function<void(const LineInfo&)> hook, bool inOwnStep = false) {
    betweenSteps(inOwnStep, [&] { lineHook_ = std::move(hook); });
  }
  // Past a limit the run ends, before the line that read too much text runs
  // or after the declaration that went past the count.
  // A share of keys of 0 is the default's, one past the most is the most.
  void setLimits(Limits limits, bool inOwnStep = false) {
    if (limits.keysPerAdvance == 0) limits.keysPerAdvance = Limits{}.keysPerAdvance;
    if (limits.keysPerAdvance > mostKeysPerAdvance) limits.keysPerAdvance = mostKeysPerAdvance;
    betweenSteps(inOwnStep, [&] {
      limits_ = limits;
      limited_ = limits.variables != 0 || limits.textBytes != 0;
    });
  }

  // The newest variable of that name, any case, in the global scope; none for an
  // undeclared name. Valid until the next step.
  Variable* lookupVariable(const Text& name);
  // The outermost scope, whose variables a host reads and sets under the
  // scope's own lock.
  Scope& globalScope() const { return scopes_.global(); }
  // The scope the statements work on: the global one, as nothing in a run
  // enters another.
  Scope& currentScope() const { return scopes_.current(); }
  using StatementRun::context;

 private:
  enum class Pending : uint8_t { nothing, entry, wait };

  static bool waits(RunState state) {
    return state == RunState::waitingForKey || state == RunState::waitingForEntry ||
           state == RunState::sleeping || state == RunState::busy;
  }
  // The states a run ends in: finished, stopped, the two limits and failed.
  static bool isOver(RunState state) {
    return static_cast<unsigned>(state) - static_cast<unsigned>(RunState::finished) <=
           static_cast<unsigned>(RunState::failed) - static_cast<unsigned>(RunState::finished);
  }
  // What the statements call (StatementRun): only with the lock held and,
  // for an entry or a wait, none under way.
  bool beginEntry(int32_t item) override;
  void beginWait(int32_t milliseconds, int32_t flag) override;
  bool overLimits() override { return overVariables() || overText(); }

  template <typename Change>
  void betweenSteps(bool inOwnStep, Change change) {
    if (inOwnStep) {
      ZOPL_ASSERT(lock_.isHeld());
      change();
      return;
    }
    LockHold hold(lock_);
    change();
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
  // Tested before the lock is taken, while another thread's step may be
  // ending the run.
  bool isFinished() const { return isOver(state()); }
  void takeLine(Text& line);  // from the line source
  void countLine();
  bool callLineHook(bool runs);
  void lineDone();
  void keepBuffersSmall();
  void publishWake();

  // Held by each step for the whole of it (by run for each run of lines)
  // and from the start of destruction on: what follows is the step's, and
  // the statements' through the StatementRun (the scope chain and the code
  // of a declaration problem). Another thread reads the state, the line
  // number and that code without it (atomics) and the variables under
  // their scope's own lock. At most one wait or entry is under way; a
  // statement begins one only with the lock held and none under way
  // (checked with ZOPL_ASSERT). stop(), interrupt() and state() take no lock.
  Lock lock_;
  Text fileName_;
  int32_t fileNumber_ = 0;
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
  // The device a blocking step waits on, for a stop or an interrupt to wake.
  std::mutex waitMutex_;
  ConsoleDevice* waitingOn_ = nullptr;
  std::atomic<bool> stopRequested_{false};
  std::atomic<bool> interruptRequested_{false};
  // The one run state: what the last step left, the run over once it is
  // one of isOver's. Stored by the step under the lock, read by anyone.
  std::atomic<RunState> state_{RunState::ranLine};
  // The line the last step read, counted from 1; read by a host's other thread.
  std::atomic<int32_t> lineNumber_{1};
  // What wakeTime answers, published at the end of each step.
  std::atomic<bool> wakes_{false};
  std::atomic<int64_t> wakeAt_{0};
};

}  // namespace zopl
