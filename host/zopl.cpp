// The command-line runner: runs a script file with the engine and console of
// the demo host, without its report and final wait; traces a run line by
// line; checks scripts without running them; or, with no file on a terminal,
// runs lines typed at a prompt in one lasting script.

#include <zopl/version.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "console/file_table.h"
#include "console/prompt_line.h"
#include "console/run_context.h"
#include "console/standard_console.h"
#include "engine/line_source.h"
#include "engine/script.h"
#include "engine/script_check.h"
#include "runtime/text.h"

namespace {

using namespace zopl;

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

// Why the engine could not read the file the user named, or none when it
// can. The engine itself would only find such a file empty, so the runner
// looks first: a name that does not open, a directory, a file that opens but
// gives no bytes, and anything else that is not a regular file (the reader
// measures a file's length before it reads).
std::optional<std::string> unreadable(const std::string& name) {
  auto cannot = [&](const char* what, int error) {
    return std::string(what) + " '" + name + "': " + std::strerror(error);
  };
  if (name.find('\0') != std::string::npos) return cannot("cannot open", ENOENT);
  const std::string path = nativeFileName(Text(name));
  std::error_code failure;
  const std::filesystem::file_status status = std::filesystem::status(path, failure);
  if (std::filesystem::is_directory(status)) return cannot("cannot open", EISDIR);
  errno = 0;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return cannot("cannot open", errno != 0 ? errno : ENOENT);
  if (!std::filesystem::is_regular_file(status)) {
    std::fclose(file);
    return "cannot read '" + name + "': not a regular file";
  }
  char probe;
  errno = 0;
  std::size_t got = std::fread(&probe, 1, 1, file);
  const int error = errno != 0 ? errno : EIO;
  const bool failed = got == 0 && std::ferror(file) != 0;
  std::fclose(file);
  if (failed) return cannot("cannot read", error);
  return std::nullopt;
}

void runToTheEnd(Script& script) {
  do {
    script.step();
  } while (script.finished == 0);
}

// The lines of a script file, each written to standard error as
// "FILE:LINE: text" as the step takes it, so that the line stands there
// before its statement runs, a wait included. The script's output so far is
// pushed out first, so that the two appear in order where they meet.
class TracedLines final : public LineSource {
 public:
  TracedLines(const std::string& name, FileTable& files, int number)
      : name_(name), lines_(files, number) {}

  bool atEnd() override { return lines_.atEnd(); }

  void readLine(Text& line) override {
    lines_.readLine(line);
    defaultContext().console().flush();
    std::string trace = name_ + ":" + std::to_string(++lineNumber_) + ": ";
    trace.append(line.view());
    trace.push_back('\n');
    std::fwrite(trace.data(), 1, trace.size(), stderr);
    std::fflush(stderr);
  }

 private:
  std::string name_;
  FileLines lines_;
  long long lineNumber_ = 0;
};

int runFile(const std::string& name, bool trace) {
  if (auto problem = unreadable(name)) {
    say(*problem);
    return statusCannotRun;
  }
  if (!trace) {
    Script script{Text(name)};
    runToTheEnd(script);
    return statusRan;
  }
  FileTable& files = defaultContext().files();
  const int number = files.freeFileNumber();
  if (files.openInputFile(Text(name), number) != 0) {
    say("cannot open '" + name + "'");
    return statusCannotRun;
  }
  TracedLines lines(name, files, number);
  {
    Script script(lines);
    runToTheEnd(script);
  }
  files.closeFile(number);
  return statusRan;
}

// Each line typed runs at once as the next line of one script, so that what
// it declares stays for the lines after it.
int runPrompt() {
  Console& console = defaultContext().console();
  LineQueue lines;
  Script script(lines);
  while (script.finished == 0) {
    std::optional<Text> line = readPromptLine(console, Text("> "));
    if (!line) break;
    lines.add(std::move(*line));
    script.step();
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
  if (!standardStreamsAreConsole()) {
    return usageError("no FILE given, and the prompt needs a terminal");
  }
  return runPrompt();
}

// Checks one file; false when it could not be read.
bool checkFile(const std::string& name, bool& found) {
  if (auto problem = unreadable(name)) {
    say(*problem);
    return false;
  }
  // A table of its own: checking touches nothing a run would use.
  FileTable files;
  if (files.openInputFile(Text(name), 1) != 0) {
    say("cannot open '" + name + "'");
    return false;
  }
  FileLines lines(files, 1);
  const std::string shownName = escapedText(name);
  for (const CheckFinding& finding : checkScript(lines)) {
    std::string line =
        shownName + ":" + std::to_string(finding.line) + ": " + finding.message + "\n";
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
