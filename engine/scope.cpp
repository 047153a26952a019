#include "engine/scope.h"

#include <atomic>

#include "runtime/clock.h"
#include "runtime/random.h"

namespace zopl {

Scope::~Scope() {
  lock.acquire();
  variables.clear();
  newest_.clear();
  std::atomic_ref<uint32_t>(count).store(0, std::memory_order_release);
}

void Scope::addVariable(Text& name, double value) {
  lowerInPlace(name);
  LockHold hold(lock);
  // Duplicates are kept: the list grows by one per declaration and the index
  // moves on to the newest entry.
  variables.push_back(Variable{value, name});
  newest_.insert_or_assign(name.str(), count);
  std::atomic_ref<uint32_t>(count).store(count + 1, std::memory_order_release);
}

double Scope::getValue(Text& name) {
  if (entryCount() == 0) return 0;
  lowerInPlace(name);
  // The built-ins come before the declared variables, so a variable named
  // "rnd" or "timer" is never read here.
  if (name.view() == "rnd") return nextRandom(1.0f);
  if (name.view() == "timer") return timerSeconds();
  double result = 0;
  useNewestEntry(name, [&](Variable& entry) { result = entry.value; });
  return result;
}

void Scope::setValue(Text& name, double value) {
  if (entryCount() == 0) return;
  lowerInPlace(name);
  if (name.view() == "rnd") reseedRandom(value, 0);
  useNewestEntry(name, [&](Variable& entry) { entry.value = value; });
}

Variable* Scope::findVariable(Text& name) {
  if (entryCount() == 0) return nullptr;
  lowerInPlace(name);
  Variable* found = nullptr;
  useNewestEntry(name, [&](Variable& entry) { found = &entry; });
  return found;
}

void Scope::destroyAncestors() {
  std::vector<Scope*> ancestors;
  for (Scope* scope = parent; scope != nullptr; scope = scope->parent) ancestors.push_back(scope);
  for (auto farthest = ancestors.rbegin(); farthest != ancestors.rend(); ++farthest) {
    delete *farthest;
  }
}

// Read without the lock: an empty scope answers before locking, and the count
// only ever grows, so a scope seen non-empty stays so.
uint32_t Scope::entryCount() {
  return std::atomic_ref<uint32_t>(count).load(std::memory_order_acquire);
}

Variable* Scope::newestEntry(const Text& name) {
  auto found = newest_.find(name.str());
  return found == newest_.end() ? nullptr : &variables[found->second];
}

// Searches this scope and then outwards up to the first empty one. Each
// scope's lock is taken before its parent's and held until `use` has run, so
// an entry found in an ancestor is used under that ancestor's lock.
template <typename Use>
void Scope::useNewestEntry(const Text& name, Use use) {
  LockHold hold(lock);
  if (Variable* entry = newestEntry(name)) {
    use(*entry);
    return;
  }
  if (parent != nullptr && parent->entryCount() != 0) parent->useNewestEntry(name, use);
}

}  // namespace zopl
