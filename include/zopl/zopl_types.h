// The plain types a run and its host share: a run's states, its limits, the
// line a hook is told of, a finding of the checker. The library's engine
// speaks them too; <zopl/zopl.h> gives them to a host, with everything else.
#ifndef ZOPL_ZOPL_TYPES_H
#define ZOPL_ZOPL_TYPES_H

#include <cstddef>
#include <string>
#include <string_view>

namespace zopl {

// What a run is doing once a step has returned.
enum class RunState {
  ranLine,          // a line ran (or a wait or an entry of one ended): step again
  waitingForKey,    // a "sleep" waits for a key; wakeTime() is set when a time ends it too
  waitingForEntry,  // an "input" entry is being typed: keys go to the line editor, Enter ends it
  sleeping,         // a "sleep" waits until wakeTime(); keys do not end it
  finished,         // "end" ran, or the lines ran out
  stopped,          // stop() ended the run
  variableLimit,    // the run declared more variables than setLimits allows, and ended
  textLimit,        // the run held more bytes of text than setLimits allows, and ended
  failed,           // the run could not be made or could not go on (out of memory), and ended
  busy,             // advance() did its share of work and has more to do at once (keys typed
                    // ahead of an entry): call it again, in this frame or the next
  waitingForTurn,   // another run of the context is in an entry or a key wait on the one
                    // screen: this one did nothing, and steps once that is over
};

// What a host lets one run hold (0 is no limit), and how much one advance()
// does. Text counts the bytes of the line being run and of every declared
// variable's name.
struct Limits {
  std::size_t variables = 0;
  std::size_t textBytes = 0;
  // The longest line an "input" entry takes, in bytes: a key past it is
  // refused with the bell, as the line editor refuses a Delete at the end.
  std::size_t entryBytes = 0;
  // The most keys one advance() feeds an entry; the state is busy while
  // more are typed, so that a paste is taken this many a call and a host's
  // frame never waits for all of it. Not a limit of the run, and not 0 for
  // none: 0 is the default, 1024, and more than 1048576 (2^20) is taken as
  // that. A blocking step() or run() takes them all, a share at a time.
  std::size_t keysPerAdvance = 1024;
};

// A line as a step takes it, told to a line hook just before it runs.
struct LineInfo {
  std::string_view name;  // the file name, or the name the host gave a text
  int line = 0;           // from 1
  std::string_view text;  // the line's bytes, without the line end
  bool runs = false;      // false for a line the language ignores (no statement word)
};

// Something a script's writer most likely did not mean: the line it is on
// (from 1) and what the line does instead. What "zopl --check" prints.
struct Finding {
  long long line = 0;
  std::string message;
  friend bool operator==(const Finding&, const Finding&) = default;
};

}  // namespace zopl

#endif
