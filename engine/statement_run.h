// StatementRun: what a statement may do to the run it is part of.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/scope_chain.h"

namespace zopl {

class RunContext;

// What the step hands a statement of its run: the scope it works on, the
// run's context, an entry or a wait to begin and the code of a declaration
// problem to set. Everything else of the run is the step's own. A statement
// runs while the step holds the run's lock, so that what it does here is
// the step's too.
class StatementRun {
 public:
  Scope& scope() const { return scopes_.current(); }
  RunContext& context() const { return context_; }
  // The code of the last declaration problem ("dim"'s codes in
  // statements.h); the last one set stays.
  void setError(int32_t code) { errorCode_.store(code, std::memory_order_relaxed); }
  // Whether the run holds more than its host's limits allow, so that a
  // declaration goes no further.
  bool pastLimits() { return limited_ && overLimits(); }
  // An entry for the "input" item at `item` begins, and true comes back
  // when it ended at once; otherwise the statement returns, and
  // continueInput(item) carries it on once the entry has ended.
  virtual bool beginEntry(int32_t item) = 0;
  // A "sleep" begins its wait; the statement returns either way.
  virtual void beginWait(int32_t milliseconds, int32_t flag) = 0;

 protected:
  explicit StatementRun(RunContext& context) : context_(context), scopes_(context) {}
  ~StatementRun() = default;
  StatementRun(const StatementRun&) = delete;
  StatementRun& operator=(const StatementRun&) = delete;

  virtual bool overLimits() = 0;

  RunContext& context_;
  ScopeChain scopes_;
  // Read by a host's other thread while a step runs: a code on its own, so
  // that no order with anything else is needed.
  std::atomic<int32_t> errorCode_{0};
  bool limited_ = false;  // whether the host set any limit of the count or the text
};

}  // namespace zopl
