// zopl: an embeddable interpreter for line-oriented .zopl scripts.
//
// A host includes this header, links libzopl (CMake: find_package(zopl) and
// zopl::zopl; pkg-config: zopl), makes a ScriptRun from a file or from text, and
// steps it. Everything a run reaches outside the interpreter - the console,
// the keyboard, the files, the random numbers, the clock - lives in a Context.
// A ScriptRun made without one runs in Context::standard(), which draws on
// the program's own terminal (or reads and writes its standard streams when
// they are redirected) and is shared by every such ScriptRun.
// A Context of the host's own has a console of its own: an emulated screen
// held in memory, or the host's own HostConsole.
//
// Steps: step() runs one line whole, a wait or a keyboard entry included;
// advance() never blocks: it runs a line, or says what the run waits for (a
// key, an entry, a time) and carries on with it when called again. A host
// with an event loop and no spare thread feeds keys and time and calls
// advance() again when its state asks.
//
// Threads: one ScriptRun is stepped by one thread at a time; a step from a
// second thread waits for the first to return, as a step of another run of
// the same Context does (the context's turn). stop(), interrupt(),
// typeText() and pressKey() may be called from any thread, and so may
// state(), finished(), lineNumber(), errorCode(), wakeTime() and the
// variables while a step runs; setLineHook() and setLimits() from another
// thread take effect between two steps. A Context's calls that use its
// console wait for the turn (see Context). Scripts in different Contexts
// share nothing and may run at once. Destroying a Context or a ScriptRun
// while another thread is inside one of its calls is the host's error, as
// for any object: nothing guards it.
//
// Misuse gets a defined answer: a step of a run from inside a step of the
// same run throws ReentrantStep; a moved-from run, or one whose Context
// went first, is a finished run with no variables; a moved-from Context
// answers with blanks and zeros, and a run made in it throws
// std::invalid_argument; running out of memory in a step ends the run as
// failed, and making a run throws std::bad_alloc. Each call below says what
// its own misuse gets.
#ifndef ZOPL_ZOPL_H
#define ZOPL_ZOPL_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "zopl/export.h"
#include "zopl/zopl_types.h"

namespace zopl {

// The version of the library, "MAJOR.MINOR.PATCH".
ZOPL_API const char* version();

// A script file (or a file to check) that cannot be read: code() is the
// system's error (std::generic_category), reason() its message, and what()
// says both, as "cannot open 'name': No such file or directory", or "cannot
// read 'name': ..." for a name that opened but gave no bytes (the name as
// given, bytes and all: a program escapes it before it shows it). A
// directory gives the system's "Is a directory" (EISDIR); a FIFO or a
// device is refused before anything could block, for the reason "not a
// regular file" with the code ENODEV.
class ZOPL_API FileError : public std::runtime_error {
 public:
  FileError(std::string fileName, std::error_code code, std::string reason, bool opened)
      : std::runtime_error(std::string(opened ? "cannot read '" : "cannot open '") + fileName +
                           "': " + reason),
        fileName_(std::move(fileName)),
        code_(code),
        reason_(std::move(reason)),
        opened_(opened) {}
  const std::string& fileName() const { return fileName_; }
  std::error_code code() const { return code_; }
  const std::string& reason() const { return reason_; }
  // "open", or "read" when the name opened but its bytes could not be read.
  const char* action() const { return opened_ ? "read" : "open"; }

