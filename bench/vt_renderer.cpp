// Lines of 60 characters scrolling through a terminal of 80 x 25, as the
// POSIX terminal hands them to the renderer: the rows that left the top
// between two flushes, then the screen. Counts the bytes a line costs; plain
// text sent by `cat` costs 62 (the line, CR and LF).
#include <benchmark/benchmark.h>

#include <string>

#include "console/screen_buffer.h"
#include "terminal/vt_renderer.h"

namespace {

constexpr int64_t linesPerRun = 100000;

void renderScrollingLines(benchmark::State& state) {
  const auto rowsPerFlush = static_cast<int>(state.range(0));
  const std::string line(60, 'x');
  int64_t lines = 0;
  int64_t bytes = 0;
  for (auto _ : state) {
    zopl::VtRenderer renderer;
    zopl::ScreenBuffer screen(80, 25);
    zopl::ScrolledRows scrolledOff;
    bytes += static_cast<int64_t>(renderer.start(80, 25).size());
    for (int64_t i = 0; i < linesPerRun; ++i) {
      scrolledOff.add(screen.row(0));
      screen.scrollUp({0, 0, 79, 24}, 1, 7);
      screen.writeCells({0, 23}, line, 7);
      screen.setCursorPosition({0, 24});
      if (scrolledOff.size() == static_cast<size_t>(rowsPerFlush)) {
        bytes += static_cast<int64_t>(renderer.render(screen, scrolledOff).size());
        scrolledOff.clear();
      }
    }
    lines += linesPerRun;
  }
  state.counters["lines/s"] =
      benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsRate);
  state.counters["bytes/line"] =
      benchmark::Counter(static_cast<double>(bytes) / static_cast<double>(lines));
}

// A screenful between flushes, and the most the terminal device holds back
// at 80 columns.
BENCHMARK(renderScrollingLines)->Arg(25)->Arg(102)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
