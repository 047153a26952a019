// The framing of messages: bodies cut out of bytes fed in any pieces, and bad frames skipped.
#include "lsp/message_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zopl::lsp {
namespace {

// A frame as the test writes what it expects: the body, or "error: " and the reason.
std::vector<std::string> framesOf(const std::string& bytes, std::size_t piece) {
  // One reader takes all the pieces, since a header or body cut between two pieces must be kept
  // until the rest arrives.
  MessageReader reader;
  std::vector<std::string> frames;
  // The last substr is cut at the end of the bytes, so a piece larger than the input feeds it
  // whole in one step.
  for (std::size_t at = 0; at < bytes.size(); at += piece) {
    reader.feed(std::string_view(bytes).substr(at, piece));
    // One piece can complete several frames, so the reader is drained before it is fed again.
    while (auto frame = reader.next()) {
      frames.push_back(frame->ok() ? frame->body : "error: " + frame->error);
    }
  }
  return frames;
}

struct FramingCase {
  const char* name;
  std::string bytes;
  // What framesOf must return, in order; empty when no frame is complete.
  std::vector<std::string> frames;
};

TEST(MessageReader, CutsBodiesAndSkipsBadFrames) {
  // After a bad header nothing tells how long its body is, so the reader has to find the next
  // Content-Length by itself: in the case without one, "{}" is passed over and "[]" is still read.
  // The body that looks like a header is exactly 20 bytes and must come out untouched, because a
  // known length is counted and not searched.
  const std::vector<FramingCase> cases = {
      {"one message", "Content-Length: 2\r\n\r\n{}", {"{}"}},
      {"two in a row", "Content-Length: 1\r\n\r\naContent-Length: 3\r\n\r\nbcd", {"a", "bcd"}},
      {"the header name in any case, blanks around the value",
       "content-LENGTH:   4  \r\n\r\nabcd",
       {"abcd"}},
      {"another header beside it",
       "Content-Type: application/vscode-jsonrpc; charset=utf-8\r\nContent-Length: 2\r\n\r\nok",
       {"ok"}},
      {"lines ending in LF alone", "Content-Length: 2\n\nhi", {"hi"}},
      {"an empty body", "Content-Length: 0\r\n\r\nContent-Length: 1\r\n\r\nx", {"", "x"}},
      {"a body holding a header's words",
       "Content-Length: 20\r\n\r\nContent-Length: 99\r\n",
       {"Content-Length: 99\r\n"}},
      {"no Content-Length, then a good message",
       "Content-Type: x\r\n\r\n{}Content-Length: 2\r\n\r\n[]",
       {"error: a message without Content-Length", "[]"}},
      {"a length that is no number",
       "Content-Length: 12a\r\n\r\nContent-Length: 1\r\n\r\nz",
       {"error: a Content-Length that is not a number", "z"}},
      {"a negative length",
       "Content-Length: -1\r\n\r\nContent-Length: 1\r\n\r\nz",
       {"error: a Content-Length that is not a number", "z"}},
      {"a header line without a colon",
       "garbage\r\n\r\nContent-Length: 1\r\n\r\nq",
       {"error: a header line without ':'", "q"}},
      {"a length past the largest body",
       "Content-Length: 999999999999\r\n\r\nContent-Length: 1\r\n\r\nq",
       {"error: a body longer than 256 MiB", "q"}},
      {"a body not yet all there", "Content-Length: 10\r\n\r\nabc", {}},
  };
  for (const FramingCase& test : cases) {
    // Bytes one at a time split every line ending and header name, threes split them unevenly, and
    // size + 1 gives the whole input at once. The frames must be the same each time.
    for (std::size_t piece : {std::size_t{1}, std::size_t{3}, test.bytes.size() + 1}) {
      EXPECT_EQ(framesOf(test.bytes, piece), test.frames)
          << test.name << ", fed " << piece << " at a time";
    }
  }
}

TEST(MessageReader, AHeaderThatNeverEndsIsDroppedOnceTooLong) {
  MessageReader reader;
  // There is no line ending in it, so only the limit on length can end this header.
  const std::string noise(MessageReader::longestHeader + 10, 'x');
  reader.feed(noise);
  const auto frame = reader.next();
  ASSERT_TRUE(frame.has_value());
  EXPECT_EQ(frame->error, "a header longer than 64 KiB");
  // What stays is at most a tail that could begin a header.
  EXPECT_FALSE(reader.next().has_value());
  // "Content-Length:" is 15 bytes, so a tail that may be its beginning stays under 16.
  EXPECT_LT(reader.buffered(), 16u);
  // The x's still held in front must not spoil the header that follows them.
  reader.feed("Content-Length: 1\r\n\r\nk");
  const auto after = reader.next();
  ASSERT_TRUE(after.has_value());
  EXPECT_EQ(after->body, "k");
}

}  // namespace
}  // namespace zopl::lsp