 private:
  std::string fileName_;
  std::error_code code_;
  std::string reason_;
  bool opened_;
};

// A step, a run or a runLine of a ScriptRun called from inside a step of the
// same run, on its thread: from its line hook, its HostConsole's callbacks,
// its clock or its output error handler. That step holds the run, so the
// call is refused instead of waiting for itself for ever; the step under way
// goes on (an exception out of a hook leaves its line unrun).
class ZOPL_API ReentrantStep : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

// The findings for a script's text, read exactly as a run reads its lines.
// The checks share nothing: from any thread, at once.
ZOPL_API std::vector<Finding> checkText(std::string_view text);
// The same for a file; throws FileError when it cannot be read.
ZOPL_API std::vector<Finding> checkFile(const std::string& fileName);
// The same findings handed to `found` one at a time as the check makes them,
// in their order, none held after it returns: a script of any length is
// checked in memory that does not grow with its findings. An exception from
// `found` ends the check and reaches the caller. A file that cannot be read
// throws FileError, after the findings of the lines read before. An empty
// `found` throws std::bad_function_call at the first finding.
ZOPL_API void checkText(std::string_view text, const std::function<void(const Finding&)>& found);
ZOPL_API void checkFile(const std::string& fileName,
                        const std::function<void(const Finding&)>& found);
// The same for a script to be shown in `codePage`: in UTF-8 a line with a
// byte that is no part of a UTF-8 character gets a finding that says where
// (counted in characters), since the console shows it as its 437 glyph.
enum class CodePage;
ZOPL_API void checkText(std::string_view text, CodePage codePage,
                        const std::function<void(const Finding&)>& found);
ZOPL_API void checkFile(const std::string& fileName, CodePage codePage,
                        const std::function<void(const Finding&)>& found);

// Bytes as zopl's messages show them, so that none acts on a terminal:
// control bytes as \t, \r and \xNN, everything else as it is.
ZOPL_API std::string shownBytes(std::string_view bytes);
// The same, written at `to`, which has room for four bytes for each one of
// `bytes`; the end of what was written comes back. For a caller that keeps
// one buffer from call to call; a smaller buffer is the caller's overrun, as
// for memcpy: nothing is checked.
ZOPL_API char* writeShownBytes(char* to, std::string_view bytes);

// A number as a script's print shows it ("0.5", "1.e+021", "-inf").
ZOPL_API std::string numberText(double value);

// A console of the host's own. zopl hands it the script's output as plain
// bytes, as it would write them to a file or a pipe: texts unchanged, line
// ends as "\r\n", no bytes for "cls" (clearScreen is called instead). The
// numbers that "input" reads come from read, as from a redirected standard
// input, and a wait for a key ends at once. Called on the thread that steps
// the ScriptRun; a step of that run from here throws ReentrantStep, and
// every query of the run and every call of its Context answers at once. An
// exception from write, read or flush reaches the host from the step (the
// run goes on from the next line at the next step); one from the last
// flush, while the context goes, is dropped.
class ZOPL_API HostConsole {
 public:
  virtual ~HostConsole() = default;
  // The bytes of one write; a later write follows them directly.
  virtual void write(std::string_view bytes) = 0;
  // The same for a host whose output can fail: an error ends the output as
  // a failed write of the process's console does (later output is dropped)
  // and reaches Context::onOutputError and outputError(). The default
  // calls write and succeeds.
  virtual std::error_code writeBytes(std::string_view bytes) {
    write(bytes);
    return {};
  }
  // Fills up to size bytes of the input and gives their count; 0 means the
  // input has ended, after which every number read is 0. A count past size
  // is taken as size. The default gives 0 at once: no input, every number 0.
  virtual std::size_t read(char* buffer, std::size_t size);
  // Called before the script waits or reads, so that held-back output shows.
  virtual void flush() {}
  // A "cls" ran: a host that draws its own screen clears it. The default
  // does nothing.
  virtual void clearScreen() {}
};

// How a console reads the bytes a script prints as characters. Output that
// is not a console (a file, a pipe, a HostConsole) gets the bytes unchanged
// in either.
enum class CodePage {
  // Every byte is one character of code page 437, the PC's: box drawing and
  // accented letters as single bytes; the control bytes the console does not
  // act on show as the PC's glyphs too.
  cp437,
  // UTF-8: a character is as many bytes as it takes and as many columns as
  // it is wide (two for East Asian wide characters and emoji, none for a
  // mark, which joins the character before it); a byte that is not part of
  // a valid sequence shows as its code page 437 glyph in a cell of its own.
  utf8,
};

// The keys a host can type into an emulated console besides characters.
enum class Key { enter, escape, backspace, tab, left, right, up, down, home, end, deleteKey };

// Where a run's services live: its console, keyboard input, open script
// files, random numbers and clock. Every ScriptRun made in a Context uses them
// and nothing else. A Context destroyed before its runs leaves them finished
// runs with no variables; one destroyed from inside a step of one of its
// runs is freed when that step returns.
//
// Misuse: a moved-from Context does nothing and answers with blanks, zeros,
// false, none or cp437. The calls that use its console or its services
// (setInput, setClock, now, setCodePage, codePage, flush, lineOpen,
// outputError, onOutputError, useLineFeeds, drawFromCursor, close, print,
// printAside, waitForKey, promptLine) take the context's turn as a step
// does: from another thread they wait for the step of a run of it under
// way to return (so a thread that would type the keys that step waits for
// must type, or stop() the run, first); from inside a step on its own
// thread (a line hook, a console callback, the clock) they go on at once.
// The screen's reads, typeText, pressKey, limitQueuedKeys, keepScrolledRows,
// takeScrolledRows, interactive, codePageFor and onInterrupt answer at once
// from any thread.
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
    // by zopl's line editor as on a terminal; waits take real time (or the
    // host's clock) and end at a key press, and an "input" waits for Enter.
    // A host drives such a run with advance(), typing when the state asks,
    // or steps it on a thread of its own and types from another.
    keys,
  };

  // A context with an emulated console: a screen of width x height cells in
  // memory, which screenRows shows as text. Each side is from 2 to 1000: one
  // outside is taken as the nearest of those (0 gives 2), silently.
  // `codePage`: how it shows the bytes printed.
  static Context emulated(int width = 80, int height = 25, Input input = Input::text,
                          CodePage codePage = CodePage::cp437);
  // A context on the host's own console; none (nullptr) drops the output and
  // gives no input.
  explicit Context(std::unique_ptr<HostConsole> console);
  // The process's own console: the terminal, drawn with zopl's terminal model
  // and read with its line editor, or the standard streams when they are
  // redirected. Made at first use and kept to the end of the process, when
  // the terminal is handed back. A ScriptRun made without a Context runs here.
  static Context& standard();

  ~Context();
  Context(Context&&) noexcept;
  Context& operator=(Context&&) noexcept;

  // The visible rows of an emulated screen, trailing blanks dropped; empty
  // for a context on the host's own console. Safe while a step runs. Each
  // cell gives its byte as printed; on a UTF-8 console a character beyond
  // ASCII gives its UTF-8 bytes (and its mark's), so that a row reads as
  // the text printed on it.
  std::vector<std::string> screenRows() const;
  // The row and column of the emulated screen's cursor, from 0.
  int cursorRow() const;
  int cursorColumn() const;

  // Input::text: the bytes "input" reads its numbers from, replacing what
  // was left of the last ones ("42\n7\n" gives 42, then 7). False (and
  // nothing done) on any other console, and on a moved-from context.
  bool setInput(std::string text);
  // Input::keys: queues the key presses of each character of text ('\n'
  // presses Enter), or one key, at a byte a key (two for a key that is no
  // character). On a UTF-8 console text is UTF-8: a character of several
  // bytes is one key, as typed on a terminal (and a byte outside a valid
  // sequence a key of its code page 437 character). Gives how many bytes
  // were taken: all of them, but none on any other console and none past
  // the bound of limitQueuedKeys, each character whole; pressKey of a value
  // that is none of Key's takes nothing (false). Safe from any thread, and
  // from a line hook (the keys wait for the next look at them).
  std::size_t typeText(std::string_view text);
  bool pressKey(Key key);
  // The most keys the queue holds before a run takes them (0, the first
  // setting: no bound); typeText and pressKey take no more past it. Keys
  // already queued past a new, lower bound stay queued.
  void limitQueuedKeys(std::size_t most);

  // The host's clock, in milliseconds (any start; it should not go back; an
  // exception from it reaches the host from the step that read it):
  // waits and "timer" follow it from now on, so a test or a simulation runs
  // a "sleep 100000" in no time and a page uses its own clock. A clock that
  // goes back makes a wait last longer; it never ends one early. Without
  // one, waits follow the console's clock: real time, or for Input::text the
  // emulated console's own, which a wait moves on at once. An empty function
  // gives the console's clock back. A wake time that would pass the largest
  // time stops at it.
  void setClock(std::function<std::int64_t()> milliseconds);
  // The time on the clock the waits follow.
  std::int64_t now() const;

  // One cell of the emulated screen's visible part: its byte (a character of
  // code page 437) and its attribute (bits 0-3 the foreground colour, 4-7 the
  // background, of the 16 console colours). A blank cell outside the screen
  // (a negative row or column too), and on a host's console.
  // `codePoint` is the character the cell shows: the 437 glyph of the byte,
  // or on a UTF-8 console the character printed, whose `character` is then
  // the 437 byte that shows the same, '?' where 437 has none. A character
  // two columns wide fills two cells: `columns` is 2 in its left one and 0
  // in its right one.
  struct Cell {
    unsigned char character = ' ';
    std::uint8_t attribute = 7;
    char32_t codePoint = U' ';
    std::uint8_t columns = 1;
  };
  int width() const;
  int height() const;
  Cell cell(int row, int column) const;
  // An emulated screen keeps up to `rows` of the rows that scroll off its
  // top (the oldest go first past that) until the host takes them, for a
  // scrollback of its own; 0, the default, keeps none. Rows cleared by "cls",
  // or pushed off by one write of more than a screen at once, are not kept.
  // More than 100,000 keeps 100,000 (their room is taken at once). Nothing
  // on a host's console.
  void keepScrolledRows(std::size_t rows);
  // The rows kept since the last take, oldest first, width() cells each,
  // one row after the other; none are kept after. Safe while a step runs.
  std::vector<Cell> takeScrolledRows();
  bool cursorVisible() const;

  // How the console shows the bytes printed from now on: 437 unless asked.
  // The process's own console takes it for every console it opens.
  void setCodePage(CodePage codePage);
  CodePage codePage() const;
  // The code page a script's text is best shown in on this console: UTF-8
  // when the console draws on a screen that shows UTF-8 (the process's own
  // terminal under a UTF-8 locale, a Windows console in code page 65001, an
  // emulated UTF-8 console) and the text is valid UTF-8 with at least one
  // character beyond ASCII; 437 otherwise, for text written in 437 (its box
  // drawing and accented letters are almost never valid UTF-8). A Windows
  // console in 65001 shows UTF-8 whatever the text.
  CodePage codePageFor(std::string_view scriptText) const;
  // The same for a script file, read only as far as needed; 437 for a file
  // that cannot be read.
  CodePage codePageForFile(const std::string& fileName) const;

  // Whether the console both draws a screen and reads keys: a terminal on
  // the standard input and output, or an emulated console with Input::keys.
  // Asked without opening the terminal.
  bool interactive() const;
  // Pushes out output held back (it is pushed out before every wait and
  // entry anyway), so that what a host writes elsewhere comes after it.
  void flush();
  // Whether the last output left its line open: no line end after it.
  bool lineOpen() const;
  // The system's error of the first write of the console's output that
  // failed (a closed pipe: EPIPE; a full disk: ENOSPC); none while all went
  // out. Later output is dropped. The handler is told once, from the step
  // whose write failed; it may stop the run.
  std::error_code outputError() const;
  void onOutputError(std::function<void(std::error_code)> handler);
  // "\n" alone as the line end of output that is not a console (a file or
  // a pipe) instead of the "\r\n" the language writes. Only the process's
  // own console can; a terminal keeps CR LF.
  void useLineFeeds(bool on);
  // Draws the process's own terminal from the row its cursor is on, as a
  // shell's commands write, instead of on a screen of its own (off by
  // default): the rows above keep what the shell showed until "cls", which
  // clears the whole screen; output that reaches the bottom scrolls the
  // terminal; the shell's next prompt follows the output. Call it before the
  // first output: a terminal already drawn on keeps its place until close(),
  // and the setting holds for the console opened after that. The row is
  // asked of the terminal (ESC [ 6 n); a terminal that does not answer
  // within half a second, or a keyboard that is not that terminal, gets the
  // whole screen, and a resize redraws the whole screen. Other consoles are
  // not changed by it.
  void drawFromCursor(bool on);
  // The process's own console: pushes out the output and hands the console
  // back (the terminal's modes and screen, its signal handlers); the next
  // use opens it again. Any other console only pushes out its output and
  // stays the context's: its screen, its keys and its next run stay there.
  void close();
  // Writes a line on this context's console as a script's print "text" does.
  void print(std::string_view text);
  // A line of the host's own beside the script's output (a trace): on the
  // process's own console to standard error, ended by "\n", held back with
  // the output and pushed out with it, in order with it where both go to the
  // same file or pipe (on a line of its own); written at once where standard
  // error is a pipe or a terminal of its own. Where standard error is the
  // terminal the script draws on, and on every other console, it is printed
  // on a row of its own as print writes it. A failed write is an output error.
  void printAside(std::string_view line);
  // Waits for a key as a bare "sleep" does: at once when the input is no
  // console. From a line hook the step waits with it.
  void waitForKey();
  // One line typed at a prompt with the line editor, on a row of its own;
  // none when the user leaves with Ctrl+D on an empty line, or the input is
  // no console. Blocks until Enter. With a history, Up and Down recall its
  // lines (oldest first) instead of moving a row. A Ctrl+C that the
  // interrupt handler takes drops the line: it comes back empty. From a line
  // hook the step waits with it.
  std::optional<std::string> promptLine(std::string_view prompt);
  std::optional<std::string> promptLine(std::string_view prompt,
                                        const std::vector<std::string>& history);
  // Ctrl+C (and Ctrl+Break) on this console go to the handler first, on
  // another thread: true when the host took care of it (the program goes
  // on), false to let it end the program as it would without one. The
  // handler may call stop() and interrupt(); a call of the context that
  // waits for the turn would wait there for the step it means to end. An
  // empty function removes it.
  void onInterrupt(std::function<bool()> handler);

  // The library's own, opaque to a host.
  struct State;

 private:
  Context();
  std::unique_ptr<State> state_;
};

