// Tests of FileTable: files opened and read in text mode as a Script reads them.
#include "engine/file_table.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/run_context.h"
#include "support/open_files.h"
#include "support/temp_dir.h"

namespace zopl {
namespace {

using namespace std::string_literals;

// A fresh directory for one test's fixture files, removed afterwards.
class TempDirectory {
 public:
  std::string file(const std::string& name, const std::string& bytes) const {
    return directory_.write(name, bytes).string();
  }
  std::string path() const { return directory_.path().string(); }

 private:
  TempDir directory_{"zopl-files-"};
};

// Every line up to the end, read the way a Script does: test, then read.
std::vector<std::string> readAll(FileTable& table, int number) {
  std::vector<std::string> lines;
  Text line;
  while (!table.atEndOfFile(number) && lines.size() < 100) {
    EXPECT_EQ(table.readLine(number, line), 0);
    lines.push_back(line.str());
  }
  return lines;
}

struct ReadCase {
  std::string label;
  std::string bytes;
  std::vector<std::string> lines;
};

void PrintTo(const ReadCase& c, std::ostream* out) {
  *out << c.label;
}

class FileTableReading : public ::testing::TestWithParam<ReadCase> {};

TEST_P(FileTableReading, DeliversTheLines) {
  TempDirectory directory;
  FileTable table;
  ASSERT_EQ(table.openInputFile(Text(directory.file("script.zopl", GetParam().bytes)), 1), 0);
  EXPECT_EQ(readAll(table, 1), GetParam().lines);
  EXPECT_TRUE(table.atEndOfFile(1));
}

const std::string a510(510, 'a');
const std::string b511(511, 'b');
const std::string c512(512, 'c');
const std::string d5000(5000, 'd');

INSTANTIATE_TEST_SUITE_P(
    TextMode, FileTableReading,
    ::testing::Values(
        ReadCase{"empty file", "", {}}, ReadCase{"LF", "one\ntwo\n", {"one", "two"}},
        ReadCase{"CR LF", "one\r\ntwo\r\n", {"one", "two"}},
        ReadCase{"mixed", "one\ntwo\r\nthree\n", {"one", "two", "three"}},
        ReadCase{"no final line end", "one\nlast", {"one", "last"}},
        ReadCase{"blank lines", "\n\r\n\n", {"", "", ""}},
        ReadCase{"CR inside a line stays", "a\rb\n", {"a\rb"}},
        ReadCase{"CR as the last byte is dropped", "one\ntwo\r", {"one", "two"}},
        ReadCase{"CR CR LF ends the line at the first CR", "one\r\r\ntwo\n", {"one", "two"}},
        ReadCase{"0x1A after the last line gives one empty line", "one\n\x1a", {"one", ""}},
        ReadCase{"0x1A inside a line ends the data", "one\ntw\x1ao\nthree\n", {"one", "tw"}},
        ReadCase{"0x1A before a line feed", "one\x1a\ntwo\n", {"one"}},
        ReadCase{"a byte-order mark stays",
                 "\xEF\xBB\xBF"
                 "dim x\n",
                 {"\xEF\xBB\xBF"
                  "dim x"}},
        ReadCase{"zero bytes inside a line stay", "a\0b\0\0\nc\n"s, {"a\0b\0\0"s, "c"}},
        ReadCase{"zero bytes at the end of the data fall away", "one\ntwo\0\0"s, {"one", "two"}},
        ReadCase{"only zero bytes after the last line", "one\n\0\0"s, {"one", ""}},
        ReadCase{"510 bytes", a510 + "\n" + a510 + "\r\n", {a510, a510}},
        ReadCase{"511 bytes", b511 + "\n" + b511 + "\r\nx\n", {b511, b511, "x"}},
        ReadCase{"512 bytes", c512 + "\n" + c512, {c512, c512}},
        ReadCase{"5000 bytes", d5000 + "\r\n" + d5000 + "\n", {d5000, d5000}},
        ReadCase{"a zero byte that ends a 511-byte piece falls away",
                 a510 + "\0"s + "z\n",
                 {a510 + "z"}},
        ReadCase{"a CR that ends a 511-byte piece ends the line", a510 + "\rz\n", {a510, "z"}},
        // The reader's blocks are 65536 bytes: a CR LF split between two blocks is still one line
        // end.
        ReadCase{"CR LF across a block boundary",
                 std::string(65535, 'e') + "\r\nnext\r\n",
                 {std::string(65535, 'e'), "next"}},
        ReadCase{"lone CR at a block boundary",
                 std::string(65535, 'e') + "\rnext\n",
                 {std::string(65535, 'e') + "\rnext"}},
        // A short line whose CR is the last byte of a block.
        ReadCase{"short line, CR LF across a block boundary",
                 std::string(65524, 'e') + "\nabcdefghij\r\nnext\r\n",
                 {std::string(65524, 'e'), "abcdefghij", "next"}},
        ReadCase{"short line, lone CR at a block boundary",
                 std::string(65524, 'e') + "\nabcdefghij\rk\n",
                 {std::string(65524, 'e'), "abcdefghij\rk"}}),
    [](const auto& info) {
      std::string name;
      for (char c : info.param.label) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name;
    });

TEST(FileTable, EndOfFileTestNeedsNoExtraRead) {
  TempDirectory directory;
  FileTable table;
  ASSERT_EQ(table.openInputFile(Text(directory.file("s.zopl", "one\r\ntwo\r\n")), 1), 0);
  Text line;
  EXPECT_FALSE(table.atEndOfFile(1));
  table.readLine(1, line);
  EXPECT_FALSE(table.atEndOfFile(1));
  table.readLine(1, line);
  EXPECT_EQ(line, Text("two"));
  EXPECT_TRUE(table.atEndOfFile(1));
  // Reading on at the end gives empty lines, never an error.
  EXPECT_EQ(table.readLine(1, line), 0);
  EXPECT_EQ(line, Text());
}

TEST(FileTable, MissingFileCannotBeOpened) {
  TempDirectory directory;
  FileTable table;
  EXPECT_EQ(table.openInputFile(Text(directory.path() + "/missing.zopl"), 1), 2);
  EXPECT_TRUE(table.atEndOfFile(1));
  Text line("untouched");
  EXPECT_EQ(table.readLine(1, line), 1);
  EXPECT_EQ(line, Text("untouched"));
  EXPECT_EQ(table.freeFileNumber(), 1);
}

// A directory opens on some systems but has no lines to give; it must not
// look like a file of endless empty lines.
TEST(FileTable, DirectoryCountsAsCannotBeOpened) {
  TempDirectory directory;
  FileTable table;
  EXPECT_EQ(table.openInputFile(Text(directory.path()), 1), 2);
  EXPECT_TRUE(table.atEndOfFile(1));
  EXPECT_EQ(table.freeFileNumber(), 1);
}

TEST(FileTable, BadNamesCannotBeOpened) {
  TempDirectory directory;
  std::string path = directory.file("s.zopl", "x\n");
  FileTable table;
  EXPECT_EQ(table.openInputFile(Text(""), 1), 2);
  EXPECT_EQ(table.openInputFile(Text(path + "\0"s + "tail"), 1), 2);
}

TEST(FileTable, BackslashesNameTheSameFile) {
  TempDirectory directory;
  std::filesystem::create_directory(directory.path() + "/sub");
  directory.file("sub/s.zopl", "inside\n");
  FileTable table;
  ASSERT_EQ(table.openInputFile(Text(directory.path() + "\\sub\\s.zopl"), 1), 0);
  EXPECT_EQ(readAll(table, 1), std::vector<std::string>{"inside"});
}

TEST(FileTable, NumbersBelowOneAreRefused) {
  TempDirectory directory;
  Text path(directory.file("s.zopl", "x\n"));
  FileTable table;
  for (int number : {0, -1, INT_MIN}) {
    SCOPED_TRACE(number);
    EXPECT_EQ(table.openInputFile(path, number), 1);
    EXPECT_TRUE(table.atEndOfFile(number));
    Text line;
    EXPECT_EQ(table.readLine(number, line), 1);
    if (number != 0) {
      EXPECT_EQ(table.closeFile(number), 1);
    }
  }
  EXPECT_EQ(table.freeFileNumber(), 1);
}

TEST(FileTable, OpeningAnOpenNumberLeavesTheFirstFile) {
  TempDirectory directory;
  FileTable table;
  ASSERT_EQ(table.openInputFile(Text(directory.file("first.zopl", "first\n")), 1), 0);
  EXPECT_EQ(table.openInputFile(Text(directory.file("second.zopl", "second\n")), 1), 1);
  EXPECT_EQ(readAll(table, 1), std::vector<std::string>{"first"});
}

TEST(FileTable, ClosedNumberIsTheNextFree) {
  TempDirectory directory;
  Text path(directory.file("s.zopl", "x\n"));
  FileTable table;
  EXPECT_EQ(table.freeFileNumber(), 1);
  EXPECT_EQ(table.freeFileNumber(), 1);  // asking reserves nothing
  for (int number = 1; number <= 3; ++number) ASSERT_EQ(table.openInputFile(path, number), 0);
  EXPECT_EQ(table.freeFileNumber(), 4);
  EXPECT_EQ(table.closeFile(2), 0);
  EXPECT_EQ(table.freeFileNumber(), 2);
  EXPECT_TRUE(table.atEndOfFile(2));
  EXPECT_EQ(table.closeFile(2), 1);
  EXPECT_FALSE(table.atEndOfFile(3));
}

// Any number from 1 up holds a file, whatever is open below it; the numbers
// below stay free.
TEST(FileTable, AnyNumberFromOneUpHoldsAFile) {
  TempDirectory directory;
  FileTable table;
  for (int number : {255, 1000, 70000}) {
    SCOPED_TRACE(number);
    const std::string line = "at " + std::to_string(number);
    ASSERT_EQ(table.openInputFile(Text(directory.file(line, line + "\n")), number), 0);
    EXPECT_EQ(readAll(table, number), std::vector<std::string>{line});
    EXPECT_EQ(table.freeFileNumber(), 1);
  }
  EXPECT_EQ(table.closeFile(1000), 0);
  EXPECT_EQ(table.closeFile(1000), 1);
  EXPECT_EQ(table.closeFile(999), 1);
  EXPECT_EQ(table.closeFile(70001), 1);
}

// The table grows with the files open at once: each new one takes the
// lowest free number and reads its own lines, however many are open.
TEST(FileTable, ManyFilesOpenAtOnce) {
  constexpr int fileCount = 1000;
  if (!roomForOpenFiles(fileCount)) GTEST_SKIP() << "the system allows fewer open files";
  TempDirectory directory;
  FileTable table;
  for (int i = 1; i <= fileCount; ++i) {
    const int number = table.freeFileNumber();
    ASSERT_EQ(number, i);
    const std::string name = std::to_string(i);
    ASSERT_EQ(table.openInputFile(Text(directory.file(name, name + "\n" + name + "b\n")), number),
              0);
  }
  EXPECT_EQ(table.freeFileNumber(), fileCount + 1);
  EXPECT_EQ(table.closeFile(500), 0);
  EXPECT_EQ(table.freeFileNumber(), 500);
  for (int number : {1, 499, 501, fileCount}) {
    const std::string name = std::to_string(number);
    EXPECT_EQ(readAll(table, number), (std::vector<std::string>{name, name + "b"})) << number;
  }
  EXPECT_EQ(table.openInputFile(Text(directory.file("s.zopl", "x\n")), 0), 1);
  EXPECT_TRUE(table.atEndOfFile(0));

  EXPECT_EQ(table.closeFile(0), 0);
  EXPECT_EQ(table.freeFileNumber(), 1);
  EXPECT_TRUE(table.atEndOfFile(fileCount));
  EXPECT_EQ(table.closeFile(fileCount), 1);
  EXPECT_EQ(table.closeFile(0), 0);  // nothing left to close
}

// The end-of-file test compares 64-bit positions, so a script past 2 GiB ends
// where it ends. The fixture is a sparse file of about 2.1 GB; reading it takes
// seconds, so the test runs only when asked for.
TEST(FileTable, ScriptsPastTwoGigabytesEndWhereTheyEnd) {
  if (std::getenv("ZOPL_LARGE_FILE_TESTS") == nullptr) {
    GTEST_SKIP() << "set ZOPL_LARGE_FILE_TESTS=1 to read a 2 GiB sparse file";
  }
  TempDirectory directory;
  std::string path = directory.file("large.zopl", "first\n");
  constexpr std::uintmax_t zeros = (std::uintmax_t{1} << 31) + 100;
  std::filesystem::resize_file(path, 6 + zeros);
  std::ofstream(path, std::ios::binary | std::ios::app) << "\nlast\n";
  FileTable table;
  ASSERT_EQ(table.openInputFile(Text(path), 1), 0);
  Text line;
  table.readLine(1, line);
  EXPECT_EQ(line, Text("first"));
  // The zero bytes: every full piece falls away, the few before the line feed stay.
  table.readLine(1, line);
  EXPECT_LT(line.length(), 511);
  EXPECT_EQ(line.view().find_first_not_of('\0'), std::string_view::npos);
  ASSERT_FALSE(table.atEndOfFile(1));
  table.readLine(1, line);
  EXPECT_EQ(line, Text("last"));
  EXPECT_TRUE(table.atEndOfFile(1));
}

// A line longer than the table holds reads as an empty line, and the lines
// after it read as they are; one exactly as long is held. The limit is small
// here so that the skip costs nothing.
TEST(FileTable, LineTooLongToHoldReadsAsAnEmptyLine) {
  TempDirectory directory;
  const std::string held(1000, 'h');
  struct Case {
    std::string label;
    std::string longLine;
  };
  for (const Case& c : {Case{"many pieces", std::string(5000, 'a')},
                        Case{"one piece past the limit", std::string(1010, 'b')},
                        Case{"ended by CR LF", std::string(3000, 'c') + "\r"},
                        Case{"at the end of the data", std::string(2000, 'd')}}) {
    const bool last = c.label == "at the end of the data";
    std::string bytes = "before\n" + held + "\n" + c.longLine + (last ? "" : "\nafter\n");
    FileTable table(1000);
    ASSERT_EQ(table.openInputFile(Text(directory.file("long.zopl", bytes)), 1), 0);
    std::vector<std::string> expected = {"before", held, ""};
    if (!last) expected.push_back("after");
    EXPECT_EQ(readAll(table, 1), expected) << c.label;
    table.closeFile(1);
  }
}

// A line past 2 GiB of text is skipped; the lines around it read as they
// are. The fixture is a 2.1 GB file; reading it takes seconds and up to
// 4 GB of memory, so the test runs only when asked for.
TEST(FileTable, LinePastTwoGigabytesIsSkipped) {
  if (std::getenv("ZOPL_LARGE_FILE_TESTS") == nullptr) {
    GTEST_SKIP() << "set ZOPL_LARGE_FILE_TESTS=1 to read a 2 GiB line";
  }
  TempDirectory directory;
  std::string path = directory.file("huge.zopl", "first\n");
  {
    std::ofstream out(path, std::ios::binary | std::ios::app);
    const std::string block(1 << 20, 'x');
    for (int i = 0; i < 2049; ++i) out << block;
    out << "\nlast\n";
  }
  FileTable table;
  ASSERT_EQ(table.openInputFile(Text(path), 1), 0);
  EXPECT_EQ(readAll(table, 1), (std::vector<std::string>{"first", "", "last"}));
}

TEST(FileTable, DefaultContextTableClosesItsFiles) {
  TempDirectory directory;
  Text path(directory.file("s.zopl", "one\n"));
  FileTable& table = defaultContext().files();
  int number = table.freeFileNumber();
  ASSERT_NE(number, 0);
  ASSERT_EQ(table.openInputFile(path, number), 0);
  Text line;
  EXPECT_EQ(table.readLine(number, line), 0);
  EXPECT_EQ(line, Text("one"));
  EXPECT_TRUE(table.atEndOfFile(number));
  EXPECT_EQ(table.closeFile(number), 0);
  EXPECT_EQ(table.freeFileNumber(), number);
}

}  // namespace
}  // namespace zopl
