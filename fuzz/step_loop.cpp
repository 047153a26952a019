// Any script, driven by advance() with keys, time and stops in any order,
// never hangs, never crashes, and ends in a state the header names. The
// input is the script, a zero byte, then the tape the host plays from.
#include <zopl/zopl.h>

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t split = std::min(input.find('\0'), input.size());
  const std::string_view script = input.substr(0, split);
  std::string_view tape = input.substr(std::min(split + 1, input.size()));

  zopl::Context context = zopl::Context::emulated(40, 8, zopl::Context::Input::keys);
  std::int64_t now = 0;
  context.setClock([&now] { return now; });
  zopl::ScriptRun run = zopl::ScriptRun::fromText(script, context);
  run.setLimits({1000, 1 << 20});
  // A step runs a line, takes a byte of the tape, or ends a wait that has
  // nothing more to come; and each of those can happen only so often.
  const std::size_t mostSteps = 2 * (script.size() + tape.size()) + 16;
  for (std::size_t steps = 0; steps < mostSteps; ++steps) {
    const zopl::RunState state = run.advance();
    if (state != zopl::RunState::ranLine && state != zopl::RunState::waitingForKey &&
        state != zopl::RunState::waitingForEntry && state != zopl::RunState::sleeping &&
        state != zopl::RunState::busy) {
      if (!run.finished()) std::abort();
      return 0;
    }
    if (state == zopl::RunState::ranLine || state == zopl::RunState::busy) continue;
    if (tape.empty()) {
      // Nothing more to give: a wait for a time passes, anything else is stopped.
      if (std::optional<std::int64_t> wake = run.wakeTime()) {
        now = *wake;
      } else {
        run.stop();
      }
      continue;
    }
    const auto byte = static_cast<unsigned char>(tape.front());
    tape.remove_prefix(1);
    if (byte < 0x80) {
      context.typeText(std::string_view(reinterpret_cast<const char*>(&byte), 1));
    } else if (byte <= 0x8A) {
      context.pressKey(static_cast<zopl::Key>(byte - 0x80));
    } else if (byte == 0xFF) {
      run.stop();
    } else {
      now += (byte - 0x8A) * 37;  // a clock that only moves on
    }
  }
  std::abort();  // a run that neither ends nor waits for what it was given
}
