// Tests of ControlHandlerSlot: a handler called from other threads.
#include "console/control_handler_slot.h"

#include <gtest/gtest.h>

#include <vector>

namespace zopl {
namespace {

TEST(ControlHandlerSlot, AnswersWhatTheHandlerAnswers) {
  ControlHandlerSlot slot;
  EXPECT_FALSE(slot.call(2)) << "no handler handles nothing";
  std::vector<int> seen;
  slot.set([&](int event) {
    seen.push_back(event);
    return event == 2;
  });
  EXPECT_TRUE(slot.call(2));
  EXPECT_FALSE(slot.call(0));
  EXPECT_EQ(seen, (std::vector<int>{2, 0}));
  slot.set(nullptr);
  EXPECT_FALSE(slot.call(2));
  EXPECT_EQ(seen.size(), 2u);
}

// The handler runs outside the slot's lock: it may replace itself, and the
// call in progress finishes with the copy it took.
TEST(ControlHandlerSlot, AHandlerMayReplaceItselfWhileItRuns) {
  ControlHandlerSlot slot;
  int firstCalls = 0;
  slot.set([&](int) {
    ++firstCalls;
    slot.set([](int) { return false; });
    return true;
  });
  EXPECT_TRUE(slot.call(5));
  EXPECT_FALSE(slot.call(5));
  EXPECT_EQ(firstCalls, 1);
}

}  // namespace
}  // namespace zopl
