// The public interface as a host uses it: only <zopl/zopl.h> and libzopl.
#include <gtest/gtest.h>
#include <zopl/zopl.h>

#include "shown_rows.h"
#include "support/open_files.h"

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

// The rows are compared after shownRows has cut the empty rows at the bottom, so an empty list
// stands for a blank screen.
struct TextCase {
  const char* name;
  const char* script;
  Rows screen;
};

class ScriptFromText : public testing::TestWithParam<TextCase> {};

TEST_P(ScriptFromText, ShowsWhatTheScriptPrints) {
  // The width counts: longLineWraps prints 42 characters, so 40 fill the first row and "ab" goes
  // to the second.
  zopl::Context context = zopl::Context::emulated(40, 10);
  zopl::ScriptRun script = zopl::ScriptRun::fromText(GetParam().script, context);
  script.run();
  EXPECT_TRUE(script.finished());
  EXPECT_EQ(shownRows(context), GetParam().screen);
}

// The lambda turns each case's name into the test's name, so names must differ and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Texts, ScriptFromText,
    testing::Values(TextCase{"empty", "", {}}, TextCase{"oneLineNoLineEnd", "print \"hi\"", {"hi"}},
                    TextCase{"declareAndPrint", "dim a = 5\nprint \"a=\"; a\n", {"a=5"}},
                    TextCase{"crLfLineEnds", "dim a = 2\r\nprint a\r\nprint \"b\"\r\n", {"2", "b"}},
                    TextCase{"stopsAtEnd", "print \"one\"\nend\nprint \"two\"\n", {"one"}},
                    TextCase{"blankAndCommentLines", "\n   \n' note\nprint \"x\"\n", {"x"}},
                    TextCase{"clsClears", "print \"gone\"\ncls\nprint \"kept\"\n", {"kept"}},
                    TextCase{"longLineWraps",
                             "print \"0123456789012345678901234567890123456789ab\"",
                             {"0123456789012345678901234567890123456789", "ab"}}),
    [](const testing::TestParamInfo<TextCase>& info) { return info.param.name; });

TEST(ScriptRun, StepsOneLineAtATime) {
  zopl::Context context = zopl::Context::emulated(20, 5);
  zopl::ScriptRun script = zopl::ScriptRun::fromText("print \"a\"\n\nprint \"b\"\n", context);
  EXPECT_FALSE(script.finished());
  EXPECT_TRUE(script.step());
  EXPECT_EQ(script.lineNumber(), 1);
  EXPECT_EQ(shownRows(context), Rows({"a"}));
  EXPECT_TRUE(script.step());  // the empty line takes a step of its own
  EXPECT_EQ(script.lineNumber(), 2);
  EXPECT_TRUE(script.step());
  EXPECT_EQ(script.lineNumber(), 3);
  EXPECT_EQ(shownRows(context), Rows({"a", "b"}));
  // The step that finds no line left ends the run and runs nothing.
  EXPECT_FALSE(script.step());
  EXPECT_TRUE(script.finished());
  EXPECT_FALSE(script.step());
  // The number stays at the last line that was run; the two steps past the end do not count it up
  // to 4.
  EXPECT_EQ(script.lineNumber(), 3);
}

TEST(ScriptRun, EndFinishesOnItsOwnStep) {
  zopl::Context context = zopl::Context::emulated();
  // The keyword is known in any case, and the words after it do not keep it from ending the run.
  zopl::ScriptRun script =
      zopl::ScriptRun::fromText("dim x = 1\nEND of story\ndim y = 2\n", context);
  EXPECT_TRUE(script.step());
  // The step that runs "END" already returns false, while a run that merely reaches its last line
  // needs one more step to finish. The line number still moves to 2, and y has no value at all
  // rather than 0 because its line never runs.
  EXPECT_FALSE(script.step());
  EXPECT_TRUE(script.finished());
  EXPECT_EQ(script.lineNumber(), 2);
  EXPECT_EQ(script.variable("y"), std::nullopt);
}

struct ErrorCase {
  const char* script;
  int errorCode;
};

class DeclarationCode : public testing::TestWithParam<ErrorCase> {};

