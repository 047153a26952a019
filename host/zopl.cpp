// The command-line runner: runs a script from a file, from standard input or
// from the command line with the engine and console of the demo host,
// without its report and final wait; traces a run line by line; checks
// scripts without running them; or, with no script on a terminal, runs lines
// typed at a prompt in one lasting script.

#include <zopl/version.h>
#include <zopl/zopl.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(_WIN32)
#include <io.h>
#endif

namespace {

constexpr int statusRan = 0;
constexpr int statusFound = 1;
constexpr int statusFailed = 1;
constexpr int statusCannotRun = 2;

constexpr const char* usageLine =
    "usage: zopl [--trace] [--lf] [--code-page PAGE] (FILE | - | -e TEXT...) | zopl --check (FILE "
    "| -e TEXT)... | "
    "zopl --help | zopl --version | zopl";

constexpr const char* helpText =
    "Runs a .zopl script, checks scripts without running them, or runs lines\n"
    "typed at a prompt.\n"
    "\n"
    "  zopl FILE           run the script; its output goes to standard output\n"
    "  zopl -              run the script read from standard input (also with no\n"
    "                      FILE, when standard input is not a terminal)\n"
    "  zopl -e TEXT        run TEXT as a line of a script; each -e adds a line\n"
    "  zopl --trace FILE   run it and write each line to standard error as\n"
    "                      FILE:LINE: text just before the line runs\n"
    "  zopl --check FILE...\n"
    "                      read each script without running it and report, as\n"
    "                      FILE:LINE: message, what the language will ignore or\n"
    "                      read differently from what it most likely means\n"
    "  zopl                on a terminal: run each line typed at the '> ' prompt\n"
    "                      at once, in one script whose variables stay; \"end\"\n"
    "                      or Ctrl+D at an empty prompt leaves\n"
    "  --lf                end output lines with LF alone when the output is not\n"
    "                      a terminal (CR LF otherwise, as the language writes)\n"
    "  --code-page PAGE    how a terminal shows the script's text: 437 (every\n"
    "                      byte a character of the PC's code page), utf-8, or\n"
    "                      auto (the default, also from ZOPL_CODE_PAGE): utf-8\n"
    "                      on a UTF-8 terminal for a script in UTF-8, else 437;\n"
    "                      with --check, utf-8 also reports the bytes of a line\n"
    "                      that are no part of a UTF-8 character\n"
    "  --help              show this help\n"
    "  --version           show the version\n"
    "  --                  the next argument is a file, even if it starts with '-'\n"
    "\n"
    "Exit status: 0 after a run (and after --check finding nothing), 1 when\n"
    "--check found something or the output could not be written, 2 when\n"
    "nothing could run: a usage error or a file that cannot be read.\n";

// Names and texts from the command line or a file never reach standard
// error as they are: their control bytes could act on a terminal.
std::string shown(std::string_view bytes) {
  return zopl::shownBytes(bytes);
}

void say(const std::string& message) {
  std::string line = "zopl: " + message + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

int usageError(const std::string& reason) {
  if (!reason.empty()) say(reason);
  say(usageLine);
  return statusCannotRun;
}

void sayCannotOpen(const zopl::FileError& error) {
  say(std::string("cannot ") + error.action() + " '" + shown(error.fileName()) +
      "': " + error.reason());
}

// A reader that went away ends the program as it ends a filter, by SIGPIPE
// and without a word, once the terminal is handed back; where SIGPIPE is
// ignored the failure is told like any other.
int failedWriting(const std::error_code& error, zopl::Context& console) {
  console.close();
  if (error == std::errc::broken_pipe) {
#if !defined(_WIN32)
    struct sigaction ignored {};
    if (sigaction(SIGPIPE, nullptr, &ignored) == 0 && ignored.sa_handler != SIG_IGN) {
      std::signal(SIGPIPE, SIG_DFL);
      std::raise(SIGPIPE);
    }
#endif
  }
  say("cannot write the output: " + error.message());
  return statusFailed;
}

// Output of the program's own (help, version): a failed write is a failure too.
int written(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0) return statusRan;
  const std::error_code error(errno != 0 ? errno : EIO, std::generic_category());
  return failedWriting(error, zopl::Context::standard());
}

// Each traced line is written as "FILE:LINE: text" just before its
// statement runs, a wait included, on a line of its own; a line the
// language ignores is marked. The console holds it back with the output
// and keeps the two in order where they meet; a failed write of it is an
// output error, which stops the run.
class Tracer {
 public:
  explicit Tracer(zopl::Context& console) : console_(console) {}

