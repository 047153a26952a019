// zopl: an embeddable interpreter for line-oriented .zopl scripts.
//
// A host includes this header, links libzopl (CMake: find_package(zopl) and
// zopl::zopl; pkg-config: zopl), makes a ScriptRun from a file or from text, and
// steps it. Everything a run reaches outside the interpreter - the console,
// the keyboard, the files, the random numbers, the clock - lives in a Context.
// A ScriptRun made without one runs in the process's default context, which
// draws on the program's own terminal (or reads and writes its standard
// streams when they are redirected) and is shared by every such ScriptRun.
// A Context of the host's own has a console of its own: an emulated screen
// held in memory, or the host's own HostConsole.
//
// Threads: one ScriptRun is stepped by one thread at a time; a host with an
// event loop runs it on a thread of its own and feeds keys through the
// Context from its loop. Scripts in different Contexts share nothing and may
// run at once. Reading and setting variables may happen from another thread
// while a step runs (waiting for a key, say).
#ifndef ZOPL_ZOPL_H
#define ZOPL_ZOPL_H

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zopl/export.h"

namespace zopl {

// The version of the library, "MAJOR.MINOR.PATCH".
ZOPL_API const char* version();

// A console of the host's own. zopl hands it the script's output as plain
// bytes, as it would write them to a file or a pipe: texts unchanged, line
// ends as "\r\n", nothing at all for "cls". The numbers that "input" reads
// come from read, as from a redirected standard input, and a wait for a key
// ends at once. Called on the thread that steps the ScriptRun.
class ZOPL_API HostConsole {
 public:
  virtual ~HostConsole() = default;
  // The bytes of one write; a later write follows them directly.
  virtual void write(std::string_view bytes) = 0;
  // Fills up to size bytes of the input and gives their count; 0 means the
  // input has ended, after which every number read is 0.
  virtual std::size_t read(char* buffer, std::size_t size);
  // Called before the script waits or reads, so that held-back output shows.
  virtual void flush() {}
};

// The keys a host can type into an emulated console besides characters.
enum class Key { enter, escape, backspace, tab, left, right, up, down, home, end, deleteKey };

// Where a run's services live: its console, keyboard input, open script
// files, random numbers and clock. Every ScriptRun made in a Context uses them
// and nothing else; a Context must outlive the ScriptRuns made in it.
class ZOPL_API Context {
 public:
  // How the input of an emulated console behaves.
  enum class Input {
    // Input comes from text the host gives with setInput, as from a pipe:
    // "input" reads its numbers from it, a wait for a key ends at once and a
    // timed wait takes no real time. Nothing ever blocks: a run goes
    // straight through, which suits a headless host or a test.
    text,
    // Input comes as key presses the host types (typeText, pressKey), read
    // by zopl's line editor as on a terminal; waits take real time and end
    // at a key press, and an "input" waits for Enter. The ScriptRun then runs
    // on a thread of its own, and the host types from its own.
    keys,
  };

  // A context with an emulated console: a screen of width x height cells in
  // memory (each side from 2 to 1000), which screenRows shows as text.
  static Context emulated(int width = 80, int height = 25, Input input = Input::text);
  // A context on the host's own console.
  explicit Context(std::unique_ptr<HostConsole> console);

  ~Context();
  Context(Context&&) noexcept;
  Context& operator=(Context&&) noexcept;

  // The visible rows of an emulated screen, trailing blanks dropped; empty
  // for a context on the host's own console. Safe while a step runs.
  std::vector<std::string> screenRows() const;
  // The row and column of the emulated screen's cursor, from 0.
  int cursorRow() const;
  int cursorColumn() const;

  // Input::text: the bytes "input" reads its numbers from, replacing what
  // was left of the last ones ("42\n7\n" gives 42, then 7).
  void setInput(std::string text);
  // Input::keys: queues the key presses of each character of text ('\n'
  // presses Enter), or one key. Safe from any thread.
  void typeText(std::string_view text);
  void pressKey(Key key);

 private:
  struct State;
  Context();
  std::unique_ptr<State> state_;
  friend class ScriptRun;
};

// One run of one script: its lines, its variables, whether it has finished.
class ZOPL_API ScriptRun {
 public:
  // A script read line by line from a file; one that cannot be opened is a
  // script with no lines (the first step finishes it).
  static ScriptRun fromFile(const std::string& fileName);
  static ScriptRun fromFile(const std::string& fileName, Context& context);
  // A script from text in memory, lines ending at "\n" (a "\r\n" counts as
  // one line end). The text is copied.
  static ScriptRun fromText(std::string_view text);
  static ScriptRun fromText(std::string_view text, Context& context);

  ~ScriptRun();
  ScriptRun(ScriptRun&&) noexcept;
  ScriptRun& operator=(ScriptRun&&) noexcept;

  // Runs the next line as one statement; a wait or an "input" in it returns
  // when it is done. Gives false once the run is over (after "end" or the
  // last line), when a further step does nothing.
  bool step();
  // Steps to the end of the script.
  void run();

  bool finished() const;
  // The number of the line the last step ran, from 1; 1 also before the first.
  int lineNumber() const;
  // 0, or the code of the last declaration problem: 1 for a name that starts
  // with a digit, 2 for a name that is a statement word, 3 for a name declared
  // before. The declaration happens all the same.
  int errorCode() const;

  // The value of the newest variable of that name (any case), or none for a
  // name no "dim" declared. "rnd" and "timer" are variables here only when
  // the script declared them.
  std::optional<double> variable(std::string_view name) const;
  // Gives the newest variable of that name the value; a name without one is
  // declared, as "dim name = value" would. Before the first step this gives
  // the script its starting values.
  void setVariable(std::string_view name, double value);

 private:
  struct State;
  explicit ScriptRun(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace zopl

#endif