TEST_P(DeclarationCode, IsTheLastProblemWritten) {
  zopl::Context context = zopl::Context::emulated();
  zopl::ScriptRun script = zopl::ScriptRun::fromText(GetParam().script, context);
  // The code is 0 before any line has run, so a 0 after the run means that no declaration wrote
  // one.
  EXPECT_EQ(script.errorCode(), 0);
  script.run();
  EXPECT_EQ(script.errorCode(), GetParam().errorCode) << GetParam().script;
}

// A name that starts with a digit gives 1; "print" and "sleep" as names give 2, but "input" is
// accepted. In the last case 1 is written first and then replaced by 2.
INSTANTIATE_TEST_SUITE_P(Declarations, DeclarationCode,
                         testing::Values(ErrorCase{"dim a = 1\nprint a\n", 0},
                                         ErrorCase{"dim 9lives\n", 1}, ErrorCase{"dim print\n", 2},
                                         ErrorCase{"dim input\n", 0},
                                         // Never reset: the last write stays.
                                         ErrorCase{"dim 9lives\ndim fine\n", 1},
                                         ErrorCase{"dim 9lives\ndim sleep\n", 2}));

TEST(ScriptRun, FromAFile) {
  // The clock's count goes into the file name so that runs of this test do not meet in the shared
  // temporary folder.
  const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("zopl_embed_" + std::to_string(stamp) + ".zopl");
  // The unnamed stream is destroyed at the end of this statement, so the file is flushed and
  // closed before fromFile opens it. Binary mode keeps "\r\n" as written; text mode on Windows
  // would make it "\r\r\n".
  std::ofstream(file, std::ios::binary) << "dim SomeVar = 3\r\nprint \"from a file\"\r\n";
  zopl::Context context = zopl::Context::emulated(30, 4);
  {
    // The inner block ends the run before the file is removed, since Windows normally does not
    // delete a file that is still open.
    zopl::ScriptRun script = zopl::ScriptRun::fromFile(file.string(), context);
    script.run();
    EXPECT_EQ(shownRows(context), Rows({"from a file"}));
    EXPECT_EQ(script.variable("somevar"), 3);
  }
  std::filesystem::remove(file);
}

// A thousand runs from files live in one context at once, stepped in turns
// of a line each: every run reads its own file, whole and in order.
TEST(ScriptRun, AThousandLiveRunsFromFilesInOneContext) {
  constexpr int runCount = 1000;
  constexpr int lineCount = 3;
  // The check comes before the folder is made, so a skipped test leaves nothing to remove.
  if (!roomForOpenFiles(runCount)) GTEST_SKIP() << "the system allows fewer open files";
  const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("zopl_embed_runs_" + std::to_string(stamp));
  std::filesystem::create_directory(folder);
  const auto value = [](int run, int line) { return run * 10.0 + line; };
  {
    zopl::Context context = zopl::Context::emulated();
    std::vector<zopl::ScriptRun> runs;
    for (int run = 0; run < runCount; ++run) {
      const std::filesystem::path file = folder / (std::to_string(run) + ".zopl");
      std::ofstream out(file, std::ios::binary);
      for (int line = 1; line <= lineCount; ++line) {
        out << "dim v" << line << " = " << value(run, line) << "\n";
      }
      // Closing here writes the buffered lines out; the stream itself lives until the end of the
      // loop's turn, after fromFile has opened the file.
      out.close();
      // When the vector grows, the runs already in it are relocated, so they must keep their files
      // through that.
      runs.push_back(zopl::ScriptRun::fromFile(file.string(), context));
    }
    // Lines are the outer loop, so between two steps of one run the 999 others each take theirs.
    // Any reading position shared between runs would mix up the values.
    for (int line = 1; line <= lineCount; ++line) {
      for (int run = 0; run < runCount; ++run) {
        ASSERT_TRUE(runs[run].step()) << "run " << run;
        ASSERT_EQ(runs[run].lineNumber(), line) << "run " << run;
        ASSERT_EQ(runs[run].variable("v" + std::to_string(line)), value(run, line))
            << "run " << run;
      }
    }
    for (zopl::ScriptRun& run : runs) EXPECT_FALSE(run.step());
  }
  std::filesystem::remove_all(folder);
}

