#pragma once

#include <memory>

#include "console/run_context.h"
#include "embed/shared_screen_console.h"
#include "zopl/zopl.h"

namespace zopl {

struct Context::State {
  // Declared first, so that it outlives the run context whose console writes to it.
  std::unique_ptr<HostConsole> hostConsole;
  std::unique_ptr<RunContext> run;
  // The emulated console, owned by the run context's console; none on a host's console.
  SharedScreenConsole* screen = nullptr;
};

}  // namespace zopl
