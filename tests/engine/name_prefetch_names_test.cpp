// The names the look-ahead reads from a line ahead of the step: what the
// line will look up, found from the line's two ends.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "engine/file_table.h"
#include "engine/name_prefetch.h"
#include "runtime/byte_words.h"

namespace zopl {
namespace {

struct NamesCase {
  const char* label;
  std::string line;
  std::vector<std::string> names;  // as the lookups will spell them, in any case
};

void PrintTo(const NamesCase& testCase, std::ostream* out) {
  *out << testCase.label;
}

const std::string longName(40, 'q');

class NamesOfLine : public testing::TestWithParam<NamesCase> {};

// Each line at the end of the bytes, with only the reader's room behind it,
// and with more lines behind it: the same names, whatever follows the line.
TEST_P(NamesOfLine, AreTheNamesTheLineLooksUp) {
  const NamesCase& c = GetParam();
  for (const std::string& after : {std::string(), std::string("\nprint x y z\ndim w = 1\n")}) {
    std::string bytes = c.line + after;
    const std::size_t size = bytes.size();
    bytes.append(FileTable::textRoom, ' ');
    const std::string_view line = std::string_view(bytes).substr(0, size).substr(0, c.line.size());
    uint32_t hashes[NamePrefetch::namesPerLine] = {};
    const uint32_t count = NamePrefetch::namesOfLine(line, hashes);
    ASSERT_EQ(count, c.names.size()) << "followed by " << after.size() << " bytes";
    for (std::size_t i = 0; i < count; ++i) {
      EXPECT_EQ(hashes[i], nameHash(c.names[i])) << c.names[i];
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, NamesOfLine,
    testing::Values(
        NamesCase{"declarationOfANumber", "dim abc = 5", {"abc"}},
        NamesCase{"declarationOfAName", "dim abc = xyz", {"abc", "xyz"}},
        NamesCase{"declarationInCapitals", "DIM Total = Count", {"total", "count"}},
        NamesCase{"declarationWithoutAValue", "dim abc", {"abc"}},
        NamesCase{"declarationWithACarriageReturn", "dim abc = 5\r", {"abc"}},
        NamesCase{"declarationOfALongNumber", "dim v12345 = 611178003", {"v12345"}},
        NamesCase{"declarationOfALongName", "dim " + longName + " = 1", {longName}},
        NamesCase{"declarationOfALongNameFromALongName",
                  "dim " + longName + " = " + longName + "x",
                  {longName, longName + "x"}},
        NamesCase{"declarationOfANameOfSixteen", "dim abcdefghijklmnop = 2", {"abcdefghijklmnop"}},
        NamesCase{"printOfAName", "print v", {"v"}},
        NamesCase{"printOfANameAndASemicolon", "print v;", {"v"}},
        NamesCase{"printOfTextThenAName", "print \"a b\"; total", {"total"}},
        NamesCase{"printOfALongName", "print " + longName, {longName}},
        NamesCase{"printOfManyItems", "print a; b; c; d; e; f; g; h; i; j; k; last", {"last"}},
        NamesCase{"printOfItemsWithoutABlankInTheLastSixteen",
                  "print a; abcdefghijklmnopqrstu",
                  {"abcdefghijklmnopqrstu"}},
        NamesCase{"printOfText", "print \"hello there\"", {}},
        NamesCase{"printOfANumber", "print 12", {}}, NamesCase{"comment", "' dim abc = xyz", {}},
        NamesCase{"blankLine", "", {}}, NamesCase{"shortLine", "dim", {}}),
    [](const testing::TestParamInfo<NamesCase>& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace zopl