  // The trace keeps the name and the last line's number at its start; the
  // rest is written in place after them, in room for the longest it can be.
  void operator()(const zopl::LineInfo& line) {
    // The name mostly comes in the same storage line after line: its bytes
    // are compared only when it does not.
    if (line.name.data() != nameAt_ || line.name.size() != name_.size()) {
      nameAt_ = line.name.data();
      if (line.name != name_) {
        name_ = line.name;
        trace_ = shown(name_) + ":";
        prefix_ = trace_.size();
        number_ = 0;
      }
    }
    constexpr std::string_view ignored = " (ignored)";
    const std::size_t room = prefix_ + 12 + ignored.size() + 1 + 4 * line.text.size();
    if (trace_.size() < room) trace_.resize(room);
    char* to = writeNumber(line.line);
    *to++ = ':';
    if (!line.runs) to = std::copy(ignored.begin(), ignored.end(), to);
    if (line.runs || !line.text.empty()) {
      *to++ = ' ';
      to = zopl::writeShownBytes(to, line.text);
    }
    console_.printAside(
        std::string_view(trace_.data(), static_cast<std::size_t>(to - trace_.data())));
  }

 private:
  // The digits of the line's number after the name, and their end. Lines
  // mostly come one after another: the last's digits then mostly take one
  // more in their last place.
  char* writeNumber(int number) {
    char* const digits = trace_.data() + prefix_;
    char* const last = digits + digitsEnd_ - 1;
    if (number == number_ + 1 && number_ > 0 && *last != '9') {
      ++*last;
    } else {
      digitsEnd_ = static_cast<std::size_t>(
          std::to_chars(digits, trace_.data() + trace_.size(), number).ptr - digits);
    }
    number_ = number;
    return digits + digitsEnd_;
  }

