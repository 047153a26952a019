// Tests of TokenLine: where the split puts each token of a line.
#include "engine/token_line.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace zopl {
namespace {

// Lines are written with a middle dot for every blank, so the positions in the
// table can be counted by eye.
std::string blanks(const std::string& line) {
  const std::string dot = "\xC2\xB7";
  std::string out;
  for (std::size_t at = 0; at < line.size();) {
    const bool isDot = line.compare(at, dot.size(), dot) == 0;
    out += isDot ? ' ' : line[at];
    at += isDot ? dot.size() : 1;
  }
  return out;
}

// The spans of a record as a list of their own, to compare whole.
std::vector<TokenSpan> spansOf(const TokenLine& line) {
  const auto spans = line.spans();
  return {spans.begin(), spans.end()};
}

struct Token {
  int32_t start;
  int32_t length;
  std::string text;
};

struct SplitCase {
  std::string line;
  std::vector<Token> tokens;
};

class TokenLineExamples : public ::testing::TestWithParam<SplitCase> {};

TEST_P(TokenLineExamples, SplitsIntoSpans) {
  const SplitCase& example = GetParam();
  TokenLine line;
  line.split(Text(blanks(example.line)));
  ASSERT_EQ(line.tokenCount(), static_cast<int32_t>(example.tokens.size()));
  ASSERT_EQ(line.spans().size(), static_cast<std::size_t>(line.tokenCount()));
  for (int32_t i = 0; i < line.tokenCount(); ++i) {
    const Token& want = example.tokens[i];
    SCOPED_TRACE("token " + std::to_string(i));
    EXPECT_EQ(line.spans()[i].start, want.start);
    EXPECT_EQ(line.spans()[i].lastOffset, want.length - 1);
    EXPECT_EQ(line.tokenLength(i), want.length);
    EXPECT_EQ(line.tokenText(i), Text(blanks(want.text)));
    EXPECT_EQ(line.tokenText(i).length(), line.tokenLength(i));
  }
  EXPECT_EQ(line.tokenText(line.tokenCount()), Text());
  EXPECT_EQ(line.tokenLength(line.tokenCount()), 0);
  EXPECT_EQ(line.tokenText(-1), Text());
  EXPECT_EQ(line.tokenLength(-1), 0);
}

INSTANTIATE_TEST_SUITE_P(
    WorkedExamples, TokenLineExamples,
    ::testing::Values(
        SplitCase{"print·\"Hello·world\";", {{0, 5, "print"}, {6, 14, "\"Hello·world\";"}}},
        SplitCase{"dim·a·=·1,·b·=·2",
                  {{0, 3, "dim"},
                   {4, 1, "a"},
                   {6, 1, "="},
                   {8, 2, "1,"},
                   {11, 1, "b"},
                   {13, 1, "="},
                   {15, 1, "2"}}},
        SplitCase{"input·\"Value?·\",·x", {{0, 5, "input"}, {6, 10, "\"Value?·\","}, {17, 1, "x"}}},
        SplitCase{"sleep·1000,·1", {{0, 5, "sleep"}, {6, 5, "1000,"}, {12, 1, "1"}}},
        SplitCase{"···dim·x·=·5", {{3, 3, "dim"}, {7, 1, "x"}, {9, 1, "="}, {11, 1, "5"}}},
        SplitCase{"print··x", {{0, 5, "print"}, {7, 1, "x"}}},
        SplitCase{"print·x··", {{0, 5, "print"}, {6, 1, "x"}}},
        SplitCase{"dim·x·=·5·'·set·x", {{0, 3, "dim"}, {4, 1, "x"}, {6, 1, "="}, {8, 1, "5"}}},
        SplitCase{"dim·x·=·5'·set·x", {{0, 3, "dim"}, {4, 1, "x"}, {6, 1, "="}, {8, 1, "5"}}},
        SplitCase{"print·\"say·\"\"hi\"\"\"", {{0, 5, "print"}, {6, 12, "\"say·\"\"hi\"\"\""}}},
        SplitCase{"print·\"it's\"", {{0, 5, "print"}, {6, 6, "\"it's\""}}},
        SplitCase{"print·\"a\"'c", {{0, 5, "print"}, {6, 3, "\"a\""}}},
        SplitCase{"print·\"abc·def", {{0, 5, "print"}, {6, 8, "\"abc·def"}}},
        SplitCase{"print·\"\"", {{0, 5, "print"}, {6, 2, "\"\""}}},
        SplitCase{"input·\"a\";a", {{0, 5, "input"}, {6, 5, "\"a\";a"}}},
        SplitCase{"print\tx", {{0, 7, "print\tx"}}}, SplitCase{"", {}},
        SplitCase{"···", {{3, 0, ""}}}, SplitCase{"'just·a·comment", {{0, 0, ""}}},
        SplitCase{"··'note", {{2, 0, ""}}},
        // Beyond the worked examples: quotes anywhere in a token, and a
        // zero byte that is an ordinary token character.
        SplitCase{"a\"b·c\"d·e", {{0, 7, "a\"b·c\"d"}, {8, 1, "e"}}},
        SplitCase{"print·\"x'·y\"·'·z", {{0, 5, "print"}, {6, 6, "\"x'·y\""}}},
        SplitCase{std::string("a\0b c", 5), {{0, 3, std::string("a\0b", 3)}, {4, 1, "c"}}}));

TEST(TokenLine, ReadsNothingBeforeSplitAndAfterClear) {
  TokenLine line;
  EXPECT_FALSE(line.hasContent());
  EXPECT_EQ(line.tokenCount(), 0);
  EXPECT_EQ(line.tokenText(0), Text());
  EXPECT_EQ(line.lineText(), Text());

  line.split("dim x");
  EXPECT_TRUE(line.hasContent());
  EXPECT_EQ(line.lineText(), Text("dim x"));

  line.clear();
  EXPECT_FALSE(line.hasContent());
  EXPECT_EQ(line.tokenCount(), 0);
  EXPECT_EQ(line.tokenText(0), Text());
  EXPECT_EQ(line.lineText(), Text());
}

TEST(TokenLine, SecondSplitReplacesTheFirst) {
  struct Pair {
    const char* first;
    const char* second;
    int32_t count;
    const char* token0;
  };
  const Pair pairs[] = {
      {"dim a = 1", "end", 1, "end"}, {"", "print x", 2, "print"},
      {"dim a = 1", "", 0, ""},       {"", "", 0, ""},
      {"   ", "cls", 1, "cls"},
  };
  for (const Pair& pair : pairs) {
    SCOPED_TRACE(std::string(pair.first) + " then " + pair.second);
    TokenLine line;
    line.split(pair.first);
    line.split(pair.second);
    EXPECT_EQ(line.tokenCount(), pair.count);
    EXPECT_EQ(line.spans().size(), static_cast<std::size_t>(pair.count));
    EXPECT_EQ(line.tokenText(0), Text(pair.token0));
    EXPECT_EQ(line.lineText(), Text(pair.second));
    EXPECT_TRUE(line.hasContent());
  }
}

// One record split line after line, as the step uses it: whatever the
// earlier lines were (long, many tokens, an unclosed quote), every read gives
// what a fresh record gives for the same line.
TEST(TokenLine, AReusedRecordReadsLikeAFreshOne) {
  const std::string longLine = "dim " + std::string(3000, 'x') + " = 1 " + std::string(200, ' ');
  std::string manyTokens;
  for (int i = 0; i < 500; ++i) manyTokens.append("t").append(std::to_string(i)).append(" ");
  const std::string lines[] = {longLine, "end", manyTokens, "dim a", "print \"open", "",
                               "   ",    "x",   longLine,   "' c",   "dim y = 2"};
  TokenLine reused;
  TokenLine taken;
  TokenLine read;
  Text buffer;
  for (const std::string& source : lines) {
    SCOPED_TRACE(source.substr(0, 20));
    TokenLine fresh;
    fresh.split(Text(source));
    reused.split(Text(source));
    buffer = Text(source);
    taken.splitRead([&](Text& text) { text.str().swap(buffer.str()); });
    read.splitRead([&](Text& text) { text.str().assign(source); });
    for (const TokenLine* line : {&reused, &taken, &read}) {
      EXPECT_EQ(line->text(), fresh.text());
      EXPECT_EQ(spansOf(*line), spansOf(fresh));
      EXPECT_EQ(line->tokenCount(), fresh.tokenCount());
      EXPECT_EQ(line->hasContent(), fresh.hasContent());
      EXPECT_EQ(line->lineText(), fresh.lineText());
      for (int32_t i = -1; i <= fresh.tokenCount(); ++i) {
        EXPECT_EQ(line->tokenText(i), fresh.tokenText(i));
        EXPECT_EQ(line->tokenView(i), fresh.tokenText(i).view());
        EXPECT_EQ(line->tokenLength(i), fresh.tokenLength(i));
      }
    }
  }
}

// Whether the line ends inside a quoted stretch that never closes, which
// the checker tells its user; a doubled quote keeps a stretch open.
TEST(TokenLine, TellsALineThatEndsInsideAQuote) {
  const struct {
    const char* line;
    bool endsInQuote;
  } cases[] = {
      {"print \"abc def", true},
      {"print \"a\"", false},
      {"print \"say \"\"hi\"\"\"", false},
      {"print \"a\"\"", true},
      {"print \"it's", true},
      {"print \"a\"'c \"", false},
      {"' \"", false},
      {"print \"\"", false},
      {"print a\"b c", true},
      {"print \"a\" \"b  ", true},
      {"", false},
      {"   ", false},
  };
  TokenLine line;
  EXPECT_FALSE(line.endsInQuote());
  for (const auto& each : cases) {
    SCOPED_TRACE(each.line);
    line.split(Text(each.line));
    EXPECT_EQ(line.endsInQuote(), each.endsInQuote);
  }
  line.clear();
  EXPECT_FALSE(line.endsInQuote());
}

// The room for spans follows the tokens, not the length of the line: a line
// of megabytes in three tokens keeps no more than its own bytes and a few
// spans, while one of many tokens gets room for all of them.
TEST(TokenLine, RoomForSpansFollowsTheTokens) {
  const std::string longText = "print \"" + std::string(4 << 20, 'x') + "\" x";
  TokenLine line;
  line.split(Text(longText));
  ASSERT_EQ(line.tokenCount(), 3);
  EXPECT_EQ(line.tokenLength(1), (4 << 20) + 2);
  EXPECT_LT(line.storageBytes(), longText.size() + 4096);

  std::string manyTokens;
  for (int i = 0; i < 5000; ++i) manyTokens.append("t ");
  line.split(Text(manyTokens));
  ASSERT_EQ(line.tokenCount(), 5000);
  EXPECT_EQ(line.tokenText(4999), Text("t"));
}

// A record moved from is empty and splits again like a fresh one; the one
// moved to holds what it held.
TEST(TokenLine, AMoveLeavesTheSourceEmpty) {
  TokenLine source;
  source.split("dim a = 1");
  TokenLine moved(std::move(source));
  EXPECT_EQ(moved.tokenCount(), 4);
  EXPECT_EQ(moved.tokenText(3), Text("1"));
  EXPECT_FALSE(source.hasContent());
  EXPECT_EQ(source.tokenCount(), 0);
  EXPECT_TRUE(source.spans().empty());
  EXPECT_EQ(source.lineText(), Text());

  TokenLine target;
  target.split("print x");
  target = std::move(moved);
  EXPECT_EQ(target.lineText(), Text("dim a = 1"));
  EXPECT_EQ(moved.tokenCount(), 0);
  moved.splitRead([](Text& text) { text.str().assign("cls"); });
  EXPECT_EQ(moved.tokenText(0), Text("cls"));
}

TEST(TokenLine, ClearKeepsTheRecordUsable) {
  TokenLine line;
  line.split("print \"a\"");
  line.clear();
  EXPECT_FALSE(line.hasContent());
  EXPECT_EQ(line.tokenCount(), 0);
  EXPECT_TRUE(line.spans().empty());
  line.split("cls");
  EXPECT_EQ(line.tokenText(0), Text("cls"));
}

TEST(TokenLine, CopiesShareNothing) {
  TokenLine source;
  source.split("dim a = 1");
  TokenLine copy = source;
  EXPECT_EQ(copy.tokenCount(), 4);
  EXPECT_EQ(spansOf(copy), spansOf(source));
  EXPECT_TRUE(copy.hasContent());
  source.split("end");
  EXPECT_EQ(copy.tokenText(3), Text("1"));
  EXPECT_EQ(copy.lineText(), Text("dim a = 1"));

  TokenLine target;
  target.split("print x");
  target = copy;
  EXPECT_EQ(target.tokenCount(), 4);
  copy.clear();
  EXPECT_EQ(target.tokenText(0), Text("dim"));
}

TEST(TokenLine, SpansKeepTheirInvariantsOnAwkwardLines) {
  const char* lines[] = {"\"",          "''", "\"\"\"", " \" ' \" ' ", "a  \"  \"  b",
                         "\"\"\"\"x y", "x'", "' '",    " '"};
  for (const char* source : lines) {
    SCOPED_TRACE(source);
    TokenLine line;
    const Text text(source);
    line.split(text);
    int32_t end = 0;
    for (int32_t i = 0; i < line.tokenCount(); ++i) {
      const TokenSpan& span = line.spans()[i];
      EXPECT_GE(span.start, end);
      EXPECT_GE(span.lastOffset, -1);
      EXPECT_LE(span.start + span.lastOffset + 1, text.length());
      if (span.lastOffset >= 0) {
        EXPECT_NE(text.at(span.start), ' ');
      }
      end = span.start + span.lastOffset + 1;
    }
  }
}

// The split written plainly, one character at a time, with the quote and
// gap states spelled out: the yardstick for the record's own, faster scan.
// `endsInQuote` tells whether the scan ended inside a quoted stretch.
std::vector<TokenSpan> splitCharacterByCharacter(const std::string& s, bool& endsInQuote) {
  std::vector<TokenSpan> spans;
  endsInQuote = false;
  if (s.empty()) return spans;
  const auto length = static_cast<int32_t>(s.size());
  int32_t p = 0;
  int32_t tokenStart = 0;
  bool inQuote = false;
  bool inGap = false;
  if (s[0] == ' ') {
    while (p < length && s[p] == ' ') tokenStart = ++p;
  }
  while (p != length) {
    const int32_t at = p;
    const char c = s[p++];
    if (c == ' ') {
      if (!inQuote && !inGap) {
        spans.push_back({tokenStart, at - tokenStart - 1});
        inGap = true;
      }
      continue;
    }
    if (c == '"') {
      if (inQuote && p < length && s[p] == '"') {
        ++p;
      } else {
        inQuote = !inQuote;
      }
    }
    if (s[p - 1] == '\'' && !inQuote) {
      --p;
      break;
    }
    if (inGap) {
      tokenStart = at;
      inGap = false;
    }
  }
  if (!inGap) spans.push_back({tokenStart, p - tokenStart - 1});
  endsInQuote = inQuote;
  return spans;
}

// Random lines of blanks, quotes, apostrophes and a few other bytes, long
// and short, through one reused record.
TEST(TokenLine, SplitsEveryLineAsAPlainScanDoes) {
  const char alphabet[] = {' ', ' ', ' ', '"', '\'', 'a', 'b', ',', '\t', '\0'};
  uint32_t state = 12345;
  auto next = [&] {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  };
  TokenLine line;
  for (int round = 0; round < 20000; ++round) {
    std::string source(next() % (round % 10 == 0 ? 200 : 40), ' ');
    for (char& c : source) c = alphabet[next() % sizeof alphabet];
    SCOPED_TRACE("line \"" + source + "\"");
    line.split(Text(source));
    bool endsInQuote = false;
    ASSERT_EQ(spansOf(line), splitCharacterByCharacter(source, endsInQuote));
    ASSERT_EQ(line.endsInQuote(), endsInQuote);
    ASSERT_EQ(line.tokenCount(), static_cast<int32_t>(line.spans().size()));
  }
}

}  // namespace
}  // namespace zopl
