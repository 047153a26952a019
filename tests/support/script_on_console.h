// ScriptOnConsole: a script run in a context of its own on an emulated console.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "console/emulated_console.h"
#include "engine/run_context.h"
#include "engine/script.h"
#include "support/key_script.h"
#include "support/temp_dir.h"

namespace zopl {

// A script run in a fresh directory, in a run context of its own on an
// emulated console; nothing of the process's default context is touched.
class ScriptOnConsole {
 public:
  // `isConsole` false makes the emulated console play an output and an input
  // that are not a console: raw bytes out, `standardInput` read as a stream.
  ScriptOnConsole(int16_t width, int16_t height, bool isConsole,
                  const std::string& standardInput = "");
  ScriptOnConsole(const ScriptOnConsole&) = delete;
  ScriptOnConsole& operator=(const ScriptOnConsole&) = delete;

  // Steps the source to its end. A script that waits for a key nobody pressed
  // would wait for ever, so the run stops after 1000 steps and fails the test.
  Script& run(const std::string& source);
  // The final value of a variable; none when the script has none of that name.
  std::optional<double> value(const char* name);

  EmulatedConsole& device() { return *device_; }
  RunContext& context() { return context_; }
  KeyScript keys() { return KeyScript(*device_); }

 private:
  EmulatedConsole* device_ = nullptr;
  RunContext context_;
  TempDir folder_{"zopl-script-"};
  std::unique_ptr<Script> script_;
};

}  // namespace zopl
