// Word-at-a-time and vector helpers over bytes, each beside its plain form, and the hash of names.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Every helper here that works on several bytes at once has a plain form,
// named ...ByByte, that gives the same answer one byte at a time: the tests
// compare the two on edge inputs, and a platform without the fast form's
// instructions uses the plain one.
namespace zopl {

namespace byteWords {
inline constexpr uint64_t everyByte = 0x0101010101010101u;
inline constexpr uint64_t lowSevenBits = 0x7F * everyByte;
inline constexpr uint64_t highBits = 0x80 * everyByte;
}  // namespace byteWords

// Eight bytes from memory, as they lie there.
inline uint64_t wordAt(const char* bytes) {
  uint64_t word;
  std::memcpy(&word, bytes, 8);
  return word;
}

// The short runs that script lines, their texts and their names mostly are
// are moved in two pieces of a fixed size that overlap as needed: the first
// and the last `sizeof(Word)` bytes of a run of at least that many. The
// compiler turns each into a load instead of a call; a byte in both pieces
// is the same byte.
template <class Word>
struct EndPieces {
  Word first;
  Word last;
};

template <class Word>
EndPieces<Word> endPieces(const char* from, std::size_t count) {
  EndPieces<Word> pieces;
  std::memcpy(&pieces.first, from, sizeof(Word));
  std::memcpy(&pieces.last, from + count - sizeof(Word), sizeof(Word));
  return pieces;
}

// memcpy for short runs: up to 32 bytes in two end pieces; longer runs go
// to memcpy.
inline void copyBytes(char* to, const char* from, std::size_t count) {
  auto twoMoves = [&](auto width) {
    const auto pieces = endPieces<decltype(width)>(from, count);
    std::memcpy(to, &pieces.first, sizeof(width));
    std::memcpy(to + count - sizeof(width), &pieces.last, sizeof(width));
  };
  struct Sixteen {
    char bytes[16];
  };
  if (count > 32) {
    std::memcpy(to, from, count);
  } else if (count >= 16) {
    twoMoves(Sixteen{});
  } else if (count >= 8) {
    twoMoves(uint64_t{});
  } else if (count >= 4) {
    twoMoves(uint32_t{});
  } else if (count > 0) {
    to[0] = from[0];
    to[count / 2] = from[count / 2];
    to[count - 1] = from[count - 1];
  }
}

// Up to eight bytes as the first bytes of a word whose others are zero,
// laid out as copyBytes into the word would lay them out: the same bytes
// give the same word, and the word compares with eight bytes read from
// memory. Four or more come in two end pieces, fewer byte by byte.
inline uint64_t leadingBytes(const char* bytes, std::size_t count) {
  if constexpr (std::endian::native == std::endian::little) {
    if (count >= 4) {
      const auto pieces = endPieces<uint32_t>(bytes, count);
      return pieces.first | (uint64_t{pieces.last} << (8 * (count - 4)));
    }
    if (count == 0) return 0;
    const uint64_t middle = static_cast<uint8_t>(bytes[count / 2]);
    const uint64_t end = static_cast<uint8_t>(bytes[count - 1]);
    return static_cast<uint8_t>(bytes[0]) | (middle << (8 * (count / 2))) |
           (end << (8 * (count - 1)));
  } else {
    uint64_t word = 0;
    for (std::size_t i = 0; i < count; ++i) {
      word |= uint64_t{static_cast<uint8_t>(bytes[i])} << (56 - 8 * i);
    }
    return word;
  }
}

// leadingBytes of a count known when compiling: each byte loaded once, in
// pieces of eight, four, two and one as the count takes them, which is
// shorter than the two end pieces.
template <std::size_t Count>
uint64_t leadingBytes(const char* bytes) {
  static_assert(Count <= 8);
  if constexpr (std::endian::native == std::endian::little) {
    uint64_t word = 0;
    std::size_t at = 0;
    for (std::size_t piece : {8, 4, 2, 1}) {
      if (Count - at >= piece) {
        uint64_t bits = 0;
        std::memcpy(&bits, bytes + at, piece);
        word |= bits << (8 * at);
        at += piece;
      }
    }
    return word;
  } else {
    return leadingBytes(bytes, Count);
  }
}

// Bit 7 of each byte of the word that is zero, and no other bit: exact,
// since no byte's sum carries into the next.
inline uint64_t zeroBytes(uint64_t word) {
  using namespace byteWords;
  return ~(((word & lowSevenBits) + lowSevenBits) | word | lowSevenBits);
}
uint64_t zeroBytesByByte(uint64_t word);

// Eight bytes lower-cased at once, each as lowerByte does it (A to Z only).
inline uint64_t lowerBytesOfWord(uint64_t word) {
  using namespace byteWords;
  const uint64_t heptets = word & lowSevenBits;
  const uint64_t fromA = heptets + (0x80 - 'A') * everyByte;
  const uint64_t pastZ = heptets + (0x80 - 'Z' - 1) * everyByte;
  // A byte from 128 up has its top bit set and is no capital letter.
  const uint64_t capitals = fromA & ~pastZ & ~word & highBits;
  return word | (capitals >> 2);
}
uint64_t lowerBytesOfWordByByte(uint64_t word);

// Whether one of the bytes of a word is a control byte (below 32, or 127):
// a byte below 32, or a zero byte of word ^ 127, borrows into its high bit,
// which only a byte whose own high bit is clear keeps.
template <class Word>
bool holdsControl(Word word) {
  constexpr Word ones = static_cast<Word>(byteWords::everyByte);
  constexpr Word highBits = ones * 0x80;
  const Word del = word ^ (ones * 127);
  return ((((word - ones * 32) & ~word) | ((del - ones) & ~del)) & highBits) != 0;
}
bool isControlByte(char c);
bool holdsControlByByte(const char* bytes, std::size_t count);

// Whether sixteenEqualTo and sixteenControls are vector compares here: a
// caller whose bytes are mostly fewer than sixteen keeps a loop of its own
// for a machine where they are not.
#if defined(__SSE2__)
inline constexpr bool sixteenAtOnce = true;
#else
inline constexpr bool sixteenAtOnce = false;
#endif

// The sixteen bytes from `at` that equal one of `bytes`, as bit i for byte
// i; one compare of all sixteen for each where the machine has it.
template <class... Bytes>
uint32_t sixteenEqualTo(const char* at, Bytes... bytes) {
#if defined(__SSE2__)
  const __m128i piece = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  __m128i hits = _mm_setzero_si128();
  ((hits = _mm_or_si128(hits, _mm_cmpeq_epi8(piece, _mm_set1_epi8(bytes)))), ...);
  return static_cast<uint32_t>(_mm_movemask_epi8(hits));
#else
  uint32_t hits = 0;
  for (int i = 0; i < 16; ++i) {
    if (((at[i] == bytes) || ...)) hits |= uint32_t{1} << i;
  }
  return hits;
#endif
}
uint32_t sixteenEqualToByByte(const char* at, std::initializer_list<char> bytes);

// The sixteen bytes from `at` that are control bytes, as bit i for byte i.
uint32_t sixteenControlsByByte(const char* at);
inline uint32_t sixteenControls(const char* at) {
#if defined(__SSE2__)
  const __m128i piece = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  // A byte below 32 is its own minimum with 31.
  const __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(piece, _mm_set1_epi8(31)), piece);
  const __m128i del = _mm_cmpeq_epi8(piece, _mm_set1_epi8(127));
  return static_cast<uint32_t>(_mm_movemask_epi8(_mm_or_si128(low, del)));
#else
  return sixteenControlsByByte(at);
#endif
}

// The hash of a script name, whatever its case: every index of names (the
// scopes', the checker's, the look-ahead's) uses this one. The name is taken
// in words of eight bytes, lower-cased, the last one zero after the name's
// end, each mixed in after the size.
namespace nameHashing {
inline uint64_t mixWord(uint64_t hash, uint64_t word) {
  hash = (hash ^ word) * 0x9E3779B97F4A7C15u;
  return hash ^ (hash >> 32);
}

inline uint64_t finishHash(uint64_t hash) {
  hash ^= hash >> 29;
  hash *= 0xBF58476D1CE4E5B9u;
  return hash ^ (hash >> 32);
}

// The hash of a name of up to eight bytes from its lower-cased word.
inline uint32_t shortNameHash(std::size_t size, uint64_t loweredWord) {
  return static_cast<uint32_t>(finishHash(mixWord(size, loweredWord)));
}
}  // namespace nameHashing

uint32_t nameHash(std::string_view name);
uint32_t nameHashByByte(std::string_view name);

}  // namespace zopl
