// emulated_run FILE: runs the script through zopl.h as the playground page
// does - on an emulated 80 x 25 console that reads typed keys, on a clock of
// the host's, with advance() - and prints the lines it ran and the seconds
// they took: the native figure that bench/web/playground_bench.mjs sets
// beside the page's. A wait is moved on to its end and an entry or a key
// wait gets Enter, so a script that waits runs straight through.
#include <chrono>
#include <cstdint>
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
  zopl::Context context = zopl::Context::emulated(80, 25, zopl::Context::Input::keys);
  std::int64_t now = 0;
  context.setClock([&now] { return now; });
  zopl::ScriptRun run = zopl::ScriptRun::fromText(text, context);
  const auto start = std::chrono::steady_clock::now();
  long lines = 0;
  for (;;) {
    const zopl::RunState state = run.advance();
    if (state == zopl::RunState::ranLine) {
      ++lines;
    } else if (state == zopl::RunState::waitingForEntry || state == zopl::RunState::waitingForKey) {
      context.pressKey(zopl::Key::enter);
      // Near its end a timed key wait no longer looks at the keys.
      if (state == zopl::RunState::waitingForKey) now = run.wakeTime().value_or(now);
    } else if (state == zopl::RunState::sleeping) {
      now = run.wakeTime().value_or(now);
    } else {
      break;
    }
  }
  const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
  std::printf("%ld %.6f\n", lines, seconds.count());
  return 0;
}
