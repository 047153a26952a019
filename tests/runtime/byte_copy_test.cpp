// Tests of the end-piece copies and packing against memcpy.
#include "runtime/byte_copy.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>

namespace zopl {
namespace {

// Every count from 0 past the longest run copied in moves, at every offset
// of a 16-byte stretch: exactly the bytes memcpy copies land, and nothing
// around them changes.
TEST(ByteCopy, CopiesExactlyTheCountedBytes) {
  std::string source(200, '\0');
  for (std::size_t i = 0; i < source.size(); ++i) source[i] = static_cast<char>('A' + i % 57);
  for (std::size_t count = 0; count <= 80; ++count) {
    for (std::size_t offset = 0; offset < 16; ++offset) {
      std::string copied(120, '.');
      std::string expected = copied;
      copyBytes(copied.data() + 8 + offset, source.data() + offset, count);
      expected.replace(8 + offset, count, source, offset, count);
      ASSERT_EQ(copied, expected) << "count " << count << " offset " << offset;
    }
  }
}

// Every count up to eight, at every offset, reads exactly its bytes: the
// word is the bytes followed by zeros, as they would lie in memory, and a
// byte just past them changes nothing.
TEST(ByteCopy, LeadingBytesAreTheBytesFollowedByZeros) {
  const std::string source = "abcdefghijklmnop";
  for (std::size_t count = 0; count <= 8; ++count) {
    for (std::size_t offset = 0; offset + count <= 8; ++offset) {
      char expected[8] = {};
      std::memcpy(expected, source.data() + offset, count);
      uint64_t word = 0;
      std::memcpy(&word, expected, 8);
      ASSERT_EQ(leadingBytes(source.data() + offset, count), word)
          << "count " << count << " offset " << offset;
    }
  }
  EXPECT_EQ(leadingBytes("ab", 2), leadingBytes("abz", 2));
}

// A count known when compiling gives the same word as the count given at
// run time.
template <std::size_t Count>
void expectFixedCountAlike() {
  const char* bytes = "zopl, a line";
  EXPECT_EQ(leadingBytes<Count>(bytes), leadingBytes(bytes, Count)) << "count " << Count;
}

template <std::size_t... Counts>
void expectFixedCountsAlike(std::index_sequence<Counts...>) {
  (expectFixedCountAlike<Counts>(), ...);
}

TEST(ByteCopy, LeadingBytesOfAFixedCountAreTheSame) {
  expectFixedCountsAlike(std::make_index_sequence<9>());
}

}  // namespace
}  // namespace zopl
