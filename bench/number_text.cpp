// Number texts both ways, against the C library on the same inputs: a
// formatter built on snprintf that writes the same texts, and strtod.
// One million doubles, a fifth each of whole numbers, short decimals, random
// values, tiny and huge magnitudes. The program checks that both sides agree
// on every input before it times them, and prints the speed ratios last.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "runtime/number_text.h"

namespace {

constexpr int inputCount = 1000 * 1000;

std::vector<double> makeInputs() {
  std::mt19937_64 random(12345);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<double> values;
  values.reserve(inputCount);
  for (int i = 0; values.size() < inputCount; ++i) {
    double sign = random() % 2 ? 1.0 : -1.0;
    double mantissa = 1.0 + 9.0 * unit(random);
    switch (i % 5) {
      case 0:  // whole numbers of up to 12 digits
        values.push_back(sign * static_cast<double>(random() % 1000000000000ULL));
        break;
      case 1:  // short decimals, 12.5 or 0.25
        values.push_back(sign * static_cast<double>(random() % 100000) / 100.0);
        break;
      case 2:  // random values with all 17 digits
        values.push_back(sign * unit(random) * 1e6);
        break;
      case 3:  // tiny: 1e-300 up to 1e-2
        values.push_back(sign * mantissa * std::pow(10.0, -2 - static_cast<int>(random() % 299)));
        break;
      default:  // huge: 1e16 up to 1e300
        values.push_back(sign * mantissa * std::pow(10.0, 16 + static_cast<int>(random() % 285)));
        break;
    }
  }
  return values;
}

// The same layout as numberToText, with the digits from "%.15e".
zopl::Text snprintfNumberText(double value) {
  if (value == 0) return zopl::Text("0");
  char scientific[32];
  std::snprintf(scientific, sizeof scientific, "%.15e", std::fabs(value));
  char digits[16];
  digits[0] = scientific[0];
  std::memcpy(digits + 1, scientific + 2, 15);
  int kept = 16;
  while (digits[kept - 1] == '0') --kept;
  int exponent = std::atoi(scientific + 18);

  char out[zopl::numberTextCapacity];
  char* end = out;
  if (value < 0) *end++ = '-';
  auto append = [&end](const char* bytes, int count) {
    std::memcpy(end, bytes, static_cast<std::size_t>(count));
    end += count;
  };
  if (exponent == -1) {
    append("0.", 2);
    append(digits, kept);
  } else if (exponent >= 0 && exponent <= 15) {
    append(digits, exponent + 1);
    if (kept > exponent + 1) {
      *end++ = '.';
      append(digits + exponent + 1, kept - exponent - 1);
    }
  } else {
    *end++ = digits[0];
    *end++ = '.';
    append(digits + 1, kept - 1);
    int power = std::abs(exponent);
    const char tail[] = {'e', exponent < 0 ? '-' : '+', static_cast<char>('0' + power / 100),
                         static_cast<char>('0' + power / 10 % 10),
                         static_cast<char>('0' + power % 10)};
    append(tail, 5);
  }
  return zopl::Text(out, static_cast<std::size_t>(end - out));
}

const std::vector<double>& inputs() {
  static const std::vector<double> values = makeInputs();
  return values;
}

const std::vector<zopl::Text>& texts() {
  static const std::vector<zopl::Text> shown = [] {
    std::vector<zopl::Text> t;
    t.reserve(inputCount);
    for (double value : inputs()) t.push_back(zopl::numberToText(value));
    return t;
  }();
  return shown;
}

// Both formatters give the same texts, and both readers the same doubles.
bool sidesAgree() {
  for (std::size_t i = 0; i < inputs().size(); ++i) {
    const zopl::Text& text = texts()[i];
    if (!(snprintfNumberText(inputs()[i]) == text)) {
      std::fprintf(stderr, "formatters differ on %.17g: %s\n", inputs()[i], text.data());
      return false;
    }
    double ours = zopl::textToNumber(text);
    double theirs = std::strtod(text.data(), nullptr);
    if (std::memcmp(&ours, &theirs, sizeof ours) != 0) {
      std::fprintf(stderr, "readers differ on %s\n", text.data());
      return false;
    }
  }
  return true;
}

template <zopl::Text (*format)(double)>
void formatAll(benchmark::State& state) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    for (double value : inputs()) {
      zopl::Text text = format(value);
      bytes += static_cast<std::size_t>(text.length());
      benchmark::DoNotOptimize(text);
    }
  }
  benchmark::DoNotOptimize(bytes);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * inputCount);
}

void numberToText(benchmark::State& state) {
  formatAll<zopl::numberToText>(state);
}
void snprintfFormatter(benchmark::State& state) {
  formatAll<snprintfNumberText>(state);
}

void textToNumber(benchmark::State& state) {
  for (auto _ : state) {
    double sum = 0;
    for (const zopl::Text& text : texts()) sum += zopl::textToNumber(text);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * inputCount);
}

void strtodReader(benchmark::State& state) {
  for (auto _ : state) {
    double sum = 0;
    for (const zopl::Text& text : texts()) sum += std::strtod(text.data(), nullptr);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * inputCount);
}

BENCHMARK(numberToText)->Unit(benchmark::kMillisecond);
BENCHMARK(snprintfFormatter)->Unit(benchmark::kMillisecond);
BENCHMARK(textToNumber)->Unit(benchmark::kMillisecond);
BENCHMARK(strtodReader)->Unit(benchmark::kMillisecond);

// The console report, then how many times faster ours is.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // Plain text, so that the figures read well in logs.
  RatioReporter() : ConsoleReporter(OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) times_[run.benchmark_name()] = run.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    printRatio("numberToText", "snprintfFormatter", 3);
    printRatio("textToNumber", "strtodReader", 2);
  }

 private:
  void printRatio(const std::string& ours, const std::string& theirs, double goal) {
    if (!times_.count(ours) || !times_.count(theirs)) return;
    double ratio = times_[theirs] / times_[ours];
    std::printf("%s is %.2f times as fast as %s (goal %.0f)\n", ours.c_str(), ratio, theirs.c_str(),
                goal);
  }
  std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  if (!sidesAgree()) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
