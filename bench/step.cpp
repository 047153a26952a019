// Script::step over a long generated script (declarations of 50 names over
// and over, comments, blank lines) against a plain fgets loop over the same
// file in the same run. The step should cost at most twice the loop, the time
// per line should not grow with the length of the script, and the heap should
// grow only by the entries the declarations add.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <new>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "engine/run_context.h"
#include "engine/script.h"
#include "engine/token_line.h"

namespace {

// Allocations of the whole program, counted by the replaced operator new;
// the bytes in use come from the allocator itself.
int64_t allocations = 0;

// Blocks in the heap's arenas plus those mapped on their own (big vectors).
int64_t heapInUse() {
  struct mallinfo2 info = ::mallinfo2();
  return static_cast<int64_t>(info.uordblks + info.hblkhd);
}

}  // namespace

// The replacement pair is malloc and free underneath, which the compiler cannot see.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
  ++allocations;
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}
void operator delete(void* block) noexcept {
  std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
  std::free(block);
}

namespace {

// The generated scripts, one per length, in a directory removed at exit.
class ScriptFiles {
 public:
  ~ScriptFiles() {
    std::error_code ignored;
    if (!directory_.empty()) std::filesystem::remove_all(directory_, ignored);
  }

  const std::string& forLines(int64_t lines) { return file("lines", lines, write); }
  const std::string& forShuffledNames(int64_t names) {
    return file("shuffled", names, writeShuffled);
  }

  template <typename Write>
  const std::string& file(const std::string& kind, int64_t count, Write write) {
    auto found = paths_.find(kind + std::to_string(count));
    if (found != paths_.end()) return found->second;
    if (directory_.empty()) {
      std::string pattern = (std::filesystem::temp_directory_path() / "zopl-bench-XXXXXX").string();
      if (::mkdtemp(pattern.data()) == nullptr) std::abort();
      directory_ = pattern;
    }
    std::string path = (directory_ / (kind + std::to_string(count) + ".zopl")).string();
    write(path, count);
    return paths_.emplace(kind + std::to_string(count), path).first->second;
  }

  // `names` declarations of distinct names in a random order, then as many
  // copies of them by name in another: every lookup is one the caches hold
  // only while the names are few.
  static void writeShuffled(const std::string& path, int64_t names) {
    std::vector<int64_t> order(static_cast<std::size_t>(names));
    std::iota(order.begin(), order.end(), 0);
    std::mt19937_64 random(27);
    std::ofstream out(path, std::ios::binary);
    std::shuffle(order.begin(), order.end(), random);
    for (int64_t k : order) out << "dim v" << k << " = " << k << ".25\n";
    std::shuffle(order.begin(), order.end(), random);
    for (int64_t k : order) out << "dim w" << k << " = v" << k << "\n";
  }

  // Half the lines declare (one of 50 names, with a number or a name for a
  // value), a quarter are comments, a quarter blank; CR LF line ends.
  static void write(const std::string& path, int64_t lines) {
    std::ofstream out(path, std::ios::binary);
    for (int64_t i = 0; i < lines; ++i) {
      int64_t name = (i / 4) % 50;
      switch (i % 4) {
        case 0:
          out << "dim name" << name << " = " << i << ".5\r\n";
          break;
        case 1:
          out << "' comment on line " << i << "\r\n";
          break;
        case 2:
          out << "\r\n";
          break;
        default:
          out << "DIM Copy" << name << " = Name" << name << "\r\n";
      }
    }
  }

 private:
  std::filesystem::path directory_;
  std::map<std::string, std::string> paths_;
};

ScriptFiles scriptFiles;

void perLineCounters(benchmark::State& state, int64_t lines) {
  state.SetItemsProcessed(state.iterations() * lines);
  state.SetComplexityN(lines);
  // Seconds per line, shown with a prefix: "25n" is 25 ns.
  state.counters["time_per_line"] =
      benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}

// The plain loop: the count of lines fgets reads from the file.
int64_t fgetsLines(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "r");
  char line[512];
  int64_t count = 0;
  while (std::fgets(line, sizeof line, file) != nullptr) ++count;
  std::fclose(file);
  return count;
}

void fgetsLoop(benchmark::State& state) {
  const int64_t lines = state.range(0);
  const std::string& path = scriptFiles.forLines(lines);
  for (auto _ : state) {
    const int64_t count = fgetsLines(path);
    if (count != lines) state.SkipWithError("the loop read a different number of lines");
    benchmark::DoNotOptimize(count);
  }
  perLineCounters(state, lines);
}

