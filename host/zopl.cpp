// The command-line runner: runs a script file with the engine and console of
// the demo host, without its report and final wait; traces a run line by
// line; checks scripts without running them; or, with no file on a terminal,
// runs lines typed at a prompt in one lasting script.

#include <zopl/version.h>
#include <zopl/zopl.h>

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int statusRan = 0;
constexpr int statusFound = 1;
constexpr int statusCannotRun = 2;

constexpr const char* usageLine =
    "usage: zopl [--trace] FILE | zopl --check FILE... | zopl --help | zopl --version | zopl";

constexpr const char* helpText =
    "Runs a .zopl script, checks scripts without running them, or runs lines\n"
    "typed at a prompt.\n"
    "\n"
    "  zopl FILE           run the script; its output goes to standard output\n"
    "  zopl --trace FILE   run it and write each line to standard error as\n"
    "                      FILE:LINE: text just before the line runs\n"
    "  zopl --check FILE...\n"
    "                      read each script without running it and report, as\n"
    "                      FILE:LINE: message, what the language will ignore or\n"
    "                      read differently from what it most likely means\n"
    "  zopl                on a terminal: run each line typed at the '> ' prompt\n"
    "                      at once, in one script whose variables stay; \"end\"\n"
    "                      or Ctrl+D at an empty prompt leaves\n"
    "  --help              show this help\n"
    "  --version           show the version\n"
    "  --                  the next argument is a file, even if it starts with '-'\n"
    "\n"
    "Exit status: 0 after a run (and after --check finding nothing), 1 when\n"
    "--check found something, 2 when nothing could run: a usage error or a\n"
    "file that cannot be read.\n";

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
  say(std::string("cannot ") + error.action() + " '" + zopl::shownBytes(error.fileName()) +
      "': " + error.reason());
}

// Each traced line is written to standard error as "FILE:LINE: text" just
// before its statement runs, a wait included. The script's output so far is
// pushed out first, so that the two appear in order where they meet.
void traceLines(zopl::ScriptRun& script, zopl::Context& console) {
  script.setLineHook([&console](const zopl::LineInfo& line) {
    console.flush();
    std::string trace = std::string(line.name) + ":" + std::to_string(line.line) + ": ";
    trace.append(line.text);
    trace.push_back('\n');
    std::fwrite(trace.data(), 1, trace.size(), stderr);
    std::fflush(stderr);
  });
}

int runFile(const std::string& name, bool trace) {
  zopl::Context& console = zopl::Context::standard();
  std::optional<zopl::ScriptRun> script;
  try {
    script.emplace(zopl::ScriptRun::fromFile(name, console));
  } catch (const zopl::FileError& error) {
    sayCannotOpen(error);
    return statusCannotRun;
  }
  if (trace) traceLines(*script, console);
  script->run();
  return statusRan;
}

// Each line typed runs at once as the next line of one script, so that what
// it declares stays for the lines after it.
int runPrompt() {
  zopl::Context& console = zopl::Context::standard();
  zopl::ScriptRun script = zopl::ScriptRun::fromLines(console);
  while (!script.finished()) {
    std::optional<std::string> line = console.promptLine("> ");
    if (!line) break;
    script.runLine(*line);
  }
  return statusRan;
}

struct Options {
  bool help = false;
  bool version = false;
  bool trace = false;
  bool check = false;
  std::vector<std::string> files;
};

// The options, or the status of a usage error already reported.
std::optional<Options> readOptions(int argc, char** argv, int& status) {
  Options options;
  bool onlyFiles = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (onlyFiles || argument.empty() || argument[0] != '-' || argument == "-") {
      options.files.emplace_back(argument);
    } else if (argument == "--") {
      onlyFiles = true;
    } else if (argument == "--help" || argument == "-h") {
      options.help = true;
    } else if (argument == "--version") {
      options.version = true;
    } else if (argument == "--trace") {
      options.trace = true;
    } else if (argument == "--check") {
      options.check = true;
    } else {
      status = usageError("unknown option '" + std::string(argument) + "'");
      return std::nullopt;
    }
  }
  return options;
}

int checkFiles(const std::vector<std::string>& files);

int runWith(const Options& options) {
  if (options.help) {
    std::printf("%s\n\n%s", usageLine, helpText);
    return statusRan;
  }
  if (options.version) {
    std::printf("zopl %s\n", ZOPL_VERSION_STRING);
    return statusRan;
  }
  if (options.check && options.trace) return usageError("--check and --trace do not go together");
  if (options.check) {
    if (options.files.empty()) return usageError("--check needs at least one FILE");
    return checkFiles(options.files);
  }
  if (options.files.size() > 1) return usageError("one FILE at a time (--check takes several)");
  if (options.files.size() == 1) return runFile(options.files[0], options.trace);
  if (options.trace) return usageError("--trace needs a FILE");
  if (!zopl::Context::standard().interactive()) {
    return usageError("no FILE given, and the prompt needs a terminal");
  }
  return runPrompt();
}

// Checks one file; false when it could not be read.
bool checkFile(const std::string& name, bool& found) {
  std::vector<zopl::Finding> findings;
  try {
    findings = zopl::checkFile(name);
  } catch (const zopl::FileError& error) {
    sayCannotOpen(error);
    return false;
  }
  const std::string shown = zopl::shownBytes(name);
  for (const zopl::Finding& finding : findings) {
    std::string line = shown + ":" + std::to_string(finding.line) + ": " + finding.message + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    found = true;
  }
  std::fflush(stderr);
  return true;
}

// 2 when a file could not be read, else 1 when anything was found, else 0.
int checkFiles(const std::vector<std::string>& names) {
  bool found = false;
  bool allRead = true;
  for (const std::string& name : names) allRead = checkFile(name, found) && allRead;
  if (!allRead) return statusCannotRun;
  return found ? statusFound : statusRan;
}

}  // namespace

int main(int argc, char** argv) {
  int status = statusCannotRun;
  std::optional<Options> options = readOptions(argc, argv, status);
  if (!options) return status;
  // Returning runs the console's destructor, which pushes out any output
  // still held back and hands the terminal back.
  return runWith(*options);
}
