// What a key costs the line editor as the line grows: the time per key of an
// entry of 10k, 100k and 1M keys typed at its end (flat when typing at the
// end costs the same however long the line is), the same keys taken by one
// advance-sized share after another, and the memory a key typed ahead takes
// in the queue.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "console/console.h"
#include "console/emulated_console.h"
#include "console/line_editor.h"

namespace {

std::unique_ptr<zopl::Console> sharedScreen() {
  return std::make_unique<zopl::Console>(std::make_unique<zopl::EmulatedConsole>(
      80, 25, zopl::ScreenSharing{.locked = true, .realTime = false}));
}

// One entry of state.range(0) digits, a key at a time; the figure is per key.
void keysAtTheEnd(benchmark::State& state) {
  const auto keys = static_cast<int64_t>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<zopl::Console> console = sharedScreen();
    zopl::LineEditor editor(console->device(), console->writer(), console->keys());
    editor.start();
    state.ResumeTiming();
    for (int64_t key = 0; key < keys; ++key) editor.feed('0' + static_cast<uint32_t>(key % 10));
    benchmark::DoNotOptimize(editor.ended());
  }
  state.SetItemsProcessed(state.iterations() * keys);
  state.counters["ns_per_key"] =
      benchmark::Counter(static_cast<double>(state.iterations() * keys),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The slowest share of 1024 keys of the entry (what one advance takes), in
// microseconds: it should not grow with the line.
void slowestShare(benchmark::State& state) {
  const auto keys = static_cast<int64_t>(state.range(0));
  constexpr int64_t share = 1024;
  double slowest = 0;
  for (auto _ : state) {
    std::unique_ptr<zopl::Console> console = sharedScreen();
    zopl::LineEditor editor(console->device(), console->writer(), console->keys());
    editor.start();
    for (int64_t key = 0; key < keys; key += share) {
      const auto before = std::chrono::steady_clock::now();
      for (int64_t at = key; at < key + share; ++at) editor.feed('1');
      const double took =
          std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - before)
              .count();
      if (took > slowest) slowest = took;
    }
  }
  state.counters["slowest_share_us"] = slowest;
}

// The heap bytes per key of 16 MB of keys typed ahead, none taken yet.
void queuedKeyBytes(benchmark::State& state) {
  const std::string keys(16u << 20, '7');
  double perKey = 0;
  for (auto _ : state) {
    const std::size_t before = mallinfo2().uordblks;
    zopl::EmulatedConsole console(80, 25, zopl::ScreenSharing{.locked = true, .realTime = true});
    const std::size_t taken = console.typeKeys(keys);
    const std::size_t after = mallinfo2().uordblks;
    perKey = static_cast<double>(after - before) / static_cast<double>(taken);
    benchmark::DoNotOptimize(taken);
  }
  state.counters["bytes_per_key"] = perKey;
}

}  // namespace

BENCHMARK(queuedKeyBytes)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(keysAtTheEnd)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(slowestShare)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