// One run of one script: its lines, its variables, what it is doing.
class ZOPL_API ScriptRun {
 public:
  // A script read line by line from a file, named byte for byte; throws
  // FileError when it cannot be read (nothing is left open then). Every
  // maker throws std::invalid_argument for a moved-from Context and
  // std::bad_alloc when out of memory; from a line hook it makes the run at
  // once.
  static ScriptRun fromFile(const std::string& fileName);
  static ScriptRun fromFile(const std::string& fileName, Context& context);
  // A script from text in memory, copied, read exactly as a file of the same
  // bytes (CR LF is one line end, a lone CR stays in its line, a byte 0x1A
  // ends the script). `name` is what a line hook is told.
  static ScriptRun fromText(std::string_view text);
  static ScriptRun fromText(std::string_view text, Context& context, std::string name = {});
  // A run whose lines are given one at a time with runLine, as at a prompt:
  // what one line declares stays for the next.
  static ScriptRun fromLines(Context& context, std::string name = {});

  ~ScriptRun();
  ScriptRun(ScriptRun&&) noexcept;
  ScriptRun& operator=(ScriptRun&&) noexcept;

  // Runs the next line as one statement; a wait or an "input" in it returns
  // when it is done (or stopped). Gives false once the run is over (after
  // "end", the last line or a stop), when a further step does nothing; true
  // while another run of the context has the screen (nothing done). From
  // inside a step of this run (its hook, its console, its clock, its output
  // error handler) it, run(), advance() and runLine() throw ReentrantStep.
  bool step();
  // Steps to the end of the script, holding the context's turn throughout:
  // another run of the context steps once this one is over.
  void run();
  // Never blocks: runs the next line, or carries on with the wait or entry
  // in progress (feeding at most Limits::keysPerAdvance of the keys typed
  // meanwhile), and says what the run is doing now. Once the run has ended
  // (any ending state) it does nothing and gives that state; a moved-from
  // run, or one whose context has gone, gives finished.
  RunState advance();
  // What the last step left: ranLine before the first; waitingForTurn while
  // another run of the context has the screen; finished for a moved-from
  // run or one whose context has gone.
  RunState state() const;
  // While the state waits for a time: when it ends, on the context's clock
  // (at most the clock's largest time). A timed key wait says waitingForKey
  // to its end, also in its last 50 ms, where a key no longer ends it.
  std::optional<std::int64_t> wakeTime() const;
  // Ends the run at once, also inside a wait or an entry (the entry's row is
  // ended on the screen); the state is then stopped. From any thread, or
  // from a line hook (the line it was told of does not run). On a finished
  // run, or a moved-from one, it does nothing.
  void stop();
  // Ends the statement under way (its wait or its entry) and lets the run
  // go on with the next line: Ctrl+C at a prompt. From any thread, or from a
  // line hook. One that comes while no line waits is kept for the line
  // running or the next one to run, so that a Ctrl+C pressed just before a
  // wait begins still ends it: when that line begins a wait or an entry, it
  // ends at once (the step says ranLine); when that line waits for nothing,
  // the interrupt ends with it and the waits after it are left alone. On a
  // finished run, or a moved-from one, it does nothing.
  void interrupt();
  // Runs one line of a fromLines run, waits included; the state after it.
  // On any other run, or after the run has ended, it does nothing and gives
  // the state. While another run of the context has the screen the line is
  // kept and runs at the next step (waitingForTurn).
  RunState runLine(std::string_view line);

