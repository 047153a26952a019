// Tests of the word-at-a-time helpers against their plain forms and memcpy, and of the name hash.
#include "runtime/byte_words.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#elif !defined(__EMSCRIPTEN__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace zopl {
namespace {

// Bytes where the helpers' tricks go wrong if they go wrong anywhere: the
// ends of the control bytes, of the capitals and of the small letters, the
// zero byte, and bytes with the high bit set.
const std::vector<char> edgeBytes = {'\x00', '\x01', '\x09', '\x0A', '\x0D', '\x1A', '\x1F', ' ',
                                     '"',    '\'',   '@',    'A',    'M',    'Z',    '[',    '`',
                                     'a',    'z',    '{',    '\x7E', '\x7F', '\x80', '\x81', '\x9F',
                                     '\xA0', '\xC1', '\xDA', '\xFA', '\xFE', '\xFF'};

// Bytes of edgeBytes in a random order, the same from run to run.
std::string edgeText(std::mt19937& random, std::size_t count) {
  std::string text(count, ' ');
  for (char& c : text) c = edgeBytes[random() % edgeBytes.size()];
  return text;
}

// Room whose last byte is the last readable byte of a page, where the
// system lets a test say so: a helper that reads past the bytes it is
// given faults there instead of reading what lies beside them.
class PageEnd {
 public:
  PageEnd() {
#if defined(_WIN32)
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    pageSize_ = info.dwPageSize;
    base_ = static_cast<char*>(
        VirtualAlloc(nullptr, 2 * pageSize_, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    DWORD old;
    if (base_ != nullptr) VirtualProtect(base_ + pageSize_, pageSize_, PAGE_NOACCESS, &old);
#elif !defined(__EMSCRIPTEN__)
    pageSize_ = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    void* pages =
        mmap(nullptr, 2 * pageSize_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages != MAP_FAILED) {
      base_ = static_cast<char*>(pages);
      mprotect(base_ + pageSize_, pageSize_, PROT_NONE);
    }
#endif
    if (base_ == nullptr) {
      pageSize_ = 4096;
      fallback_.resize(2 * pageSize_);
      base_ = fallback_.data();
    }
  }
  ~PageEnd() {
    if (!fallback_.empty()) return;
#if defined(_WIN32)
    VirtualFree(base_, 0, MEM_RELEASE);
#elif !defined(__EMSCRIPTEN__)
    munmap(base_, 2 * pageSize_);
#endif
  }
  PageEnd(const PageEnd&) = delete;
  PageEnd& operator=(const PageEnd&) = delete;

  // The bytes copied so that their last is the page's last.
  const char* place(std::string_view bytes) {
    char* at = base_ + pageSize_ - bytes.size();
    std::memcpy(at, bytes.data(), bytes.size());
    return at;
  }

 private:
  std::size_t pageSize_ = 0;
  char* base_ = nullptr;
  std::vector<char> fallback_;
};

std::string lowered(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// Every length from 0 to 64 of edge bytes, each ending at a page end: the
// hash reads only the name's bytes and agrees with its plain form, and a
// name hashes as its lower-cased self.
TEST(NameHash, AgreesWithItsPlainFormAtEveryLength) {
  std::mt19937 random(11);
  PageEnd page;
  for (std::size_t length = 0; length <= 64; ++length) {
    for (int round = 0; round < 20; ++round) {
      const std::string name = edgeText(random, length);
      const std::string_view atEnd(page.place(name), length);
      ASSERT_EQ(nameHash(atEnd), nameHashByByte(name)) << "length " << length;
      ASSERT_EQ(nameHash(atEnd), nameHash(lowered(name))) << "length " << length;
    }
  }
}

// Names that differ in a byte, in its case only when it is no letter, or in
// their length only (a zero byte more) hash apart; capitals hash as small letters.
TEST(NameHash, TellsNamesApartButNotTheirCase) {
  EXPECT_EQ(nameHash("Total"), nameHash("tOTAL"));
  EXPECT_EQ(nameHash("A_VERY_LONG_NAME_OF_A_COUNTER"), nameHash("a_very_long_name_of_a_counter"));
  const std::vector<std::string> distinct = {"",          std::string(1, '\0'),
                                             "a",         "b",
                                             "ab",        "ba",
                                             "@",         "`",
                                             "[",         "{",
                                             "abcdefgh",  std::string("abcdefgh\0", 9),
                                             "abcdefghi", "abcdefghj",
                                             "\xC1",      "\xE1"};
  for (std::size_t i = 0; i < distinct.size(); ++i) {
    for (std::size_t j = i + 1; j < distinct.size(); ++j) {
      EXPECT_NE(nameHash(distinct[i]), nameHash(distinct[j])) << i << " " << j;
    }
  }
}

// Every byte in every place of a word, beside each edge byte: the word
// helpers agree with their plain forms.
TEST(ByteWords, WordHelpersAgreeWithTheirPlainForms) {
  for (int byte = 0; byte < 256; ++byte) {
    for (int place = 0; place < 8; ++place) {
      for (char neighbour : edgeBytes) {
        char bytes[8];
        std::memset(bytes, neighbour, 8);
        bytes[place] = static_cast<char>(byte);
        const uint64_t word = wordAt(bytes);
        ASSERT_EQ(zeroBytes(word), zeroBytesByByte(word)) << byte << " at " << place;
        ASSERT_EQ(lowerBytesOfWord(word), lowerBytesOfWordByByte(word)) << byte << " at " << place;
        ASSERT_EQ(holdsControl(word), holdsControlByByte(bytes, 8)) << byte << " at " << place;
        uint32_t half;
        std::memcpy(&half, bytes + place / 2, 4);
        ASSERT_EQ(holdsControl(half), holdsControlByByte(bytes + place / 2, 4))
            << byte << " at " << place;
      }
    }
  }
}

TEST(ByteWords, WordHelpersKnownAnswers) {
  EXPECT_EQ(lowerBytesOfWord(wordAt("HELLO[@Z")), wordAt("hello[@z"));
  EXPECT_EQ(lowerBytesOfWord(wordAt("\xC1\xDA"
                                    "A`az{Z")),
            wordAt("\xC1\xDA"
                   "a`az{z"));
  EXPECT_EQ(zeroBytes(wordAt("a\0b\0\0cde")), zeroBytesByByte(wordAt("a\0b\0\0cde")));
  EXPECT_EQ(zeroBytesByByte(wordAt("a\0bcdefg")), wordAt("\0\x80\0\0\0\0\0\0"));
  EXPECT_TRUE(
      holdsControl(wordAt("abc\x7F"
                          "defg")));
  EXPECT_TRUE(holdsControl(wordAt("abcdefg\x1F")));
  EXPECT_FALSE(
      holdsControl(wordAt(" ~\x80\xFF"
                          "abcd")));
}

// Sixteen bytes ending at a page end, of every edge byte in every place
// and random mixes of them: the vector compares agree with a byte at a time,
// for one, two and three bytes looked for.
TEST(ByteWords, SixteenByteComparesAgreeWithTheirPlainForms) {
  PageEnd page;
  std::mt19937 random(5);
  std::vector<std::string> pieces;
  for (char byte : edgeBytes) {
    for (int place = 0; place < 16; ++place) {
      std::string piece(16, 'x');
      piece[static_cast<std::size_t>(place)] = byte;
      pieces.push_back(piece);
    }
  }
  for (int round = 0; round < 500; ++round) pieces.push_back(edgeText(random, 16));
  for (const std::string& piece : pieces) {
    const char* at = page.place(piece);
    ASSERT_EQ(sixteenControls(at), sixteenControlsByByte(at)) << piece;
    for (char a : edgeBytes) {
      ASSERT_EQ(sixteenEqualTo(at, a), sixteenEqualToByByte(at, {a})) << piece;
      ASSERT_EQ(sixteenEqualTo(at, a, '\n'), sixteenEqualToByByte(at, {a, '\n'})) << piece;
      ASSERT_EQ(sixteenEqualTo(at, '\r', a, '\xFF'), sixteenEqualToByByte(at, {'\r', a, '\xFF'}))
          << piece;
    }
  }
  const char* known = page.place(
      "a\nb\r\x1A\x7F\x80 \x1F"
      "cdefgh\n");
  EXPECT_EQ(sixteenEqualTo(known, '\n', '\r'), 0x8000u | 0x8u | 0x2u);
  EXPECT_EQ(sixteenControls(known), 0x8000u | 0x100u | 0x20u | 0x10u | 0x8u | 0x2u);
}

// Copies and packings of runs that end at a page end read no byte past them.
TEST(ByteWords, CopiesAndPackingsReadNothingPastTheirBytes) {
  PageEnd page;
  std::mt19937 random(9);
  for (std::size_t count = 0; count <= 64; ++count) {
    const std::string bytes = edgeText(random, count);
    const char* at = page.place(bytes);
    std::string copied(count, '.');
    copyBytes(copied.data(), at, count);
    ASSERT_EQ(copied, bytes) << count;
    if (count <= 8) {
      char expected[8] = {};
      std::memcpy(expected, bytes.data(), count);
      ASSERT_EQ(leadingBytes(at, count), wordAt(expected)) << count;
    }
  }
}

// Every count from 0 past the longest run copied in moves, at every offset
// of a 16-byte stretch: exactly the bytes memcpy copies land, and nothing
// around them changes.
TEST(ByteCopy, CopiesExactlyTheCountedBytes) {
  std::string source(200, '\0');
  for (std::size_t i = 0; i < source.size(); ++i) source[i] = static_cast<char>('A' + i % 57);
  for (std::size_t count = 0; count <= 80; ++count) {
    for (std::size_t offset = 0; offset < 16; ++offset) {
      std::string copied(120, '.');
      std::string expected = copied;
      copyBytes(copied.data() + 8 + offset, source.data() + offset, count);
      expected.replace(8 + offset, count, source, offset, count);
      ASSERT_EQ(copied, expected) << "count " << count << " offset " << offset;
    }
  }
}

// Every count up to eight, at every offset, reads exactly its bytes: the
// word is the bytes followed by zeros, as they would lie in memory, and a
// byte just past them changes nothing.
TEST(ByteCopy, LeadingBytesAreTheBytesFollowedByZeros) {
  const std::string source = "abcdefghijklmnop";
  for (std::size_t count = 0; count <= 8; ++count) {
    for (std::size_t offset = 0; offset + count <= 8; ++offset) {
      char expected[8] = {};
      std::memcpy(expected, source.data() + offset, count);
      uint64_t word = 0;
      std::memcpy(&word, expected, 8);
      ASSERT_EQ(leadingBytes(source.data() + offset, count), word)
          << "count " << count << " offset " << offset;
    }
  }
  EXPECT_EQ(leadingBytes("ab", 2), leadingBytes("abz", 2));
}

// A count known when compiling gives the same word as the count given at
// run time.
template <std::size_t Count>
void expectFixedCountAlike() {
  const char* bytes = "zopl, a line";
  EXPECT_EQ(leadingBytes<Count>(bytes), leadingBytes(bytes, Count)) << "count " << Count;
}

template <std::size_t... Counts>
void expectFixedCountsAlike(std::index_sequence<Counts...>) {
  (expectFixedCountAlike<Counts>(), ...);
}

TEST(ByteCopy, LeadingBytesOfAFixedCountAreTheSame) {
  expectFixedCountsAlike(std::make_index_sequence<9>());
}

}  // namespace
}  // namespace zopl
