#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>

#include "console/emulated_console.h"
#include "engine/file_table.h"
#include "engine/run_context.h"
#include "runtime/fresh_memory.h"
#include "zopl/zopl.h"

namespace zopl {

// What a host is told of a file that could not be opened.
inline FileError fileErrorOf(std::string fileName, const OpenFailure& failure) {
  return FileError(std::move(fileName), std::error_code(failure.error, std::generic_category()),
                   failure.message, failure.opened);
}

// A copy of text for a FileTable to read in place: with the room its
// reader wants past the end, so that it is the only copy. Its pages are
// taken at once, before the copy writes them.
inline std::string textForReading(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size() + FileTable::textRoom);
  takePagesAhead(bytes.data(), text.size());
  bytes.append(text);
  return bytes;
}

struct Context::State {
  // Declared first, so that it outlives the run context whose console writes to it.
  std::unique_ptr<HostConsole> hostConsole;
  std::unique_ptr<RunContext> ownedRun;
  // The run context itself: the owned one, or the process's own.
  RunContext* run = nullptr;
  // The emulated console, owned by the run context's console; none on a host's console.
  EmulatedConsole* screen = nullptr;
  // Runs of one context share its console and services: their steps take
  // turns. Recursive, so that a line hook may step another run of the context.
  std::recursive_mutex steps;

  // The state of a Context; none for a moved-from one. (Inline, so that it
  // stays inside the library.)
  static State* of(Context& context) { return context.state_.get(); }
};

}  // namespace zopl
