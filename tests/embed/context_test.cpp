// Contexts of a host's own: the emulated console with text or key input, and
// the host's own console.
#include <gtest/gtest.h>
#include <zopl/zopl.h>

#include "shown_rows.h"

#include <cstdint>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

TEST(EmulatedContext, IsAsLargeAsAsked) {
  zopl::Context context = zopl::Context::emulated(12, 3);
  EXPECT_EQ(context.screenRows(), Rows(3, ""));
  zopl::ScriptRun script = zopl::ScriptRun::fromText(
      "print \"abcdefghijklmnop\"\nprint \"2\"\nprint \"3\"\nprint \"4\";", context);
  script.run();
  // The first row scrolled away; the cursor stands after the open last line.
  EXPECT_EQ(context.screenRows(), Rows({"2", "3", "4"}));
  EXPECT_EQ(context.cursorRow(), 2);
  EXPECT_EQ(context.cursorColumn(), 1);
}

TEST(EmulatedContext, SidesOutOfRangeAreBroughtIn) {
  zopl::Context tiny = zopl::Context::emulated(0, -5);
  EXPECT_EQ(tiny.screenRows(), Rows(2, ""));
  zopl::ScriptRun script = zopl::ScriptRun::fromText("print \"abcde\";", tiny);
  script.run();
  EXPECT_EQ(tiny.screenRows(), Rows({"cd", "e"}));
  zopl::Context huge = zopl::Context::emulated(1 << 20, 1 << 20);
  EXPECT_EQ(huge.screenRows().size(), 1000u);
}

// The rows that scrolled off an emulated screen, as text, trailing blanks dropped.
Rows scrolledText(zopl::Context& context) {
  const std::vector<zopl::Context::Cell> cells = context.takeScrolledRows();
  const auto width = static_cast<std::size_t>(context.width());
  Rows rows;
  for (std::size_t at = 0; at + width <= cells.size(); at += width) {
    std::string row;
    for (std::size_t column = 0; column < width; ++column)
      row += static_cast<char>(cells[at + column].character);
    rows.push_back(row.substr(0, row.find_last_not_of(' ') + 1));
  }
  EXPECT_EQ(cells.size() % width, 0u);
  return rows;
}

struct ScrolledRowsCase {
  const char* name;
  std::size_t kept;
  const char* script;
  Rows scrolled;
  Rows screen;
};

class ScrolledRows : public testing::TestWithParam<ScrolledRowsCase> {};

// A screen of 8 x 3: the rows pushed off its top, oldest first, up to the
// number kept.
TEST_P(ScrolledRows, AreKeptForTheHost) {
  const ScrolledRowsCase& c = GetParam();
  zopl::Context context = zopl::Context::emulated(8, 3);
  context.keepScrolledRows(c.kept);
  zopl::ScriptRun script = zopl::ScriptRun::fromText(c.script, context);
  script.run();
  EXPECT_EQ(scrolledText(context), c.scrolled);
  EXPECT_EQ(shownRows(context), c.screen);
  // Taken once: nothing is left for the next take.
  EXPECT_EQ(scrolledText(context), Rows{});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScrolledRows,
    testing::Values(
        ScrolledRowsCase{"NoneWhileItFits", 10, "print \"1\"\nprint \"2\"\n", {}, {"1", "2"}},
        ScrolledRowsCase{"EachRowThatLeaves",
                         10,
                         "print \"1\"\nprint \"2\"\nprint \"3\"\nprint \"4\"\nprint \"5\"\n",
                         {"1", "2", "3"},
                         {"4", "5"}},
        ScrolledRowsCase{"AWrappedLineRowByRow",
                         10,
                         "print \"abcdefghijklmnopqrst\"\nprint \"x\"\n",
                         {"abcdefgh", "ijklmnop"},
                         {"qrst", "x"}},
        ScrolledRowsCase{"TheNewestWhenMoreLeaveThanAreKept",
                         2,
                         "print \"1\"\nprint \"2\"\nprint \"3\"\nprint \"4\"\nprint \"5\"\n",
                         {"2", "3"},
                         {"4", "5"}},
        // More than a scrollback needs is taken as the most, 100,000 rows.
        ScrolledRowsCase{"AnyCountAsked",
                         SIZE_MAX,
                         "print \"1\"\nprint \"2\"\nprint \"3\"\nprint \"4\"\nprint \"5\"\n",
                         {"1", "2", "3"},
                         {"4", "5"}},
        ScrolledRowsCase{
            "NoneWhenNoneAreKept", 0, "print \"1\"\nprint \"2\"\nprint \"3\"\n", {}, {"2", "3"}},
        ScrolledRowsCase{"NotWhatClsClears", 10, "print \"1\"\ncls\nprint \"2\"\n", {}, {"2"}}),
    [](const testing::TestParamInfo<ScrolledRowsCase>& info) { return info.param.name; });

