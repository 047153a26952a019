// case_screen CASE.zopl...
//
// The native half of the playground's browser test (playground_test.mjs): runs
// each script case as the page runs a script - through zopl.h, on an emulated
// 80 x 25 console that reads typed keys, with advance() - and types its stdin
// lines as the test types them into the page: at each entry or key wait, the
// next line's keys and Enter, or Enter alone once the lines have run out.
// Waits follow a clock of its own, moved on to their wake time. Prints what
// it typed and what the case leaves on the screen, one JSON object per line,
// every byte string in hex:
//   {"case":"NAME","lines":["HEX",...],"rows":["HEX",...],
//    "attributes":["HEX",...],"cursor":[ROW,COLUMN] or null,"state":"STATE",
//    "variables":[["NAME HEX","VALUE HEX"],...] (the newest first)}
// "rows" are the screenRows (trailing blanks dropped), "attributes" the
// attribute of each of a row's 80 cells.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/script_case.h"
#include "zopl/zopl.h"

namespace {

// Cases end within a few lines; a case that does not is reported as it stands.
constexpr int advanceLimit = 100000;

std::string hex(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string text;
  for (const char byte : bytes) {
    text += digits[static_cast<unsigned char>(byte) >> 4];
    text += digits[static_cast<unsigned char>(byte) & 15];
  }
  return text;
}

std::vector<std::string> linesOf(const std::string& input) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end = input.find('\n'); end != std::string::npos;
       end = input.find('\n', start)) {
    lines.push_back(input.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

const char* stateName(zopl::RunState state) {
  switch (state) {
    case zopl::RunState::ranLine:
      return "ranLine";
    case zopl::RunState::waitingForKey:
      return "waitingForKey";
    case zopl::RunState::waitingForEntry:
      return "waitingForEntry";
    case zopl::RunState::sleeping:
      return "sleeping";
    case zopl::RunState::finished:
      return "finished";
    case zopl::RunState::stopped:
      return "stopped";
    case zopl::RunState::variableLimit:
      return "variableLimit";
    case zopl::RunState::textLimit:
      return "textLimit";
    case zopl::RunState::failed:
      return "failed";
    case zopl::RunState::busy:
      return "busy";
    case zopl::RunState::waitingForTurn:
      return "waitingForTurn";
  }
  return "?";
}

// Drives the run to its end; gives the state it ended in.
zopl::RunState runTyping(zopl::ScriptRun& run, zopl::Context& context, std::int64_t& now,
                         const std::vector<std::string>& lines) {
  std::size_t next = 0;
  zopl::RunState state = zopl::RunState::ranLine;
  for (int call = 0; call < advanceLimit; ++call) {
    state = run.advance();
    if (state == zopl::RunState::waitingForEntry || state == zopl::RunState::waitingForKey) {
      if (next < lines.size()) context.typeText(lines[next++]);
      context.pressKey(zopl::Key::enter);
      // A key ends a timed key wait only while more than a poll of it is
      // left; either way the keys stay for the next entry.
      if (state == zopl::RunState::waitingForKey && run.wakeTime()) now = *run.wakeTime();
    } else if (state == zopl::RunState::sleeping) {
      now = run.wakeTime().value_or(now);
    } else if (state != zopl::RunState::ranLine && state != zopl::RunState::busy) {
      break;
    }
  }
  return state;
}

bool printScreen(const std::filesystem::path& file) {
  const zopl::ScriptCase c = zopl::readScriptCase(file);
  if (!c.problems.empty()) {
    std::fprintf(stderr, "case_screen: %s: %s\n", file.string().c_str(), c.problems[0].c_str());
    return false;
  }
  zopl::Context context = zopl::Context::emulated(80, 25, zopl::Context::Input::keys);
  std::int64_t now = 0;
  context.setClock([&now] { return now; });
  zopl::ScriptRun run = zopl::ScriptRun::fromText(c.source, context);
  const std::vector<std::string> lines = linesOf(c.standardInput);
  const zopl::RunState state = runTyping(run, context, now, lines);

  std::string line = "{\"case\":\"" + file.stem().string() + "\",\"lines\":[";
  for (std::size_t at = 0; at < lines.size(); ++at) {
    line += (at > 0 ? ",\"" : "\"") + hex(lines[at]) + "\"";
  }
  line += "],\"rows\":[";
  const std::vector<std::string> rows = context.screenRows();
  for (std::size_t row = 0; row < rows.size(); ++row) {
    line += (row > 0 ? ",\"" : "\"") + hex(rows[row]) + "\"";
  }
  line += "],\"attributes\":[";
  for (int row = 0; row < context.height(); ++row) {
    std::string attributes;
    for (int column = 0; column < context.width(); ++column) {
      attributes += static_cast<char>(context.cell(row, column).attribute);
    }
    line += (row > 0 ? ",\"" : "\"") + hex(attributes) + "\"";
  }
  line += "],\"cursor\":";
  line += context.cursorVisible() ? "[" + std::to_string(context.cursorRow()) + "," +
                                        std::to_string(context.cursorColumn()) + "]"
                                  : std::string("null");
  line += ",\"state\":\"" + std::string(stateName(state)) + "\",\"variables\":[";
  // As the page's variables panel lists them: the newest first, each value as print shows it.
  const std::vector<std::pair<std::string, double>> variables = run.variables();
  for (auto at = variables.rbegin(); at != variables.rend(); ++at) {
    line += (at != variables.rbegin() ? ",[\"" : "[\"") + hex(at->first) + "\",\"" +
            hex(zopl::numberText(at->second)) + "\"]";
  }
  line += "]}\n";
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
