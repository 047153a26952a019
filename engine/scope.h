#pragma once

#include <cstdint>
#include <deque>
#include <string_view>
#include <vector>

#include "engine/lock.h"
#include "runtime/text.h"

namespace zopl {

class RunContext;

struct Variable {
  double value = 0;
  Text name;  // always lower case
};

// A table of script variables: entries in the order of declaration, a link to
// the enclosing scope and a lock of its own. The newest entry of a name wins,
// scope by scope outwards; "rnd" and "timer" are built in. Each operation
// lower-cases the caller's own name text. Create with `new Scope(parent)`; a
// chain is taken down with destroyAncestors, then `delete` on the innermost.
// The built-ins answer from the scope's run context.
class Scope {
 public:
  // In the parent's run context; an outermost scope in the default one.
  explicit Scope(Scope* parent);
  Scope(Scope* parent, RunContext& context) : parent(parent), context_(context) {}
  // Waits for an operation in progress to end; the parent is not touched.
  ~Scope();
  Scope(const Scope&) = delete;
  Scope& operator=(const Scope&) = delete;

  void addVariable(Text& name, double value);
  double getValue(Text& name);
  void setValue(Text& name, double value);
  // The entry stays valid until the next addVariable on its scope.
  Variable* findVariable(Text& name);
  // Destroys and frees every ancestor, the farthest first and the parent last.
  void destroyAncestors();

  std::deque<Variable> variables;
  uint32_t count = 0;
  Scope* const parent;
  Lock lock;

 private:
  RunContext& context_;

  uint32_t entryCount();
  Variable* newestEntry(const Text& name);
  template <typename Use>
  void useNewestEntry(const Text& name, Use use);

  // Each name's newest entry in `variables`, so that a lookup gives what a
  // full scan would without costing one: an open-addressing table of the
  // names' hashes and entries' places, at most half full. The names
  // themselves are those of the entries, which keep their places: the list
  // grows at its end only. Eight bytes a slot keep a large table small
  // enough to stay in the caches.
  struct IndexSlot {
    uint32_t hash = 0;
    uint32_t entry = 0;  // 1 + the entry's place in `variables`; 0 for an empty slot
  };
  IndexSlot& slotFor(std::string_view name, uint32_t hash);
  Variable& entryOf(const IndexSlot& slot) { return variables[slot.entry - 1]; }
  void indexNewest(uint32_t place);
  void growIndex();

  std::vector<IndexSlot> index_;
  uint32_t indexedNames_ = 0;
};

}  // namespace zopl
