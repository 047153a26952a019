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
        if (i + 2 >= text.size()) return false;
        const std::string hex = text.substr(i + 1, 2);
        if (!std::isxdigit(static_cast<unsigned char>(hex[0])) ||
            !std::isxdigit(static_cast<unsigned char>(hex[1]))) {
          return false;
        }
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
  if (end == 2 || end >= line.size() || line[end] != ':') return false;
  if (end + 1 < line.size() && line[end + 1] != ' ') return false;
  word = line.substr(2, end - 2);
  text = end + 2 <= line.size() ? line.substr(end + 2) : std::string();
  return true;
}

void addExpectation(ScriptCase& result, const std::string& line) {
  std::string word, text, bytes;
  if (!splitExpectation(line, word, text)) return;
  if (!text.empty() && text.back() == '\r') text.pop_back();
  if (!unescape(text, bytes)) {
    result.problems.push_back("an escape it does not know: " + line);
    return;
  }
  ++result.expectations;
  if (word == "stdin") {
    result.standardInput += bytes + "\n";
  } else if (word == "stdout") {
    result.expectedOutput += bytes + "\r\n";
  } else if (word == "stdout-open") {
    result.expectedOutput += bytes;
  } else if (word == "someVar") {
    result.someVar = bytes;
  } else {
    --result.expectations;
    result.problems.push_back("an expectation it does not know: " + line);
  }
}

}  // namespace

ScriptCase readScriptCase(const std::filesystem::path& file) {
  ScriptCase result;
  result.source = readFileBytes(file);
  std::size_t start = 0;
  while (start < result.source.size()) {
    std::size_t end = result.source.find('\n', start);
    if (end == std::string::npos) end = result.source.size();
    addExpectation(result, result.source.substr(start, end - start));
    start = end + 1;
  }
  return result;
}

std::vector<std::filesystem::path> scriptCaseFiles(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() == ".zopl") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace zopl
