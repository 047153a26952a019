#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zopl {

// A script case: one .zopl file holding the script and, in comment lines of
// the form "' WORD: TEXT", what it reads and what it must do (see
// tests/host/cases/README.md):
//   ' stdin: TEXT          a line of standard input: TEXT, then LF
//   ' stdout: TEXT         a line the script writes: TEXT, then CR LF
//   ' stdout-open: TEXT    the last output, with no line end after it
//   ' someVar: VALUE       the final value of someVar as numberToText shows
//                          it, or "none" when there is no such variable
// TEXT may hold \t \a \b \r \n \\ and \xHH for bytes that can't be typed.
struct ScriptCase {
  std::string source;          // the whole file, run as it is
  std::string standardInput;   // the stdin lines
  std::string expectedOutput;  // the stdout lines
  std::optional<std::string> someVar;
  int expectations = 0;               // how many expectation lines there are
  std::vector<std::string> problems;  // expectation lines that could not be read
};

ScriptCase readScriptCase(const std::filesystem::path& file);

// The .zopl files of a folder, by name.
std::vector<std::filesystem::path> scriptCaseFiles(const std::filesystem::path& folder);

}  // namespace zopl
