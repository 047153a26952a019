// Scope: a table of script variables, its index of names and its lock.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/lock.h"
#include "runtime/byte_words.h"
#include "runtime/text.h"

namespace zopl {

class RunContext;

// A variable's name, in sixteen bytes: up to fifteen in place, zero after
// the name's end, with the size in the last byte; a longer one in a block of
// its own (its size, then its bytes), pointed to from the first bytes, with
// longName in the last byte. Most names are short, so an entry is 24 bytes
// and a lookup compares two words without a second fetch.
class VariableName {
 public:
  static constexpr std::size_t inlineBytes = 15;

  VariableName() { clearBytes(); }
  explicit VariableName(std::string_view name) { take(name); }
  VariableName(const VariableName& other) { take(other.view()); }
  VariableName& operator=(const VariableName& other) {
    if (this != &other) {
      VariableName copy(other);
      std::swap(bytes_, copy.bytes_);
    }
    return *this;
  }
  ~VariableName() {
    if (isLong()) delete[] longBlock();
  }

  std::string_view view() const {
    if (!isLong()) return {bytes_, static_cast<std::size_t>(bytes_[inlineBytes])};
    std::size_t size;
    const char* block = longBlock();
    std::memcpy(&size, block, sizeof size);
    return {block + sizeof size, size};
  }
  std::string str() const { return std::string(view()); }
  operator Text() const { return Text(view()); }
  bool isLong() const { return static_cast<uint8_t>(bytes_[inlineBytes]) == longName; }
  // The two words of a short name: the first eight bytes, then the next
  // seven and the size.
  uint64_t word(int at) const {
    uint64_t word;
    std::memcpy(&word, bytes_ + 8 * at, 8);
    return word;
  }

  friend bool operator==(const VariableName& a, const VariableName& b) {
    return a.view() == b.view();
  }
  friend bool operator==(const VariableName& a, const Text& b) { return a.view() == b.view(); }

 private:
  static constexpr uint8_t longName = 0xFF;

  void clearBytes() { std::memset(bytes_, 0, sizeof bytes_); }
  char* longBlock() const {
    char* block;
    std::memcpy(&block, bytes_, sizeof block);
    return block;
  }
  void take(std::string_view name) {
    clearBytes();
    const std::size_t size = name.size();
    if (size <= inlineBytes) {
      copyBytes(bytes_, name.data(), size);
      bytes_[inlineBytes] = static_cast<char>(size);
      return;
    }
    char* block = new char[sizeof size + size];
    std::memcpy(block, &size, sizeof size);
    std::memcpy(block + sizeof size, name.data(), size);
    std::memcpy(bytes_, &block, sizeof block);
    bytes_[inlineBytes] = static_cast<char>(longName);
  }

  alignas(8) char bytes_[16];
};

struct Variable {
  double value = 0;
  VariableName name;  // always lower case
};

// A name lower-cased and hashed (nameHash) in one pass over its bytes, into
// a buffer of its own: a lookup needs no copy of the caller's text, and a
// declaration hashes its name once for the test and the add. The hash serves
// every scope on the way out.
class ScopeName {
 public:
  // Most names are one word; the longer ones are taken apart from them, so
  // that the one-word path stays small, and inline.
  explicit ScopeName(std::string_view name) : data_(buffer_), size_(name.size()) {
    if (size_ > 8) {
      takeLongName(name);
      return;
    }
    const uint64_t word = lowerBytesOfWord(leadingBytes(name.data(), size_));
    std::memcpy(buffer_, &word, 8);
    hash_ = nameHashing::shortNameHash(size_, word);
  }
  ScopeName(const ScopeName&) = delete;
  ScopeName& operator=(const ScopeName&) = delete;

  std::string_view view() const { return {data_, size_}; }
  const char* data() const { return data_; }
  std::size_t size() const { return size_; }
  uint32_t hash() const { return hash_; }
  // The first eight bytes, zero after the name's end.
  uint64_t firstWord() const {
    uint64_t word;
    std::memcpy(&word, data_, 8);
    return word;
  }
  // Bytes 8 to 15 of a name of 9 to 15, zero after its end.
  uint64_t secondWord() const {
    uint64_t word;
    std::memcpy(&word, data_ + 8, 8);
    return word;
  }

 private:
  // Room for the names scripts use, whole words of 8 bytes.
  static constexpr std::size_t inlineBytes = 56;

  // Apart from the constructor, which most names pass through in a few steps.
  [[gnu::noinline]] void takeLongName(std::string_view name);

  const char* data_;
  std::size_t size_;
  uint32_t hash_;
  std::unique_ptr<char[]> spill_;  // for a longer name
  alignas(8) char buffer_[inlineBytes];
};

// The slots of a scope index bucket's tags (slot s in byte s % 8 of word
// s / 8) that hold `tag`, as bit s of the answer. The second form looks at
// one byte at a time; the first gives the same with the machine's vector
// compare where it has one.
uint32_t slotsWithTag(const uint64_t (&tags)[2], uint8_t tag);
uint32_t slotsWithTagByByte(const uint64_t (&tags)[2], uint8_t tag);

// The entries of a scope in the order of declaration, in chunks of a fixed
// power-of-two size: an entry never moves once added (a host thread may
// hold the one findVariable gave it while others are added), and entry i is
// found with a shift and a mask.
class VariableList {
 public:
  template <typename List, typename Entry>
  class Iterator {
   public:
    Iterator(List* list, std::size_t at) : list_(list), at_(at) {}
    Entry& operator*() const { return (*list_)[at_]; }
    Entry* operator->() const { return &(*list_)[at_]; }
    Iterator& operator++() {
      ++at_;
      return *this;
    }
    bool operator==(const Iterator& other) const = default;