TEST(ScrolledRows, AttributesComeWithTheCells) {
  zopl::Context context = zopl::Context::emulated(4, 2);
  context.keepScrolledRows(5);
  zopl::ScriptRun::fromText("print \"ab\"\nprint \"c\"\n", context).run();
  const std::vector<zopl::Context::Cell> cells = context.takeScrolledRows();
  ASSERT_EQ(cells.size(), 4u);
  EXPECT_EQ(cells[0].character, 'a');
  EXPECT_EQ(cells[1].character, 'b');
  EXPECT_EQ(cells[2].character, ' ');
  for (const zopl::Context::Cell& cell : cells) EXPECT_EQ(cell.attribute, 7);
}

TEST(ScrolledRows, AHostConsoleHasNone) {
  zopl::Context context(nullptr);
  context.keepScrolledRows(5);
  zopl::ScriptRun::fromText("print \"1\"\n", context).run();
  EXPECT_TRUE(context.takeScrolledRows().empty());
}

struct TextInputCase {
  const char* name;
  const char* input;
  const char* script;
  Rows screen;
};

class TextInput : public testing::TestWithParam<TextInputCase> {};

// Input::text reads numbers as from a pipe: no "? ", no echo, waits end at once.
TEST_P(TextInput, FeedsTheNumbers) {
  zopl::Context context = zopl::Context::emulated(40, 6);
  context.setInput(GetParam().input);
  zopl::ScriptRun script = zopl::ScriptRun::fromText(GetParam().script, context);
  script.run();
  EXPECT_EQ(shownRows(context), GetParam().screen);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, TextInput,
    testing::Values(
        TextInputCase{
            "oneNumber", "42\n", "dim a\ninput \"A\"; a\nprint \" got \"; a", {"A got 42"}},
        TextInputCase{"itemsOfOneLine",
                      "1 2,3\n4\n",
                      "dim a b c d\ninput a; b; c; d\nprint a; b; c; d",
                      {"1234"}},
        TextInputCase{
            "endedInputReadsZero", "5", "dim a b\ninput a; b\nprint a; \" \"; b", {"5 0"}},
        TextInputCase{"noInputGiven", "", "dim a = 3\ninput a\nprint a", {"0"}},
        TextInputCase{"waitsEndAtOnce", "", "sleep\nsleep 100000\nprint \"woke\"", {"woke"}}),
    [](const testing::TestParamInfo<TextInputCase>& info) { return info.param.name; });

TEST(TextInput, SetInputReplacesWhatWasLeft) {
  zopl::Context context = zopl::Context::emulated(40, 6);
  context.setInput("1 2\n");
  zopl::ScriptRun script = zopl::ScriptRun::fromText("dim a b\ninput a\ninput b\n", context);
  script.step();
  script.step();
  context.setInput("9\n");
  script.run();
  EXPECT_EQ(script.variable("a"), 1);
  EXPECT_EQ(script.variable("b"), 9);
}

struct KeyCase {
  const char* name;
  std::vector<zopl::Key> keys;  // pressed after typing "123"
  double value;
  const char* row;
};

class KeyInput : public testing::TestWithParam<KeyCase> {};

// Keys typed before the run are read by the line editor as a user's would be.
TEST_P(KeyInput, EditsTheEntry) {
  zopl::Context context = zopl::Context::emulated(30, 4, zopl::Context::Input::keys);
  context.typeText("123");
  for (const zopl::Key key : GetParam().keys) context.pressKey(key);
  context.pressKey(zopl::Key::enter);
  zopl::ScriptRun script = zopl::ScriptRun::fromText("dim v\ninput \"V\"; v\n", context);
  script.run();
  EXPECT_EQ(script.variable("v"), GetParam().value);
  EXPECT_EQ(shownRows(context), Rows({GetParam().row}));
}

using zopl::Key;
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyInput,
    testing::Values(KeyCase{"asTyped", {}, 123, "V? 123"},
                    KeyCase{"backspace", {Key::backspace}, 12, "V? 12"},
                    KeyCase{"leftThenDelete", {Key::left, Key::deleteKey}, 12, "V? 12"},
                    KeyCase{"homeThenDelete", {Key::home, Key::deleteKey}, 23, "V? 23"},
                    KeyCase{"escapeEmpties", {Key::escape}, 0, "V?"},
                    KeyCase{"endAfterHome", {Key::home, Key::end, Key::backspace}, 12, "V? 12"},
                    KeyCase{"tabIsBlanks", {Key::home, Key::tab}, 123, "V?         123"},
                    KeyCase{"rightAtEndStays", {Key::right, Key::up, Key::down}, 123, "V? 123"}),
    [](const testing::TestParamInfo<KeyCase>& info) { return info.param.name; });

