// Tests of Scope: declarations, lookups, the index and the chain of scopes.
#include "engine/scope.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/run_context.h"
#include "engine/scope_chain.h"
#include "runtime/clock.h"
#include "runtime/random.h"
#include "support/fixed_clock.h"

namespace zopl {
namespace {

// Which of the watched scopes are freed on this thread, in order. Fixed
// arrays, because growing a vector here would itself free memory.
struct FreedScopes {
  std::array<const void*, 8> watched{};
  std::array<const void*, 8> addresses{};
  std::size_t count = 0;

  void note(const void* memory) {
    for (const void* scope : watched) {
      if (scope != nullptr && scope == memory && count < addresses.size()) {
        addresses[count++] = memory;
      }
    }
  }
};
thread_local FreedScopes* freedScopes = nullptr;

}  // namespace
}  // namespace zopl

// The sized form is what `delete` on a Scope calls; everything passes on to
// the library's own unsized form, which is therefore not replaced.
#ifndef __clang__
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wsized-deallocation"
#endif
void operator delete(void* memory, std::size_t size) noexcept {
  if (zopl::freedScopes != nullptr && size == sizeof(zopl::Scope)) zopl::freedScopes->note(memory);
  ::operator delete(memory);
}
#ifndef __clang__
#pragma GCC diagnostic pop
#endif

namespace zopl {
namespace {

constexpr double clockReading = 4242.125;

// The first number after a reseed, drawn on a service of its own.
double firstDrawAfterSeed(double seed) {
  Clock clock;
  RandomService service(clock);
  service.reseedRandom(seed, 0);
  return service.nextRandom(1.0f);
}
const double firstDrawOfARun = 1417766733 * 0x1p-32;

// Each test's scopes live in a run context of their own, on a fixed clock.
class ScopeTest : public ::testing::Test {
 protected:
  static void add(Scope& scope, const char* name, double value) {
    Text text(name);
    scope.addVariable(text, value);
  }
  static double get(Scope& scope, const char* name) {
    Text text(name);
    return scope.getValue(text);
  }
  static void set(Scope& scope, const char* name, double value) {
    Text text(name);
    scope.setValue(text, value);
  }
  static Variable* find(Scope& scope, const char* name) {
    Text text(name);
    return scope.findVariable(text);
  }
  static std::vector<double> values(const Scope& scope) {
    std::vector<double> result;
    for (const Variable& entry : scope.variables) result.push_back(entry.value);
    return result;
  }

