// KeyInput: the steady clock every input has unless it keeps its own.
#include "console/key_input.h"

#include <chrono>

namespace zopl {

int64_t KeyInput::milliseconds() {
  const auto sinceStart = std::chrono::steady_clock::now().time_since_epoch();
  return std::chrono::duration_cast<std::chrono::milliseconds>(sinceStart).count();
}

}  // namespace zopl
