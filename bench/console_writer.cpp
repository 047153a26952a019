// Lines of 60 characters printed with a line end through the console writer
// onto the emulated console, counting the device calls each line costs. The
// writer gathers a line into one cell write, so a line should cost a fixed
// handful of calls whatever the scrolling does.
#include <benchmark/benchmark.h>

#include <string>

#include "console/console_writer.h"
#include "console/emulated_console.h"

namespace {

constexpr int64_t linesPerRun = 100000;

void printLines(benchmark::State& state, int16_t bufferRows) {
  const zopl::Text line(std::string(60, 'x'));
  int64_t lines = 0;
  zopl::DeviceCallCounts calls;
  int64_t allCalls = 0;
  for (auto _ : state) {
    state.PauseTiming();
    zopl::EmulatedConsole console(80, bufferRows, {0, 0, 79, 24});
    zopl::ConsoleWriter writer(console);
    state.ResumeTiming();
    for (int64_t i = 0; i < linesPerRun; ++i) writer.printText(line.view(), zopl::printLineEnd);
    lines += linesPerRun;
    calls.writeCells += console.calls().writeCells;
    calls.queryScreen += console.calls().queryScreen;
    calls.scrollUp += console.calls().scrollUp;
    calls.setWindow += console.calls().setWindow;
    allCalls += console.calls().total();
  }
  const auto perLine = [lines](int64_t count) {
    return benchmark::Counter(static_cast<double>(count) / static_cast<double>(lines));
  };
  state.counters["lines/s"] =
      benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsRate);
  state.counters["calls/line"] = perLine(allCalls);
  state.counters["cellWrites/line"] = perLine(calls.writeCells);
  state.counters["queries/line"] = perLine(calls.queryScreen);
  state.counters["scrolls/line"] = perLine(calls.scrollUp);
  state.counters["windowMoves/line"] = perLine(calls.setWindow);
}

// The window is the whole buffer: from the 25th line on, every line end
// moves the buffer content up.
void printLinesContentScrolls(benchmark::State& state) {
  printLines(state, 25);
}
// A buffer of 1000 rows behind a 25-row window: the window moves down for
// the first 975 lines, then the content moves.
void printLinesWindowMoves(benchmark::State& state) {
  printLines(state, 1000);
}

BENCHMARK(printLinesContentScrolls)->Unit(benchmark::kMillisecond);
BENCHMARK(printLinesWindowMoves)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
