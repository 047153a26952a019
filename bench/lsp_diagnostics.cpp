// The language server's diagnostics for a 100,000-line script, from a one-line change on.
// The goal: the diagnostics published within 100 ms of the change.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "lsp/diagnostics.h"
#include "lsp/message_reader.h"
#include "lsp/server.h"

namespace {

using zopl::lsp::json;

constexpr const char* uri = "file:///bench.zopl";

// A script of ordinary lines after its declarations, with a mistake every
// hundred lines.
std::string script(int lines) {
  static const char* shapes[] = {
      "print \"count is \"; count; \" and total \"; total",
      "input \"A number\"; count",
      "sleep 100",
      "print total; \" \"; ratio",
      "' a comment line",
      "print \"done\"",
      "print count",
      "input step",
      "print limit; \" \"; step",
      "cls",
  };
  std::string text = "dim total = 0, count = 10\ndim ratio = 0.5\ndim limit = 1e3 step = 2\n";
  for (int i = 3; i < lines; ++i) {
    text += i % 100 == 50 ? "prnt \"typo\"" : shapes[i % 10];
    text += '\n';
  }
  return text;
}

zopl::lsp::Frame frameOf(const json& message) {
  return {message.dump(), {}};
}

json notification(const char* method, json params) {
  return {{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}};
}

// The time from a change of one line, as the client sends it, to the
// diagnostics message the server writes: the document edited, checked whole,
// each finding placed on its line and the message serialized.
void changeToDiagnostics(benchmark::State& state) {
  std::size_t bytes = 0;
  std::size_t diagnostics = 0;
  zopl::lsp::Server server(
      [&](const json& message) {
        if (message.value("method", "") != "textDocument/publishDiagnostics") return;
        diagnostics = message["params"]["diagnostics"].size();
        bytes += message.dump(-1, ' ', false, json::error_handler_t::replace).size();
      },
      std::chrono::milliseconds(0));
  server.receive({frameOf(
      {{"jsonrpc", "2.0"}, {"id", 1}, {"method", "initialize"}, {"params", json::object()}})});
  const auto lines = static_cast<int>(state.range(0));
  server.receive({frameOf(notification(
      "textDocument/didOpen",
      {{"textDocument",
        {{"uri", uri}, {"languageId", "zopl"}, {"version", 1}, {"text", script(lines)}}}}))});
  server.publishDue();
  int version = 1;
  for (auto _ : state) {
    ++version;
    // The middle line becomes another, as a keystroke there would make it.
    const json range = {{"start", {{"line", lines / 2}, {"character", 0}}},
                        {"end", {{"line", lines / 2}, {"character", 5}}}};
    server.receive({frameOf(notification(
        "textDocument/didChange",
        {{"textDocument", {{"uri", uri}, {"version", version}}},
         {"contentChanges",
          json::array({{{"range", range}, {"text", version % 2 == 0 ? "prnt " : "print"}}})}}))});
    server.publishDue();
  }
  state.counters["diagnostics"] = static_cast<double>(diagnostics);
  state.counters["message bytes"] =
      static_cast<double>(bytes) / static_cast<double>(state.iterations());
}
BENCHMARK(changeToDiagnostics)->Arg(100000)->Unit(benchmark::kMillisecond);

// The check and the placing of its findings alone.
void diagnoseOnly(benchmark::State& state) {
  const zopl::lsp::Document document(script(static_cast<int>(state.range(0))));
  for (auto _ : state) benchmark::DoNotOptimize(zopl::lsp::diagnose(document));
}
BENCHMARK(diagnoseOnly)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
