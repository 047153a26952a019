#include "engine/scope.h"

#include <atomic>

#include "console/run_context.h"
#include "engine/vocabulary.h"

namespace zopl {
namespace {

// FNV-1a: the short names scripts use hash in a few steps.
uint32_t nameHash(std::string_view name) {
  uint32_t hash = 2166136261u;
  for (char c : name) {
    hash ^= static_cast<uint8_t>(c);
    hash *= 16777619u;
  }
  return hash;
}

// Byte by byte: names are a few bytes long, shorter than a call to memcmp.
bool sameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

}  // namespace

Scope::Scope(Scope* parent)
    : Scope(parent, parent != nullptr ? parent->context_ : defaultContext()) {}

Scope::~Scope() {
  lock.acquire();
}

void Scope::addVariable(Text& name, double value) {
  lowerInPlace(name);
  LockHold hold(lock);
  // Duplicates are kept: the list grows by one per declaration and the index
  // moves on to the newest entry.
  variables.emplace_back(Variable{value, name});
  indexNewest(count);
  std::atomic_ref<uint32_t>(count).store(count + 1, std::memory_order_release);
}

double Scope::getValue(Text& name) {
  if (entryCount() == 0) return 0;
  lowerInPlace(name);
  // The built-ins come before the declared variables, so a variable named
  // "rnd" or "timer" is never read here.
  if (name.view() == rndName) return context_.random().nextRandom(1.0f);
  if (name.view() == timerName) return context_.clock().timerSeconds();
  double result = 0;
  useNewestEntry(name, [&](Variable& entry) { result = entry.value; });
  return result;
}

void Scope::setValue(Text& name, double value) {
  if (entryCount() == 0) return;
  lowerInPlace(name);
  if (name.view() == rndName) context_.random().reseedRandom(value, 0);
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
  if (index_.empty()) return nullptr;
  const IndexSlot& slot = slotFor(name.view(), nameHash(name.view()));
  return slot.entry == 0 ? nullptr : &entryOf(slot);
}

// The slot that holds the name, or the empty slot where it would go; there
// is always an empty one.
Scope::IndexSlot& Scope::slotFor(std::string_view name, uint32_t hash) {
  const std::size_t mask = index_.size() - 1;
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    IndexSlot& slot = index_[i];
    if (slot.entry == 0) return slot;
    if (slot.hash == hash && sameName(entryOf(slot).name.view(), name)) return slot;
  }
}

// Makes the entry at `place` the one its name finds.
void Scope::indexNewest(uint32_t place) {
  if ((indexedNames_ + 1) * 2 > index_.size()) growIndex();
  const std::string_view name = variables[place].name.view();
  const uint32_t hash = nameHash(name);
  IndexSlot& slot = slotFor(name, hash);
  if (slot.entry == 0) ++indexedNames_;
  slot = IndexSlot{hash, place + 1};
}

void Scope::growIndex() {
  std::vector<IndexSlot> old = std::move(index_);
  index_.assign(old.empty() ? 16 : old.size() * 2, IndexSlot{});
  const std::size_t mask = index_.size() - 1;
  for (const IndexSlot& slot : old) {
    if (slot.entry == 0) continue;
    std::size_t i = slot.hash & mask;
    while (index_[i].entry != 0) i = (i + 1) & mask;
    index_[i] = slot;
  }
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
