// The checker on small scripts: each finding with its line and message, the
// lines it must leave alone, where a byte 0x1A ends a file, and its claims
// held against what a run does.

#include "engine/script_check.h"

#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "console/emulated_console.h"
#include "engine/file_table.h"
#include "engine/line_source.h"
#include "support/script_on_console.h"
#include "support/temp_dir.h"

namespace zopl {

// Found by gtest through the type's own namespace.
void PrintTo(const Finding& finding, std::ostream* out) {
  *out << finding.line << ": " << finding.message;
}

namespace {

// Runs the checker over a script held in memory, with no file and no console. The tests below
// compare its result as a whole list, so a finding that is missing, extra or out of order fails
// them, and an empty list means the checker must stay silent.
std::vector<Finding> check(const std::string& script) {
  LineQueue lines{Text(script)};
  return checkScript(lines);
}

// One row of the tables below. The script is a std::string and not a character pointer so that it
// can hold a zero byte, which would end a C string. The name becomes the last part of the test's
// name, so it may hold only letters, digits and underscores and must be unique within its table;
// tables of different prefixes may share one, as "WellFormed" shows.
struct CheckCase {
  const char* name;
  std::string script;
  std::vector<Finding> findings;
};

// gtest finds this by the argument's namespace when it prints a parameter. Without it a failure or
// a test listing would show the struct as raw bytes; the name is enough to find the row.
void PrintTo(const CheckCase& c, std::ostream* out) {
  *out << c.name;
}

// Holds no state: it ties the one TEST_P below to the tables that are instantiated for it. A new
// table needs a prefix of its own, since the prefix and the row's name together make up the test's
// name.
class ScriptCheckCase : public testing::TestWithParam<CheckCase> {};

// Covers the rows of the four tables. A failure shows both lists through the PrintTo for Finding,
// as "line: message".
TEST_P(ScriptCheckCase, FindsWhatTheLinesDo) {
  EXPECT_EQ(check(GetParam().script), GetParam().findings);
}

// Shared end of the messages for a line that does nothing. It is a plain pointer, so a message
// built with it has to start from a std::string: two character pointers cannot be added.
const char* const ignored = ": the line is ignored";

INSTANTIATE_TEST_SUITE_P(
    StatementWords, ScriptCheckCase,
    testing::Values(
        CheckCase{"AnyCaseIsAStatement", "Print \"a\"\nEND\n", {}},
        CheckCase{"BlankAndCommentLinesAreFine", "\n   \n' note\n  ' note\n", {}},
        CheckCase{"MisspeltWord",
                  "prin \"x\"\nprinter\nending\n",
                  {{1, std::string("'prin' is not a statement") + ignored},
                   {2, std::string("'printer' is not a statement") + ignored},
                   {3, std::string("'ending' is not a statement") + ignored}}},
        CheckCase{
            "WordGluedToATab",
            "print\tx\n\tdim a\n",
            {{1, std::string("'print\\tx' is not a statement (a tab does not separate words)") +
                     ignored},
             {2, std::string("'\\tdim' is not a statement (a tab does not separate words)") +
                     ignored}}},
        CheckCase{
            "WordGluedToPunctuation",
            "print\"x\"\nend.\ncls;\n",
            {{1, std::string("'print\"x\"' is not a statement ('print' needs a blank after "
                             "it)") +
                     ignored},
             {2, std::string("'end.' is not a statement ('end' needs a blank after it)") + ignored},
             {3,
              std::string("'cls;' is not a statement ('cls' needs a blank after it)") + ignored}}},
        CheckCase{"TextAfterEndAndCls",
                  "cls now\nend of story\n",
                  {{1, "'now' is ignored: 'cls' takes nothing"},
                   {2, "'of story' is ignored: 'end' takes nothing"}}},
        CheckCase{"LinesAfterEndAreNeverReached",
                  "end\n\n' fine\nprint \"a\"\nprin \"b\"\n",
                  {{4, "never reached: the run ends at the 'end' on line 1"}}},
        CheckCase{"ByteOrderMark",
                  "\xEF\xBB\xBFprint \"a\"\nprint \"b\"\n",
                  {{1,
                    "the file starts with a byte-order mark, which is read as part of the first "
                    "word: the line is ignored"}}},
        CheckCase{"ZeroByte",
                  std::string("print \"a\0b\"\n", 11),
                  {{1, "the line holds a zero byte, which is read as an ordinary character"}}},
        // Print lines of one text, plain or nearly: only what is in them is found.
        CheckCase{"PrintsOfOneText",
                  "print \"a\"\nprint \"\"\nprint \"it's ' here\"\nPRINT \"a\"\nprint  \"a\"\n"
                  "print \"a\" \nprint \"x\"y\"\nprint \"ab\nprint \"a\"\"\"\n",
                  {{7,
                    "unclosed quote: the rest of the line, blanks and apostrophes included, is "
                    "one item: it writes 'x\"y'"},
                   {8,
                    "unclosed quote: the rest of the line, blanks and apostrophes included, is "
                    "one item: it writes 'a'"},
                   {9, "'\"\"' inside a text is written as two quotes: it writes 'a\"\"'"}}},
        CheckCase{"ControlBytesAreShownEscaped",
                  "\x1b[2Jx\n",
                  {{1, std::string("'\\x1B[2Jx' is not a statement") + ignored}}},
        CheckCase{"LongWordsAreCut",
                  std::string(50, 'w') + "\n",
                  {{1, "'" + std::string(40, 'w') + "...' is not a statement" + ignored}}}),
    [](const testing::TestParamInfo<CheckCase>& info) { return info.param.name; });

INSTANTIATE_TEST_SUITE_P(
    Declarations, ScriptCheckCase,
    testing::Values(
        CheckCase{"WellFormed", "dim a = 1, b = 2.5\ndim c = a d = b\ndim e f\ndim g = e\n", {}},
        CheckCase{"NameStartingWithADigit",
                  "dim 9lives = 1\n",
                  {{1,
                    "'9lives' starts with a digit: it is declared (the run records error code "
                    "1), but as a value it reads as the number 9"}}},
        CheckCase{"KeywordWithItsComma",
                  "dim print, input\n",
                  {{1,
                    "'print,' is declared with the comma in its name: a ',' after a name is "
                    "part of it"}}},
        CheckCase{"Keyword",
                  "dim Sleep\ndim input\n",
                  {{1,
                    "'Sleep' is a keyword: it is declared all the same (the run records error "
                    "code 2)"}}},
        CheckCase{"BuiltInNames",
                  "dim rnd\ndim TIMER\n",
                  {{1,
                    "'rnd' is a built-in name: it is declared, but reading it still gives a "
                    "random number"},
                   {2,
                    "'TIMER' is a built-in name: it is declared, but reading it still gives the "
                    "clock's seconds"}}},
        CheckCase{"EqualsGluedToTheName",
                  "dim a=5\ndim b =5\n",
                  {{1,
                    "'a=5' is declared as one name: '=' counts only as a word of its own, "
                    "between blanks"},
                   {2,
                    "'=5' is declared as one name: '=' counts only as a word of its own, "
                    "between blanks"}}},
        CheckCase{"CommaAfterANameEndsTheList",
                  "dim a, b, c\n",
                  {{1,
                    "'a,' is declared with the comma in its name: a ',' after a name is part "
                    "of it"},
                   {1,
                    "'b, c' is ignored: a name that ends in ',' ends the declarations unless a "
                    "',' comes next"}}},
        CheckCase{"ValueThatIsNoNumberNorName",
                  "dim a = x\ndim b = -5\ndim c = .5\n",
                  {{1, "'x' is neither a number nor a declared name: 'a' gets 0"},
                   {2,
                    "'-5' does not start with a digit, so it is read as a variable name: 'b' "
                    "gets 0"},
                   {3,
                    "'.5' does not start with a digit, so it is read as a variable name: 'c' "
                    "gets 0"}}},
        CheckCase{"ValueNameWithItsComma",
                  "dim x = 1\ndim a = x, b = 2\n",
                  {{2,
                    "'x,' is read as a name with the comma in it, which is not declared: 'a' "
                    "gets 0"}}},
        CheckCase{"NumberCutAtAComma",
                  "dim a = 1,000\n",
                  {{1, "'1,000' reads as 1: a ',' ends a number"}}},
        CheckCase{"NumberWithMoreAfterIt",
                  "dim a = 12abc\ndim b = 5.5.5\ndim c = 1e\ndim d = 0x1F\ndim e = 12abc, f = 2\n"
                  "dim g = 12a,5\ndim h = 5;\n",
                  {{1, "'12abc' reads as 12: the number ends before 'abc'"},
                   {2, "'5.5.5' reads as 5.5: the number ends before '.5'"},
                   {3, "'1e' reads as 1: the number ends before 'e'"},
                   {4, "'0x1F' reads as 0: the number ends before 'x1F'"},
                   {5, "'12abc,' reads as 12: the number ends before 'abc'"},
                   {6, "'12a,5' reads as 12: the number ends before 'a,5'"},
                   {7, "'5;' reads as 5: the number ends before ';'"}}},
        CheckCase{"WholeNumbers",
                  "dim a = 1e308, b = 12., c = 2D2\ndim d = 1.5e-3 e = 00012,, f = 9\n",
                  {}},
        CheckCase{
            "NumberBeyondTheLargest",
            "dim n = 1e999\ndim m = 2D400,\n",
            {{1, "'1e999' is beyond the largest number: 'n' gets infinity, which prints as inf"},
             {2,
              "'2D400,' is beyond the largest number: 'm' gets infinity, which prints as "
              "inf"}}},
        CheckCase{"DeclaredAgain",
                  "dim a = 1\ndim A = 2\ndim b b\ndim a\ndim a, a\n",
                  {{2,
                    "'A' is already declared (line 1): it is declared again all the same (the run "
                    "records error code 3)"},
                   {3,
                    "'b' is already declared on this line: it is declared again all the same (the "
                    "run records error code 3)"},
                   {4,
                    "'a' is already declared (line 1): it is declared again all the same (the run "
                    "records error code 3)"},
                   {5,
                    "'a,' is declared with the comma in its name: a ',' after a name is part "
                    "of it"},
                   {5,
                    "'a' is already declared (line 1): it is declared again all the same (the run "
                    "records error code 3)"}}},
        CheckCase{"DeclaredAgainAlongsideOtherFindings",
                  "dim print\ndim Print = x\n",
                  {{1,
                    "'print' is a keyword: it is declared all the same (the run records error "
                    "code 2)"},
                   {2,
                    "'Print' is a keyword: it is declared all the same (the run records error "
                    "code 2)"},
                   {2,
                    "'Print' is already declared (line 1): it is declared again all the same (the "
                    "run records error code 3)"},
                   {2, "'x' is neither a number nor a declared name: 'Print' gets 0"}}},
        CheckCase{"NothingAfterEquals", "dim a =\n", {{1, "nothing after '=': 'a' gets 0"}}},
        CheckCase{"NoNameAtAll",
                  "dim\n",
                  {{1, "'dim' without a name declares a variable with an empty name"}}},
        CheckCase{"NoNameOnEachOfTwoLines",
                  "dim\ndim\n",
                  {{1, "'dim' without a name declares a variable with an empty name"},
                   {2, "'dim' without a name declares a variable with an empty name"}}},
        CheckCase{
            "LongNumbersWithoutAnExponent",
            "dim n = 1" + std::string(309, '0') + "\ndim m = " + std::string(400, '9') +
                "\ndim k = 1" + std::string(308, '0') + "\ndim j = 12345678901234567\n" +
                "dim i = 9999999999999999\n",
            {{1, "'1" + std::string(39, '0') +
                     "...' is beyond the largest number: 'n' gets infinity, which prints as inf"},
             {2, "'" + std::string(40, '9') +
                     "...' is beyond the largest number: 'm' gets infinity, which prints as "
                     "inf"}}},
        CheckCase{"BuiltInValueBeforeTheFirstDeclaration",
                  "dim r = rnd\ndim t = timer\n",
                  {{1, "'rnd' reads 0 here: until something is declared, every name reads 0"}}},
        CheckCase{"ValueFromTheNameBeingDeclaredIsTheOldOne",
                  "dim a = a\n",
                  {{1, "'a' is neither a number nor a declared name: 'a' gets 0"}}}),
    [](const testing::TestParamInfo<CheckCase>& info) { return info.param.name; });

INSTANTIATE_TEST_SUITE_P(
    Lists, ScriptCheckCase,
    testing::Values(
        CheckCase{"WellFormed",
                  "dim x = 1\nprint \"x=\"; x; \"!\"\nprint x;\nprint\ninput \"x\"; x\ninput x; x\n"
                  "print \"\"\nprint \"it's\"\nprint rnd; timer\n",
                  {}},
        CheckCase{"UndeclaredNames",
                  "print y\ninput y\ndim y\nprint Y\n",
                  {{1, "'y' is not declared before this line: it writes 0"},
                   {2, "'y' is not declared before this line: the number entered is dropped"}}},
        CheckCase{"CommaInsteadOfSemicolon",
                  "dim a, b\nprint a, b\n",
                  {{1,
                    "'a,' is declared with the comma in its name: a ',' after a name is part "
                    "of it"},
                   {2, "'b' is ignored: 'a,' has no ';' at its end, so the statement ends there"}}},
        CheckCase{"CommaNameNotDeclared",
                  "dim a\nprint a, \"x\"\n",
                  {{2,
                    "'a,' is read as a name with the comma in it (items are separated by ';'): "
                    "it writes 0"},
                   {2,
                    "'\"x\"' is ignored: 'a,' has no ';' at its end, so the statement ends "
                    "there"}}},
        CheckCase{"ItemsAfterAFinalItem",
                  "print \"a\" \"b\"\ninput \"Name:\" n\ndim x\nprint x ;\n",
                  {{1,
                    "'\"b\"' is ignored: '\"a\"' has no ';' at its end, so the statement ends "
                    "there"},
                   {2,
                    "'n' is ignored: '\"Name:\"' has no ';' at its end, so the statement ends "
                    "there"},
                   {4, "';' is ignored: 'x' has no ';' at its end, so the statement ends there"}}},
        CheckCase{
            "SemicolonAlone", "print ; \"a\"\n", {{1, "';' alone names no variable: it writes 0"}}},
        CheckCase{
            "TextWithoutItsClosingQuote",
            "print \"a\";x\nprint \"a\",\n",
            {{1,
              "'\"a\";x' is one item, and its text ends without a quote: it writes "
              "'a\";'"},
             {2, "'\"a\",' is one item, and its text ends without a quote: it writes 'a\"'"}}},
        CheckCase{"TextsGluedBySemicolon",
                  "print \"a\";\"b\"\ninput \"n\";\"m\"; \"x\"\n",
                  {{1,
                    "'\"a\";\"b\"' is one item (a ';' needs a blank after it to end an item): it "
                    "writes 'a\";\"b'"},
                   {2,
                    "'\"n\";\"m\";' is one item (a ';' needs a blank after it to end an item): "
                    "it writes 'n\";\"m'"}}},
        CheckCase{"TextGoesOnAfterItsClosingQuote",
                  "print \"a\"b\"\"\n",
                  {{1,
                    "'\"a\"b\"\"' is one item (its text goes on after its closing quote): it "
                    "writes 'a\"b\"'"}}},
        CheckCase{"NumberIsNoName",
                  "print 7\ndim a\nprint -1.5; &H10\ninput 7\n",
                  {{1, "'7' is a number, not a variable name: it writes 0"},
                   {3, "'-1.5' is a number, not a variable name: it writes 0"},
                   {3, "'&H10' is a number, not a variable name: it writes 0"},
                   {4, "'7' is a number, not a variable name: the number entered is dropped"}}},
        CheckCase{"NameThatStartsLikeANumber",
                  "dim a\nprint 7x; -y\ndim 7 = 3\nprint 7\n",
                  {{2, "'7x' is not declared before this line: it writes 0"},
                   {2, "'-y' is not declared before this line: it writes 0"},
                   {3,
                    "'7' starts with a digit: it is declared (the run records error code 1), but "
                    "as a value it reads as the number 7"}}},
        CheckCase{
            "DoubledQuotes",
            "print \"say \"\"hi\"\"\"\n",
            {{1, "'\"\"' inside a text is written as two quotes: it writes 'say \"\"hi\"\"'"}}},
        CheckCase{"UnclosedQuote",
                  "print \"abc 'def\ndim a = \"1\ninput \"x\n",
                  {{1,
                    "unclosed quote: the rest of the line, blanks and apostrophes included, is "
                    "one item: it writes 'abc 'de'"},
                   {2, "'\"1' is neither a number nor a declared name: 'a' gets 0"},
                   {2,
                    "unclosed quote: the rest of the line, blanks and apostrophes included, is "
                    "one word"},
                   {3,
                    "unclosed quote: the rest of the line, blanks and apostrophes included, is "
                    "one item: it writes ''"}}},
        CheckCase{"BuiltInsBeforeTheFirstDeclaration",
                  "print rnd\ninput rnd\ndim a\nprint rnd\ninput rnd\n",
                  {{1, "'rnd' writes 0 here: until something is declared, every name reads 0"},
                   {2,
                    "'rnd' takes no number here: until something is declared, every name "
                    "reads 0"}}},
        CheckCase{"TimerCannotBeSet",
                  "dim a\ninput timer\ndim timer\ninput timer\n",
                  {{2, "'timer' cannot be set: the number entered is dropped"},
                   {3,
                    "'timer' is a built-in name: it is declared, but reading it still gives "
                    "the clock's seconds"},
                   {4,
                    "the number entered goes to the declared 'timer', but reading it gives "
                    "the clock"}}}),
    [](const testing::TestParamInfo<CheckCase>& info) { return info.param.name; });

INSTANTIATE_TEST_SUITE_P(
    Sleep, ScriptCheckCase,
    testing::Values(
        CheckCase{"WellFormed", "sleep\nsleep 100\nsleep 100, 1\nsleep 100,, 0\nsleep 2.5\n", {}},
        CheckCase{"Variable",
                  "dim t = 5\nsleep t\nsleep 100, t\n",
                  {{2, "'t' is not a number, and 'sleep' looks up no names: it reads 0"},
                   {3, "'t' is not a number, and 'sleep' looks up no names: it reads 0"}}},
        CheckCase{"TooManyNumbers",
                  "sleep 1 2 3\n",
                  {{1, "'sleep' with 3 numbers does nothing: it takes at most two"}}},
        CheckCase{"AKeyEndsAWaitOfOneHundredOrMore",
                  "sleep 99x\nsleep 100x\nsleep 99.5x\nsleep 100.5x\nsleep 98.5x\n",
                  {{1,
                    "'99x' reads as 99: the number ends before 'x', and 'sleep' waits 99 "
                    "milliseconds"},
                   {2,
                    "'100x' reads as 100: the number ends before 'x', and 'sleep' waits 100 "
                    "milliseconds or until a key is pressed"},
                   {3,
                    "'99.5x' reads as 99.5: the number ends before 'x', and 'sleep' waits 100 "
                    "milliseconds or until a key is pressed"},
                   {4,
                    "'100.5x' reads as 100.5: the number ends before 'x', and 'sleep' waits "
                    "100 milliseconds or until a key is pressed"},
                   {5,
                    "'98.5x' reads as 98.5: the number ends before 'x', and 'sleep' waits 98 "
                    "milliseconds"}}},
        CheckCase{"OtherFlag",
                  "sleep 100, 7\n",
                  {{1, "a second number other than 0 or 1 makes 'sleep' wait not at all"}}},
        CheckCase{
            "NumberCutAtAComma", "sleep 1,000\n", {{1, "'1,000' reads as 1: a ',' ends a number"}}},
        CheckCase{
            "NumberWithMoreAfterIt",
            "sleep 1.5s\nsleep 500ms\nsleep 2s, 1\nsleep 500ms, 1\nsleep 1x\nsleep -1x\n"
            "sleep -5x\nsleep 0s\nsleep -1x, 1\nsleep 2x, 7\nsleep 100, 1x\n",
            {{1,
              "'1.5s' reads as 1.5: the number ends before 's', and 'sleep' waits 2 milliseconds"},
             {2,
              "'500ms' reads as 500: the number ends before 'ms', and 'sleep' waits 500 "
              "milliseconds or until a key is pressed"},
             {3, "'2s,' reads as 2: the number ends before 's', and 'sleep' waits 2 milliseconds"},
             {4,
              "'500ms,' reads as 500: the number ends before 'ms', and 'sleep' waits 500 "
              "milliseconds"},
             {5, "'1x' reads as 1: the number ends before 'x', and 'sleep' waits 1 millisecond"},
             {6, "'-1x' reads as -1: the number ends before 'x', and 'sleep' waits for a key"},
             {7, "'-5x' reads as -5: the number ends before 'x', and 'sleep' does not wait"},
             {8, "'0s' reads as 0: the number ends before 's', and 'sleep' does not wait"},
             {9, "'-1x,' reads as -1: the number ends before 'x', and 'sleep' does not wait"},
             {10, "'2x,' reads as 2: the number ends before 'x'"},
             {10, "a second number other than 0 or 1 makes 'sleep' wait not at all"},
             {11, "'1x' reads as 1: the number ends before 'x'"}}},
        CheckCase{"MoreThanItCounts",
                  "sleep 1e999\nsleep 3000000000, 1\nsleep 2147483647\nsleep 2147483647.4\n",
                  {{1,
                    "'1e999' is more milliseconds than 'sleep' can count (2147483647 at most): "
                    "it does not wait"},
                   {2,
                    "'3000000000,' is more milliseconds than 'sleep' can count (2147483647 at "
                    "most): it does not wait"}}},
        CheckCase{"NoNumberAtAll",
                  "sleep -x\nsleep &x\nsleep 5, +\n",
                  {{1, "'-x' is not a number, and 'sleep' looks up no names: it reads 0"},
                   {2, "'&x' is not a number, and 'sleep' looks up no names: it reads 0"},
                   {3, "'+' is not a number, and 'sleep' looks up no names: it reads 0"}}}),
    [](const testing::TestParamInfo<CheckCase>& info) { return info.param.name; });

// What the checker says a print line writes is what the engine writes.
TEST(ScriptCheck, SaysWhatAPrintLineWrites) {
  // Each line brings exactly one finding, and that finding ends in what the line writes. A line
  // added here has to keep to both, or the checks on the count and on the phrase stop the test.
  const char* lines[] = {"print \"a\";x",
                         "print \"a\",",
                         "print \"abc 'def",
                         "print \"",
                         "print \"say \"\"hi\"\"\"",
                         "print \";",
                         "print \"a\";\"b\"",
                         "print \"a\"b\"\"",
                         "print \"x\";\"y\";"};
  // Reads the claimed output out of the message, runs the same line on a console of its own and
  // compares the two. The line end is added separately because the table holds bare lines.
  for (const char* line : lines) {
    std::vector<Finding> findings = check(std::string(line) + "\n");
    // An ASSERT and not an EXPECT, because findings[0] below must exist.
    ASSERT_EQ(findings.size(), 1u) << line;
    const std::string& message = findings[0].message;
    // Takes the first place where the phrase stands. The message quotes the script's own item
    // before it, so a line in the table must not contain the phrase itself.
    const std::size_t at = message.find("it writes '");
    ASSERT_NE(at, std::string::npos) << message;
    // The phrase has 11 characters, the last of them the opening quote, and one more is taken off
    // for the closing quote. With a message that ends in "it writes 'ab'", 14 characters remain
    // from the phrase on, and 14 - 12 leaves the 2 of "ab". Cutting by position and not at the
    // next quote keeps apostrophes in the text, as in "abc 'de".
    std::string said = message.substr(at + 11, message.size() - at - 12);
    // A new console for each line, so that its raw output holds what this line wrote and nothing
    // from the line before.
    ScriptOnConsole console(40, 5, false);
    console.run(std::string(line) + "\n");
    std::string written = console.device().rawOutput();
    // Takes off one line end if there is one. The check is conditional so that a line which leaves
    // the cursor where it is, such as one closed by ';', is compared in the same way.
    if (written.ends_with("\r\n")) written.resize(written.size() - 2);
    EXPECT_EQ(said, written) << line;
  }
}

// A line the checker calls no statement does nothing when it runs.
TEST(ScriptCheck, LinesItCallsIgnoredDoNothing) {
  // Each line has a real statement word with something glued to it or missing from it: a letter, a
  // tab, a quote, a punctuation mark. They are near enough to a statement that a looser reading of
  // the first word would run them.
  const char* lines[] = {"prin \"x\"", "print\t\"x\"", "\tprint \"x\"", "print\"x\"",
                         "end.",       "dim;",         "inputx",        "Print-1"};
  for (const char* line : lines) {
    std::vector<Finding> findings = check(std::string(line) + "\n");
    ASSERT_EQ(findings.size(), 1u) << line;
    EXPECT_TRUE(findings[0].message.ends_with("the line is ignored")) << findings[0].message;
    ScriptOnConsole console(40, 5, false);
    // The line under test stands between a declaration and a print of the same variable. Had it
    // written anything, that would come before the "1" in the output; had it ended the run, as
    // "end." might, the "1" would be missing.
    Script& script = console.run("dim z = 1\n" + std::string(line) + "\nprint z\n");
    EXPECT_EQ(console.device().rawOutput(), "1\r\n") << line;
    // Looks at the variable itself as well as at what was printed. The first line of the script
    // declares z, which is why the result of the lookup is used without a check.
    EXPECT_EQ(script.lookupVariable(Text("z"))->value, 1) << line;
  }
}

// The text between "'" and the "'" that ends `message`, after `lead`; empty
// when the message has no such part.
std::string quotedAfter(const std::string& message, const std::string& lead) {
  // For the message "'12abc' reads as 12: the number ends before 'abc'" and the lead "the number
  // ends before " this gives abc. The quote is searched for together with the lead, so the quoted
  // word at the message's start is not taken by mistake.
  const std::size_t at = message.find(lead + "'");
  // The second condition makes sure that the last character, which is cut off below, is a quote.
  // Messages that go on after the quoted part, as those for "sleep" do, give an empty result.
  if (at == std::string::npos || !message.ends_with('\'')) return {};
  const std::size_t from = at + lead.size() + 1;
  return message.substr(from, message.size() - from - 1);
}

// The text from `lead` to the next ':' or the end.
std::string wordAfter(const std::string& message, const std::string& lead) {
  // For "'0x1F' reads as 0: the number ends before 'x1F'" and the lead " reads as " this gives 0.
  // It gives an empty string when the lead is not there, which the caller uses to try another
  // lead.
  const std::size_t at = message.find(lead);
  if (at == std::string::npos) return {};
  const std::size_t from = at + lead.size();
  // Without a ':' after the word, find returns npos. The length is then still far larger than the
  // message, and substr stops at its end, so "which prints as inf" gives inf.
  return message.substr(from, message.find(':', from) - from);
}

// Gives what the engine prints for a variable after the given declaration, line end included,
// which is why callers add "\r\n" to the value they expect. The declaration has to be one of n,
// the name that is printed.
std::string printedValue(const std::string& declaration) {
  ScriptOnConsole console(40, 5, false);
  console.run(declaration + "\nprint n\n");
  return console.device().rawOutput();
}

// The value the checker says a declaration gets is the one it gets, and what
// it says the number ends before changes nothing when left out.
TEST(ScriptCheck, SaysWhatANumberReadsAs) {
  // Values that are cut at a letter, at a second point or at a comma, values with a comma at their
  // end, and values too large for a double. Each must bring one finding only, so none may add a
  // second oddity such as a name that is not declared.
  const char* values[] = {"12abc", "5.5.5", "1e",    "0x1F",  "12abc,", "12a,5",
                          "1,000", "5;",    "1e999", "2D400", "1e999x", "7.5e+1x"};
  // Two checks for each value: the run prints what the message claims, and the value without the
  // part that was said to be dropped prints the same. The second one catches a message that names
  // the wrong place for the number's end.
  for (const char* value : values) {
    const std::string declaration = std::string("dim n = ") + value;
    std::vector<Finding> findings = check(declaration + "\n");
    ASSERT_EQ(findings.size(), 1u) << value;
    const std::string& message = findings[0].message;
    std::string said = wordAfter(message, " reads as ");
    // Messages come in two shapes. One for a number that was cut says "reads as 12"; one for a
    // number that is too large has no such words and ends in "which prints as inf".
    if (said.empty()) said = wordAfter(message, "which prints as ");
    ASSERT_FALSE(said.empty()) << message;
    EXPECT_EQ(printedValue(declaration), said + "\r\n") << message;
    // The commas at the end go first, because the message leaves them out of the dropped part: for
    // "12abc," it names 'abc', and only "12abc" ends with that.
    std::string number = value;
    while (number.ends_with(',')) number.pop_back();
    // A number cut at a comma has a message that does not quote the rest, so the rest is taken
    // from the value: "1,000" gives ",000". For the others the message names it: "5.5.5" gives
    // ".5".
    const std::string rest = message.ends_with("a ',' ends a number")
                                 ? number.substr(number.find(','))
                                 : quotedAfter(message, "the number ends before ");
    // No rest is named when the message is only about the size of the number, as for "1e999".
    // There is nothing to leave out then, and the first check is enough.
    if (rest.empty()) continue;
    ASSERT_TRUE(number.ends_with(rest)) << message;
    // Leaves the part that counts: "5.5.5" without ".5" is "5.5", and "1,000" without ",000" is
    // "1". The check above is what keeps this subtraction from going below zero.
    number.resize(number.size() - rest.size());
    EXPECT_EQ(printedValue("dim n = " + number), said + "\r\n") << message;
  }
}

// How long the run of a line takes on a console where a key comes at `keyAt`.
int64_t waitedWithKeyAt(const std::string& line, int64_t keyAt) {
  // The result is the time on the emulated console's clock after the run. It serves as a duration
  // because the clock stands at 0 when the run starts, which the lines that do not wait confirm:
  // for them the expected result is exactly 0.
  ScriptOnConsole console(20, 4, true);
  console.keys().at(keyAt).type("k");
  console.run(line + "\n");
  return console.device().now();
}

// How long the checker says a "sleep" waits is how long it waits, with a key
// typed before it starts and with one typed long after it would end.
TEST(ScriptCheck, SaysHowLongASleepWaits) {
  // Between them the lines cover no wait, a wait for a key, a wait that a key can end and one that
  // it cannot. Each brings one finding that ends in the statement about the wait, so a line with
  // an odd flag, which brings a different ending, has no place here.
  const char* lines[] = {"sleep 1.5s",   "sleep 500ms", "sleep 2s, 1",    "sleep 500ms, 1",
                         "sleep 1x",     "sleep -1x",   "sleep -5x",      "sleep 0s",
                         "sleep -1x, 1", "sleep 1e999", "sleep 1e999, 0", "sleep 3000000000, 1",
                         "sleep 99x",    "sleep 100x",  "sleep 99.5x",    "sleep 100.5x"};
  // Turns the end of the message into two expected times, one with a key ready at 0 and one with a
  // key at 1000, and measures both. "sleep 500ms" must give 0 and 500, "sleep 500ms, 1" must give
  // 500 both times.
  for (const char* line : lines) {
    std::vector<Finding> findings = check(std::string(line) + "\n");
    ASSERT_EQ(findings.size(), 1u) << line;
    const std::string& message = findings[0].message;
    // Takes the last clause of the message: the search finds the last ',' or ':', and 2 skips it
    // and the blank after it. From "...ends before 's', and 'sleep' waits 2 milliseconds" this
    // leaves "and 'sleep' waits 2 milliseconds".
    const std::string waits = message.substr(message.find_last_of(",:") + 2);
    // Both start at 0, which is the right expectation for a message that says there is no wait;
    // the branches below change them only for a wait.
    int64_t withEarlyKey = 0;
    int64_t withLateKey = 0;
    // A wait for a key has no length of its own. It ends at once with the early key, so that time
    // stays 0, and at 1000 with the late one.
    if (waits == "and 'sleep' waits for a key") {
      withLateKey = 1000;
    } else if (waits != "it does not wait" && waits != "and 'sleep' does not wait") {
      ASSERT_TRUE(waits.starts_with("and 'sleep' waits ")) << message;
      // The opening "and 'sleep' waits " has 18 characters, so the number starts there, and stoll
      // stops at the blank after it.
      withLateKey = std::stoll(waits.substr(18));
      // The late key comes at 1000. A longer wait could be cut short by it, and the measured time
      // would then say nothing about the wait's length.
      ASSERT_LT(withLateKey, 1000) << message;
      // A key that is already there at the start ends an interruptible wait after 0 milliseconds;
      // any other timed wait runs its full length in spite of it.
      withEarlyKey = waits.ends_with("or until a key is pressed") ? 0 : withLateKey;
    }
    EXPECT_EQ(waitedWithKeyAt(line, 0), withEarlyKey) << message;
    EXPECT_EQ(waitedWithKeyAt(line, 1000), withLateKey) << message;
  }
}

// However many names come before it, an undeclared one is found, and the
// checker ends.
TEST(ScriptCheck, FindsAnUndeclaredNameAfterAnyNumberOfDeclarations) {
  // The counts lie close around 64 and then go far beyond it, so that the store of names is tried
  // both nearly empty and after much growth.
  for (int declared : {1, 63, 64, 65, 128, 1000, 5000}) {
    std::string script;
    for (int name = 0; name < declared; ++name) script += "dim v" + std::to_string(name) + "\n";
    // v0 is the oldest name and must still be found after all the others were added; zz never was
    // declared. With one finding expected in total, a lost v0 fails the test just as a missed zz
    // does.
    script += "print v0; zz\n";
    EXPECT_EQ(check(script),
              (std::vector<Finding>{
                  {declared + 1, "'zz' is not declared before this line: it writes 0"}}))
        << declared;
  }
}

// Names kept in their slot (up to 16 bytes) and apart from it, looked up in
// any case: each is found with the line it was first declared on, and a
// name that shares all but its last byte with one declared is not.
TEST(DeclaredNames, FindsEachNameInAnyCaseWithItsFirstLine) {
  // The lengths are 1, 15, 16, 17, 32 and 300 bytes, so names stand on both sides of the 16 byte
  // limit and right at it. The fifth ends in a comma, since a comma can be part of a name.
  const std::string names[] = {"a",
                               "fifteen_bytes_x",
                               "sixteen_bytes_xy",
                               "seventeen_bytes_x",
                               "a_name_of_thirty_two_bytes_long,",
                               std::string(300, 'q')};
  DeclaredNames declared;
  EXPECT_TRUE(declared.empty());
  int64_t line = 1;
  for (const std::string& name : names) declared.add(name, line++);
  // Adds the same names again with a later line. The checks below still expect 1 to 6, so a second
  // add must not replace the line of the first.
  for (const std::string& name : names) declared.add(name, 99);
  line = 1;
  for (const std::string& name : names) {
    std::string upper = name;
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // a plain char can hold.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(declared.lineOf(name), line) << name;
    EXPECT_EQ(declared.lineOf(upper), line) << upper;
    std::string other = name;
    // Makes a name of the same length that differs in its last byte only. None of the names ends
    // in '9', so the result is never one that was declared.
    other.back() = '9';
    EXPECT_EQ(declared.lineOf(other), 0) << other;
    // The name without its last byte must not be found either, which a comparison that stops at
    // the shorter length would get wrong.
    EXPECT_EQ(declared.lineOf(name.substr(0, name.size() - 1)), 0) << name;
    ++line;
  }
}

// Enough names for the checker to read lines ahead of the one it checks and
// ask for their names' slots early: what it finds, and on which lines, is
// what it finds with few names. The lines ahead end at the file's end, in
// the middle of a batch as at its edge.
TEST(ScriptCheck, FindsTheSameWithAnIndexTooLargeForTheCaches) {
  constexpr int declared = 40000;
  // The tail adds this many lines without findings near the end of the script. Changing it moves
  // the last lines, and with them the end of the file, to other places within a batch of lines
  // read ahead.
  for (int tail : {0, 1, 15, 16, 17}) {
    std::string script;
    for (int name = 0; name < declared; ++name) script += "dim v" + std::to_string(name) + "\n";
    script += "print V17\n";             // line declared + 1: found, in another case
    script += "print zz\n";              // + 2
    script += "dim v5 = 1\n";            // + 3: declared on line 6
    script += "prin \"x\"\n";            // + 4
    script += "input q; v39999\n";       // + 5
    script += "dim LATE\nprint late\n";  // + 6, + 7: declared just before
    // These names were declared at the start, so the lines add no finding and only shift the line
    // numbers of what follows.
    for (int line = 0; line < tail; ++line) script += "print v" + std::to_string(line) + "\n";
    script += "print zz2\n";
    // Puts an "end" close to the end of the file, so that lines read ahead lie beyond it. The line
    // after it must be told as never reached, and its text must not be taken for a line that runs.
    script += "print \"plain\"\nend\nprint \"plain\"\n";
    const int64_t last = declared + 8 + tail;
    EXPECT_EQ(
        check(script),
        (std::vector<Finding>{
            {declared + 2, "'zz' is not declared before this line: it writes 0"},
            {declared + 3,
             "'v5' is already declared (line 6): it is declared again all the same (the "
             "run records error code 3)"},
            {declared + 4, "'prin' is not a statement: the line is ignored"},
            {declared + 5, "'q' is not declared before this line: the number entered is dropped"},
            {last, "'zz2' is not declared before this line: it writes 0"},
            {last + 3,
             "never reached: the run ends at the 'end' on line " + std::to_string(last + 2)}}))
        << tail;
  }
}

// A number written where print takes a name writes what the name would: 0,
// unless a declaration gave that very name a value.
TEST(ScriptCheck, NumberItemsWriteWhatTheCheckerSays) {
  // A script and the text its last line writes, without a line end.
  struct NumberItem {
    const char* script;
    const char* written;
  };
  // Three numbers in different spellings that name nothing, and one case where "7" was declared as
  // a name. The last one keeps the checker from claiming 0 for a number just because it looks like
  // one.
  const NumberItem items[] = {{"print 7\n", "0"},
                              {"dim a = 4\nprint -1.5\n", "0"},
                              {"dim a = 4\nprint &H10;\n", "0"},
                              {"dim 7 = 3\nprint 7\n", "3"}};
  for (const NumberItem& item : items) {
    const std::vector<Finding> findings = check(item.script);
    // The check for an empty list comes first because back() needs an element. Only the last
    // finding counts, as the item stands on the last line; for "dim 7 = 3" the last finding is
    // about the declaration, and the claim is not made.
    const bool saysZero =
        !findings.empty() && findings.back().message.ends_with("not a variable name: it writes 0");
    // Holds in both directions: the checker must claim 0 where 0 is written and must not where the
    // declared value is.
    EXPECT_EQ(saysZero, std::string(item.written) == "0") << item.script;
    ScriptOnConsole console(40, 5, false);
    console.run(item.script);
    std::string written = console.device().rawOutput();
    if (written.ends_with("\r\n")) written.resize(written.size() - 2);
    EXPECT_EQ(written, item.written) << item.script;
  }
}

// A name the checker calls declared again makes the run record the code 3,
// and no other declaration does.
TEST(ScriptCheck, DeclaredAgainIsWhatRecordsCodeThree) {
  // Names are compared without regard to case and with their comma, so "dim A" and "dim a" clash,
  // while "dim a, a" declares two different names, "a," and "a". In "dim a, b" followed by "dim
  // a," the name "a," comes twice. Built-in names declared once each are not repeats.
  const char* scripts[] = {"dim a = 1\ndim a = 2\n",
                           "dim A\ndim a\n",
                           "dim b b\n",
                           "dim a, a\n",
                           "dim a\ndim b\n",
                           "dim a, b, a\n",
                           "dim rnd\ndim timer\n",
                           "dim a, b\ndim a,\n",
                           "dim 9\ndim 9\n"};
  for (const char* script : scripts) {
    bool saysAgain = false;
    for (const Finding& finding : check(script)) {
      // Gathers over all findings, since a repeated name can come along with others about the same
      // line, such as the one for a name that starts with a digit.
      saysAgain = saysAgain || finding.message.find("already declared") != std::string::npos;
    }
    ScriptOnConsole console(40, 5, false);
    // Compares two yes-or-no answers, so a code 3 without the finding fails as well as the finding
    // without the code.
    EXPECT_EQ(console.run(script).errorCode() == 3, saysAgain) << script;
  }
}

TEST(ScriptCheck, ShownTextEscapesControlBytes) {
  // The length of 7 is given because the text ends in a zero byte, which would otherwise be taken
  // for the end of the string. Tab and CR have short escapes of their own; the other control bytes
  // get two hexadecimal digits in capitals.
  EXPECT_EQ(shownText(std::string_view("a\tb\r\x01\x7f\0", 7)), "a\\tb\\r\\x01\\x7F\\x00");
  // Bytes above 0x7F are left as they are, so a name or text in UTF-8 stays readable in a message.
  EXPECT_EQ(shownText("\xc3\xa9"), "\xc3\xa9");
  EXPECT_EQ(shownText(std::string(45, 'n')), std::string(40, 'n') + "...");
  // The cut at 40 bytes leaves out a character of UTF-8 it would split,
  // and cuts bytes that are no UTF-8 where they fall.
  EXPECT_EQ(shownText(std::string(39, 'n') + "\xc3\xa9nnn"), std::string(39, 'n') + "...");
  // The three byte character would fill bytes 39 to 41. Two of them fit, but the character is
  // dropped whole, which leaves 38 bytes.
  EXPECT_EQ(shownText(std::string(38, 'n') + "\xe2\x82\xac"), std::string(38, 'n') + "...");
  // Here the same character ends exactly at byte 40 and stays; only the letter after it is cut.
  EXPECT_EQ(shownText(std::string(37, 'n') + "\xe2\x82\xacn"),
            std::string(37, 'n') + "\xe2\x82\xac...");
  // The first 0xC3 is followed by another one and not by a continuation byte, so it is no
  // character that a cut could split, and it is kept as byte 40.
  EXPECT_EQ(shownText(std::string(39, 'n') + "\xc3\xc3nn"), std::string(39, 'n') + "\xc3...");
}

// Checked for UTF-8, a line with a byte that is no part of a UTF-8
// character is told, the byte placed by the characters before it; a
// script checked as 437 holds no such finding.
TEST(ScriptCheck, ForUtf8FindsTheBytesThatAreNotUtf8) {
  // A script and what the checker must find in it when it expects UTF-8. Apart from their bytes
  // the scripts hold nothing to report, because the same text is also checked without that setting
  // and must then bring no finding.
  struct Case {
    const char* name;
    std::string script;
    std::vector<Finding> findings;
  };
  const std::string one = "the line holds a byte that is not UTF-8 (";
  const std::string glyph = "), which the console shows as its code page 437 glyph";
  // Builds the message for two bytes or more, which gives their number and the place of the first.
  // A single byte has the wording made from the two strings above.
  const auto some = [](int count, const std::string& where) {
    return "the line holds " + std::to_string(count) + " bytes that are not UTF-8 (the first " +
           where + "), which the console shows as their code page 437 glyphs";
  };
  // Places count characters from 1. The seven of print, blank and quote put the first character of
  // the text at 8. In CountedInCharactersAfterOthers a two byte and a three byte character take
  // the places 8 and 9, so the byte 0x82 is at 10 although it is the 13th byte of the line.
  const Case cases[] = {
      {"ValidText", "print \"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80 \xe4\xb8\xad\"\n", {}},
      {"AC1ControlIsACharacter", "print \"\xc2\x85\"\n", {}},
      {"ALoneAccentOf437", "print \"\xe9t\xe9\"\n", {{1, some(2, "0xE9 at character 8")}}},
      {"CountedInCharactersAfterOthers",
       "print \"\xc3\xa9\xe4\xb8\xad\x82\"\n",
       {{1, one + "0x82 at character 10" + glyph}}},
      // Each byte of a sequence that is no character shows as a glyph of its own.
      {"ACutSequence", "print \"\xe2\x82\"\n", {{1, some(2, "0xE2 at character 8")}}},
      {"ASurrogate", "print \"\xed\xa0\x80\"\n", {{1, some(3, "0xED at character 8")}}},
      {"Overlong", "print \"\xc0\xaf\"\n", {{1, some(2, "0xC0 at character 8")}}},
      // DA starts no sequence with C4; C4 BF is a character.
      {"BoxArtOf437",
       "print \"ok\"\nprint \"\xda\xc4\xbf\"\n",
       {{2, one + "0xDA at character 8" + glyph}}},
      {"AlsoOnALineTheLanguageIgnores", "' \xb3\n", {{1, one + "0xB3 at character 3" + glyph}}},
  };
  for (const Case& test : cases) {
    LineQueue lines{Text(test.script)};
    ScriptCheck forUtf8;
    // Set before the first line is read, so that the setting holds for the whole script.
    forUtf8.expectUtf8(true);
    // Drives the checker line by line until readLine reports that there are no more; the work is
    // done in the condition, so the body is empty. The short helper above offers no place to
    // change a setting first.
    while (forUtf8.readLine(lines)) {
    }
    EXPECT_EQ(forUtf8.findings(), test.findings) << test.name;
    // The same bytes without the setting must bring no finding, which shows that the findings
    // above come from expectUtf8 alone.
    EXPECT_EQ(check(test.script), std::vector<Finding>{}) << test.name << " as 437";
  }
}

// The bytes of a script file and the finding about its end, or nullopt where no finding is due.
// The table is used twice: to test the finding by itself and to hold it against a run.
struct DataEndCase {
  const char* name;
  std::string bytes;
  std::optional<Finding> finding;
};

// Shows a row by its name in gtest's output; the bytes themselves hold control characters and run
// to over a thousand.
void PrintTo(const DataEndCase& c, std::ostream* out) {
  *out << c.name;
}

// Carries the rows of the table below as parameters and has no state of its own.
class DataEnd : public testing::TestWithParam<DataEndCase> {};

// Start of the message in all findings of the table; what never runs follows it.
const char* const endsHere = "a byte 0x1A (Ctrl+Z) ends the script here: ";

const DataEndCase dataEndCases[] = {
    {"NoSuchByte", "print 1\n", std::nullopt},
    {"AtTheVeryEnd", "print 1\n\x1A", std::nullopt},
    {"WithPaddingAfterIt", "print 1\n\x1A\x1A\x1A\r\n \t\n", std::nullopt},
    {"OnALineOfItsOwn", "print \"1\"\n\x1A\nprint \"2\"\nprint \"3\"\n",
     Finding{2, std::string(endsHere) + "the 2 lines after it never run"}},
    {"AtTheStart", "\x1Aprint \"1\"",
     Finding{1, std::string(endsHere) + "the rest of this line never runs"}},
    {"InsideALine", "print \"a\"\x1A; \"b\"\r\nprint \"c\"\r\n",
     Finding{1, std::string(endsHere) + "the rest of this line and the line after it never run"}},
    {"LastLineWithoutItsEnd", "print \"a\"\r\n\r\nx\x1A\r\nprint \"b\"\r\nprint \"c\"",
     Finding{3, std::string(endsHere) + "the 2 lines after it never run"}},
    {"OneLineAfter", "print \"a\"\n\x1A\nprint \"b\"",
     Finding{2, std::string(endsHere) + "the line after it never runs"}},
    // A line is read in pieces of 511 bytes, and a CR that ends a piece ends
    // the line, also with zero bytes after it; elsewhere a lone CR is text.
    {"LoneCrEndingAPiece", std::string(510, 'x') + "\r\x1A\nprint \"b\"\n",
     Finding{2, std::string(endsHere) + "the line after it never runs"}},
    {"LoneCrBeforeZeroBytesEndingAPiece",
     std::string(508, 'x') + "\r" + std::string(2, '\0') + "\x1A\nprint \"b\"\n",
     Finding{2, std::string(endsHere) + "the line after it never runs"}},
    {"LoneCrAfterAPiece", std::string(511, 'x') + "\r\x1A\nprint \"b\"\n",
     Finding{1, std::string(endsHere) + "the line after it never runs"}},
    {"LoneCrsInsideLines", "x\ry\r\r\nz\r\x1A\nprint \"b\"\n",
     Finding{2, std::string(endsHere) + "the line after it never runs"}},
    {"CrLfAcrossAPieceEnd",
     std::string(510, 'x') + "\r\n" + std::string(600, 'y') + "\n\x1A\nprint \"b\"\n",
     Finding{3, std::string(endsHere) + "the line after it never runs"}},
};

// Compares optionals, so a finding where none is due fails as well as a missing or different one.
TEST_P(DataEnd, FindsTheLineItEndsOn) {
  EXPECT_EQ(findDataEnd(GetParam().bytes), GetParam().finding);
}

INSTANTIATE_TEST_SUITE_P(Bytes, DataEnd, testing::ValuesIn(dataEndCases),
                         [](const testing::TestParamInfo<DataEndCase>& info) {
                           return info.param.name;
                         });

// The lines after the byte that the finding counts, from its message.
std::size_t linesAfter(const std::string& message) {
  // Reads the count from the wording: "the line after it" is 1, "the 2 lines after it" is 2, and a
  // message that speaks only of the rest of the line gives 0. The singular is looked for first
  // because it holds no digit to read.
  if (message.find("the line after it") != std::string::npos) return 1;
  const std::size_t at = message.find(" lines after it");
  if (at == std::string::npos) return 0;
  // The match starts at the blank before "lines", so the search for the blank before the number
  // begins one character earlier. From there stoul reads the digits and stops at the next blank.
  return std::stoul(message.substr(message.rfind(' ', at - 1) + 1));
}

// A run of the file stops on the line the finding names and writes only what
// the lines before the byte write; without the byte it reads as many lines
// more as the finding says never run.
TEST(DataEndRun, EndsWhereTheFindingSays) {
  for (const DataEndCase& c : dataEndCases) {
    // Rows without a finding make no claim that a run could be held against.
    if (!c.finding) continue;
    const std::size_t at = c.bytes.find('\x1A');
    ScriptOnConsole cut(40, 5, false);
    // Runs only the bytes before the 0x1A. Its output is the measure for the run of the whole file
    // below, which must write nothing more.
    cut.run(c.bytes.substr(0, at));
    ScriptOnConsole ended(40, 5, false);
    const Script& script = ended.run(c.bytes);
    // After the run the script's line number is that of the last line it read, which has to be the
    // one the finding names.
    EXPECT_EQ(script.lineNumber(), c.finding->line) << c.name;
    EXPECT_EQ(ended.device().rawOutput(), cut.device().rawOutput()) << c.name;
    if (c.bytes.substr(0, at).ends_with('\r')) continue;  // a blank would keep that CR
    std::string blanked = c.bytes;
    // The byte is replaced by a blank and not removed, so the bytes after it keep their positions
    // and the pieces of 511 bytes fall as before. A blank adds no line end either.
    blanked[at] = ' ';
    ScriptOnConsole whole(40, 5, false);
    const int32_t lines = whole.run(blanked).lineNumber();
    EXPECT_EQ(static_cast<std::size_t>(lines - c.finding->line), linesAfter(c.finding->message))
        << c.name;
  }
}

// Read through a script file, the lines stop at the byte: checkScript sees
// the line it stands on last, so its findings come before this one.
TEST(DataEndRun, CheckScriptSeesTheLinesBeforeIt) {
  const std::string bytes = "prin\nprint x\x1A\nprin\n";
  TempDir folder("zopl-check-");
  FileTable files;
  // The file is opened under number 1, and the lines below are read from that same number. The
  // ASSERT stops the test here if opening fails, since there would be nothing to read.
  ASSERT_EQ(files.openInputFile(Text(folder.write("end.zopl", bytes).string()), 1), 0);
  FileLines lines(files, 1);
  EXPECT_EQ(checkScript(lines),
            (std::vector<Finding>{{1, "'prin' is not a statement: the line is ignored"},
                                  {2, "'x' is not declared before this line: it writes 0"}}));
  // The finding about the byte comes from the file's bytes directly. The lines read above do not
  // show that anything follows, so the two have to be asked separately.
  EXPECT_EQ(findDataEnd(bytes),
            (Finding{2, std::string(endsHere) + "the line after it never runs"}));
}

}  // namespace
}  // namespace zopl
