// The block that holds output for standard output (terminal/posix/held_output.h),
// at its edges: runs and lines that fit it to the last byte or miss it by
// one, runs as large as the block and larger after bytes it holds, and the
// push-out a stop's handler makes in the middle of a run. Standard output is
// a file or a pipe of the test's own; every byte must come out once, in order.
#ifndef _WIN32

#include "terminal/posix/held_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "console/byte_output.h"
#include "support/temp_dir.h"

namespace zopl {
namespace {

// Standard output on a file, or on a pipe whose bytes a thread collects,
// while the object lives; what was written, once it is gone.
class CapturedOutput {
 public:
  explicit CapturedOutput(bool pipe) : pipe_(pipe) {
    fflush(stdout);
    saved_ = ::dup(STDOUT_FILENO);
    int target = -1;
    if (pipe_) {
      int ends[2];
      if (::pipe(ends) != 0) return;
      readEnd_ = ends[0];
      target = ends[1];
      reader_ = std::thread([this] {
        char buffer[4096];
        ssize_t got;
        while ((got = ::read(readEnd_, buffer, sizeof buffer)) > 0) {
          bytes_.append(buffer, static_cast<std::size_t>(got));
        }
      });
    } else {
      target = ::open(folder_.file("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    }
    ::dup2(target, STDOUT_FILENO);
    ::close(target);
  }
  CapturedOutput(const CapturedOutput&) = delete;
  CapturedOutput& operator=(const CapturedOutput&) = delete;
  ~CapturedOutput() { finish(); }

  // Puts standard output back; every byte written to it meanwhile.
  const std::string& finish() {
    if (saved_ >= 0) {
      ::dup2(saved_, STDOUT_FILENO);
      ::close(saved_);
      saved_ = -1;
      if (pipe_) {
        if (reader_.joinable()) reader_.join();
        ::close(readEnd_);
      } else {
        bytes_ = readFileBytes(folder_.file("out"));
      }
    }
    return bytes_;
  }

 private:
  bool pipe_;
  TempDir folder_{"zopl-held-"};
  int saved_ = -1;
  int readEnd_ = -1;
  std::thread reader_;
  std::string bytes_;
};

// One step of a case: a run held as it is, a line (with "\r\n" or "\n"), a
// push-out, or a stop's push-out from its handler.
struct Step {
  enum Kind { run, line, lineFeedLine, pushOut, stop } kind;
  std::size_t length = 0;  // of the run or the line's text
};

struct BlockCase {
  const char* name;
  std::size_t capacity;
  std::vector<Step> steps;
};

void PrintTo(const BlockCase& c, std::ostream* out) {
  *out << c.name;
}

// The bytes of the n-th run: its number first, so that a run out of place
// or written twice shows.
std::string runBytes(std::size_t n, std::size_t length) {
  std::string bytes(length, static_cast<char>('a' + n % 26));
  const std::string label = std::to_string(n) + ":";
  bytes.replace(0, std::min(label.size(), length), label, 0, std::min(label.size(), length));
  return bytes;
}

// What the device holds and what it had written add up to what it was given
// after every step; the block never holds more than it has room for.
void runCase(const BlockCase& c, bool pipe) {
  CapturedOutput output(pipe);
  std::string given;
  {
    HeldOutput held(c.capacity);
    std::size_t n = 0;
    for (const Step& step : c.steps) {
      const std::string bytes = runBytes(n++, step.length);
      switch (step.kind) {
        case Step::run:
          ASSERT_TRUE(held.hold(bytes));
          given += bytes;
          break;
        case Step::line:
        case Step::lineFeedLine:
          ASSERT_TRUE(held.holdLine(bytes, step.kind == Step::lineFeedLine));
          given += bytes + (step.kind == Step::lineFeedLine ? "\n" : "\r\n");
          break;
        case Step::pushOut:
          ASSERT_TRUE(held.pushOut());
          EXPECT_EQ(held.size(), 0u);
          break;
        case Step::stop:
          held.pushOutNow();
          EXPECT_EQ(held.size(), 0u) << "after a stop, step " << n;
          break;
      }
      ASSERT_LE(held.size(), c.capacity) << "step " << n;
    }
    ASSERT_TRUE(held.pushOut());
  }
  const std::string& written = output.finish();
  ASSERT_EQ(written.size(), given.size());
  EXPECT_TRUE(written == given) << "the same number of bytes, not the same bytes";
}

constexpr std::size_t block = rawOutputBlock;
// A 100-byte line holds 102 bytes; the rest of the block is this much.
constexpr std::size_t restAfterLine = block - 102;

std::vector<Step> lineThenLines(std::size_t second, Step::Kind kind = Step::line) {
  std::vector<Step> steps{{Step::line, 100}, {kind, second}};
  for (int i = 0; i < 2000; ++i) steps.push_back({Step::line, 20});
  return steps;
}

const BlockCase blockCases[] = {
    // The text and its line end fill the block to its last byte, or miss
    // it by one byte, two or three.
    {"lineFillsTheBlock", block, lineThenLines(restAfterLine - 2)},
    {"lineMissesTheBlockByOneByte", block, lineThenLines(restAfterLine - 1)},
    {"lineMissesTheBlockByTwoBytes", block, lineThenLines(restAfterLine)},
    {"lineOneShortOfTheBlock", block, lineThenLines(restAfterLine - 3)},
    {"lineFeedLineFillsTheBlock", block, lineThenLines(restAfterLine - 1, Step::lineFeedLine)},
    {"lineFeedLineMissesTheBlockByOneByte", block,
     lineThenLines(restAfterLine, Step::lineFeedLine)},
    {"smallBlockLineMissesByOneByte",
     16,
     {{Step::line, 3}, {Step::line, 10}, {Step::line, 1}, {Step::line, 12}, {Step::line, 14}}},
    // Runs that fill what is left, or pass it by one.
    {"runFillsTheBlock", block, {{Step::line, 100}, {Step::run, restAfterLine}, {Step::run, 5}}},
    {"runMissesTheBlockByOneByte",
     block,
     {{Step::line, 100}, {Step::run, restAfterLine + 1}, {Step::run, 5}}},
    // Runs as large as the block, and larger, after held bytes: what is held
    // goes out first.
    {"runAsLargeAsTheBlockAfterHeldBytes",
     block,
     {{Step::line, 5}, {Step::run, block}, {Step::line, 5}}},
    {"runOneByteShortOfTheBlockAfterHeldBytes",
     block,
     {{Step::line, 5}, {Step::run, block - 1}, {Step::line, 5}}},
    {"runPastTheBlockAfterHeldBytes", block, {{Step::line, 5}, {Step::run, 70000}, {Step::run, 3}}},
    {"linePastTheBlockAfterHeldBytes",
     block,
     {{Step::line, 5}, {Step::line, 70000}, {Step::line, 5}}},
    {"lineAsLargeAsTheBlockAfterHeldBytes",
     block,
     {{Step::run, 1}, {Step::line, block}, {Step::line, block - 2}, {Step::line, 1}}},
    {"runsOfTheBlockOneAfterTheOther",
     block,
     {{Step::run, block}, {Step::run, block}, {Step::run, 2 * block + 1}}},
    // Stops, each pushing out what is held, between the runs and lines: the
    // push-out after them writes only what came since.
    {"stopsWithOutputHeld",
     block,
     {{Step::line, 100},
      {Step::stop},
      {Step::stop},
      {Step::line, 50},
      {Step::stop},
      {Step::line, 60},
      {Step::pushOut},
      {Step::line, 70}}},
    {"stopThenTheBlockFills",
     block,
     {{Step::line, 1000}, {Step::stop}, {Step::line, restAfterLine}, {Step::line, 500}}},
    {"stopsInASmallBlock",
     8,
     {{Step::run, 3}, {Step::stop}, {Step::run, 4}, {Step::stop}, {Step::run, 9}, {Step::stop}}},
};

class HeldOutputBlock : public testing::TestWithParam<BlockCase> {};

TEST_P(HeldOutputBlock, WritesEveryByteOnceInOrderToAFile) {
  runCase(GetParam(), false);
}

// A thread of the test reads the pipe while the block writes into it, so
// these run under ThreadSanitizer too.
class HeldOutputBlockThreaded : public testing::TestWithParam<BlockCase> {};

TEST_P(HeldOutputBlockThreaded, WritesEveryByteOnceInOrderToAPipe) {
  runCase(GetParam(), true);
}

std::string caseName(const testing::TestParamInfo<BlockCase>& info) {
  return info.param.name;
}

// One run of holds in a block of 16 bytes: runs and lines that fit, that
// fill it, that pass its end, and that are larger than all of it, with
// push-outs between; a stop comes at one point of it, then at the next,
// and so at every point, two stops in a row at each too.
TEST(HeldOutputBlock, AStopAtEveryPointBetweenHoldsLosesNothingAndRepeatsNothing) {
  const std::vector<Step> steps = {{Step::run, 3},   {Step::line, 5},  {Step::run, 8},
                                   {Step::line, 0},  {Step::pushOut},  {Step::run, 16},
                                   {Step::line, 14}, {Step::run, 40},  {Step::lineFeedLine, 13},
                                   {Step::run, 1},   {Step::line, 20}, {Step::run, 15}};
  for (std::size_t at = 0; at <= steps.size(); ++at) {
    for (std::size_t stops = 1; stops <= 2; ++stops) {
      BlockCase c{"stopAtOnePoint", 16, steps};
      c.steps.insert(c.steps.begin() + static_cast<std::ptrdiff_t>(at), stops, Step{Step::stop});
      SCOPED_TRACE("stops before step " + std::to_string(at) + ": " + std::to_string(stops));
      runCase(c, false);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Edges, HeldOutputBlock, testing::ValuesIn(blockCases), caseName);
INSTANTIATE_TEST_SUITE_P(Edges, HeldOutputBlockThreaded, testing::ValuesIn(blockCases), caseName);

}  // namespace
}  // namespace zopl

#endif  // !_WIN32
