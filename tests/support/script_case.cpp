// Script cases: a .zopl file with what it reads and must do in its comments.
#include "support/script_case.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "support/temp_dir.h"

namespace zopl {
namespace {

// Undoes the escapes of an expectation's text; false for one it does not know.
bool unescape(const std::string& text, std::string& bytes) {
  bytes.clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      bytes += text[i];
      continue;
    }
    // Steps onto the character after the backslash; a text that ends in a lone backslash is
    // refused.
    if (++i == text.size()) return false;
    switch (text[i]) {
      case 't':
        bytes += '\t';
        break;
      case 'a':
        bytes += '\a';
        break;
      case 'b':
        bytes += '\b';
        break;
      case 'r':
        bytes += '\r';
        break;
      case 'n':
        bytes += '\n';
        break;
      case '\\':
        bytes += '\\';
        break;
      case 'x': {
        // Two digits must follow the x. In "\x1" i is 1 and the size 3, so 1 + 2 >= 3 refuses it;
        // "\x1B" has size 4 and passes.
        if (i + 2 >= text.size()) return false;
        const std::string hex = text.substr(i + 1, 2);
        if (!std::isxdigit(static_cast<unsigned char>(hex[0])) ||
            !std::isxdigit(static_cast<unsigned char>(hex[1]))) {
          return false;
        }
        // "\x1B" gives the one byte 27. Adding 2 leaves i on the last digit, and the loop's own
        // step moves past it.
        bytes += static_cast<char>(std::strtol(hex.c_str(), nullptr, 16));
        i += 2;
        break;
      }
      default:
        return false;
    }
  }
  return true;
}

// "' WORD: TEXT" with WORD made of letters and dashes; false for any other line.
bool splitExpectation(const std::string& line, std::string& word, std::string& text) {
  if (line.size() < 3 || line[0] != '\'' || line[1] != ' ') return false;
  std::size_t end = 2;
  while (end < line.size() &&
         (std::isalpha(static_cast<unsigned char>(line[end])) || line[end] == '-')) {
    ++end;
  }
  // An empty word or a missing colon makes the line an ordinary comment, not a problem to report.
  if (end == 2 || end >= line.size() || line[end] != ':') return false;
  // After the colon comes a blank or the end of the line, so "' see:this" is passed over as well.
  if (end + 1 < line.size() && line[end + 1] != ' ') return false;
  word = line.substr(2, end - 2);
  // end is at the colon. In "' stdin: 5" it is 7, so the word is the 5 characters from 2 and the
  // text starts at 9. In "' stdout:" end + 2 is 10 and the size 9, where substr would throw, so
  // the text is empty.
  text = end + 2 <= line.size() ? line.substr(end + 2) : std::string();
  return true;
}

// The names of a programs line, split at blanks; each must be one of the built programs.
bool readPrograms(const std::string& text, std::vector<std::string>& programs) {
  // Gathered aside, so that a refused line adds nothing to programs.
  std::vector<std::string> names;
  std::size_t at = 0;
  while (at < text.size()) {
    // Without a further blank, find gives npos and min brings it down to the size; at then passes
    // the size and the loop ends. Blanks in a row give empty names, which are skipped.
    const std::size_t end = std::min(text.find(' ', at), text.size());
    const std::string name = text.substr(at, end - at);
    if (name == "zopl" || name == "zopl-demo") {
      names.push_back(name);
    } else if (!name.empty()) {
      return false;
    }
    at = end + 1;
  }
  programs.insert(programs.end(), names.begin(), names.end());
  return !names.empty();
}