  // Called before each line, with the line and whether it will run. It runs
  // on the stepping thread; a step of this run from it throws ReentrantStep
  // (another run of the context may be stepped), every query answers, and it
  // may call stop(). A ScriptRun or Context destroyed from it is freed once
  // the step returns. An exception from it leaves the step unchanged: that
  // line does not run, and the next step goes on after it (a std::bad_alloc
  // ends the run as failed). An empty function removes the hook. Set from
  // the hook itself, the new one (or none) is called from the next line on
  // and the old one runs to its end; from another thread it takes effect
  // between two steps. Nothing on a moved-from run.
  void setLineHook(std::function<void(const LineInfo&)> hook);
  // Past a limit the run ends with the state that names it: before a line
  // too long to hold runs (read no further than the limit), or after the
  // name of a "dim" that went past (the run then holds one variable more
  // than the limit, and the rest of that "dim" is not declared). Limits set
  // on a run already past them end it with its next line. From another
  // thread they take effect between two steps. Nothing on a moved-from run.
  void setLimits(Limits limits);

  bool finished() const;
  // Whether this thread is inside a step of this run (its hook, its console's
  // callbacks): a step of it from here throws ReentrantStep.
  bool inOwnStep() const;
  // The number of the line the last step ran, from 1; 1 also before the
  // first; 0 for a moved-from run or one whose context has gone.
  int lineNumber() const;
  // 0, or the code of the last declaration problem: 1 for a name that starts
  // with a digit, 2 for a name that is a statement word, 3 for a name declared
  // before. The declaration happens all the same. 0 for a moved-from run.
  int errorCode() const;

