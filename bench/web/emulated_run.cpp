// emulated_run FILE: runs the script on an emulated 80 x 25 console with text
// input, through zopl.h as the playground page does, and prints the lines it
// ran and the seconds they took: the native figure that
// bench/web/playground_bench.mjs sets beside the page's.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "zopl/zopl.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: emulated_run FILE\n", stderr);
    return 2;
  }
  std::ifstream file(argv[1], std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  zopl::Context context = zopl::Context::emulated(80, 25, zopl::Context::Input::text);
  zopl::ScriptRun run = zopl::ScriptRun::fromText(text, context);
  const auto start = std::chrono::steady_clock::now();
  long lines = 0;
  while (run.step()) ++lines;
  const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
  std::printf("%ld %.6f\n", lines, seconds.count());
  return 0;
}