// Reads the whole file through the file table, handing each line to `use`;
// the count of lines read.
template <typename Use>
int64_t eachLine(const zopl::Text& path, Use use) {
  zopl::FileTable& files = zopl::defaultContext().files();
  int number = files.freeFileNumber();
  files.openInputFile(path, number);
  zopl::Text line;
  int64_t count = 0;
  while (!files.atEndOfFile(number)) {
    files.readLine(number, line);
    use(line);
    ++count;
  }
  files.closeFile(number);
  return count;
}

// The parts of a step, for seeing where its time goes: the file table's
// reading alone, then reading and splitting.
void readLineLoop(benchmark::State& state) {
  const int64_t lines = state.range(0);
  const zopl::Text path(scriptFiles.forLines(lines));
  for (auto _ : state) {
    if (eachLine(path, [](zopl::Text&) {}) != lines) {
      state.SkipWithError("the file table read a different number of lines");
    }
  }
  perLineCounters(state, lines);
}

void readAndSplit(benchmark::State& state) {
  const int64_t lines = state.range(0);
  const zopl::Text path(scriptFiles.forLines(lines));
  for (auto _ : state) {
    // One token line for the whole file, each line swapped into the record's
    // own text: no bytes copied but the reader's.
    zopl::TokenLine tokens;
    eachLine(path, [&](zopl::Text& line) {
      tokens.splitRead([&](zopl::Text& text) { text.str().swap(line.str()); });
      benchmark::DoNotOptimize(tokens.tokenCount());
    });
  }
  perLineCounters(state, lines);
}

void stepToTheEnd(benchmark::State& state) {
  const int64_t lines = state.range(0);
  const zopl::Text path(scriptFiles.forLines(lines));
  int64_t entries = 0;
  int64_t heapGrowth = 0;
  int64_t allocationsPerRun = 0;
  for (auto _ : state) {
    int64_t heapBefore = heapInUse();
    int64_t allocationsBefore = allocations;
    auto* script = new zopl::Script(path, zopl::defaultContext());
    while (script->finished() == 0) script->step();
    state.PauseTiming();
    heapGrowth = heapInUse() - heapBefore;
    allocationsPerRun = allocations - allocationsBefore;
    entries = script->globalScope().count;
    delete script;
    state.ResumeTiming();
  }
  perLineCounters(state, lines);
  state.counters["entries"] = static_cast<double>(entries);
  state.counters["heap_growth_MB"] = static_cast<double>(heapGrowth) / 1e6;
  state.counters["growth_per_entry_B"] = static_cast<double>(heapGrowth) / entries;
  state.counters["allocations_per_line"] = static_cast<double>(allocationsPerRun) / lines;
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_rss_MB"] = static_cast<double>(usage.ru_maxrss) / 1024;
}

// The blocking run a host's run() makes, over shuffled declarations and
// copies: the time per line should grow little with the names, as the index
// outgrows the caches and the run asks for its buckets ahead.
void runShuffledNames(benchmark::State& state) {
  const int64_t names = state.range(0);
  const zopl::Text path(scriptFiles.forShuffledNames(names));
  for (auto _ : state) {
    auto* script = new zopl::Script(path, zopl::defaultContext());
    script->run();
    benchmark::DoNotOptimize(script->globalScope().count);
    state.PauseTiming();
    delete script;
    state.ResumeTiming();
  }
  perLineCounters(state, 2 * names);
}

// Both in turn, in every iteration, so that a machine whose speed drifts
// slows both alike: `step_over_fgets` is the ratio of their times.
void stepAgainstFgets(benchmark::State& state) {
  const int64_t lines = state.range(0);
  const std::string& path = scriptFiles.forLines(lines);
  const zopl::Text name(path);
  using Clock = std::chrono::steady_clock;
  Clock::duration loopTime{};
  Clock::duration stepTime{};
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    benchmark::DoNotOptimize(fgetsLines(path));
    const Clock::time_point loopEnd = Clock::now();
    auto* script = new zopl::Script(name, zopl::defaultContext());
    while (script->finished() == 0) script->step();
    const Clock::time_point stepEnd = Clock::now();
    delete script;
    loopTime += loopEnd - start;
    stepTime += stepEnd - loopEnd;
    state.SetIterationTime(std::chrono::duration<double>(stepEnd - start).count());
  }
  state.counters["step_over_fgets"] =
      std::chrono::duration<double>(stepTime) / std::chrono::duration<double>(loopTime);
}

BENCHMARK(fgetsLoop)
    ->ArgName("lines")
    ->RangeMultiplier(2)
    ->Range(125'000, 1'000'000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(stepAgainstFgets)
    ->ArgName("lines")
    ->Arg(1'000'000)
    ->UseManualTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(readLineLoop)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(readAndSplit)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(runShuffledNames)
    ->ArgName("names")
    ->RangeMultiplier(2)
    ->Range(125'000, 1'000'000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(stepToTheEnd)
    ->ArgName("lines")
    ->RangeMultiplier(2)
    ->Range(125'000, 1'000'000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