  RunContext context{nullptr, std::make_unique<FixedClock>(clockReading)};
};

TEST_F(ScopeTest, CreatedEmptyWithItsParent) {
  Scope outer(nullptr, context);
  Scope inner(outer);
  EXPECT_EQ(outer.count, 0u);
  EXPECT_TRUE(outer.variables.empty());
  EXPECT_EQ(outer.parent, nullptr);
  EXPECT_EQ(inner.parent, &outer);
}

// An empty scope answers at once: built-ins read 0, "rnd" is not reseeded,
// the parent is not asked and the caller's text stays as it was.
TEST_F(ScopeTest, EmptyScopeAnswersNothingAndLeavesTheNameAlone) {
  const char* names[] = {"rnd", "RND", "timer", "Timer", "X", "y"};
  Scope parent(nullptr, context);
  add(parent, "x", 1);
  add(parent, "y", 2);
  Scope empty(parent);
  for (const char* original : names) {
    Text name(original);
    EXPECT_EQ(empty.getValue(name), 0.0) << original;
    EXPECT_EQ(name, Text(original));
    empty.setValue(name, 5);
    EXPECT_EQ(name, Text(original));
    EXPECT_EQ(empty.findVariable(name), nullptr) << original;
    EXPECT_EQ(name, Text(original));
  }
  EXPECT_EQ(values(parent), (std::vector<double>{1, 2}));
  EXPECT_EQ(empty.count, 0u);
  // No draw and no reseed happened: the run's first number is still to come.
  EXPECT_EQ(context.random().lastRandom(), 0.0);
  EXPECT_EQ(context.random().nextRandom(1.0f), firstDrawOfARun);
}

TEST_F(ScopeTest, CallersTextIsLowerCasedExactlyWhenTheScopeIsSearched) {
  enum class Operation { add, get, set, find };
  struct Case {
    Operation operation;
    bool scopeHasEntries;
    const char* name;
    const char* after;
  };
  const Case cases[] = {
      {Operation::add, false, "SomeVar", "somevar"},
      {Operation::add, true, "SomeVar", "somevar"},
      {Operation::get, false, "SomeVar", "SomeVar"},
      {Operation::get, true, "SomeVar", "somevar"},
      {Operation::get, true, "UNKNOWN", "unknown"},
      {Operation::get, true, "RND", "rnd"},
      {Operation::set, false, "SomeVar", "SomeVar"},
      {Operation::set, true, "SomeVar", "somevar"},
      {Operation::set, true, "TIMER", "timer"},
      {Operation::find, false, "SomeVar", "SomeVar"},
      {Operation::find, true, "SomeVar", "somevar"},
      {Operation::find, true, "X;\xC4Z", "x;\xC4z"},  // only A to Z change
  };
  for (const Case& c : cases) {
    Scope scope(nullptr, context);
    if (c.scopeHasEntries) add(scope, "other", 1);
    Text name(c.name);
    switch (c.operation) {
      case Operation::add:
        scope.addVariable(name, 3);
        break;
      case Operation::get:
        scope.getValue(name);
        break;
      case Operation::set:
        scope.setValue(name, 3);
        break;
      case Operation::find:
        scope.findVariable(name);
        break;
    }
    EXPECT_EQ(name, Text(c.after)) << static_cast<int>(c.operation) << " " << c.name;
  }
}

TEST_F(ScopeTest, AddKeepsTheLowerCasedNameAndGrowsByOne) {
  Scope scope(nullptr, context);
  add(scope, "SomeVar", 1.5);
  add(scope, "rnd", 2);
  add(scope, "", 3);
  ASSERT_EQ(scope.count, 3u);
  ASSERT_EQ(scope.variables.size(), 3u);
  EXPECT_EQ(scope.variables[0].name, Text("somevar"));
  EXPECT_EQ(scope.variables[0].value, 1.5);
  EXPECT_EQ(scope.variables[1].name, Text("rnd"));
  EXPECT_EQ(scope.variables[2].name, Text(""));
  EXPECT_EQ(get(scope, ""), 3.0);
}

TEST_F(ScopeTest, BuiltInsInAnyCaseOnceTheScopeHasAnEntry) {
  Scope scope(nullptr, context);
  add(scope, "x", 1);
  EXPECT_EQ(get(scope, "RND"), firstDrawOfARun);
  EXPECT_EQ(get(scope, "Rnd"), 1413209507 * 0x1p-32);
  EXPECT_EQ(get(scope, "rnd"), 2286996103 * 0x1p-32);
  EXPECT_EQ(get(scope, "TIMER"), clockReading);
  EXPECT_EQ(get(scope, "Timer"), clockReading);
  EXPECT_EQ(find(scope, "RND"), nullptr);
  EXPECT_EQ(find(scope, "timer"), nullptr);
}

TEST_F(ScopeTest, AssigningRndReseeds) {
  Scope scope(nullptr, context);
  add(scope, "x", 1);
  set(scope, "RND", 9);
  EXPECT_EQ(get(scope, "rnd"), firstDrawAfterSeed(9));
  EXPECT_EQ(values(scope), (std::vector<double>{1}));
}

// Reads and writes reach the newest entry of a name; older ones keep their value.
TEST_F(ScopeTest, DuplicatesTheNewestEntryWins) {
  Scope scope(nullptr, context);
  add(scope, "X", 1);
  add(scope, "y", 5);
  add(scope, "x", 2);
  ASSERT_EQ(scope.count, 3u);
  EXPECT_EQ(scope.variables[0].name, Text("x"));
  EXPECT_EQ(scope.variables[2].name, Text("x"));
  EXPECT_EQ(get(scope, "x"), 2.0);
  set(scope, "x", 7);
  EXPECT_EQ(values(scope), (std::vector<double>{1, 5, 7}));
  EXPECT_EQ(get(scope, "X"), 7.0);
  EXPECT_EQ(find(scope, "X"), &scope.variables[2]);
  add(scope, "x", 8);
  EXPECT_EQ(find(scope, "x"), &scope.variables[3]);
  EXPECT_EQ(get(scope, "x"), 8.0);
}

// A name declared twice, before or between the growths of the index, and
// then new names one at a time through several growths: after each of them
// the newest entry of the name is still the one found. (The index starts at
// 48 slots and doubles when a name would fill it beyond seven eighths.)
TEST_F(ScopeTest, TheNewestEntryWinsThroughEachGrowthOfTheIndex) {
  for (int before : {0, 1, 41, 42, 43, 83, 84, 167, 168}) {
    Scope scope(nullptr, context);
    for (int i = 0; i < before; ++i) add(scope, ("early" + std::to_string(i)).c_str(), -1);
    add(scope, "a", 1);
    add(scope, "A", 2);
    const Variable* newest = &scope.variables.back();
    for (int i = 0; i < 700; ++i) {
      add(scope, ("late" + std::to_string(i)).c_str(), i);
      ASSERT_EQ(find(scope, "a"), newest) << before << " names before, " << i + 1 << " after";
      ASSERT_EQ(get(scope, "a"), 2.0) << before << " names before, " << i + 1 << " after";
    }
  }
}

TEST_F(ScopeTest, DeclaredBuiltInNames) {
  Scope scope(nullptr, context);
  add(scope, "rnd", 5);
  add(scope, "timer", 6);
  // Reading still gives the built-ins.
  EXPECT_EQ(get(scope, "rnd"), firstDrawOfARun);
  EXPECT_EQ(get(scope, "timer"), clockReading);
  // Writing "rnd" reseeds and also sets the declared variable; "timer" is plain.
  set(scope, "rnd", 9);
  set(scope, "timer", 3);
  EXPECT_EQ(values(scope), (std::vector<double>{9, 3}));
  EXPECT_EQ(get(scope, "rnd"), firstDrawAfterSeed(9));
  EXPECT_EQ(get(scope, "timer"), clockReading);
  EXPECT_EQ(find(scope, "rnd"), &scope.variables[0]);
  EXPECT_EQ(find(scope, "TIMER"), &scope.variables[1]);
}

TEST_F(ScopeTest, UndeclaredNamesAndWholeNameComparison) {
  Scope scope(nullptr, context);
  add(scope, "x;", 1);
  add(scope, "\"y\"", 2);
  const char* undeclared[] = {"x", "x; ", " x;", "y", "\"y", "z"};
  for (const char* name : undeclared) {
    EXPECT_EQ(get(scope, name), 0.0) << name;
    EXPECT_EQ(find(scope, name), nullptr) << name;
    set(scope, name, 9);
  }
  EXPECT_EQ(values(scope), (std::vector<double>{1, 2}));
  EXPECT_EQ(get(scope, "X;"), 1.0);
  EXPECT_EQ(get(scope, "\"Y\""), 2.0);
}

// Searching goes outwards and stops at the first scope without entries.
TEST_F(ScopeTest, ChainsOfScopes) {
  struct Case {
    const char* description;
    std::vector<std::vector<const char*>> names;  // innermost scope first
    const char* probe;
    int owner;  // index of the scope whose entry answers, or -1
  };
  const Case cases[] = {
      {"child with entries reaches the parent", {{"a"}, {"y"}}, "y", 1},
      {"child's own entry shadows the parent's", {{"y"}, {"y"}}, "Y", 0},
      {"child without entries hides the parent", {{}, {"y"}}, "y", -1},
      {"reaches the grandparent", {{"a"}, {"b"}, {"y"}}, "y", 2},
      {"an empty middle scope hides the grandparent", {{"a"}, {}, {"y"}}, "y", -1},
      {"nearest ancestor wins", {{"a"}, {"y"}, {"y"}}, "y", 1},
      {"nobody has it", {{"a"}, {"b"}}, "y", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    std::vector<std::unique_ptr<Scope>> chain(c.names.size());
    for (std::size_t i = c.names.size(); i-- > 0;) {
      chain[i] =
          std::make_unique<Scope>(i + 1 < chain.size() ? chain[i + 1].get() : nullptr, context);
      for (const char* name : c.names[i]) add(*chain[i], name, 10.0 + static_cast<double>(i));
    }
    Scope& inner = *chain[0];
    Variable* expected = nullptr;
    if (c.owner >= 0) {
      auto& owner = chain[c.owner]->variables;
      expected = &owner.back();
    }
    EXPECT_EQ(find(inner, c.probe), expected);
    EXPECT_EQ(get(inner, c.probe), c.owner >= 0 ? 10.0 + c.owner : 0.0);
    set(inner, c.probe, 4);
    if (expected != nullptr) {
      EXPECT_EQ(expected->value, 4.0);
    }
    EXPECT_EQ(get(inner, c.probe), c.owner >= 0 ? 4.0 : 0.0);
    for (std::size_t i = 0; i < chain.size(); ++i) {
      for (const Variable& entry : chain[i]->variables) {
        if (&entry != expected) {
          EXPECT_EQ(entry.value, 10.0 + static_cast<double>(i));
        }
      }
    }
  }
}

// What the lookups must agree with: every entry visited from first to last,
// the last match kept, then the parent, stopping at an empty scope.
const Variable* fullScan(const Scope& scope, const Text& lowerName) {
  for (const Scope* s = &scope; s != nullptr && s->count != 0; s = s->parent) {
    const Variable* match = nullptr;
    for (const Variable& entry : s->variables) {
      if (textCompare(entry.name, lowerName) == 0) match = &entry;
    }
    if (match != nullptr) return match;
  }
  return nullptr;
}

TEST_F(ScopeTest, LookupsAgreeWithAFullScan) {
  std::mt19937 random(7);
  Scope outer(nullptr, context);
  Scope inner(outer);
  const char* names[] = {"a", "B", "c", "D", "e", "rnd", "Timer", "f;", "g"};
  auto pickName = [&] { return Text(names[random() % std::size(names)]); };
  for (int step = 0; step < 3000; ++step) {
    Scope& scope = random() % 3 == 0 ? outer : inner;
    Text name = pickName();
    const double value = step;
    switch (random() % 4) {
      case 0:
        scope.addVariable(name, value);
        break;
      case 1: {
        Text lower = textToLower(name);
        const Variable* expected = fullScan(scope, lower);
        EXPECT_EQ(scope.findVariable(name), expected) << lower.view();
        break;
      }
      case 2: {
        Text lower = textToLower(name);
        const Variable* expected = fullScan(scope, lower);
        double got = scope.getValue(name);
        if (lower.view() != "rnd" && lower.view() != "timer") {
          EXPECT_EQ(got, expected != nullptr ? expected->value : 0.0) << lower.view();
        }
        break;
      }
      case 3: {
        Text lower = textToLower(name);
        Variable* expected = const_cast<Variable*>(fullScan(scope, lower));
        scope.setValue(name, value);
        if (expected != nullptr) {
          EXPECT_EQ(expected->value, value);
        }
        break;
      }
    }
  }
  EXPECT_EQ(outer.count, outer.variables.size());
  EXPECT_EQ(inner.count, inner.variables.size());
}

// Enough distinct names that the index grows several times over and names
// share slots, the empty name and a long one among them.
TEST_F(ScopeTest, LookupsAgreeWithAFullScanAcrossManyNames) {
  std::mt19937 random(11);
  std::vector<std::string> pool{"", std::string(300, 'L')};
  for (int i = 0; i < 1500; ++i) pool.push_back("Name" + std::to_string(i));
  Scope scope(nullptr, context);
  for (int step = 0; step < 6000; ++step) {
    Text name(pool[random() % pool.size()]);
    scope.addVariable(name, step);
  }
  for (const std::string& each : pool) {
    Text name(each);
    const Variable* found = scope.findVariable(name);
    EXPECT_EQ(found, fullScan(scope, textToLower(Text(each)))) << each;
  }
}

// Names of every length up to past the longest kept in a ScopeName's own
// buffer, with capitals, bytes from 128 up and zero bytes at every place:
// each operation finds what a full scan finds, through a Text and through
// a ScopeName, and the ScopeName form leaves the probe's text alone.
TEST_F(ScopeTest, LookupsAgreeWithAFullScanForNamesOfEveryLength) {
  std::mt19937 random(5);
  const char alphabet[] = {'a', 'A', 'z', 'Z', '@', '[', '`', '{', '\0', '\x80', '\xC1', '\xFF'};
  auto randomName = [&] {
    std::string name(random() % 70, ' ');
    for (char& c : name) c = alphabet[random() % std::size(alphabet)];
    return name;
  };
  std::vector<std::string> pool;
  for (int i = 0; i < 400; ++i) pool.push_back(randomName());
  // Names that differ only in case, or only in their length of zero bytes.
  for (const char* name : {"ab", "AB", "aB", "ab\0", "ab\0\0"}) pool.emplace_back(name);
  pool.emplace_back(std::string("\0", 1));
  Scope scope(nullptr, context);
  for (int step = 0; step < 3000; ++step) {
    const std::string& picked = pool[random() % pool.size()];
    if (random() % 2 == 0) {
      Text name(picked);
      scope.addVariable(name, step);
      ASSERT_EQ(name, textToLower(Text(picked)));
      continue;
    }
    const Text lower = textToLower(Text(picked));
    const Variable* expected = fullScan(scope, lower);
    const ScopeName probe(picked);
    ASSERT_EQ(probe.view(), lower.view());
    EXPECT_EQ(scope.findVariable(probe), expected) << step;
    Text name(picked);
    EXPECT_EQ(scope.findVariable(name), expected) << step;
    if (lower.view() != "rnd" && lower.view() != "timer") {
      EXPECT_EQ(scope.getValue(probe), expected != nullptr ? expected->value : 0.0) << step;
    }
  }
}

// Names that differ from each other in one byte only, at every place of
// every length around those an entry keeps in place, or only in their
// length, and many that share their first eight bytes and their length, so
// that some share a bucket and a tag too: each is its own entry, and each
// entry keeps its bytes through a copy of it.
TEST_F(ScopeTest, NamesThatDifferInOneByteOrInLengthAreEntriesOfTheirOwn) {
  std::vector<std::string> pool;
  for (std::size_t length : {9, 10, 11, 12, 15, 16, 20}) {
    const std::size_t width = length - 8;
    for (int i = 0; i < 1500 && std::to_string(i).size() <= width; ++i) {
      const std::string digits = std::to_string(i);
      pool.push_back("samefirs" + std::string(width - digits.size(), '0') + digits);
    }
  }
  for (std::size_t length = 0; length <= 24; ++length) {
    const std::string base(length, 'q');
    pool.push_back(base);
    for (std::size_t at = 0; at < length; ++at) {
      for (char other : {'r', '\0'}) {
        std::string name = base;
        name[at] = other;
        pool.push_back(name);
      }
    }
  }
  Scope scope(nullptr, context);
  for (std::size_t i = 0; i < pool.size(); ++i) {
    Text name(pool[i]);
    scope.addVariable(name, static_cast<double>(i));
  }
  ASSERT_EQ(scope.variables.size(), pool.size());
  for (std::size_t i = 0; i < pool.size(); ++i) {
    const Variable* found = scope.findVariable(ScopeName(pool[i]));
    ASSERT_NE(found, nullptr) << i;
    EXPECT_EQ(found->value, static_cast<double>(i)) << pool[i].size();
    EXPECT_EQ(found->name.view(), pool[i]);
    Variable copy = *found;
    EXPECT_EQ(copy.name.view(), pool[i]);
    copy = scope.variables[0];
    EXPECT_EQ(copy.name.view(), pool[0]);
  }
}

// Distinct names for a long while, through several growths of the index,
// then names declared again, through more growths.
TEST_F(ScopeTest, LookupsAgreeWithAFullScanWhenNamesRepeatOnlyLate) {
  Scope scope(nullptr, context);
  auto nameOf = [](int i) { return "n" + std::to_string(i); };
  for (int i = 0; i < 3000; ++i) add(scope, nameOf(i).c_str(), i);
  for (int i = 0; i < 6000; i += 2) add(scope, nameOf(i).c_str(), -i);
  for (int i = 0; i < 6001; i += 7) {
    const std::string name = nameOf(i);
    ASSERT_EQ(find(scope, name.c_str()), fullScan(scope, Text(name))) << name;
  }
}

// Lower-casing eight bytes at once agrees with lowerByte for every byte in
// every place of the word, whatever its neighbours.
TEST_F(ScopeTest, WordLowerCasingAgreesWithLowerByte) {
  for (int byte = 0; byte < 256; ++byte) {
    for (int place = 0; place < 8; ++place) {
      for (uint8_t neighbour : {0x00, 0x41, 0x5A, 0x7F, 0x80, 0xDA, 0xFF}) {
        uint8_t bytes[8];
        std::fill(std::begin(bytes), std::end(bytes), neighbour);
        bytes[place] = static_cast<uint8_t>(byte);
        uint64_t word;
        std::memcpy(&word, bytes, 8);
        word = lowerBytesOfWord(word);
        uint8_t lowered[8];
        std::memcpy(lowered, &word, 8);
        for (int i = 0; i < 8; ++i) {
          ASSERT_EQ(lowered[i], static_cast<uint8_t>(lowerByte(static_cast<char>(bytes[i]))))
              << "byte " << byte << " at " << place << " beside " << int{neighbour};
        }
      }
    }
  }
}

// The vector compare of a bucket's tags agrees with looking at each byte,
// for every tag, on tags that repeat, are free (0) or use the top bit.
TEST_F(ScopeTest, TagCompareAgreesWithOneByteAtATime) {
  std::mt19937_64 random(3);
  const uint8_t tagValues[] = {0x00, 0x01, 0x7F, 0x80, 0xFE, 0xFF};
  for (int round = 0; round < 2000; ++round) {
    uint64_t tags[2] = {0, 0};
    for (int slot = 0; slot < 16; ++slot) {
      const uint64_t tag =
          round % 2 == 0 ? tagValues[random() % std::size(tagValues)] : random() & 0xFF;
      tags[slot / 8] |= tag << (8 * (slot % 8));
    }
    for (int tag = 0; tag < 256; ++tag) {
      ASSERT_EQ(slotsWithTag(tags, static_cast<uint8_t>(tag)),
                slotsWithTagByByte(tags, static_cast<uint8_t>(tag)))
          << std::hex << tags[0] << " " << tags[1] << " tag " << tag;
    }
  }
  const uint64_t oneTagInSlotNine[2] = {0, uint64_t{0x5A} << 8};
  EXPECT_EQ(slotsWithTagByByte(oneTagInSlotNine, 0x5A), 1u << 9);
}

// A ScopeName holds the lower-cased bytes, and names that differ only in
// case hash alike, at every length around the word and buffer sizes.
TEST_F(ScopeTest, ScopeNamesOfEveryLength) {
  for (std::size_t length = 0; length <= 130; ++length) {
    std::string mixed(length, ' '), lower(length, ' ');
    for (std::size_t i = 0; i < length; ++i) {
      mixed[i] = static_cast<char>(i % 2 == 0 ? 'A' + i % 26 : 'a' + i % 26);
      lower[i] = static_cast<char>('a' + i % 26);
    }
    const ScopeName fromMixed(mixed), fromLower(lower);
    EXPECT_EQ(fromMixed.view(), lower) << length;
    EXPECT_EQ(fromMixed.hash(), fromLower.hash()) << length;
    EXPECT_EQ(nameHash(mixed), fromLower.hash()) << length;
  }
}

// Hints of any hashes, stale or made up, change no lookup: the index is
// only read, within its bounds (which the sanitizer build checks).
TEST_F(ScopeTest, PrefetchHintsChangeNoLookup) {
  Scope scope(nullptr, context);
  constexpr int names = 40000;
  for (int i = 0; i < names; ++i) add(scope, ("n" + std::to_string(i)).c_str(), i);
  std::mt19937 random(7);
  std::vector<uint32_t> hashes;
  for (int i = 0; i < 64; ++i) hashes.push_back(static_cast<uint32_t>(random()));
  for (int i = 0; i < 64; ++i) hashes.push_back(ScopeName("n" + std::to_string(i * 601)).hash());
  scope.prefetchNames(hashes.data(), hashes.size(), hashes.data(), hashes.size());
  EXPECT_GE(scope.indexBytes(), std::size_t{names} * 4);
  for (int i = 0; i < names; i += 7) {
    EXPECT_EQ(get(scope, ("N" + std::to_string(i)).c_str()), i);
  }
  EXPECT_EQ(scope.variables.size(), std::size_t{names});
}

// An entry that a lookup handed out stays where it is, with its value,
// while many more are declared and the index grows under it.
TEST_F(ScopeTest, EntriesStayInPlaceWhileOthersAreAdded) {
  Scope scope(nullptr, context);
  add(scope, "first", 1.5);
  Variable* first = find(scope, "first");
  ASSERT_NE(first, nullptr);
  for (int i = 0; i < 5000; ++i) add(scope, ("v" + std::to_string(i)).c_str(), i);
  EXPECT_EQ(find(scope, "FIRST"), first);
  EXPECT_EQ(first->value, 1.5);
  EXPECT_EQ(first->name, Text("first"));
  EXPECT_EQ(&scope.variables[0], first);
  EXPECT_EQ(find(scope, "v4999"), &scope.variables.back());
  EXPECT_EQ(scope.variables.size(), 5001u);
}

// A run's chain frees each of its scopes once, the farthest first and the
// current one last; a chain of the global scope alone frees that one. Each
// scope the chain enters is inside the one before it.
TEST_F(ScopeTest, AChainIsTakenDownTheFarthestFirst) {
  for (int chainLength : {1, 2, 3, 5}) {
    SCOPED_TRACE(chainLength);
    auto chain = std::make_unique<ScopeChain>(context);
    std::vector<Scope*> scopes{&chain->global()};  // outermost first
    for (int i = 1; i < chainLength; ++i) scopes.push_back(&chain->enter());
    EXPECT_EQ(scopes.front()->parent, nullptr);
    for (int i = 1; i < chainLength; ++i) EXPECT_EQ(scopes[i]->parent, scopes[i - 1]) << i;
    for (int i = 0; i < chainLength; ++i) add(*scopes[i], "x", i);
    EXPECT_EQ(&chain->current(), scopes.back());
    EXPECT_EQ(&chain->global(), scopes.front());
    EXPECT_EQ(get(chain->current(), "x"), chainLength - 1);
    FreedScopes freed;
    std::copy(scopes.begin(), scopes.end(), freed.watched.begin());
    freedScopes = &freed;
    chain.reset();
    freedScopes = nullptr;
    ASSERT_EQ(freed.count, static_cast<std::size_t>(chainLength));
    for (int i = 0; i < chainLength; ++i) EXPECT_EQ(freed.addresses[i], scopes[i]) << i;
  }
}

}  // namespace
}  // namespace zopl