// Every name that gives no script is refused with its reason, before
// anything could block; nothing of it is left open in the context.
TEST(ScriptRun, AFileThatCannotBeReadIsRefusedWithItsReason) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "zopl-refused";
  std::filesystem::create_directories(folder);
  // A null "what" leaves the message unchecked; the error code and the file name are still
  // compared.
  struct Refusal {
    std::string name;
    int error;
    const char* what;
  };
  // The folder itself serves as a name that is a directory. The name with a zero byte needs its
  // length of 3, or the string would end after "a"; the error must give back all three bytes.
  std::vector<Refusal> refusals = {
      {"/nonexistent/dir/none.zopl", ENOENT,
       "cannot open '/nonexistent/dir/none.zopl': No such file or directory"},
      {folder.string(), EISDIR, nullptr},
      {std::string("a\0b", 3), ENOENT, nullptr},
  };
#if !defined(_WIN32)
  const std::string fifo = (folder / "fifo.zopl").string();
  // The folder's name is fixed, so a fifo may be left from an earlier run, and mkfifo fails when
  // the path exists.
  std::filesystem::remove(fifo);
  // Opening a fifo for reading normally blocks until someone opens it for writing. Nobody does
  // here, so a plain blocking open would hang the test.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  refusals.push_back({fifo, ENODEV, nullptr});
  refusals.push_back({"/dev/null", ENODEV, "cannot read '/dev/null': not a regular file"});
#endif
  zopl::Context context = zopl::Context::emulated();
  for (const Refusal& refusal : refusals) {
    SCOPED_TRACE(refusal.name);
    try {
      zopl::ScriptRun::fromFile(refusal.name, context);
      // Reached only when fromFile returns. The failure is not fatal, so the remaining names are
      // still tried.
      ADD_FAILURE() << "no FileError";
    } catch (const zopl::FileError& error) {
      // Error codes are equal only if their categories are too, so the same number in the system
      // category would fail here.
      EXPECT_EQ(error.code(), std::error_code(refusal.error, std::generic_category()));
      EXPECT_EQ(error.fileName(), refusal.name);
      if (refusal.what != nullptr) {
        EXPECT_STREQ(error.what(), refusal.what);
      }
    }
  }
  // The numbers of the refused files are free again: the next run reads its own lines.
  zopl::ScriptRun script = zopl::ScriptRun::fromText("dim x = 1\n", context);
  script.run();
  EXPECT_EQ(script.variable("x"), 1);
  std::filesystem::remove_all(folder);
}

TEST(ScriptRun, ReadsVariablesInAnyCaseAndTheNewestOfAName) {
  zopl::Context context = zopl::Context::emulated();
  zopl::ScriptRun script =
      zopl::ScriptRun::fromText("dim Total = 4\ndim total = 9\ndim copy = TOTAL\n", context);
  // "copy" is computed from TOTAL while two variables of that name exist, and takes 9 from the
  // second, not 4 from the first.
  script.run();
  EXPECT_EQ(script.variable("total"), 9);
  EXPECT_EQ(script.variable("TOTAL"), 9);
  EXPECT_EQ(script.variable("copy"), 9);
  EXPECT_EQ(script.variable("undeclared"), std::nullopt);
  // The built-in names are no variables unless a script declares them.
  EXPECT_EQ(script.variable("rnd"), std::nullopt);
  EXPECT_EQ(script.variable("timer"), std::nullopt);
  // A name is taken whole: no trimming of blanks or separators.
  EXPECT_EQ(script.variable("total "), std::nullopt);
}

TEST(ScriptRun, HostSetVariablesAreWhatTheScriptReads) {
  zopl::Context context = zopl::Context::emulated(30, 5);
  // The script never declares "start"; its first line can print 21 only because the host sets the
  // variable before the run.
  zopl::ScriptRun script =
      zopl::ScriptRun::fromText("print start\ndim twice = start\nprint Twice\n", context);
  // Before the run: declared by the host, as "dim" would.
  script.setVariable("Start", 21);
  script.run();
  EXPECT_EQ(shownRows(context), Rows({"21", "21"}));
  EXPECT_EQ(script.variable("start"), 21);
  EXPECT_EQ(script.variable("twice"), 21);
  // After the run: the newest variable of the name changes, nothing is added.
  script.setVariable("TWICE", -0.5);
  EXPECT_EQ(script.variable("twice"), -0.5);
}