  zopl::Context& console_;
  std::string name_;
  const char* nameAt_ = nullptr;  // where the last line's name lay
  std::size_t prefix_ = 0;        // the name as shown, and ':', at the start of trace_
  std::string trace_;             // kept from line to line, so that a line allocates nothing
  int number_ = 0;                // the last line's, whose digits follow the name; 0: none yet
  std::size_t digitsEnd_ = 0;
};

// EBADF when the program started without a standard input: descriptor 0
// may be some file opened since, which is not to be read as the input.
int standardInputClosed = 0;

// Where the script comes from.
struct Source {
  std::string name;                 // shown in traces and findings
  std::optional<std::string> text;  // the script itself; none: the file `name`
  bool stream = false;              // read whole from `name` ("-": standard input) at its turn
};

// A name on the command line for a pipe (a FIFO, or a shell's <(...)): read
// whole, as standard input is, instead of as a file.
bool namesAPipe(const std::string& name) {
#if defined(_WIN32)
  (void)name;
  return false;
#else
  struct stat status {};
  return name.find('\0') == std::string::npos && stat(name.c_str(), &status) == 0 &&
         S_ISFIFO(status.st_mode);
#endif
}

Source sourceNamed(const std::string& name) {
  if (name == "-" || namesAPipe(name)) return Source{name, {}, true};
  return Source{name, {}};
}

// The bytes of a stream up to its first end: a terminal's Ctrl+D ends it
// once, as it ends cat's input, and what is typed after it is left for
// "input". A read that fails is no end: it is told.
std::optional<std::string> readToEnd(int descriptor, int& error) {
  if (error != 0) return std::nullopt;
  std::string bytes;
  char block[1 << 16];
#if defined(_WIN32)
  (void)descriptor;
  std::size_t got = 0;
  while ((got = std::fread(block, 1, sizeof block, stdin)) > 0) bytes.append(block, got);
  if (std::ferror(stdin) != 0) {
    error = errno != 0 ? errno : EIO;
    return std::nullopt;
  }
#else
  for (;;) {
    const ssize_t got = read(descriptor, block, sizeof block);
    if (got > 0) {
      bytes.append(block, static_cast<std::size_t>(got));
    } else if (got == 0) {
      break;
    } else if (errno != EINTR) {
      error = errno;
      return std::nullopt;
    }
  }
#endif
  return bytes;
}

// Reads a stream source whole into its text; false, with the reason told,
// when it cannot be read.
bool readStream(Source& source) {
  if (!source.stream || source.text) return true;
  int error = 0;
  std::optional<std::string> bytes;
  std::string what = "read standard input";
  if (source.name == "-") {
    bytes = readToEnd(0, error = standardInputClosed);
  } else {
#if !defined(_WIN32)
    // Opening a pipe waits for its writer, as for any program that reads one.
    const int descriptor = open(source.name.c_str(), O_RDONLY | O_CLOEXEC);
    what = "open '" + shown(source.name) + "'";
    if (descriptor < 0) {
      error = errno;
    } else {
      what = "read '" + shown(source.name) + "'";
      bytes = readToEnd(descriptor, error);
      close(descriptor);
    }
#endif
  }
  if (!bytes) {
    say("cannot " + what + ": " + std::generic_category().message(error != 0 ? error : EIO));
    return false;
  }
  source.text = std::move(*bytes);
  return true;
}

// Once the script has come from standard input, an "input" reads from the
// terminal when there is one; otherwise it finds the stream at its end.
void keysFromTheTerminal() {
#if !defined(_WIN32)
  const int terminal = open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
  if (terminal < 0) return;
  if (terminal != STDIN_FILENO) {
    dup2(terminal, STDIN_FILENO);
    close(terminal);
  }
#endif
}

// How the terminal shows the script: as asked, or for "auto" by its text.
void chooseCodePage(zopl::Context& console, const Source& source,
                    std::optional<zopl::CodePage> asked) {
  if (asked) {
    console.setCodePage(*asked);
  } else {
    console.setCodePage(source.text ? console.codePageFor(*source.text)
                                    : console.codePageForFile(source.name));
  }
}

int runScript(Source source, bool trace, bool lineFeeds, std::optional<zopl::CodePage> codePage) {
  if (!readStream(source)) return statusCannotRun;
  if (source.name == "-") keysFromTheTerminal();
  zopl::Context& console = zopl::Context::standard();
  console.drawFromCursor(true);
  std::optional<zopl::ScriptRun> script;
  try {
    script.emplace(source.text ? zopl::ScriptRun::fromText(*source.text, console, source.name)
                               : zopl::ScriptRun::fromFile(source.name, console));
  } catch (const zopl::FileError& error) {
    sayCannotOpen(error);
    return statusCannotRun;
  }
  chooseCodePage(console, source, codePage);
  console.useLineFeeds(lineFeeds);
  std::error_code outputError;
  console.onOutputError([&](std::error_code error) {
    outputError = error;
    script->stop();
  });
  Tracer tracer(console);
  if (trace) script->setLineHook([&tracer](const zopl::LineInfo& line) { tracer(line); });
  script->run();
  console.flush();
  if (!outputError) outputError = console.outputError();
  if (outputError) return failedWriting(outputError, console);
  return statusRan;
}

// The lines typed at the prompt, kept from one session to the next in
// $XDG_STATE_HOME/zopl/history, or ~/.zopl_history: the newest thousand.
// Only a regular file is used, opened without waiting (a FIFO there never
// holds the prompt up), and only the last stretch of it is read, so that a
// huge file costs no more than a small one. Each line goes out in one write
// with its line end, at the end of the file, so that prompts sharing the
// file never split one another's lines; a line cut short (a full disk) is
// taken back. Where the file cannot be used the history lives for the
// session alone; nothing is said about it.
class History {
 public:
  static constexpr std::size_t kept = 1000;
  // What is read of the file's end; a longer line is left out.
  static constexpr std::int64_t tailBytes = 1 << 20;

  History() : path_(historyPath()) {
    if (path_.empty()) return;
    const int file = openRegular(O_RDONLY);
    if (file < 0) {
      if (errno != ENOENT) path_.clear();
      return;
    }
    bool whole = true;
    readTail(file, whole);
    close(file);
    if (lines_.size() > kept) {
      lines_.erase(lines_.begin(), lines_.end() - kept);
      whole = false;
    }
    if (!whole) rewrite();
  }

  const std::vector<std::string>& lines() const { return lines_; }

