// Declarations in one scope, each followed by a read and a write of the same
// name, as a long generated script does them. The time per declaration should
// stay the same however many declarations and distinct names there are.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/run_context.h"
#include "engine/scope.h"

namespace {

using zopl::Scope;
using zopl::Text;

std::vector<Text> distinctNames(int64_t distinct) {
  std::vector<Text> names;
  for (int64_t i = 0; i < distinct; ++i) names.emplace_back("Var" + std::to_string(i));
  return names;
}

void perDeclarationCounter(benchmark::State& state, int64_t declarations) {
  state.counters["seconds_per_declaration"] = benchmark::Counter(
      static_cast<double>(declarations),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Arguments: number of declarations, number of distinct names.
void declareReadWrite(benchmark::State& state) {
  const auto declarations = static_cast<int64_t>(state.range(0));
  const auto distinct = static_cast<int64_t>(state.range(1));
  const std::vector<Text> names = distinctNames(distinct);
  for (auto _ : state) {
    auto scope = std::make_unique<Scope>(nullptr, zopl::defaultContext());
    for (int64_t i = 0; i < declarations; ++i) {
      // A fresh copy, as each line of a script brings its own text.
      Text name = names[static_cast<std::size_t>(i % distinct)];
      scope->addVariable(name, static_cast<double>(i));
      benchmark::DoNotOptimize(scope->getValue(name));
      scope->setValue(name, static_cast<double>(i) + 0.5);
    }
    benchmark::DoNotOptimize(scope->count);
  }
  perDeclarationCounter(state, declarations);
}

BENCHMARK(declareReadWrite)
    ->ArgNames({"declarations", "names"})
    ->Args({250'000, 1'000})
    ->Args({500'000, 1'000})
    ->Args({1'000'000, 1'000})
    ->Args({250'000, 10})
    ->Args({500'000, 10})
    ->Args({1'000'000, 10})
    // Every name distinct: the index grows with the entries.
    ->Args({250'000, 250'000})
    ->Args({1'000'000, 1'000'000})
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

// For comparison: the same work with each read and write found by a scan
// over every entry, which grows with the square of the declarations.
void declareReadWriteByFullScan(benchmark::State& state) {
  const auto declarations = static_cast<int64_t>(state.range(0));
  const auto distinct = static_cast<int64_t>(state.range(1));
  const std::vector<Text> names = distinctNames(distinct);
  auto scan = [](Scope& scope, const Text& name) {
    zopl::Variable* match = nullptr;
    for (zopl::Variable& entry : scope.variables) {
      if (zopl::textCompare(entry.name, name) == 0) match = &entry;
    }
    return match;
  };
  for (auto _ : state) {
    auto scope = std::make_unique<Scope>(nullptr, zopl::defaultContext());
    for (int64_t i = 0; i < declarations; ++i) {
      Text name = names[static_cast<std::size_t>(i % distinct)];
      scope->addVariable(name, static_cast<double>(i));
      benchmark::DoNotOptimize(scan(*scope, name)->value);
      scan(*scope, name)->value = static_cast<double>(i) + 0.5;
    }
  }
  perDeclarationCounter(state, declarations);
}

BENCHMARK(declareReadWriteByFullScan)
    ->ArgNames({"declarations", "names"})
    ->Args({5'000, 1'000})
    ->Args({10'000, 1'000})
    ->Args({20'000, 1'000})
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
