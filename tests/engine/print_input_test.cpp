// "print" and "input" run by Script::step on an emulated console: as raw
// bytes when it plays an output that is not a console, and as cells when it
// plays a console with a keyboard.

#include <string>

#include <gtest/gtest.h>

#include "console/emulated_console.h"
#include "runtime/random.h"
#include "support/emulated_screen.h"
#include "support/key_script.h"
#include "support/script_on_console.h"

namespace zopl {
namespace {

struct PrintCase {
  const char* name;
  const char* source;
  const char* bytes;
};

void PrintTo(const PrintCase& c, std::ostream* out) {
  *out << c.name;
}

class PrintRaw : public testing::TestWithParam<PrintCase> {};

TEST_P(PrintRaw, WritesTheItemsAsWritten) {
  ScriptOnConsole console(30, 6, false);
  console.run(GetParam().source);
  EXPECT_EQ(console.device().rawOutput(), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Items, PrintRaw,
    testing::Values(
        PrintCase{"ContinuedThenFinal", "print \"a\"; \"b\"\n", "ab\r\n"},
        PrintCase{"ContinuedKeepsLineOpen", "print \"a\";\nprint \"b\"\n", "ab\r\n"},
        PrintCase{"RestAfterFinalIgnored", "print \"a\" \"b\"\n", "a\r\n"},
        PrintCase{"Bare", "print\n", "\r\n"},
        PrintCase{"EmptyContinuedWritesNothing", "print \"\";\n", ""},
        PrintCase{"EmptyFinal", "print \"\"\n", "\r\n"},
        PrintCase{"UnclosedContinued", "print \";\n", ";"},
        PrintCase{"LoneQuote", "print \"\n", "\r\n"},
        PrintCase{"DoubledQuotesKept", "print \"say \"\"hi\"\"\"\n", "say \"\"hi\"\"\r\n"},
        PrintCase{"LastCharacterDroppedWhatever", "print \"abc\n", "ab\r\n"},
        PrintCase{"ContinuedDropsTwo", "print \"abc;\n", "ab"},
        PrintCase{"QuoteInTheMiddle", "print \"a\"b\n", "a\"\r\n"},
        PrintCase{"Variable", "dim x = 3\nprint x\n", "3\r\n"},
        PrintCase{"VariableContinued", "dim x = 3\nprint x;\nprint x\n", "33\r\n"},
        PrintCase{"VariableAnyCase", "dim x = 2.5\nprint X\n", "2.5\r\n"},
        PrintCase{"UndeclaredIsZero", "dim x = 3\nprint y\n", "0\r\n"},
        PrintCase{"SeparateSemicolonIsIgnored", "dim x = 3\nprint x ;\n", "3\r\n"},
        PrintCase{"SemicolonAloneReadsEmptyName", "print ; \"a\"\n", "0a\r\n"},
        PrintCase{"TextAndValues", "dim a = 1, b = 2.5\nprint \"a=\"; a; \", b=\"; b\n",
                  "a=1, b=2.5\r\n"},
        PrintCase{"NumberTexts", "dim a = 1e20, b = 0.05\nprint a; \" \"; b\n",
                  "1.e+020 5.e-002\r\n"},
        PrintCase{"RndBeforeAnyDeclaration", "print rnd\n", "0\r\n"},
        PrintCase{"RndAfterADeclaration", "dim a\nprint rnd\n", "0.3300995409954339\r\n"},
        PrintCase{"ControlBytesRaw", "print \"\a\t\b\";\n", "\a\t\b"},
        PrintCase{"KeywordAnyCase", "PRINT \"a\"\nPrint \"b\"\n", "a\r\nb\r\n"}),
    [](const testing::TestParamInfo<PrintCase>& info) { return info.param.name; });

struct InputCase {
  const char* name;
  const char* source;
  const char* standardInput;
  const char* bytes;
};

void PrintTo(const InputCase& c, std::ostream* out) {
  *out << c.name;
}

class InputStream : public testing::TestWithParam<InputCase> {};

// Standard input that is not a console: no "? ", numbers straight from the stream.
TEST_P(InputStream, ReadsItemsFromTheStream) {
  ScriptOnConsole console(30, 6, false, GetParam().standardInput);
  console.run(GetParam().source);
  EXPECT_EQ(console.device().rawOutput(), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Items, InputStream,
    testing::Values(
        InputCase{"ContinuedPrompt", "dim v\ninput \"Value\"; v\nprint v\n", "42\n", "Value42\r\n"},
        InputCase{"FinalPromptReadsNothing", "dim n = 5\ninput \"Name:\" n\nprint n\n", "9\n",
                  "Name:\r\n5\r\n"},
        InputCase{"Bare", "dim a = 1\ninput\nprint a\n", "5\n", "1\r\n"},
        InputCase{"UndeclaredTakesAnItem", "dim a\ninput v\ninput a\nprint a\n", "1\n2\n", "2\r\n"},
        InputCase{"SeveralItemsOnALine", "dim a b c\ninput a; b; c\nprint a; b; c\n", "1 2,3\n",
                  "123\r\n"},
        InputCase{"ItemsAcrossLines", "dim a b\ninput a; b\nprint a; b\n", "1\n2\n", "12\r\n"},
        InputCase{"EndOfStreamGivesZero", "dim a b\ninput a; b\nprint a; b\n", "7", "70\r\n"},
        InputCase{"EmptyLineGivesZero", "dim a b\ninput a; b\nprint a; b\n", "\n5\n", "05\r\n"},
        InputCase{"PromptBetweenVariables", "dim a b\ninput a; \"and\"; b\nprint a; b\n", "1 2\n",
                  "and12\r\n"},
        InputCase{"NameWithSemicolonDropped", "dim a\ninput a;\nprint a\n", "8\n", "8\r\n"}),
    [](const testing::TestParamInfo<InputCase>& info) { return info.param.name; });

TEST(InputRnd, ReseedsTheGenerator) {
  ScriptOnConsole console(30, 6, false, "5\n");
  console.run("dim a\ninput rnd\ndim r = rnd\n");
  Clock clock;
  RandomService expected(clock);
  expected.reseedRandom(5, 0);
  EXPECT_EQ(console.value("r"), expected.nextRandom(1.0f));
}

TEST(InputRnd, BeforeAnyDeclarationDoesNotReseed) {
  ScriptOnConsole console(30, 6, false, "5\n");
  console.run("input rnd\ndim a\ndim r = rnd\n");
  Clock clock;
  RandomService expected(clock);
  EXPECT_EQ(console.value("r"), expected.nextRandom(1.0f));
}

// ---- On a console with a keyboard ----

TEST(InputConsole, PromptQuestionMarkAndEntry) {
  ScriptOnConsole console(30, 6, true);
  console.keys().type("42\r");
  console.run("dim age\ninput \"Age\"; age\nprint \"next\"\n");
  EXPECT_EQ(console.value("age"), 42);
  EXPECT_TRUE(screenIs(console.device(), {"Age? 42", "next", "", "", "", ""}));
}

TEST(InputConsole, EachVariableHasAnEntryOfItsOwn) {
  ScriptOnConsole console(30, 6, true);
  console.keys().type("1 2\r3\r");
  console.run("dim a b\ninput a; b\n");
  EXPECT_EQ(console.value("a"), 1);  // the rest of the entered line is ignored
  EXPECT_EQ(console.value("b"), 3);
  EXPECT_TRUE(screenIs(console.device(), {"? 1 2", "? 3", "", "", "", ""}));
}

TEST(InputConsole, FinalPromptEndsTheStatement) {
  ScriptOnConsole console(30, 6, true);
  console.keys().type("7\r");
  console.run("dim n = 5\ninput \"Name:\" n\n");
  EXPECT_EQ(console.value("n"), 5);
  EXPECT_TRUE(screenIs(console.device(), {"Name:", "", "", "", "", ""}));
}

TEST(InputConsole, UndeclaredVariableStillHasAnEntry) {
  ScriptOnConsole console(30, 6, true);
  console.keys().type("9\r");
  console.run("dim a = 1\ninput v\n");
  EXPECT_EQ(console.value("a"), 1);
  EXPECT_EQ(console.device().pendingInputCount(), 0u);
  EXPECT_TRUE(screenIs(console.device(), {"? 9", "", "", "", "", ""}));
}

TEST(InputConsole, OpenLineGoesOnAfterTheEntry) {
  ScriptOnConsole console(30, 6, true);
  console.keys().type("3.5\r");
  console.run("dim x\nprint \"x:\";\ninput x\nprint x\n");
  EXPECT_TRUE(screenIs(console.device(), {"x:? 3.5", "3.5", "", "", "", ""}));
}

}  // namespace
}  // namespace zopl
