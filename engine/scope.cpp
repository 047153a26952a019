// Scope: a table of script variables, its index of names and its lock.
#include "engine/scope.h"

#include <bit>
#include <cstring>
#include <new>

#include "engine/run_context.h"
#include "engine/vocabulary.h"
#include "runtime/byte_words.h"
#include "runtime/fresh_memory.h"
#include "runtime/zopl_assert.h"

namespace zopl {
namespace {

using nameHashing::finishHash;
using nameHashing::mixWord;

// A name of up to fifteen bytes, as most are, is two words of the entry
// against the key's, with its size in the entry's last byte.
bool sameName(const VariableName& entry, const ScopeName& key) {
  const std::size_t size = key.size();
  constexpr unsigned sizeShift = std::endian::native == std::endian::little ? 56 : 0;
  if (size <= 8) {
    return entry.word(0) == key.firstWord() && entry.word(1) == uint64_t{size} << sizeShift;
  }
  if (size <= VariableName::inlineBytes) {
    return entry.word(0) == key.firstWord() &&
           entry.word(1) == (key.secondWord() | uint64_t{size} << sizeShift);
  }
  return entry.isLong() && entry.view() == key.view();
}

// The word of a ScopeName's first eight bytes for a name of up to eight.
constexpr uint64_t firstWordOf(std::string_view name) {
  uint64_t word = 0;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const uint64_t byte = static_cast<uint8_t>(name[i]);
    word |= std::endian::native == std::endian::little ? byte << (8 * i) : byte << (56 - 8 * i);
  }
  return word;
}

// The built-in names are short: a compare of one word each.
bool isBuiltIn(const ScopeName& name, std::string_view builtIn) {
  static_assert(rndName.size() <= 8 && timerName.size() <= 8);
  return name.size() == builtIn.size() && name.firstWord() == firstWordOf(builtIn);
}

}  // namespace

uint32_t slotsWithTagByByte(const uint64_t (&tags)[2], uint8_t tag) {
  uint32_t slots = 0;
  for (int slot = 0; slot < 16; ++slot) {
    if ((tags[slot / 8] >> (8 * (slot % 8)) & 0xFF) == tag) slots |= uint32_t{1} << slot;
  }
  return slots;
}

// One compare of all sixteen bytes: on a little-endian machine the bytes
// lie in memory in the order of their slots.
uint32_t slotsWithTag(const uint64_t (&tags)[2], uint8_t tag) {
  if constexpr (std::endian::native == std::endian::little) {
    return sixteenEqualTo(reinterpret_cast<const char*>(tags), static_cast<char>(tag));
  } else {
    return slotsWithTagByByte(tags, tag);
  }
}

// Eight bytes at a time; the last, shorter word is read into zeros and
// written out whole, which the buffer has room for.
void ScopeName::takeLongName(std::string_view name) {
  char* out = buffer_;
  if (size_ > inlineBytes) {
    spill_ = std::make_unique<char[]>((size_ + 7) & ~std::size_t{7});
    out = spill_.get();
  }
  data_ = out;
  uint64_t hash = size_;
  std::size_t at = 0;
  for (; at + 8 <= size_; at += 8) {
    const uint64_t word = lowerBytesOfWord(wordAt(name.data() + at));
    std::memcpy(out + at, &word, 8);
    hash = mixWord(hash, word);
  }
  if (at < size_) {
    const uint64_t word = lowerBytesOfWord(leadingBytes(name.data() + at, size_ - at));
    std::memcpy(out + at, &word, 8);
    hash = mixWord(hash, word);
  }
  hash_ = static_cast<uint32_t>(finishHash(hash));
}

Variable& VariableList::append(double value, std::string_view name, uint32_t hash) {
  if (size_ == chunks_.size() * chunkSize) addChunk();
  // Built in its place: the name's bytes are copied once.
  Variable* entry =
      ::new (&chunks_[size_ >> chunkShift][size_ & chunkMask]) Variable{value, VariableName(name)};
  hashChunks_[size_ >> chunkShift][size_ & chunkMask] = hash;
  ++size_;
  return *entry;
}

