// Declarations, redeclarations, reads, writes and lookups in any order and
// in any case, in a chain of scopes, give what a plain list per scope gives:
// the newest entry of a name wins, scope by scope outwards up to the first
// empty one, and every entry stays in the order of declaration. Bursts of
// new names make the index grow between them.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/run_context.h"
#include "engine/scope.h"

namespace {

using Entries = std::vector<std::pair<std::string, double>>;

std::string lowered(std::string name) {
  for (char& c : name) c = zopl::lowerByte(c);
  return name;
}

// Names that share first bytes or words, around the lengths where the
// scope changes how it compares (8 bytes, and its 56-byte buffer).
const char* const knownNames[] = {"a",         "b",        "somevar", "abcdefgh",
                                  "abcdefghi", "abcdefgg", "x1",      "counter_of_lines",
                                  "input",     "",         "a\xc4",   "n42"};

class Model {
 public:
  explicit Model(std::size_t depth) : scopes_(depth) {}
  std::vector<Entries> scopes_;

  // The newest entry of the name from scope `at` outwards, stopping at an
  // empty scope (which answers for nothing).
  std::pair<std::string, double>* find(std::size_t at, const std::string& name) {
    for (std::size_t s = at + 1; s-- > 0;) {
      Entries& entries = scopes_[s];
      if (entries.empty()) return nullptr;
      for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        if (it->first == name) return &*it;
      }
    }
    return nullptr;
  }
};

std::string pickName(FuzzedDataProvider& input) {
  std::string name;
  switch (input.ConsumeIntegralInRange(0, 3)) {
    case 0:
      name = input.ConsumeRandomLengthString(72);
      break;
    case 1:
      name = "n" + std::to_string(input.ConsumeIntegralInRange(0, 600));
      break;
    default:
      name = knownNames[input.ConsumeIntegralInRange<std::size_t>(0, std::size(knownNames) - 1)];
  }
  // Some bytes in capitals: the scope lower-cases them.
  const auto capitals = input.ConsumeIntegral<uint64_t>();
  for (std::size_t i = 0; i < name.size() && i < 64; ++i) {
    if ((capitals >> i & 1) != 0 && name[i] >= 'a' && name[i] <= 'z') name[i] -= 'a' - 'A';
  }
  return name;
}

bool isBuiltIn(const std::string& lower) {
  return lower == "rnd" || lower == "timer";
}

// Every name of the innermost scope is found as its newest entry there: a
// stale index shows whichever name it lost.
void checkEveryName(zopl::Scope& scope, const Entries& entries) {
  std::unordered_map<std::string, double> newest;
  for (const auto& entry : entries) newest[entry.first] = entry.second;
  for (const auto& [name, value] : newest) {
    zopl::Variable* got = scope.findVariable(zopl::ScopeName(name));
    if (got == nullptr || got->value != value) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  // Only "rnd" and "timer" would ask it for anything, and they are left out.
  static zopl::RunContext context;
  std::vector<std::unique_ptr<zopl::Scope>> chain;
  chain.push_back(std::make_unique<zopl::Scope>(nullptr, context));
  Model model(1);
  double serial = 0;
  while (input.remaining_bytes() > 0) {
    const std::size_t at = chain.size() - 1;
    zopl::Scope& scope = *chain.back();
    const int op = input.ConsumeIntegralInRange(0, 9);
    if (op == 7) {
      if (chain.size() < 4) {
        chain.push_back(std::make_unique<zopl::Scope>(scope));
        model.scopes_.emplace_back();
      }
      continue;
    }
    if (op == 8) {
      if (chain.size() > 1) {
        chain.pop_back();
        model.scopes_.pop_back();
      }
      continue;
    }
    if (op == 9) {
      // A burst of new names, or of one name declared again and again.
      const int count = input.ConsumeIntegralInRange(1, 120);
      const bool same = input.ConsumeBool();
      for (int i = 0; i < count; ++i) {
        const std::string name = same ? "again" : "burst" + std::to_string(++serial);
        scope.addVariable(zopl::ScopeName(name), ++serial);
        model.scopes_[at].emplace_back(name, serial);
      }
      checkEveryName(scope, model.scopes_[at]);
      continue;
    }
    const std::string name = pickName(input);
    const std::string lower = lowered(name);
    if (isBuiltIn(lower)) continue;
    const bool byText = input.ConsumeBool();
    zopl::Text text(name);
    auto* want = model.find(at, lower);
    switch (op) {
      case 0:
      case 1:
      case 2:
        ++serial;
        if (byText) {
          scope.addVariable(text, serial);
          if (text.str() != lower) std::abort();  // lower-cased in the caller's text
        } else {
          scope.addVariable(zopl::ScopeName(name), serial);
        }
        model.scopes_[at].emplace_back(lower, serial);
        break;
      case 3: {
        const double got = byText ? scope.getValue(text) : scope.getValue(zopl::ScopeName(name));
        if (got != (want != nullptr ? want->second : 0)) std::abort();
        break;
      }
      case 4:
        ++serial;
        if (byText) {
          scope.setValue(text, serial);
        } else {
          scope.setValue(zopl::ScopeName(name), serial);
        }
        if (want != nullptr) want->second = serial;
        break;
      default: {
        zopl::Variable* got =
            byText ? scope.findVariable(text) : scope.findVariable(zopl::ScopeName(name));
        if ((got == nullptr) != (want == nullptr)) std::abort();
        if (got != nullptr && (got->name.str() != want->first || got->value != want->second))
          std::abort();
      }
    }
  }
  checkEveryName(*chain.back(), model.scopes_.back());
  for (std::size_t s = 0; s < chain.size(); ++s) {
    const Entries& entries = model.scopes_[s];
    if (chain[s]->variables.size() != entries.size() || chain[s]->count != entries.size())
      std::abort();
    std::size_t i = 0;
    for (const zopl::Variable& entry : chain[s]->variables) {
      if (entry.name.str() != entries[i].first || entry.value != entries[i].second) std::abort();
      ++i;
    }
  }
  return 0;
}