   private:
    List* list_;
    std::size_t at_;
  };

  VariableList() = default;
  ~VariableList() { clear(); }
  VariableList(const VariableList&) = delete;
  VariableList& operator=(const VariableList&) = delete;

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  Variable& operator[](std::size_t at) { return chunks_[at >> chunkShift][at & chunkMask]; }
  const Variable& operator[](std::size_t at) const {
    return chunks_[at >> chunkShift][at & chunkMask];
  }
  Variable& back() { return (*this)[size_ - 1]; }
  const Variable& back() const { return (*this)[size_ - 1]; }
  Iterator<VariableList, Variable> begin() { return {this, 0}; }
  Iterator<VariableList, Variable> end() { return {this, size_}; }
  Iterator<const VariableList, const Variable> begin() const { return {this, 0}; }
  Iterator<const VariableList, const Variable> end() const { return {this, size_}; }

  // Each entry's name hash (ScopeName::hash) is kept beside it, so that the
  // scope's index can grow without hashing the names again.
  Variable& append(double value, std::string_view name, uint32_t hash);
  uint32_t hashAt(std::size_t at) const { return hashChunks_[at >> chunkShift][at & chunkMask]; }
  void clear();

 private:
  // 1,024 entries of 24 bytes: a chunk costs little in a small script, and
  // a million entries need a thousand chunks.
  static constexpr unsigned chunkShift = 10;
  static constexpr std::size_t chunkSize = std::size_t{1} << chunkShift;
  static constexpr std::size_t chunkMask = chunkSize - 1;

  void addChunk();

  // Raw storage; an entry is constructed when it is added.
  std::vector<Variable*> chunks_;
  std::vector<std::unique_ptr<uint32_t[]>> hashChunks_;
  std::size_t size_ = 0;
};

// A table of script variables: entries in the order of declaration, a link to
// the enclosing scope and a lock of its own. The newest entry of a name wins,
// scope by scope outwards; "rnd" and "timer" are built in. Each operation
// lower-cases the caller's own name text; the forms that take a ScopeName
// leave the caller's text alone. A run's scopes are a ScopeChain
// (scope_chain.h), which owns them. The built-ins answer from the scope's
// run context.
class Scope {
 public:
  // An inner scope, in its parent's run context.
  explicit Scope(Scope& parent) : Scope(&parent, parent.context_) {}
  Scope(Scope* parent, RunContext& context) : parent(parent), context_(context) {}
  // Waits for an operation in progress to end; the parent is not touched.
  ~Scope();
  Scope(const Scope&) = delete;
  Scope& operator=(const Scope&) = delete;

  void addVariable(Text& name, double value);
  double getValue(Text& name);
  void setValue(Text& name, double value);
  // The entry stays valid while the scope lives.
  Variable* findVariable(Text& name);

  void addVariable(const ScopeName& name, double value);
  double getValue(const ScopeName& name);
  void setValue(const ScopeName& name, double value);
  Variable* findVariable(const ScopeName& name);

  // Bytes of memory the index takes: past what the processor's caches hold,
  // a lookup waits on memory unless its bucket was asked for beforehand.
  std::size_t indexBytes();
  // Hints for names that lines still to run will look up, by their hashes
  // (ScopeName::hash): their index buckets are fetched, and the entries of
  // names whose buckets came earlier. Nothing is read or written but the
  // index; a wrong or stale hash costs a fetch and nothing else.
  void prefetchNames(const uint32_t* bucketHashes, std::size_t bucketCount,
                     const uint32_t* entryHashes, std::size_t entryCount);

  VariableList variables;
  uint32_t count = 0;
  std::size_t nameBytes = 0;  // of every entry's name
  Scope* const parent;
  // Guards `variables`, `nameBytes` and the index: each operation takes it,
  // a scope's before its parent's and never the other way, and a caller
  // that keeps an entry (findVariable) uses it with the lock held. `count`
  // is written with it held and read without: it only grows.
  Lock lock;

 private:
  RunContext& context_;

  uint32_t entryCount();
  // Inside each use of useNewestEntry, so that a lookup is one call.
  [[gnu::always_inline]] inline Variable* newestEntry(const ScopeName& name);
  [[gnu::noinline]] Variable* newestEntryAfter(const ScopeName& name, std::size_t full);
  template <typename Use>
  void useNewestEntry(const ScopeName& name, Use use);

  // Each name's newest entry in `variables`, so that a lookup gives what a
  // full scan would without costing one. Buckets of one cache line each
  // hold up to twelve names as a byte of the hash (0 for a free slot) and
  // the entry's place; slots fill in order, and a name goes to the next
  // bucket only when its own is full, so a lookup ends at the first bucket
  // with a free slot. Mostly one cache line a lookup, at five and a third
  // bytes a slot.
  // Made all zeros (every slot free) by growIndex, which takes a large
  // index's pages in one call before it writes them.
  struct alignas(64) IndexBucket {
    static constexpr int slots = 12;
    uint64_t tags[2];  // slot i in byte i % 8 of word i / 8
    uint32_t places[slots];
  };
  struct SlotAt {
    IndexBucket* bucket;
    int slot;
    bool found;
  };
  [[gnu::always_inline]] inline Variable* entryInBucket(const IndexBucket& bucket,
                                                        const ScopeName& name);
  template <typename IsName>
  SlotAt slotFor(uint32_t hash, IsName isName);
  SlotAt freeSlotFor(uint32_t hash);
  void indexNewest(const ScopeName& name, uint32_t place);
  void fillSlot(const SlotAt& at, uint32_t hash, uint32_t place);
  void growIndex();

  std::unique_ptr<IndexBucket[]> buckets_;
  std::size_t bucketMask_ = 0;
  uint32_t indexedNames_ = 0;
};

}  // namespace zopl
