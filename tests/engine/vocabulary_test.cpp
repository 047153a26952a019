// Tests of the vocabulary: statement words, refused names and built-ins.
#include "engine/vocabulary.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace zopl {
namespace {

// Worked examples: the statement a word names, by its own lower-case
// spelling, and whether "dim" refuses it as a name.
struct WordCase {
  std::string_view word;
  std::string_view names;  // empty: no statement
  bool isKeyword;
};

TEST(Vocabulary, StatementWordsAndKeywords) {
  const WordCase cases[] = {
      {"end", "end", true},        {"END", "end", true},      {"Cls", "cls", true},
      {"dIm", "dim", true},        {"sleep", "sleep", true},  {"PRINT", "print", true},
      {"input", "input", false},   {"Input", "input", false}, {"rnd", "", false},
      {"timer", "", false},        {"", "", false},           {"en", "", false},
      {"ends", "", false},         {"print;", "", false},     {"dim\t", "", false},
      {"pr\xC3\xAFnt", "", false},
  };
  for (const WordCase& c : cases) {
    SCOPED_TRACE(std::string(c.word));
    const StatementWord* statement = findStatement(c.word);
    EXPECT_EQ(statement ? statement->word : std::string_view(), c.names);
    EXPECT_EQ(isKeyword(Text(c.word)), c.isKeyword);
  }
}

// "end" is carried out by the step itself; every other statement has a handler.
TEST(Vocabulary, EveryStatementButEndHasAHandler) {
  for (const StatementWord& entry : statementWords) {
    EXPECT_EQ(entry.handler == nullptr, entry.word == "end") << entry.word;
  }
}

// Every word is written lower case, once, and the built-in names are no
// statement words.
TEST(Vocabulary, WordsAreLowerCaseAndDistinct) {
  for (std::size_t i = 0; i < statementWords.size(); ++i) {
    const std::string_view word = statementWords[i].word;
    EXPECT_EQ(findStatement(word), &statementWords[i]) << word;
    for (char c : word) EXPECT_EQ(c, lowerByte(c)) << word;
  }
  for (std::string_view name : builtInNames) {
    EXPECT_EQ(findStatement(name), nullptr) << name;
    for (char c : name) EXPECT_EQ(c, lowerByte(c)) << name;
  }
}

// The lookup compares words in a packed form; against the plain rule (the
// word lower-cased equals a statement word) it must agree for every byte in
// every position of every statement word, and for every mix of cases.
TEST(Vocabulary, FindsAWordExactlyWhenItsLowerCaseIsOne) {
  auto plainFind = [](std::string_view word) -> const StatementWord* {
    for (const StatementWord& entry : statementWords) {
      if (equalsLowered(word, entry.word)) return &entry;
    }
    return nullptr;
  };
  for (const StatementWord& entry : statementWords) {
    const std::string word(entry.word);
    for (std::size_t at = 0; at < word.size(); ++at) {
      for (int byte = 0; byte < 256; ++byte) {
        std::string changed = word;
        changed[at] = static_cast<char>(byte);
        ASSERT_EQ(findStatement(changed), plainFind(changed)) << changed << " byte " << byte;
      }
    }
    for (unsigned mix = 0; mix < (1u << word.size()); ++mix) {
      std::string cased = word;
      for (std::size_t at = 0; at < word.size(); ++at) {
        if ((mix >> at & 1u) != 0) cased[at] = static_cast<char>(cased[at] - 'a' + 'A');
      }
      ASSERT_EQ(findStatement(cased), &entry) << cased;
    }
  }
}

}  // namespace
}  // namespace zopl
