#include "support/script_on_console.h"

namespace zopl {

ScriptOnConsole::ScriptOnConsole(int16_t width, int16_t height, bool isConsole,
                                 const std::string& standardInput) {
  auto owned = std::make_unique<EmulatedConsole>(width, height);
  owned->setOutputConsole(isConsole);
  owned->setInputConsole(isConsole);
  device_ = owned.get();
  context_.useConsole(std::move(owned));
  context_.input().setStream(std::make_unique<TextByteStream>(standardInput));
}

Script& ScriptOnConsole::run(const std::string& source) {
  script_ = std::make_unique<Script>(Text(folder_.write("test.zopl", source).string()), context_);
  for (int steps = 0; script_->finished == 0 && steps < 1000; ++steps) script_->step();
  return *script_;
}

double ScriptOnConsole::value(const char* name) {
  Variable* variable = script_->lookupVariable(Text(name));
  return variable ? variable->value : -999;
}

}  // namespace zopl