// More keys typed ahead than zopl's key buffer holds: every answer still
// reaches its entry, in order.
TEST(KeyInput, EveryAnswerTypedAheadIsRead) {
  constexpr int answerCount = 200;
  zopl::Context context = zopl::Context::emulated(30, 4, zopl::Context::Input::keys);
  std::string answers;
  std::string script = "dim";
  for (int i = 1; i <= answerCount; ++i) {
    answers += std::to_string(i) + "\n";
    script += " a" + std::to_string(i);
  }
  script += "\n";
  for (int i = 1; i <= answerCount; ++i) script += "input a" + std::to_string(i) + "\n";
  // Spare Enters after the answers, so that a run that lost keys ends (and
  // fails) instead of waiting for ever; a run that lost none leaves them.
  context.typeText(answers + std::string(answerCount, '\n'));
  zopl::ScriptRun run = zopl::ScriptRun::fromText(script, context);
  run.run();
  for (int i = 1; i <= answerCount; ++i) {
    EXPECT_EQ(run.variable("a" + std::to_string(i)), i) << "answer " << i;
  }
}

TEST(KeyInput, AKeyThatEndsAWaitStartsTheNextEntry) {
  zopl::Context context = zopl::Context::emulated(30, 4, zopl::Context::Input::keys);
  context.typeText("7\n");
  zopl::ScriptRun script =
      zopl::ScriptRun::fromText("dim v\nsleep\ninput v\nprint \"v=\"; v\n", context);
  script.run();
  EXPECT_EQ(shownRows(context), Rows({"? 7", "v=7"}));
}

// A console of the host's own, which keeps what it is given.
class RecordingConsole : public zopl::HostConsole {
 public:
  explicit RecordingConsole(std::string input, std::string& output)
      : input_(std::move(input)), output_(output) {}
  void write(std::string_view bytes) override { output_.append(bytes); }
  std::size_t read(char* buffer, std::size_t size) override {
    // One byte at a time, so that the items are cut across reads.
    if (next_ >= input_.size() || size == 0) return 0;
    buffer[0] = input_[next_++];
    return 1;
  }
  void flush() override { ++flushes; }
  int flushes = 0;

 private:
  std::string input_;
  size_t next_ = 0;
  std::string& output_;
};

TEST(HostConsole, GetsThePlainBytesAndGivesTheInput) {
  std::string output;
  auto console = std::make_unique<RecordingConsole>("12 5\n", output);
  RecordingConsole& recorder = *console;
  zopl::Context context(std::move(console));
  zopl::ScriptRun script = zopl::ScriptRun::fromText(
      "dim a b\ncls\nprint \"tab\tbell\a\";\ninput \" A\"; a; b\nprint a; \"+\"; b\nsleep\n",
      context);
  script.run();
  // Control bytes go out unchanged, "cls" writes nothing, line ends are CR LF.
  EXPECT_EQ(output, "tab\tbell\a A12+5\r\n");
  EXPECT_EQ(script.variable("b"), 5);
  EXPECT_GT(recorder.flushes, 0);
  EXPECT_TRUE(context.screenRows().empty());
}

TEST(HostConsole, ADefaultReadHasNoInput) {
  struct WriteOnly : zopl::HostConsole {
    std::string output;
    void write(std::string_view bytes) override { output.append(bytes); }
  };
  auto console = std::make_unique<WriteOnly>();
  WriteOnly& writeOnly = *console;
  zopl::Context context(std::move(console));
  zopl::ScriptRun script = zopl::ScriptRun::fromText("dim a = 4\ninput a\nprint a", context);
  script.run();
  EXPECT_EQ(writeOnly.output, "0\r\n");
}

// Without a console the output goes nowhere and no input comes: the run goes
// through every line to its end, as with a console that takes all and gives nothing.
TEST(HostConsole, NoneGivenDropsTheOutput) {
  zopl::Context context(nullptr);
  zopl::ScriptRun script =
      zopl::ScriptRun::fromText("dim a = 4\nprint a;\ninput a\ncls\nsleep\ndim b = 1", context);
  script.run();
  EXPECT_TRUE(script.finished());
  EXPECT_EQ(script.lineNumber(), 6);
  EXPECT_EQ(script.variable("a"), 0);
  EXPECT_EQ(script.variable("b"), 1);
  EXPECT_TRUE(context.screenRows().empty());
  EXPECT_FALSE(context.interactive());
  EXPECT_EQ(context.outputError(), std::error_code());
}

// A host's console whose one callback throws, the first `times` times it is
// called.
class ThrowingConsole : public zopl::HostConsole {
 public:
  ThrowingConsole(std::string_view callback, int times) : callback_(callback), times_(times) {}
  void write(std::string_view bytes) override {
    maybeThrow("write");
    written.append(bytes);
  }
  std::size_t read(char* buffer, std::size_t size) override {
    maybeThrow("read");
    if (size == 0) return 0;
    buffer[0] = '\n';
    return 1;
  }
  void flush() override { maybeThrow("flush"); }
  std::string written;

