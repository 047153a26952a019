// What the public face's objects hold of the engine, and the errors they give a host.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <system_error>
#include <thread>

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

// A run made in a context, told when the context goes before it. (A
// function rather than a virtual one, so that no type of the library's own
// is exported with the public class it is nested in.)
struct RunLink {
  void (*contextGone)(RunLink& run) = nullptr;
};

struct Context::State {
  // The runs still alive: they are ended (their scripts let go) when the
  // context goes first, so that none reads what went with it.
  ~State() {
    std::lock_guard hold(runsLock);
    for (RunLink* run : runs) run->contextGone(*run);
  }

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
  // The thread that holds the turn, and how deep (a hook stepping another run).
  std::atomic<std::thread::id> holder{};
  int depth = 0;
  // Destroyed from inside one of its own steps: freed when the turn ends.
  bool doomed = false;
  std::mutex runsLock;
  std::set<RunLink*> runs;
  // The run in an entry or a key wait: the screen and the keys are its
  // until that is over, and another run's steps wait their turn.
  std::atomic<const RunLink*> screenHolder{nullptr};

  // Whether this thread is inside a step of a run of this context.
  bool steppingHere() const { return holder.load() == std::this_thread::get_id(); }

  // The state of a Context; none for a moved-from one. (Inline, so that it
  // stays inside the library.)
  static State* of(Context& context) { return context.state_.get(); }
};

// A step's turn on its context.
class StepTurn {
 public:
  explicit StepTurn(Context::State& context) : context_(context) {
    context_.steps.lock();
    if (context_.depth++ == 0) context_.holder.store(std::this_thread::get_id());
  }
  ~StepTurn() {
    if (--context_.depth != 0) {
      context_.steps.unlock();
      return;
    }
    context_.holder.store({});
    context_.steps.unlock();
    if (context_.doomed) delete &context_;
  }
  StepTurn(const StepTurn&) = delete;
  StepTurn& operator=(const StepTurn&) = delete;

 private:
  Context::State& context_;
};

}  // namespace zopl
