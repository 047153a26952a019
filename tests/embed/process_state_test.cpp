// A context on an emulated or a host's console leaves the process as it found
// it: no signal handler, signal mask or signal stack changed, no thread
// started. (The process's own console, which does take signals, is
// tested in tests/console/process_signals_test.cpp.)
#ifndef _WIN32

#include <algorithm>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include <gtest/gtest.h>
#include <zopl/zopl.h>

#include "support/process_state.h"

namespace {

class AnswersFive : public zopl::HostConsole {
 public:
  void write(std::string_view) override {}
  std::size_t read(char* buffer, std::size_t size) override {
    const std::string_view answer = given_ ? "" : "5\n";
    given_ = true;
    const std::size_t count = std::min(size, answer.size());
    answer.copy(buffer, count);
    return count;
  }

 private:
  bool given_ = false;
};

struct OwnContextCase {
  const char* name;
  std::function<zopl::Context()> make;
};

void PrintTo(const OwnContextCase& testCase, std::ostream* out) {
  *out << testCase.name;
}

class OwnContext : public testing::TestWithParam<OwnContextCase> {};

// Every statement that reaches the console: output, clearing, a wait, a
// wait for a key (Esc, on keys: it stays and clears the entry) and an entry.
TEST_P(OwnContext, TouchesNoSignalAndStartsNoThread) {
  const ProcessState before = processState();
  ProcessState during;
  double answer = 0;
  {
    zopl::Context context = GetParam().make();
    zopl::ScriptRun script = zopl::ScriptRun::fromText(
        "dim a\nprint \"x\"\ncls\nsleep 5\nsleep\ninput \"n\"; a\nprint a\n", context);
    script.run();
    during = processState();
    answer = script.variable("a").value_or(-1);
  }
  EXPECT_EQ(answer, 5);
  EXPECT_EQ(during, before);
  EXPECT_EQ(processState(), before);
#ifdef __linux__
  EXPECT_EQ(during.threads, 1);  // the test's own
#endif
}

INSTANTIATE_TEST_SUITE_P(
    Consoles, OwnContext,
    testing::Values(OwnContextCase{"emulatedText",
                                   [] {
                                     zopl::Context context = zopl::Context::emulated(20, 5);
                                     context.setInput("5\n");
                                     return context;
                                   }},
                    OwnContextCase{"emulatedKeys",
                                   [] {
                                     zopl::Context context =
                                         zopl::Context::emulated(20, 5, zopl::Context::Input::keys);
                                     context.pressKey(zopl::Key::escape);
                                     context.typeText("5\n");
                                     return context;
                                   }},
                    OwnContextCase{"hostConsole",
                                   [] { return zopl::Context(std::make_unique<AnswersFive>()); }}),
    [](const testing::TestParamInfo<OwnContextCase>& info) { return info.param.name; });

}  // namespace

#endif  // !_WIN32