// Room in both lists first, so that nothing is lost if an allocation fails.
void VariableList::addChunk() {
  chunks_.reserve(chunks_.size() + 1);
  hashChunks_.reserve(hashChunks_.size() + 1);
  // Left uninitialised: a slot is written when its entry is added.
  std::unique_ptr<uint32_t[]> hashes(new uint32_t[chunkSize]);
  chunks_.push_back(std::allocator<Variable>().allocate(chunkSize));
  hashChunks_.push_back(std::move(hashes));
}

void VariableList::clear() {
  for (std::size_t at = 0; at < size_; ++at) std::destroy_at(&(*this)[at]);
  for (Variable* chunk : chunks_) std::allocator<Variable>().deallocate(chunk, chunkSize);
  chunks_.clear();
  hashChunks_.clear();
  size_ = 0;
}

Scope::~Scope() {
  lock.acquire();
}

void Scope::addVariable(Text& name, double value) {
  lowerInPlace(name);
  addVariable(ScopeName(name.view()), value);
}

double Scope::getValue(Text& name) {
  if (entryCount() == 0) return 0;
  lowerInPlace(name);
  return getValue(ScopeName(name.view()));
}

void Scope::setValue(Text& name, double value) {
  if (entryCount() == 0) return;
  lowerInPlace(name);
  setValue(ScopeName(name.view()), value);
}

Variable* Scope::findVariable(Text& name) {
  if (entryCount() == 0) return nullptr;
  lowerInPlace(name);
  return findVariable(ScopeName(name.view()));
}

void Scope::addVariable(const ScopeName& name, double value) {
  LockHold hold(lock);
  // Duplicates are kept: the list grows by one per declaration and the index
  // moves on to the newest entry.
  variables.append(value, name.view(), name.hash());
  nameBytes += name.size();
  indexNewest(name, count);
  __atomic_store_n(&count, count + 1, __ATOMIC_RELEASE);
}

double Scope::getValue(const ScopeName& name) {
  if (entryCount() == 0) return 0;
  // The built-ins come before the declared variables, so a variable named
  // "rnd" or "timer" is never read here.
  if (isBuiltIn(name, rndName)) return context_.random().nextRandom(1.0f);
  if (isBuiltIn(name, timerName)) return context_.clock().timerSeconds();
  // useNewestEntry, with the common case of a name of this scope written
  // out: its lock is held while the parents are searched.
  LockHold hold(lock);
  if (const Variable* entry = newestEntry(name)) return entry->value;
  double result = 0;
  if (parent != nullptr && parent->entryCount() != 0) {
    parent->useNewestEntry(name, [&](Variable& entry) { result = entry.value; });
  }
  return result;
}

void Scope::setValue(const ScopeName& name, double value) {
  if (entryCount() == 0) return;
  if (isBuiltIn(name, rndName)) context_.random().reseedRandom(value, 0);
  useNewestEntry(name, [&](Variable& entry) { entry.value = value; });
}

Variable* Scope::findVariable(const ScopeName& name) {
  if (entryCount() == 0) return nullptr;
  Variable* found = nullptr;
  useNewestEntry(name, [&](Variable& entry) { found = &entry; });
  return found;
}

// Read without the lock: an empty scope answers before locking, and the count
// only ever grows, so a scope seen non-empty stays so. The count stays a plain
// field, read and written with the compiler's atomic built-ins: std::atomic_ref,
// which is made of them, is missing from the WebAssembly build's libc++.
uint32_t Scope::entryCount() {
  return __atomic_load_n(&count, __ATOMIC_ACQUIRE);
}