 private:
  void maybeThrow(std::string_view callback) {
    if (callback != callback_ || times_ == 0) return;
    --times_;
    throw std::runtime_error(std::string(callback));
  }
  std::string_view callback_;
  int times_;
};

struct ThrowingCase {
  const char* name;
  const char* callback;
  int times;
  const char* script;
  const char* reachesTheHost;  // the exception the host catches from run(), or ""
};

void PrintTo(const ThrowingCase& testCase, std::ostream* out) {
  *out << testCase.name;
}

class ThrowingHostConsole : public testing::TestWithParam<ThrowingCase> {};

// An exception from a host's callback during a step reaches the host from
// step(); the run goes on at the next step, and neither the run nor the
// context ends the host when they go, even when the callback throws again
// from the context's destruction.
TEST_P(ThrowingHostConsole, NeverEndsTheHost) {
  const ThrowingCase& c = GetParam();
  std::string caught;
  std::string written;
  {
    auto console = std::make_unique<ThrowingConsole>(c.callback, c.times);
    const ThrowingConsole& host = *console;
    zopl::Context context(std::move(console));
    zopl::ScriptRun script = zopl::ScriptRun::fromText(c.script, context);
    try {
      script.run();
    } catch (const std::runtime_error& error) {
      caught = error.what();
    }
    if (c.times == 1) script.run();
    written = host.written;
  }
  EXPECT_EQ(caught, c.reachesTheHost);
  if (c.times == 1) {
    EXPECT_NE(written.find("after"), std::string::npos) << written;
  }
}

constexpr int always = 1 << 30;
INSTANTIATE_TEST_SUITE_P(
    Callbacks, ThrowingHostConsole,
    testing::Values(ThrowingCase{"writeOnce", "write", 1, "print \"lost\"\nprint \"after\"",
                                 "write"},
                    ThrowingCase{"readOnce", "read", 1, "dim a\ninput a\nprint \"after\"", "read"},
                    ThrowingCase{"flushOnce", "flush", 1, "sleep 1\nprint \"after\"", "flush"},
                    ThrowingCase{"flushAlways", "flush", always, "print \"x\"\nsleep 1", "flush"},
                    // A run that never waits calls flush first from the context's destruction.
                    ThrowingCase{"flushOnlyAtTheEnd", "flush", always, "print \"x\"", ""},
                    ThrowingCase{"writeAlways", "write", always, "print \"x\"", "write"}),
    [](const testing::TestParamInfo<ThrowingCase>& info) { return info.param.name; });

TEST(Contexts, OneAfterTheOtherEachScreenHoldsItsOwnOutput) {
  zopl::Context first = zopl::Context::emulated(20, 4);
  zopl::Context second = zopl::Context::emulated(20, 4);
  first.setInput("1\n");
  second.setInput("2\n");
  zopl::ScriptRun one = zopl::ScriptRun::fromText("dim n\ninput n\nprint \"one \"; n\n", first);
  zopl::ScriptRun two = zopl::ScriptRun::fromText("dim n\ninput n\nprint \"two \"; n\n", second);
  one.run();
  two.run();
  EXPECT_EQ(shownRows(first), Rows({"one 1"}));
  EXPECT_EQ(shownRows(second), Rows({"two 2"}));
  EXPECT_EQ(one.variable("n"), 1);
  EXPECT_EQ(two.variable("n"), 2);
}

TEST(Contexts, EachHasItsOwnRandomNumbers) {
  // A reseed in one context leaves the other's sequence where it was.
  zopl::Context first = zopl::Context::emulated(40, 4);
  zopl::Context second = zopl::Context::emulated(40, 4);
  first.setInput("99\n");
  zopl::ScriptRun reseeding = zopl::ScriptRun::fromText("dim x\ninput rnd\nprint rnd\n", first);
  zopl::ScriptRun plain = zopl::ScriptRun::fromText("dim x\nprint rnd\n", second);
  reseeding.run();
  plain.run();
  EXPECT_EQ(shownRows(second), Rows({"0.3300995409954339"}));
  EXPECT_NE(shownRows(first), shownRows(second));
}

TEST(Contexts, ScriptsOfOneContextShareItsScreen) {
  zopl::Context context = zopl::Context::emulated(20, 4);
  zopl::ScriptRun one = zopl::ScriptRun::fromText("print \"a\";", context);
  zopl::ScriptRun two = zopl::ScriptRun::fromText("print \"b\"", context);
  one.run();
  two.run();
  EXPECT_EQ(shownRows(context), Rows({"ab"}));
}

}  // namespace
