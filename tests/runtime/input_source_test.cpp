// Tests of InputSource: the numbers "input" reads from lines and streams.
#include "runtime/input_source.h"

#include <gtest/gtest.h>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <unistd.h>
#endif

#include <limits>
#include <string>
#include <vector>

#include "runtime/number_text.h"

namespace zopl {
namespace {

#ifdef _WIN32
int makePipe(int ends[2]) {
  return _pipe(ends, 4096, _O_BINARY);
}
#else
int makePipe(int ends[2]) {
  return pipe(ends);
}
#endif

const std::string twentyNines(20, '9');

struct LineCase {
  std::string line;
  double value;
};

// The first item of an entered line, in line mode.
double firstItemOf(const std::string& line) {
  InputSource source;
  source.setLine(Text(line));
  return readInputNumber(source);
}

// Every number the stream gives, read in turn, `count` of them.
std::vector<double> readStream(const std::string& bytes, int count,
                               std::size_t chunk = std::numeric_limits<std::size_t>::max()) {
  InputSource source;
  source.setStream(std::make_unique<TextByteStream>(bytes, chunk));
  std::vector<double> values;
  for (int i = 0; i < count; ++i) {
    source.useStream();
    values.push_back(readInputNumber(source));
  }
  return values;
}

const LineCase workedExamples[] = {
    {"42", 42},
    {"  42  ", 42},
    {"-12", -12},
    {"3.5", 3.5},
    {".5", 0.5},
    {"1.5e3", 1500},
    {"1e5", 1},
    {"2,5", 2},
    {"1 2", 1},
    {"12abc", 12},
    {"abc", 0},
    {"", 0},
    {"&HFF", 255},
    {"&HFFFFFFFF", -1},
    {"&H0000FFFFFFFF", 4294967295},
    {"123456789012345", 123456789012345},
    {"\"7\"", 7},
    {"\"1.5\"", 1.5},
    {"\"1 2\"", 1},
    {twentyNines, 9223372036854775807.0},
};

TEST(ReadInputNumber, WorkedExamplesInLineMode) {
  for (const LineCase& c : workedExamples) {
    EXPECT_EQ(firstItemOf(c.line), c.value) << '"' << c.line << '"';
  }
  EXPECT_EQ(numberToText(firstItemOf(twentyNines)).str(), "9.223372036854776e+018");
}

// A line that ends with a line feed gives the same first item from a stream.
TEST(ReadInputNumber, WorkedExamplesInStreamMode) {
  for (const LineCase& c : workedExamples) {
    EXPECT_EQ(readStream(c.line + "\n", 1)[0], c.value) << '"' << c.line << '"';
  }
}

TEST(ReadInputNumber, ItemEdges) {
  const LineCase cases[] = {
      {"1.0e5", 100000},             // a point makes a decimal, exponent included
      {"1.5d2", 150},                //
      {"-.5", -0.5},                 //
      {".", 0},                      // a point and no digit
      {"&H1.5", 0},                  // with a point, no radix form
      {"&H123456789", 591751049},    // 11 characters: 32 bits, wrapped
      {"&H0123456789", 4886718345},  // 12 characters: 64 bits
      {"&H00000000FFG1", 255},       // 14 characters, stray G: the digits before it
      {"3000000000", 3000000000},    // 10 characters beyond 32 bits: kept
      {"-3000000000", -3000000000},  //
      {"12\"34", 12},                // a quote inside the item is collected
      {"\"\"7", 7},                  // an empty quoted part, then the item
      {"\"", 0},                     // a quote left open
      {"\"1,5\"", 1},                // a quoted comma is collected
      {"\"1.5,2\"", 1.5},            //
      {"\"  &HFF\"", 255},           // quoted blanks, skipped by the reading
      {"\t42\t", 42},                //
      {" ,5", 0},                    // an empty item before the comma
      {"1\r2", 1},                   //
      {std::string("4\0"
                   "2",
                   3),
       4},         // a zero byte ends the reading
      {" +7", 7},  //
      {"-99999999999999999999", -9223372036854775808.0},
      {"1234567890123456789012345", 9223372036854775807.0},  // the first 22 characters
  };
  for (const LineCase& c : cases) {
    EXPECT_EQ(firstItemOf(c.line), c.value) << '"' << c.line << '"';
  }
}

struct StreamCase {
  const char* what;
  std::string bytes;
  std::vector<double> values;
};

const StreamCase streamCases[] = {
    {"three items on a line, then the end", "1 2,3\n", {1, 2, 3, 0, 0}},
    {"a fourth from the next line", "1 2,3\n4\n", {1, 2, 3, 4, 0}},
    {"no line feed at the end", "1 2,3", {1, 2, 3, 0}},
    {"an empty line gives 0 and is consumed", "\n5\n", {0, 5, 0}},
    {"carriage return and line feed", "1\r\n2\r\n", {1, 2, 0}},
    {"a lone carriage return", "1\r2", {1, 2, 0}},
    {"blanks before the delimiter", "1  ,2 \t\r\n3", {1, 2, 3}},
    {"blanks before a carriage return alone", "1 \r2", {1, 2}},
    {"two commas make an empty item", "1,,2", {1, 0, 2}},
    {"blank and comma are one delimiter", "1 , 2", {1, 2}},
    {"a full item, then the rest", "1234567890123456789012345\n", {9223372036854775807.0, 345, 0}},
    {"a full item, then a comma", "1234567890123456789012,5", {9223372036854775807.0, 5}},
    {"a full item, blanks and a comma", "1234567890123456789012  ,5", {9223372036854775807.0, 5}},
    {"a full quoted item: its closing quote opens the next",
     "\"1234567890123456789012 \"7",
     {9223372036854775807.0, 7, 0}},
    {"quotes across items", "\"1,2\",\"3\" 4", {1, 3, 4}},
    {"decimals and radix forms", "2.5 &HFF\t-&B1 1e3", {2.5, 255, 0, 1}},
};

TEST(ReadInputNumber, StreamModeFeedsSuccessiveVariables) {
  for (const StreamCase& c : streamCases) {
    EXPECT_EQ(readStream(c.bytes, static_cast<int>(c.values.size())), c.values) << c.what;
  }
}

// Reads in chunks of one or a few bytes meet every give-back at a refill.
TEST(ReadInputNumber, StreamModeAlikeForEveryChunkSize) {
  for (const StreamCase& c : streamCases) {
    for (std::size_t chunk : {1, 2, 3, 5}) {
      EXPECT_EQ(readStream(c.bytes, static_cast<int>(c.values.size()), chunk), c.values)
          << c.what << ", chunks of " << chunk;
    }
  }
}

TEST(InputSource, StreamReadsInBlocks) {
  std::string bytes;
  for (int i = 0; i < 10000; ++i) bytes += std::to_string(i) + (i % 3 ? " " : "\n");
  auto stream = std::make_unique<TextByteStream>(bytes);
  TextByteStream* counted = stream.get();
  InputSource source;
  source.setStream(std::move(stream));
  for (int i = 0; i < 10000; ++i) {
    source.useStream();
    ASSERT_EQ(readInputNumber(source), i);
  }
  source.useStream();
  EXPECT_EQ(readInputNumber(source), 0);
  EXPECT_LE(counted->readCount(), bytes.size() / 4096 + 4);
}

TEST(InputSource, UnreadStreamBytesWaitWhileInLineMode) {
  InputSource source;
  source.setStream(std::make_unique<TextByteStream>("1\n2\n"));
  source.useStream();
  EXPECT_EQ(readInputNumber(source), 1);
  source.setLine(Text("9"));
  EXPECT_FALSE(source.inStreamMode());
  EXPECT_EQ(readInputNumber(source), 9);
  source.useStream();
  EXPECT_TRUE(source.inStreamMode());
  EXPECT_EQ(readInputNumber(source), 2);
}

TEST(InputSource, NewStreamDropsBytesReadAhead) {
  InputSource source;
  source.setStream(std::make_unique<TextByteStream>("1\n2\n"));
  source.useStream();
  EXPECT_EQ(readInputNumber(source), 1);
  source.setStream(std::make_unique<TextByteStream>("7\n"));
  EXPECT_EQ(readInputNumber(source), 7);
  EXPECT_EQ(readInputNumber(source), 0);
}

TEST(InputSource, LineModePositionStaysAtTheEnd) {
  InputSource source;
  EXPECT_FALSE(source.inStreamMode());
  EXPECT_EQ(readInputNumber(source), 0);
  source.setLine(Text("5,6"));
  EXPECT_EQ(readInputNumber(source), 5);
  EXPECT_EQ(source.position(), 2);
  EXPECT_EQ(readInputNumber(source), 6);
  EXPECT_EQ(source.position(), 3);
  EXPECT_EQ(source.readChar(), InputSource::endOfInput);
  source.giveBack();
  EXPECT_EQ(source.position(), 3);
  source.clearLine();
  EXPECT_EQ(source.line(), Text());
  EXPECT_EQ(readInputNumber(source), 0);
}

TEST(InputSource, GiveBackRepeatsOneCharacter) {
  InputSource source;
  source.setLine(Text("ab"));
  EXPECT_EQ(source.readChar(), 'a');
  source.giveBack();
  source.giveBack();  // only one character can be given back
  EXPECT_EQ(source.readChar(), 'a');
  EXPECT_EQ(source.readChar(), 'b');
  source.setLine(Text("\xFF"));
  EXPECT_EQ(source.readChar(), 255);
}

// Stream mode without a stream of its own reads file descriptor 0, here the
// read end of a pipe that holds one line.
TEST(InputSource, StreamModeReadsTheStandardInput) {
  int pipeEnds[2];
  ASSERT_EQ(makePipe(pipeEnds), 0);
  const std::string bytes = "1 2,3\n";
  ASSERT_EQ(write(pipeEnds[1], bytes.data(), static_cast<unsigned>(bytes.size())),
            static_cast<int>(bytes.size()));
  close(pipeEnds[1]);
  int savedInput = dup(0);
  ASSERT_GE(savedInput, 0);
  ASSERT_EQ(dup2(pipeEnds[0], 0), 0);
  close(pipeEnds[0]);

  std::vector<double> values;
  InputSource source;
  for (int i = 0; i < 4; ++i) {
    source.useStream();
    values.push_back(readInputNumber(source));
  }
  dup2(savedInput, 0);
  close(savedInput);
  EXPECT_EQ(values, (std::vector<double>{1, 2, 3, 0}));
}

TEST(InputSource, ResetGivesAFreshSource) {
  InputSource source;
  source.setStream(std::make_unique<TextByteStream>("1 2,3\n"));
  source.useStream();
  EXPECT_EQ(readInputNumber(source), 1);
  EXPECT_EQ(readInputNumber(source), 2);
  source.reset();
  EXPECT_FALSE(source.inStreamMode());
  EXPECT_EQ(source.line(), Text());
  EXPECT_EQ(readInputNumber(source), 0);
}

}  // namespace
}  // namespace zopl