namespace {

// The hash byte a bucket keeps of a name; never 0, which marks a free slot.
// (The bucket comes from the hash's low bits.)
uint8_t tagOf(uint32_t hash) {
  const uint8_t tag = static_cast<uint8_t>(hash >> 24);
  return tag != 0 ? tag : 1;
}

// Slots fill in order, so the first free one tells how many are used.
int usedSlots(const uint64_t (&tags)[2]) {
  if (const uint64_t free = zeroBytes(tags[0]); free != 0) return std::countr_zero(free) / 8;
  // The word's top four bytes stay zero: at most twelve slots.
  return 8 + std::countr_zero(zeroBytes(tags[1])) / 8;
}

// A hint that the bytes at `address` are needed soon; nothing where the
// compiler offers no such hint.
void prefetch(const void* address) {
#if defined(__GNUC__) || defined(__clang__)
  __builtin_prefetch(address, 1);
#else
  (void)address;
#endif
}

// Whether the last of the twelve slots is taken.
bool isFull(const uint64_t (&tags)[2]) {
  return (tags[1] >> 24 & 0xFF) != 0;
}

}  // namespace

std::size_t Scope::indexBytes() {
  LockHold hold(lock);
  return buckets_ == nullptr ? 0 : (bucketMask_ + 1) * sizeof(IndexBucket);
}

void Scope::prefetchNames(const uint32_t* bucketHashes, std::size_t bucketCount,
                          const uint32_t* entryHashes, std::size_t entryCount) {
  LockHold hold(lock);
  if (buckets_ == nullptr) return;
  for (std::size_t i = 0; i < bucketCount; ++i) prefetch(&buckets_[bucketHashes[i] & bucketMask_]);
  // The entry of the slot whose tag matches, and its second cache line when
  // it straddles two; the name is compared when the lookup comes.
  for (std::size_t i = 0; i < entryCount; ++i) {
    const IndexBucket& bucket = buckets_[entryHashes[i] & bucketMask_];
    const uint32_t hits = slotsWithTag(bucket.tags, tagOf(entryHashes[i]));
    if (hits == 0) {
      // A full bucket sends the lookup on to the next.
      if (isFull(bucket.tags)) prefetch(&buckets_[(entryHashes[i] + 1) & bucketMask_]);
      continue;
    }
    const auto entry =
        reinterpret_cast<uintptr_t>(&variables[bucket.places[std::countr_zero(hits)]]);
    const uintptr_t last = entry + sizeof(Variable) - 1;
    prefetch(reinterpret_cast<const void*>(entry));
    if ((entry ^ last) >= 64) prefetch(reinterpret_cast<const void*>(last));
  }
}

// The entry of the name among the slots of one bucket, or none.
inline Variable* Scope::entryInBucket(const IndexBucket& bucket, const ScopeName& name) {
  for (uint32_t hits = slotsWithTag(bucket.tags, tagOf(name.hash())); hits != 0; hits &= hits - 1) {
    Variable& entry = variables[bucket.places[std::countr_zero(hits)]];
    if (sameName(entry.name, name)) return &entry;
  }
  return nullptr;
}

// The lookup alone, apart from slotFor's search for a free slot, because
// every read and write of a variable comes here. Most names are found in
// their first bucket, or found missing there.
inline Variable* Scope::newestEntry(const ScopeName& name) {
  if (buckets_ == nullptr) return nullptr;
  const std::size_t at = name.hash() & bucketMask_;
  const IndexBucket& bucket = buckets_[at];
  if (Variable* entry = entryInBucket(bucket, name)) return entry;
  return isFull(bucket.tags) ? newestEntryAfter(name, at) : nullptr;
}

// The buckets after a full one, as far as the first that is not.
Variable* Scope::newestEntryAfter(const ScopeName& name, std::size_t full) {
  ZOPL_ASSERT(lock.isHeld());
  for (std::size_t at = (full + 1) & bucketMask_;; at = (at + 1) & bucketMask_) {
    const IndexBucket& bucket = buckets_[at];
    if (Variable* entry = entryInBucket(bucket, name)) return entry;
    if (!isFull(bucket.tags)) return nullptr;
  }
}

