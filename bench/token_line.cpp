// Splitting a line and reading every token back, on lines of growing length.
// Splitting is one pass, so the throughput should not fall as lines grow.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/token_line.h"

namespace {

// A line of typical script material: names, numbers, quoted texts with
// blanks and doubled quotes, runs of blanks.
zopl::Text makeLine(std::size_t length) {
  static const char* pieces[] = {
      "dim", "someVar", "=",  "12.5,", "\"Hello world\";", "x;", "\"say \"\"hi\"\"\"",
      "  ",  "b",       "1e3"};
  std::string line;
  for (std::size_t i = 0; line.size() < length; ++i) {
    line += pieces[i % 10];
    line += ' ';
  }
  line.resize(length);
  return zopl::Text(std::move(line));
}

void splitAndRead(benchmark::State& state) {
  const zopl::Text line = makeLine(static_cast<std::size_t>(state.range(0)));
  std::size_t bytes = 0;
  // One record for the whole run, as the step keeps one: a fresh record per
  // line would time the allocator's page faults on the 10 MB line, not the split.
  zopl::TokenLine tokens;
  for (auto _ : state) {
    tokens.split(line);
    for (int32_t i = 0; i < tokens.tokenCount(); ++i) {
      zopl::Text token = tokens.tokenText(i);
      bytes += static_cast<std::size_t>(token.length());
      benchmark::DoNotOptimize(token);
    }
  }
  benchmark::DoNotOptimize(bytes);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * line.length());
}
BENCHMARK(splitAndRead)
    ->Arg(100)
    ->Arg(10 * 1000)
    ->Arg(10 * 1000 * 1000)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