  void add(const std::string& line) {
    if (line.empty() || (!lines_.empty() && lines_.back() == line)) return;
    lines_.push_back(line);
    if (lines_.size() > kept) lines_.erase(lines_.begin());
    if (path_.empty() || line.find('\n') != std::string::npos) return;
    const int file = openRegular(O_WRONLY | O_APPEND | O_CREAT);
    if (file < 0) return;
    append(file, line + '\n');
    close(file);
  }

 private:
  static std::string historyPath() {
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state != nullptr && *state == '/') {
      const std::string folder = std::string(state) + "/zopl";
#if !defined(_WIN32)
      mkdir(folder.c_str(), 0700);
#endif
      return folder + "/history";
    }
    const char* home = std::getenv("HOME");
    if (home != nullptr && *home == '/') return std::string(home) + "/.zopl_history";
    return {};
  }

  // The history file opened without waiting, or -1 (errno set) when it
  // cannot be, or is no regular file: a FIFO, a device, a folder.
  int openRegular(int flags) const {
#if defined(_WIN32)
    const int file = open(path_.c_str(), flags | O_BINARY, 0600);
#else
    const int file = open(path_.c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0600);
#endif
    if (file < 0) return -1;
    struct stat status {};
    if (fstat(file, &status) != 0 || !S_ISREG(status.st_mode)) {
      close(file);
      errno = EINVAL;
      return -1;
    }
    return file;
  }

  // The lines of the file's last stretch; `whole` is false when the file
  // held more than that, or a line without its line end.
  void readTail(int file, bool& whole) {
    struct stat status {};
    if (fstat(file, &status) != 0) return;
    const std::int64_t size = status.st_size;
    const std::int64_t start = std::max<std::int64_t>(0, size - tailBytes);
    if (lseek(file, static_cast<off_t>(start), SEEK_SET) < 0) return;
    std::string bytes(static_cast<std::size_t>(size - start), '\0');
    std::size_t got = 0;
    while (got < bytes.size()) {
      const auto count = read(file, bytes.data() + got, static_cast<unsigned>(bytes.size() - got));
      if (count < 0 && errno == EINTR) continue;
      if (count <= 0) break;
      got += static_cast<std::size_t>(count);
    }
    bytes.resize(got);
    std::size_t from = 0;
    if (start > 0) {
      // The first line read may be the end of a longer one.
      from = bytes.find('\n');
      from = from == std::string::npos ? bytes.size() : from + 1;
      whole = false;
    }
    for (std::size_t end; (end = bytes.find('\n', from)) != std::string::npos; from = end + 1) {
      lines_.emplace_back(bytes, from, end - from);
    }
    if (from < bytes.size()) whole = false;
  }

  // One write, so that another prompt's line never lands inside it; a write
  // cut short leaves nothing behind when nothing came after it.
  static void append(int file, const std::string& line) {
    std::size_t written = 0;
    while (written < line.size()) {
      const auto count =
          write(file, line.data() + written, static_cast<unsigned>(line.size() - written));
      if (count < 0 && errno == EINTR) continue;
      if (count <= 0) break;
      written += static_cast<std::size_t>(count);
      if (written < line.size()) break;
    }
    if (written == 0 || written == line.size()) return;
    const off_t end = lseek(file, 0, SEEK_CUR);
    struct stat status {};
    if (end >= 0 && fstat(file, &status) == 0 && status.st_size == end) {
      (void)ftruncate(file, end - static_cast<off_t>(written));
    }
  }

  // The file again with the lines kept, in one write. Where the system can,
  // the new file takes the old one's place whole, so that a session that
  // ends meanwhile loses nothing already written.
  void rewrite() const {
    std::string bytes;
    for (const std::string& line : lines_) {
      bytes += line;
      bytes += '\n';
    }
#if defined(_WIN32)
    const int file = openRegular(O_WRONLY | O_TRUNC);
    if (file < 0) return;
    append(file, bytes);
    close(file);
#else
    char* real = realpath(path_.c_str(), nullptr);
    if (real == nullptr) return;
    const std::string target = real;
    std::free(real);
    std::string temporary = target + ".XXXXXX";
    const int file = mkstemp(temporary.data());
    if (file < 0) return;
    std::size_t written = 0;
    while (written < bytes.size()) {
      const auto count = write(file, bytes.data() + written, bytes.size() - written);
      if (count < 0 && errno == EINTR) continue;
      if (count <= 0) break;
      written += static_cast<std::size_t>(count);
    }
    const bool done = close(file) == 0 && written == bytes.size();
    if (!done || rename(temporary.c_str(), target.c_str()) != 0) unlink(temporary.c_str());
#endif
  }