  // The value of the newest variable of that name (any case), or none for a
  // name no "dim" declared (and on a moved-from run). "rnd" and "timer" are
  // variables here only when the script declared them.
  std::optional<double> variable(std::string_view name) const;
  // Every variable declared, in the order of declaration, with its value (a
  // name declared twice is there twice); none on a moved-from run.
  std::vector<std::pair<std::string, double>> variables() const;
  // The same one at a time, each at a cost that does not grow with the
  // count: how many there are, and the one at an index (none past the last).
  std::size_t variableCount() const;
  std::optional<std::pair<std::string, double>> variableAt(std::size_t index) const;
  // Gives the newest variable of that name the value; a name without one is
  // declared, as "dim name = value" would. Before the first step this gives
  // the script its starting values. The name is taken as given, without a
  // dim's tests: "", "has space", NUL bytes, "9lives" and "print" are all
  // declared and leave errorCode() as it was. From any thread while a step
  // runs, and from the hook. Nothing on a moved-from run.
  void setVariable(std::string_view name, double value);

 private:
  struct State;
  explicit ScriptRun(std::unique_ptr<State> state);
  static std::unique_ptr<State> madeIn(Context::State& context);
  static ScriptRun readingFileNumber(Context::State& context, int fileNumber,
                                     const std::string& name);
  template <typename Step>
  RunState stepped(Step step);
  std::unique_ptr<State> state_;
};

}  // namespace zopl

#endif
