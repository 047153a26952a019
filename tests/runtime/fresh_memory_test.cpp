// Taking a block's pages ahead changes none of its bytes, whatever the
// block's size and place, and the block takes writes as before.
#include "runtime/fresh_memory.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <string>

namespace zopl {
namespace {

TEST(FreshMemory, TakingPagesAheadKeepsWhatTheBlockHolds) {
  for (std::size_t size :
       {std::size_t{0}, std::size_t{100}, std::size_t{1} << 20, (std::size_t{3} << 20) + 12345}) {
    for (std::size_t offset : {0, 1, 4095}) {
      auto block = std::make_unique<char[]>(size + offset + 1);
      char* start = block.get() + offset;
      for (std::size_t i = 0; i < size; i += 997) start[i] = static_cast<char>('a' + i % 26);
      takePagesAhead(start, size);
      for (std::size_t i = 0; i < size; i += 997) {
        ASSERT_EQ(start[i], static_cast<char>('a' + i % 26)) << size << " " << offset << " " << i;
      }
      // Bytes before and after the block are as they were too.
      EXPECT_EQ(block[0], offset == 0 && size > 0 ? 'a' : '\0');
      EXPECT_EQ(block[size + offset], '\0');
    }
  }
}

// A string reserved at its final size, as a script's text is, then filled.
TEST(FreshMemory, ABlockFilledAfterItsPagesWereTakenHoldsItsBytes) {
  const std::string text(std::size_t{5} << 20, 'x');
  std::string copy;
  copy.reserve(text.size() + 16);
  takePagesAhead(copy.data(), text.size());
  copy.append(text);
  EXPECT_EQ(copy, text);
}

}  // namespace
}  // namespace zopl
