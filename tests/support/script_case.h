// Script cases: a .zopl file with what it reads and must do in its comments.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zopl {

// A script case: one .zopl file holding the script and, in comment lines of
// the form "' WORD: TEXT", what it reads and what it must do (see
// tests/host/cases/README.md):
//   ' stdin: TEXT          a line of standard input: TEXT, then LF
//   ' stdin-open: TEXT     the last input, with no line end after it
//   ' expect: TEXT         what the line above writes: TEXT, then CR LF
//   ' expect-open: TEXT    what the line above writes, with no line end
//   ' stdout: TEXT         a line of output, in a block at the end: TEXT, then CR LF
//   ' stdout-open: TEXT    the last output, with no line end after it
//   ' someVar: VALUE       the final value of someVar as numberToText shows
//                          it, or "none" when there is no such variable
//   ' programs: NAMES      the built programs (zopl, zopl-demo) that run the
//                          case too, because they add to it
//   ' findings: LINES      the lines the checker finds something on (none
//                          without such a line)
// TEXT may hold \t \a \b \r \n \\ and \xHH for bytes that can't be typed.
// The output is every expect and stdout line in the order of the file; a
// case writes its output beside its lines or in a block, not both.
struct ScriptCase {
  std::string source;          // the whole file, run as it is
  std::string standardInput;   // the stdin lines
  std::string expectedOutput;  // the expect and stdout lines
  std::optional<std::string> someVar;
  std::vector<std::string> programs;  // the built programs that run it too
  std::vector<int64_t> findingLines;  // the lines the checker finds something on
  int expectations = 0;               // how many expectation lines there are
  std::vector<std::string> problems;  // expectation lines that could not be read
};

ScriptCase readScriptCase(const std::filesystem::path& file);

// The .zopl files of a folder, by name.
std::vector<std::filesystem::path> scriptCaseFiles(const std::filesystem::path& folder);

}  // namespace zopl