TEST(ScriptRun, HostSetsTheNewestOfTwoVariables) {
  zopl::Context context = zopl::Context::emulated(30, 5);
  zopl::ScriptRun script = zopl::ScriptRun::fromText("dim x = 1\ndim x = 2\n", context);
  script.run();
  script.setVariable("x", 7);
  EXPECT_EQ(script.variable("x"), 7);
  zopl::ScriptRun reader = zopl::ScriptRun::fromText("", context);
  EXPECT_EQ(reader.variable("x"), std::nullopt) << "variables belong to their script";
}

TEST(ScriptRun, HostSetRndIsAVariableThatDoesNotReseed) {
  // Two runs from a fresh context draw the same numbers; a host that sets rnd
  // in one of them does not change its sequence.
  std::vector<Rows> screens;
  for (const bool setRnd : {false, true}) {
    // A new context for each pass gives both the same starting point for the random numbers.
    zopl::Context context = zopl::Context::emulated(30, 5);
    zopl::ScriptRun script = zopl::ScriptRun::fromText("print rnd\nprint rnd\n", context);
    // Set in both passes, so that setting "rnd" is the only difference between them.
    script.setVariable("other", 1);
    if (setRnd) script.setVariable("rnd", 5);
    script.run();
    screens.push_back(shownRows(context));
    if (setRnd) {
      EXPECT_EQ(script.variable("rnd"), 5);
    }
  }
  EXPECT_EQ(screens[0], screens[1]);
  // Comparing the two screens alone would accept any sequence that repeats; the digits also pin
  // the numbers and how they are printed.
  EXPECT_EQ(screens[0], Rows({"0.3300995409954339", "0.3290384791325778"}));
}

TEST(ScriptRun, MovedKeepsItsRun) {
  zopl::Context context = zopl::Context::emulated(30, 5);
  zopl::ScriptRun first = zopl::ScriptRun::fromText("dim a = 1\nprint a\n", context);
  // One line runs before the move and one after it, so the new owner must take over both the
  // position and the variable.
  first.step();
  zopl::ScriptRun moved = std::move(first);
  moved.run();
  EXPECT_EQ(moved.variable("a"), 1);
  EXPECT_EQ(shownRows(context), Rows({"1"}));
  // What is left behind is a finished run without variables.
  EXPECT_TRUE(first.finished());
  EXPECT_FALSE(first.step());
  EXPECT_EQ(first.variable("a"), std::nullopt);
}

TEST(ScriptRun, NeedsAContextThatWasNotMovedFrom) {
  zopl::Context context = zopl::Context::emulated();
  zopl::Context other = std::move(context);
  EXPECT_THROW(zopl::ScriptRun::fromText("print 1", context), std::invalid_argument);
  // The exception is invalid_argument and not FileError, so the context is checked before the
  // file's name matters.
  EXPECT_THROW(zopl::ScriptRun::fromFile("x.zopl", context), std::invalid_argument);
  EXPECT_TRUE(context.screenRows().empty());
  zopl::ScriptRun script = zopl::ScriptRun::fromText("print \"1\"", other);
  script.run();
  EXPECT_EQ(other.screenRows().front(), "1");
}

TEST(ScriptRun, InTheDefaultContext) {
  // Nothing printed: the default context's console is the process's own.
  zopl::ScriptRun script = zopl::ScriptRun::fromText("dim answer = 42\nend\n");
  script.run();
  EXPECT_EQ(script.variable("answer"), 42);
}

TEST(Version, IsTheProjectVersion) {
  const std::string version = zopl::version();
  int major = -1, minor = -1, patch = -1;
  char rest = 0;
  // The "%c" catches anything after the third number: "1.2.3" gives 3, "1.2.3x" gives 4 and "1.2"
  // gives 2.
  EXPECT_EQ(std::sscanf(version.c_str(), "%d.%d.%d%c", &major, &minor, &patch, &rest), 3)
      << version;
  EXPECT_GE(major, 0);
}

// What a host shows of a name or a line: nothing in it acts on a terminal.
TEST(ShownBytes, WhatAHostShows) {
  EXPECT_EQ(zopl::shownBytes("a\tb\r\x1b[2J\x7f\xc3\xa9"), "a\\tb\\r\\x1B[2J\\x7F\xc3\xa9");
  // Four bytes of room for each byte, the most a byte takes.
  char room[4 * 4];
  const std::string_view bytes("\0\nok", 4);
  EXPECT_EQ(std::string(room, zopl::writeShownBytes(room, bytes)), "\\x00\\x0Aok");
}

}  // namespace
