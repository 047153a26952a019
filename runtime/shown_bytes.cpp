// Bytes as a message shows them: control bytes written out, so that none acts on a terminal.
#include "runtime/shown_bytes.h"

#include "runtime/byte_copy.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zopl {

namespace {

bool isControl(unsigned char c) {
  return c < 32 || c == 127;
}

// Whether one of the bytes of a word is below 32, or is 127: a byte below
// 32, or a zero byte of word ^ 127, borrows into its high bit, which only a
// byte whose own high bit is clear keeps.
template <class Word>
bool holdsControl(Word word) {
  constexpr Word ones = static_cast<Word>(0x0101010101010101);
  constexpr Word highBits = ones * 0x80;
  const Word del = word ^ (ones * 127);
  return ((((word - ones * 32) & ~word) | ((del - ones) & ~del)) & highBits) != 0;
}

// The first and the last `sizeof(Word)` of at least that many bytes, copied
// to `to` when `copied`; false when one of them is a control byte.
template <class Word, bool copied>
bool endPiecesShowAsTheyAre(const char* from, std::size_t size, char* to) {
  const EndPieces<Word> pieces = endPieces<Word>(from, size);
  if constexpr (copied) {
    std::memcpy(to, &pieces.first, sizeof(Word));
    std::memcpy(to + size - sizeof(Word), &pieces.last, sizeof(Word));
  }
  return !holdsControl(pieces.first) && !holdsControl(pieces.last);
}

#if defined(__SSE2__)
// Sixteen bytes at a time, the last sixteen overlapping the ones before,
// each copied to `to` (when `copied`) as it is looked at.
template <bool copied>
bool sixteensShowAsTheyAre(const char* bytes, std::size_t size, char* to) {
  const __m128i highestControl = _mm_set1_epi8(31);
  const __m128i del = _mm_set1_epi8(127);
  __m128i control = _mm_setzero_si128();
  auto look = [&](std::size_t at) {
    const __m128i piece = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
    if constexpr (copied) _mm_storeu_si128(reinterpret_cast<__m128i*>(to + at), piece);
    // A byte below 32 is its own minimum with 31.
    const __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(piece, highestControl), piece);
    control = _mm_or_si128(control, _mm_or_si128(low, _mm_cmpeq_epi8(piece, del)));
  };
  for (std::size_t at = 0; at + 16 < size; at += 16) look(at);
  look(size - 16);
  return _mm_movemask_epi8(control) == 0;
}
#endif

char* writeEscaped(char* to, std::string_view bytes) {
  constexpr char digits[] = "0123456789ABCDEF";
  for (char byte : bytes) {
    const auto c = static_cast<unsigned char>(byte);
    if (!isControl(c)) {
      *to++ = byte;
      continue;
    }
    *to++ = '\\';
    if (c == '\t') {
      *to++ = 't';
    } else if (c == '\r') {
      *to++ = 'r';
    } else {
      *to++ = 'x';
      *to++ = digits[c >> 4];
      *to++ = digits[c & 15];
    }
  }
  return to;
}

// In pieces that may overlap, each copied to `to` (when `copied`) as it is
// looked at: most names and lines are short and have nothing to change.
template <bool copied>
bool showAsTheyAre(const char* from, std::size_t size, char* to) {
  if (size >= 16) {
#if defined(__SSE2__)
    return sixteensShowAsTheyAre<copied>(from, size, to);
#else
    for (std::size_t at = 0; at + 16 < size; at += 16) {
      if (!endPiecesShowAsTheyAre<uint64_t, copied>(from + at, 16, copied ? to + at : to)) {
        return false;
      }
    }
    return endPiecesShowAsTheyAre<uint64_t, copied>(from + size - 16, 16,
                                                    copied ? to + size - 16 : to);
#endif
  }
  if (size >= 8) return endPiecesShowAsTheyAre<uint64_t, copied>(from, size, to);
  if (size >= 4) return endPiecesShowAsTheyAre<uint32_t, copied>(from, size, to);
  for (std::size_t at = 0; at < size; ++at) {
    if (isControl(static_cast<unsigned char>(from[at]))) return false;
    if constexpr (copied) to[at] = from[at];
  }
  return true;
}

}  // namespace

bool showsAsItIs(std::string_view bytes) {
  return showAsTheyAre<false>(bytes.data(), bytes.size(), nullptr);
}

char* writeShown(char* to, std::string_view bytes) {
  if (showAsTheyAre<true>(bytes.data(), bytes.size(), to)) return to + bytes.size();
  return writeEscaped(to, bytes);
}

void appendShown(std::string& to, std::string_view bytes) {
  const std::size_t at = to.size();
  to.resize(at + shownRoom(bytes.size()));
  to.resize(static_cast<std::size_t>(writeShown(to.data() + at, bytes) - to.data()));
}

}  // namespace zopl