  std::string path_;
  std::vector<std::string> lines_;
};

// Each line typed runs at once as the next line of one script, so that what
// it declares stays for the lines after it. Ctrl+C drops the line being
// typed, or ends the line running, and the prompt stays; a line the
// language ignores gets the checker's word on the row under it, since the
// language itself says nothing.
int runPrompt() {
  zopl::Context& console = zopl::Context::standard();
  console.drawFromCursor(true);
  zopl::ScriptRun script = zopl::ScriptRun::fromLines(console);
  History history;
  std::atomic<bool> running{false};
  console.onInterrupt([&] {
    if (running) script.interrupt();
    return true;
  });
  bool ignored = false;
  script.setLineHook([&ignored](const zopl::LineInfo& line) { ignored = !line.runs; });
  while (!script.finished()) {
    std::optional<std::string> line = console.promptLine("> ", history.lines());
    if (!line) break;
    history.add(*line);
    ignored = false;
    running = true;
    script.runLine(*line);
    running = false;
    if (!ignored) continue;
    const std::vector<zopl::Finding> findings = zopl::checkText(*line);
    if (!findings.empty()) {
      if (console.lineOpen()) console.print("");
      console.print("  " + findings.front().message);
    }
  }
  console.onInterrupt(nullptr);
  return statusRan;
}

struct Options {
  bool help = false;
  bool version = false;
  bool trace = false;
  bool check = false;
  bool lineFeeds = false;
  // None: chosen by the script's text.
  std::optional<zopl::CodePage> codePage;
  int optionCount = 0;
  std::vector<std::string> files;
  std::vector<std::string> lines;  // -e TEXT, each a line
};

// A code page by its name; false for a name that is none.
bool readCodePage(std::string_view name, std::optional<zopl::CodePage>& codePage) {
  if (name == "437") {
    codePage = zopl::CodePage::cp437;
  } else if (name == "utf-8" || name == "UTF-8" || name == "utf8" || name == "UTF8") {
    codePage = zopl::CodePage::utf8;
  } else if (name == "auto") {
    codePage.reset();
  } else {
    return false;
  }
  return true;
}

std::string unknownCodePage(std::string_view name) {
  return "unknown code page '" + shown(name) + "' (437, utf-8 or auto)";
}

// The options, or the status of a usage error already reported.
std::optional<Options> readOptions(int argc, char** argv, int& status) {
  Options options;
  bool onlyFiles = false;
  if (const char* fromEnvironment = std::getenv("ZOPL_CODE_PAGE");
      fromEnvironment != nullptr && *fromEnvironment != '\0' &&
      !readCodePage(fromEnvironment, options.codePage)) {
    status = usageError("ZOPL_CODE_PAGE: " + unknownCodePage(fromEnvironment));
    return std::nullopt;
  }
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (onlyFiles || argument.empty() || argument[0] != '-' || argument == "-") {
      options.files.emplace_back(argument);
      continue;
    }
    ++options.optionCount;
    if (argument == "--") {
      onlyFiles = true;
    } else if (argument == "--help" || argument == "-h") {
      options.help = true;
    } else if (argument == "--version") {
      options.version = true;
    } else if (argument == "--trace") {
      options.trace = true;
    } else if (argument == "--check") {
      options.check = true;
    } else if (argument == "--lf") {
      options.lineFeeds = true;
    } else if (argument == "--code-page") {
      if (++i == argc) {
        status = usageError("--code-page needs a PAGE");
        return std::nullopt;
      }
      if (!readCodePage(argv[i], options.codePage)) {
        status = usageError(unknownCodePage(argv[i]));
        return std::nullopt;
      }
    } else if (argument == "-e") {
      if (++i == argc) {
        status = usageError("-e needs a TEXT");
        return std::nullopt;
      }
      options.lines.emplace_back(argv[i]);
    } else {
      status = usageError("unknown option '" + shown(argument) + "'");
      return std::nullopt;
    }
  }
  return options;
}

int checkSources(std::vector<Source>& sources, zopl::CodePage codePage);

