// Short byte runs moved and packed in two overlapping end pieces.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>

namespace zopl {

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

}  // namespace zopl
