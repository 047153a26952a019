#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "console/emulated_console.h"
#include "engine/script.h"
#include "support/key_script.h"
#include "support/temp_dir.h"

namespace zopl {

// A script run in a fresh directory on an installed emulated console, with
// the process-wide input source and random numbers fresh as well; all of it
// is put back when the object goes away.
class ScriptOnConsole {
 public:
  // `isConsole` false makes the emulated console play an output and an input
  // that are not a console: raw bytes out, `standardInput` read as a stream.
  ScriptOnConsole(int16_t width, int16_t height, bool isConsole,
                  const std::string& standardInput = "");
  ~ScriptOnConsole();
  ScriptOnConsole(const ScriptOnConsole&) = delete;
  ScriptOnConsole& operator=(const ScriptOnConsole&) = delete;

  // Steps the source to its end, at most 1000 steps: a script that waits for
  // a key nobody pressed would otherwise wait for ever.
  Script& run(const std::string& source);
  // The final value of a variable, or -999 when there is none.
  double value(const char* name);

  EmulatedConsole& device() { return *device_; }
  KeyScript keys() { return KeyScript(*device_); }

 private:
  EmulatedConsole* device_ = nullptr;
  TempDir folder_{"zopl-script-"};
  std::unique_ptr<Script> script_;
};

}  // namespace zopl
