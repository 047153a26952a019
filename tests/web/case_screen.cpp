// case_screen CASE.zopl...
//
// The native half of the playground's browser test (playground_test.mjs): runs
// each script case as the page runs a script - through zopl.h, on an emulated
// 80 x 25 console whose input is the case's stdin lines as text - and prints
// what the case reads and what it leaves on the screen, one JSON object per
// line, every byte string in hex:
//   {"case":"NAME","input":"HEX","rows":["HEX",...],"cursor":[ROW,COLUMN]}
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/script_case.h"
#include "zopl/zopl.h"

namespace {

// Cases end within a few lines; a case that does not is reported as it stands.
constexpr int stepLimit = 100000;

std::string hex(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string text;
  for (const char byte : bytes) {
    text += digits[static_cast<unsigned char>(byte) >> 4];
    text += digits[static_cast<unsigned char>(byte) & 15];
  }
  return text;
}

bool printScreen(const std::filesystem::path& file) {
  const zopl::ScriptCase c = zopl::readScriptCase(file);
  if (!c.problems.empty()) {
    std::fprintf(stderr, "case_screen: %s: %s\n", file.string().c_str(), c.problems[0].c_str());
    return false;
  }
  zopl::Context context = zopl::Context::emulated(80, 25, zopl::Context::Input::text);
  context.setInput(c.standardInput);
  zopl::ScriptRun run = zopl::ScriptRun::fromText(c.source, context);
  for (int step = 0; step < stepLimit && run.step(); ++step) {
  }
  std::string line = "{\"case\":\"" + file.stem().string() + "\",\"input\":\"" +
                     hex(c.standardInput) + "\",\"rows\":[";
  const std::vector<std::string> rows = context.screenRows();
  for (std::size_t row = 0; row < rows.size(); ++row) {
    line += (row > 0 ? ",\"" : "\"") + hex(rows[row]) + "\"";
  }
  line += "],\"cursor\":[" + std::to_string(context.cursorRow()) + "," +
          std::to_string(context.cursorColumn()) + "]}\n";
  std::fputs(line.c_str(), stdout);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: case_screen CASE.zopl...\n", stderr);
    return 2;
  }
  bool allRead = true;
  for (int i = 1; i < argc; ++i) allRead = printScreen(argv[i]) && allRead;
  return allRead ? 0 : 1;
}
