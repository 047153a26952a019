// The advance() loop of docs/embedding.md, as it stands there: the guide's
// block is this file's, and the loop ends on every way a run ends and
// answers a key wait without spoiling the entry after it.
#include <gtest/gtest.h>
#include <zopl/zopl.h>

#include <cstdint>
#include <fstream>
#include <new>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Ran {
  std::optional<double> a;
  std::optional<double> b;
  zopl::RunState state;
  int advances = 0;
};

// The loop of the guide between the marks, with what it leaves open around it.
Ran guideLoop(const std::string& text, std::vector<std::string> answers,
              void (*prepare)(zopl::ScriptRun&) = nullptr) {
  std::size_t answered = 0;
  auto nextAnswer = [&] { return answered < answers.size() ? answers[answered++] : "\n"; };
  int advances = 0;
  // clang-format off
  // guide:begin
zopl::Context context = zopl::Context::emulated(80, 25, zopl::Context::Input::keys);
std::int64_t now = 0;
context.setClock([&now] { return now; });          // the host's own time
zopl::ScriptRun run = zopl::ScriptRun::fromText(text, context);
  // guide:prepare
  if (prepare != nullptr) prepare(run);
  // guide:loop
while (!run.finished()) {                          // finished, stopped, a limit or failed
  const zopl::RunState state = run.advance();
  if (state == zopl::RunState::waitingForEntry) {
    context.typeText(nextAnswer());                 // "42\n": the Enter ends the entry
  } else if (state == zopl::RunState::waitingForKey) {
    // The key that ends a wait stays for the next entry: Right, which an
    // empty entry ignores, where Enter would end that entry at once with 0.
    context.pressKey(zopl::Key::right);
  } else if (state == zopl::RunState::sleeping) {
    now = *run.wakeTime();
  }
  // guide:end
  if (++advances > 100000) break;
}
  // clang-format on
  return {run.variable("a"), run.variable("b"), run.state(), advances};
}

std::string between(const std::string& text, const std::string& from, const std::string& to) {
  const std::size_t start = text.find(from);
  if (start == std::string::npos) return {};
  const std::size_t begin = text.find('\n', start) + 1;
  return text.substr(begin, text.find(to, begin) - begin);
}

std::string fileText(const char* path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

TEST(GuideLoop, IsTheGuidesOwn) {
  const std::string guide = fileText(ZOPL_EMBEDDING_GUIDE);
  const std::string self = fileText(__FILE__);
  ASSERT_FALSE(guide.empty());
  ASSERT_FALSE(self.empty());
  const std::string block = between(guide,
                                    "```cpp\nzopl::Context context = zopl::Context::emulated(80, "
                                    "25, zopl::Context::Input::keys);",
                                    "```");
  const std::string made = between(self, "// guide:begin", "  // guide:prepare");
  const std::string loop = between(self, "// guide:loop", "  // guide:end");
  EXPECT_EQ(block, made + loop + "}\n");
}

TEST(GuideLoop, AnswersAKeyWaitWithoutSpoilingTheNextEntry) {
  const Ran ran = guideLoop("dim a b\ninput a\nsleep\ninput b\n", {"5\n", "7\n"});
  EXPECT_EQ(ran.state, zopl::RunState::finished);
  EXPECT_EQ(ran.a, 5);
  EXPECT_EQ(ran.b, 7) << "an Enter for the key wait would have ended this entry with 0";
}

// A run that ends any other way ends the loop too.
struct Ending {
  const char* name;
  const char* text;
  void (*prepare)(zopl::ScriptRun&);
  zopl::RunState state;
};

const Ending endings[] = {
    {"end", "dim a = 1\nend\ndim b = 2\n", nullptr, zopl::RunState::finished},
    {"stopped", "dim a = 1\nsleep 1000\ndim b = 2\n",
     [](zopl::ScriptRun& run) {
       run.setLineHook([&run](const zopl::LineInfo& line) {
         if (line.line == 3) run.stop();
       });
     },
     zopl::RunState::stopped},
    {"variableLimit", "dim a = 1\ndim b = 2 c d\n",
     [](zopl::ScriptRun& run) {
       run.setLimits({2, 0});
     },
     zopl::RunState::variableLimit},
    {"textLimit", "dim a = 1\nprint \"a line far longer than the bytes allowed\"\n",
     [](zopl::ScriptRun& run) {
       run.setLimits({0, 20});
     },
     zopl::RunState::textLimit},
    {"failed", "dim a = 1\ndim b = 2\n",
     [](zopl::ScriptRun& run) {
       run.setLineHook([](const zopl::LineInfo& line) {
         if (line.line == 2) throw std::bad_alloc();
       });
     },
     zopl::RunState::failed},
};

TEST(GuideLoop, EndsOnEveryEnding) {
  for (const Ending& ending : endings) {
    SCOPED_TRACE(ending.name);
    const Ran ran = guideLoop(ending.text, {}, ending.prepare);
    EXPECT_EQ(ran.state, ending.state);
    EXPECT_EQ(ran.a, 1);
    EXPECT_LT(ran.advances, 100) << "the loop ran on after the run had ended";
  }
}

}  // namespace
