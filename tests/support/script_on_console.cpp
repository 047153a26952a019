// ScriptOnConsole: a script run in a context of its own on an emulated console.
#include "support/script_on_console.h"

#include <gtest/gtest.h>

namespace zopl {

// Hands an emulated console and the input stream to the context; run() then steps a script there
// and value() reads its variables.
ScriptOnConsole::ScriptOnConsole(int16_t width, int16_t height, bool isConsole,
                                 const std::string& standardInput) {
  auto owned = std::make_unique<EmulatedConsole>(width, height);
  owned->setOutputConsole(isConsole);
  owned->setInputConsole(isConsole);
  // Taken before the move, which leaves `owned` null; the pointer does not own the console.
  device_ = owned.get();
  context_.useConsole(std::move(owned));
  context_.input().setStream(std::make_unique<TextByteStream>(standardInput));
}

Script& ScriptOnConsole::run(const std::string& source) {
  // A second run destroys the earlier Script, so references returned before it dangle.
  script_ = std::make_unique<Script>(Text(folder_.write("test.zopl", source).string()), context_);
  constexpr int stepCap = 1000;
  for (int steps = 0; script_->finished() == 0 && steps < stepCap; ++steps) script_->step();
  // A script that finishes on exactly its 1000th step still passes.
  if (script_->finished() == 0) {
    ADD_FAILURE() << "the script still runs after " << stepCap << " steps, at line "
                  << script_->lineNumber();
  }
  return *script_;
}

std::optional<double> ScriptOnConsole::value(const char* name) {
  // Needs an earlier run(): script_ is null until then.
  const Variable* variable = script_->lookupVariable(Text(name));
  if (variable == nullptr) return std::nullopt;
  return variable->value;
}

}  // namespace zopl
