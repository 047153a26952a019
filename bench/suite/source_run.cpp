// source_run (file | text | none) FILE: reads the bytes of the script FILE,
// then runs it through zopl.h in the process's own context - made with
// ScriptRun::fromFile from the file, or with ScriptRun::fromText from the
// bytes read - and writes the wall and processor seconds from making the run
// to its output pushed out on standard error, as "WALL CPU". "none" runs
// nothing: its peak memory is the baseline of the other two, which hold the
// same bytes and the same context.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "zopl/zopl.h"

namespace {

// The processor seconds, user and system, of the whole process so far.
double processorSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  const bool fromFile = argc == 3 && std::strcmp(argv[1], "file") == 0;
  const bool fromText = argc == 3 && std::strcmp(argv[1], "text") == 0;
  if (!fromFile && !fromText && !(argc == 3 && std::strcmp(argv[1], "none") == 0)) {
    std::fputs("usage: source_run (file | text | none) FILE\n", stderr);
    return 2;
  }
  // Read at its final size, so that no growing copy raises the baseline's peak.
  std::ifstream file(argv[2], std::ios::binary | std::ios::ate);
  std::string text(static_cast<std::size_t>(file.tellg()), '\0');
  file.seekg(0);
  file.read(text.data(), static_cast<std::streamsize>(text.size()));
  zopl::Context& context = zopl::Context::standard();
  const auto start = std::chrono::steady_clock::now();
  const double processorStart = processorSeconds();
  if (fromFile || fromText) {
    zopl::ScriptRun run = fromFile ? zopl::ScriptRun::fromFile(argv[2], context)
                                   : zopl::ScriptRun::fromText(text, context);
    run.run();
    context.flush();
  }
  const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
  std::fprintf(stderr, "%.6f %.6f\n", seconds.count(), processorSeconds() - processorStart);
  return 0;
}
