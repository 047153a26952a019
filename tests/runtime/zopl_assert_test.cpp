// ZOPL_ASSERT: what a broken invariant does in a checked build, and that a kept one costs nothing.
#include "runtime/zopl_assert.h"

#include <gtest/gtest.h>

namespace zopl {
namespace {

TEST(ZoplAssert, AKeptInvariantGoesOn) {
  int evaluated = 0;
  ZOPL_ASSERT(++evaluated == 1);
#if defined(NDEBUG)
  EXPECT_EQ(evaluated, 0);
#else
  EXPECT_EQ(evaluated, 1);
#endif
}

#if !defined(NDEBUG) && GTEST_HAS_DEATH_TEST && !defined(_WIN32)
TEST(ZoplAssert, ABrokenOneStopsTheProcessAndSaysWhere) {
  const int held = 0;
  EXPECT_DEATH(ZOPL_ASSERT(held == 1), "zopl_assert_test.cpp:[0-9]+: assertion failed: held == 1");
}
#endif

}  // namespace
}  // namespace zopl
