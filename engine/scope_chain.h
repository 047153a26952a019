// ScopeChain: the scopes of a run, from the global one to the current one, owned.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "engine/scope.h"

namespace zopl {

class RunContext;

// The scopes of a run, the global one first: each is on the heap, owned
// here, and the parent of the one after it. The statements work on the
// last, the current scope; a run has the global scope alone, which is then
// the current one too. The chain is taken down the farthest first and the
// current scope last, each scope once nothing uses it.
class ScopeChain {
 public:
  explicit ScopeChain(RunContext& context) {
    scopes_.push_back(std::make_unique<Scope>(nullptr, context));
    current_ = scopes_.back().get();
  }
  ~ScopeChain() {
    for (std::unique_ptr<Scope>& scope : scopes_) scope.reset();
  }
  ScopeChain(const ScopeChain&) = delete;
  ScopeChain& operator=(const ScopeChain&) = delete;

  Scope& global() const { return *scopes_.front(); }
  Scope& current() const { return *current_; }
  std::size_t size() const { return scopes_.size(); }
  // A scope inside the current one, which becomes the current one.
  Scope& enter() {
    scopes_.push_back(std::make_unique<Scope>(*current_));
    current_ = scopes_.back().get();
    return *current_;
  }

 private:
  std::vector<std::unique_ptr<Scope>> scopes_;
  Scope* current_;  // the last of scopes_, one load away for the statements
};

}  // namespace zopl