// The line numbers of a findings line, split at blanks, each from 1 and after the one before.
bool readLines(const std::string& text, std::vector<int64_t>& lines) {
  std::vector<int64_t> numbers;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = std::min(text.find(' ', at), text.size());
    const std::string number = text.substr(at, end - at);
    if (!number.empty()) {
      // Checked first because strtoll would also take a sign, or stop quietly at the first
      // character that is no digit.
      if (!std::all_of(number.begin(), number.end(),
                       [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
        return false;
      }
      const int64_t line = std::strtoll(number.c_str(), nullptr, 10);
      // "3 7" is accepted; "7 3", "3 3" and "0" are refused.
      if (line < 1 || (!numbers.empty() && line <= numbers.back())) return false;
      numbers.push_back(line);
    }
    at = end + 1;
  }
  // The rising order is checked within one line only; a second findings line adds its numbers
  // after those of the first.
  lines.insert(lines.end(), numbers.begin(), numbers.end());
  return !numbers.empty();
}

// Which way a case gives its output: beside its lines (expect) or in a block (stdout).
enum class OutputForm { unsaid, beside, block };

// Takes one source line into the case. A line that is no expectation is ignored; one that is but
// cannot be used goes into problems and is not counted. form lasts from line to line, as the rule
// against mixing the two output forms is for the whole file.
void addExpectation(ScriptCase& result, OutputForm& form, const std::string& line) {
  std::string word, text, bytes;
  if (!splitExpectation(line, word, text)) return;
  // Lines are cut at '\n' alone, so in a file with "\r\n" line ends the '\r' would otherwise
  // become part of the expected bytes.
  if (!text.empty() && text.back() == '\r') text.pop_back();
  if (!unescape(text, bytes)) {
    result.problems.push_back("an escape it does not know: " + line);
    return;
  }
  const bool beside = word == "expect" || word == "expect-open";
  if (beside || word == "stdout" || word == "stdout-open") {
    const OutputForm wanted = beside ? OutputForm::beside : OutputForm::block;
    // The first output line settles the form for the file; the other words leave it alone.
    if (form != OutputForm::unsaid && form != wanted) {
      result.problems.push_back("output both beside the lines and in a block: " + line);
      return;
    }
    form = wanted;
  }
  if (word == "stdin") {
    // Input lines end in "\n" but output lines in "\r\n", so "' stdout: hi" expects the four bytes
    // "hi\r\n". The -open words add no line end.
    result.standardInput += bytes + "\n";
  } else if (word == "stdin-open") {
    result.standardInput += bytes;
  } else if (word == "stdout" || word == "expect") {
    result.expectedOutput += bytes + "\r\n";
  } else if (word == "stdout-open" || word == "expect-open") {
    result.expectedOutput += bytes;
  } else if (word == "someVar") {
    // Assigned, not appended: the last such line counts.
    result.someVar = bytes;
  } else if (word == "programs") {
    if (!readPrograms(bytes, result.programs)) {
      result.problems.push_back("a program it does not know: " + line);
      return;
    }
  } else if (word == "findings") {
    if (!readLines(bytes, result.findingLines)) {
      result.problems.push_back("line numbers it cannot read: " + line);
      return;
    }
  } else {
    result.problems.push_back("an expectation it does not know: " + line);
    return;
  }
  // Reached only by a line that was taken in full.
  ++result.expectations;
}

}  // namespace

// Feeds the lines to addExpectation from top to bottom, so input and output build up in the order
// of the file.
ScriptCase readScriptCase(const std::filesystem::path& file) {
  ScriptCase result;
  OutputForm form = OutputForm::unsaid;
  result.source = readFileBytes(file);
  std::size_t start = 0;
  while (start < result.source.size()) {
    std::size_t end = result.source.find('\n', start);
    // A last line without '\n' runs to the end of the source; a '\n' at the very end starts no
    // extra empty line.
    if (end == std::string::npos) end = result.source.size();
    addExpectation(result, form, result.source.substr(start, end - start));
    start = end + 1;
  }
  return result;
}

std::vector<std::filesystem::path> scriptCaseFiles(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> files;
  // Looks at the folder itself, not at those below it, and throws when it cannot be opened.
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() == ".zopl") files.push_back(entry.path());
  }
  // A directory is listed in no specified order; sorting gives the same order on every run.
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace zopl