// The script to run, or the status of a usage error already reported.
std::optional<Source> scriptSource(const Options& options, int& status) {
  if (!options.lines.empty()) {
    if (!options.files.empty()) {
      status = usageError("-e and a FILE do not go together");
      return std::nullopt;
    }
    std::string text;
    for (const std::string& line : options.lines) text += line + "\n";
    return Source{"-e", text};
  }
  if (options.files.size() > 1) {
    status = usageError("one FILE at a time (--check takes several)");
    return std::nullopt;
  }
  return sourceNamed(options.files.empty() ? std::string("-") : options.files[0]);
}

int runWith(const Options& options) {
  if (options.help || options.version) {
    if (options.optionCount > 1 || !options.files.empty()) {
      return usageError(std::string(options.help ? "--help" : "--version") + " takes nothing else");
    }
    if (options.help) return written(std::string(usageLine) + "\n\n" + helpText);
    return written(std::string("zopl ") + ZOPL_VERSION_STRING + "\n");
  }
  if (options.check && options.trace) return usageError("--check and --trace do not go together");
  if (options.check) {
    if (options.files.empty() && options.lines.empty()) {
      return usageError("--check needs at least one FILE");
    }
    std::vector<Source> sources;
    for (const std::string& file : options.files) sources.push_back(sourceNamed(file));
    for (const std::string& line : options.lines) sources.push_back({"-e", line + "\n"});
    // A script is checked for UTF-8 only when asked: the text alone does
    // not say that its bytes were meant as UTF-8.
    return checkSources(sources, options.codePage.value_or(zopl::CodePage::cp437));
  }
  const bool noScript = options.files.empty() && options.lines.empty();
  zopl::Context& console = zopl::Context::standard();
  if (noScript && console.interactive()) {
    if (options.trace) return usageError("--trace needs a FILE");
    return runPrompt();
  }
  if (noScript) {
#if !defined(_WIN32)
    if (isatty(STDIN_FILENO) != 0) {
      return usageError("no FILE given, and the prompt needs a terminal");
    }
#endif
  }
  int status = statusCannotRun;
  std::optional<Source> source = scriptSource(options, status);
  if (!source) return status;
  return runScript(std::move(*source), options.trace, options.lineFeeds, options.codePage);
}

// Checks one script, writing each finding as it is found; false when the
// script could not be read.
bool checkSource(const Source& source, zopl::CodePage codePage, bool& found) {
  const std::string name = shown(source.name);
  // Standard error is unbuffered: the findings go out in blocks, not in a
  // write each, which would cost more than the check.
  constexpr std::size_t blockBytes = 1 << 16;
  std::string block;
  const auto writeBlock = [&block] {
    std::fwrite(block.data(), 1, block.size(), stderr);
    block.clear();
  };
  const auto write = [&](const zopl::Finding& finding) {
    block += name;
    block += ':';
    char digits[24];
    block.append(digits, std::to_chars(digits, digits + sizeof digits, finding.line).ptr);
    block += ": ";
    block += finding.message;
    block += '\n';
    found = true;
    if (block.size() >= blockBytes) writeBlock();
  };
  bool read = true;
  try {
    if (source.text) {
      zopl::checkText(*source.text, codePage, write);
    } else {
      zopl::checkFile(source.name, codePage, write);
    }
  } catch (const zopl::FileError& error) {
    writeBlock();
    sayCannotOpen(error);
    read = false;
  }
  writeBlock();
  std::fflush(stderr);
  return read;
}

// 2 when a script could not be read, else 1 when anything was found, else 0.
int checkSources(std::vector<Source>& sources, zopl::CodePage codePage) {
  bool found = false;
  bool allRead = true;
  for (Source& source : sources) {
    allRead = readStream(source) && checkSource(source, codePage, found) && allRead;
    source.text.reset();
  }
  if (!allRead) return statusCannotRun;
  return found ? statusFound : statusRan;
}

}  // namespace

int main(int argc, char** argv) {
#if defined(_WIN32)
  // The program's own lines end in LF alone, as on every other system; the
  // script's output has the line ends the console writes.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
#else
  if (fcntl(STDIN_FILENO, F_GETFD) == -1 && errno == EBADF) standardInputClosed = EBADF;
#endif
  int status = statusCannotRun;
  std::optional<Options> options = readOptions(argc, argv, status);
  if (!options) return status;
  // Returning lets the console push out any output still held back and hand
  // the terminal back.
  return runWith(*options);
}
