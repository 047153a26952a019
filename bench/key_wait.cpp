// What an idle wait costs the processor: a real 3-second wait with no key,
// polled in 50 ms steps, and a 3-second idle line entry, polled in 25 ms
// steps. Each reports the process's CPU milliseconds against the wall-clock
// milliseconds; an idle wait should cost a tiny fraction of its length.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <memory>
#include <thread>

#include "console/console.h"
#include "console/emulated_console.h"
#include "console/key_layout.h"
#include "runtime/input_source.h"

namespace {

// The emulated console with a sleep that really sleeps; its clock advances
// by the same amount, so timed input arrives after that much real waiting.
class RealTimeConsole : public zopl::EmulatedConsole {
 public:
  void sleep(int milliseconds) override {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    EmulatedConsole::sleep(milliseconds);
  }
};

double processCpuMilliseconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

template <typename Wait>
void measure(benchmark::State& state, Wait wait) {
  double cpu = 0;
  double wall = 0;
  for (auto _ : state) {
    zopl::Console console(std::make_unique<RealTimeConsole>());
    const double cpuBefore = processCpuMilliseconds();
    const auto wallBefore = std::chrono::steady_clock::now();
    wait(console);
    wall += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wallBefore)
                .count();
    cpu += processCpuMilliseconds() - cpuBefore;
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["cpu_ms"] = cpu / runs;
  state.counters["wall_ms"] = wall / runs;
  state.counters["cpu_percent"] = wall > 0 ? 100.0 * cpu / wall : 0;
}

void idleKeyWait(benchmark::State& state) {
  measure(state, [](zopl::Console& console) { console.timedWait(3000); });
}

void idleLineEntry(benchmark::State& state) {
  measure(state, [](zopl::Console& console) {
    auto& device = static_cast<zopl::EmulatedConsole&>(console.device());
    zopl::InputEvent enter;
    enter.key = zopl::keyDownEvent(zopl::virtualKey::returnKey, 0);
    device.pushInputAt(3000, enter);
    zopl::InputSource source;
    console.readKeyboardLine(zopl::Text(""), true, true, source);
  });
}

}  // namespace

BENCHMARK(idleKeyWait)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(idleLineEntry)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