// The slot that holds the name (`isName` tells an entry of it), or the free
// slot where it would go; the index is never so full that there is none.
template <typename IsName>
Scope::SlotAt Scope::slotFor(uint32_t hash, IsName isName) {
  const uint8_t tag = tagOf(hash);
  for (std::size_t at = hash & bucketMask_;; at = (at + 1) & bucketMask_) {
    IndexBucket& bucket = buckets_[at];
    for (uint32_t hits = slotsWithTag(bucket.tags, tag); hits != 0; hits &= hits - 1) {
      const int slot = std::countr_zero(hits);
      if (isName(variables[bucket.places[slot]])) return {&bucket, slot, true};
    }
    if (!isFull(bucket.tags)) return {&bucket, usedSlots(bucket.tags), false};
  }
}

// Makes the entry at `place` the one its name finds. A new name that would
// fill the index beyond seven eighths makes it grow instead, which takes in
// the entry with all the others.
void Scope::indexNewest(const ScopeName& name, uint32_t place) {
  ZOPL_ASSERT(lock.isHeld());
  if (buckets_ != nullptr) {
    const SlotAt at =
        slotFor(name.hash(), [&](const Variable& entry) { return sameName(entry.name, name); });
    const std::size_t slots = (bucketMask_ + 1) * IndexBucket::slots;
    if (at.found || (std::size_t{indexedNames_} + 1) * 8 <= slots * 7) {
      fillSlot(at, name.hash(), place);
      return;
    }
  }
  growIndex();
}

void Scope::fillSlot(const SlotAt& at, uint32_t hash, uint32_t place) {
  at.bucket->places[at.slot] = place;
  if (at.found) return;
  at.bucket->tags[at.slot / 8] |= uint64_t{tagOf(hash)} << (8 * (at.slot % 8));
  ++indexedNames_;
}

// The first free slot from the hash's bucket on, for a name that has no
// slot yet.
Scope::SlotAt Scope::freeSlotFor(uint32_t hash) {
  for (std::size_t at = hash & bucketMask_;; at = (at + 1) & bucketMask_) {
    IndexBucket& bucket = buckets_[at];
    if (!isFull(bucket.tags)) return {&bucket, usedSlots(bucket.tags), false};
  }
}

// Twice the buckets, filled again from the entries in their order, the
// newest of each name last. The entries' hashes are read one after the
// other, the names only where a tag matches, and the old buckets can go
// first. While every name has been declared once only, as in many scripts,
// no name needs looking for.
void Scope::growIndex() {
  ZOPL_ASSERT(lock.isHeld());
  const bool namesDistinct = std::size_t{indexedNames_} + 1 == variables.size();
  const std::size_t buckets = buckets_ == nullptr ? 4 : (bucketMask_ + 1) * 2;
  buckets_.reset();
  buckets_.reset(new IndexBucket[buckets]);
  takePagesAhead(reinterpret_cast<char*>(buckets_.get()), buckets * sizeof(IndexBucket));
  std::memset(static_cast<void*>(buckets_.get()), 0, buckets * sizeof(IndexBucket));
  bucketMask_ = buckets - 1;
  indexedNames_ = 0;
  // Each bucket is asked for some entries ahead, so that the fetches from
  // memory overlap instead of waiting one after the other.
  constexpr std::size_t lookahead = 16;
  const std::size_t entries = variables.size();
  for (std::size_t place = 0; place < entries; ++place) {
    if (place + lookahead < entries) {
      prefetch(&buckets_[variables.hashAt(place + lookahead) & bucketMask_]);
    }
    const uint32_t hash = variables.hashAt(place);
    const VariableName& name = variables[place].name;
    const SlotAt at =
        namesDistinct ? freeSlotFor(hash)
                      : slotFor(hash, [&](const Variable& entry) { return entry.name == name; });
    fillSlot(at, hash, static_cast<uint32_t>(place));
  }
}

// Searches this scope and then outwards up to the first empty one. Each
// scope's lock is taken before its parent's and held until `use` has run, so
// an entry found in an ancestor is used under that ancestor's lock.
template <typename Use>
void Scope::useNewestEntry(const ScopeName& name, Use use) {
  LockHold hold(lock);
  if (Variable* entry = newestEntry(name)) {
    use(*entry);
    return;
  }
  if (parent != nullptr && parent->entryCount() != 0) parent->useNewestEntry(name, use);
}

}  // namespace zopl
