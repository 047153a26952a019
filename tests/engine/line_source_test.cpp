// A Script over lines the host hands it: the same step runs them as it would
// the lines of a file.

#include "engine/line_source.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/file_table.h"
#include "engine/script.h"
#include "support/script_on_console.h"
#include "support/temp_dir.h"

namespace zopl {
namespace {

// Asks for the end before each read, so a source that is empty from the start gives no lines. The
// limit of 100 keeps a source that never reports its end from looping forever.
std::vector<std::string> drain(LineSource& lines) {
  std::vector<std::string> read;
  Text line;
  while (!lines.atEnd() && read.size() < 100) {
    lines.readLine(line);
    read.push_back(line.str());
  }
  return read;
}

struct SplitCase {
  const char* text;
  std::vector<std::string> lines;
};

// A line feed ends a line rather than starting another: "a\nb\n" gives two lines and "\n" a single
// empty one. A CR is dropped only right before a line feed.
TEST(LineQueue, SplitsTextAtLineFeeds) {
  const SplitCase cases[] = {
      {"", {}},
      {"print 1", {"print 1"}},
      {"a\nb\n", {"a", "b"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\n\nb", {"a", "", "b"}},
      {"a\rb\n", {"a\rb"}},
      {"\n", {""}},
  };
  for (const SplitCase& c : cases) {
    LineQueue queue{Text(c.text)};
    EXPECT_EQ(drain(queue), c.lines) << c.text;
  }
}

// The end is not final: add() after a queue has run dry makes it readable again, which a host
// feeding lines one by one relies on.
TEST(LineQueue, ARunDryQueueIsAtItsEndUntilALineIsAdded) {
  LineQueue queue;
  EXPECT_TRUE(queue.atEnd());
  queue.add(Text("dim a"));
  EXPECT_FALSE(queue.atEnd());
  EXPECT_EQ(drain(queue), std::vector<std::string>{"dim a"});
  EXPECT_TRUE(queue.atEnd());
}

TEST(FileLines, ReadsAFileAsTheScriptDoes) {
  TempDir folder("zopl-lines-");
  FileTable files;
  ASSERT_EQ(files.openInputFile(Text(folder.write("s.zopl", "a\r\nb\n").string()), 1), 0);
  FileLines lines(files, 1);
  EXPECT_EQ(drain(lines), (std::vector<std::string>{"a", "b"}));
}

// The first input comes before "dim n" and uses up the typed 7; the second one stores 8, which is
// what gets printed.
const char* const sampleScript =
    "dim a = 5, b = 2.5\n"
    "print \"a=\"; a; \" b=\"; b\n"
    "print \"open\";\n"
    "input \"n\"; n\n"
    "dim n\n"
    "input n\n"
    "print n\n"
    "end\n"
    "print \"never\"\n";

// Each run has its own console with the same typed input, so neither uses up the other's. The
// literal text is checked as well, since two equal outputs could both be wrong.
TEST(ScriptOverLines, WritesWhatTheSameFileWrites) {
  std::string fromFile;
  {
    ScriptOnConsole console(30, 6, false, "7\n8\n");
    console.run(sampleScript);
    fromFile = console.device().rawOutput();
  }
  ScriptOnConsole console(30, 6, false, "7\n8\n");
  LineQueue lines{Text(sampleScript)};
  Script script(lines, console.context());
  for (int steps = 0; script.finished() == 0 && steps < 100; ++steps) script.step();
  EXPECT_EQ(console.device().rawOutput(), fromFile);
  EXPECT_EQ(fromFile, "a=5 b=2.5\r\nopenn8\r\n");
  // Eight of the nine lines are taken, "end" being the eighth.
  EXPECT_EQ(lines.size(), 1u) << "the line after \"end\" stays unread";
  EXPECT_TRUE(script.fileName().empty());
}

// The script starts on an empty queue, and each line must be added before its step, because a step
// that finds no line ends the run. Blank lines, comments and the unknown "prin y" do not end it,
// and all five count in lineNumber().
TEST(ScriptOverLines, LinesFedOneAtATimeShareTheirVariables) {
  ScriptOnConsole console(30, 6, false);
  LineQueue lines;
  Script script(lines, console.context());
  const char* typed[] = {"dim x = 2", "", "' a comment", "dim y = x", "prin y"};
  for (const char* line : typed) {
    lines.add(Text(line));
    script.step();
    EXPECT_EQ(script.finished(), 0) << line;
  }
  ASSERT_NE(script.lookupVariable(Text("Y")), nullptr);
  EXPECT_EQ(script.lookupVariable(Text("Y"))->value, 2);
  EXPECT_EQ(script.lineNumber(), 5);
  script.step();  // nothing was added: the run is over
  EXPECT_EQ(script.finished(), -1);
}

}  // namespace
}  // namespace zopl
