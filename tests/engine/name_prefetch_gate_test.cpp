// When the step looks ahead for names: past a large index, on the lines of
// a script that looks names up on most lines, and on few of the lines of
// one that looks up few.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "console/emulated_console.h"
#include "engine/name_prefetch.h"
#include "engine/run_context.h"
#include "engine/scope.h"

namespace zopl {
namespace {

// The lines `pattern` repeats as the step takes them from a reader that
// holds all of them: the share of the lines taken while looking ahead.
double shareLookedAhead(NamePrefetch& prefetch, Scope& scope,
                        const std::vector<std::string>& pattern, int lines) {
  std::string text;
  std::vector<std::size_t> ends;
  for (int i = 0; i < lines; ++i) {
    text += pattern[static_cast<std::size_t>(i) % pattern.size()] + "\n";
    ends.push_back(text.size());
  }
  // The room a reader keeps behind its bytes, which a look may read.
  const std::size_t size = text.size();
  text.append(FileTable::textRoom, '\0');
  int lookedAhead = 0;
  for (std::size_t end : ends) {
    prefetch.lineTaken(scope, [&](int64_t& offset) {
      offset = static_cast<int64_t>(end);
      return std::string_view(text).substr(0, size).substr(end);
    });
    if (prefetch.looksAhead()) ++lookedAhead;
  }
  return static_cast<double>(lookedAhead) / lines;
}

class NamePrefetchGate : public ::testing::Test {
 protected:
  // An index past what the caches nearest the processor hold.
  void declareMany(Scope& scope, int names) {
    for (int i = 0; i < names; ++i) {
      Text name("v" + std::to_string(i));
      scope.addVariable(name, i);
    }
  }
  double shareLookedAhead(Scope& scope, const std::vector<std::string>& pattern, int lines) {
    return zopl::shareLookedAhead(prefetch, scope, pattern, lines);
  }
  RunContext context{std::make_unique<EmulatedConsole>()};
  NamePrefetch prefetch;
};

TEST_F(NamePrefetchGate, SmallIndexIsNeverLookedAheadFor) {
  Scope scope(nullptr, context);
  declareMany(scope, 100);
  EXPECT_EQ(shareLookedAhead(scope, {"print v1", "dim w2 = v3"}, 200000), 0.0);
}

TEST_F(NamePrefetchGate, LargeIndexIsLookedAheadForOnLinesThatLookUpNames) {
  Scope scope(nullptr, context);
  declareMany(scope, 60000);
  EXPECT_GT(shareLookedAhead(scope, {"print v1", "dim w2 = v3"}, 200000), 0.99);
  // One name on every other line is still enough.
  EXPECT_GT(shareLookedAhead(scope, {"print v1", "print \"text\""}, 200000), 0.99);
}

// Fewer names than lines by half: looked ahead in for a while now and then,
// to see whether the lines have changed, and again for good once they have.
TEST_F(NamePrefetchGate, FewNamesAreLookedAheadForOnlyNowAndThen) {
  Scope scope(nullptr, context);
  declareMany(scope, 60000);
  const std::vector<std::string> fewNames = {"print v1", "print \"a\"", "' note", "", "cls"};
  const double share = shareLookedAhead(scope, fewNames, 400000);
  EXPECT_GT(share, 0.05);
  EXPECT_LT(share, 0.2);
  // Lines of many names are looked ahead in again within eight intervals.
  shareLookedAhead(scope, {"print v1"}, 40000);
  EXPECT_GT(shareLookedAhead(scope, {"print v1"}, 200000), 0.99);
}

}  // namespace
}  // namespace zopl
