// A host with no thread of its own: a plain loop that steps a script with
// advance() until the run is over (however it ends), answers an entry when
// the state asks for one, presses a key when the script waits for it, and
// moves its own clock on through the sleeps, so that the script's
// five-second sleep takes no time at all.
#include <zopl/zopl.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

const char* const text =
    "dim width height area\n"
    "input \"Width\"; width\n"
    "input \"Height\"; height\n"
    "print \"Press a key.\"\n"
    "sleep\n"
    "sleep 5000, 1\n"
    "print \"Thank you, after \"; timer; \" seconds.\"\n";

}  // namespace

int main() {
  zopl::Context context = zopl::Context::emulated(40, 6, zopl::Context::Input::keys);
  std::int64_t now = 2000;  // the host's own clock, in milliseconds
  context.setClock([&now] { return now; });
  zopl::ScriptRun script = zopl::ScriptRun::fromText(text, context);

  const std::vector<std::string> answers = {"6\n", "7\n"};
  std::size_t answered = 0;
  // finished() is true however the run ended: "end", its last line, a stop,
  // a limit or a failure.
  while (!script.finished()) {
    const zopl::RunState state = script.advance();
    switch (state) {
      case zopl::RunState::ranLine:
        std::printf("ran line %d\n", script.lineNumber());
        break;
      case zopl::RunState::waitingForEntry:
        std::printf("line %d asks; typing %s", script.lineNumber(), answers[answered].c_str());
        context.typeText(answers[answered++]);
        break;
      case zopl::RunState::waitingForKey:
        // The key that ends a wait stays for the next entry, so not Enter,
        // which would end that entry at once: Right, which it ignores.
        std::printf("line %d waits for a key; pressing Right\n", script.lineNumber());
        context.pressKey(zopl::Key::right);
        break;
      case zopl::RunState::sleeping:
        std::printf("line %d sleeps until %lld ms\n", script.lineNumber(),
                    static_cast<long long>(*script.wakeTime()));
        now = *script.wakeTime();
        break;
      default:
        break;
    }
  }

  for (const std::string& row : context.screenRows()) std::printf("|%s\n", row.c_str());
  std::printf("area would be %g\n", *script.variable("width") * *script.variable("height"));
  return 0;
}
