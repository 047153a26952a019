#include "runtime/byte_copy.h"

#include <gtest/gtest.h>

#include <string>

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

}  // namespace
}  // namespace zopl
