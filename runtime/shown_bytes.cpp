// Bytes as a message shows them: control bytes written out, so that none acts on a terminal.
#include "runtime/shown_bytes.h"

#include "runtime/byte_words.h"

#include <cstdint>
#include <cstring>

namespace zopl {

namespace {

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

// Sixteen bytes at a time, the last sixteen overlapping the ones before,
// each copied to `to` (when `copied`) as it is looked at.
template <bool copied>
bool sixteensShowAsTheyAre(const char* bytes, std::size_t size, char* to) {
  uint32_t control = 0;
  auto look = [&](std::size_t at) {
    control |= sixteenControls(bytes + at);
    if constexpr (copied) std::memcpy(to + at, bytes + at, 16);
  };
  for (std::size_t at = 0; at + 16 < size; at += 16) look(at);
  look(size - 16);
  return control == 0;
}

char* writeEscaped(char* to, std::string_view bytes) {
  constexpr char digits[] = "0123456789ABCDEF";
  for (char byte : bytes) {
    const auto c = static_cast<unsigned char>(byte);
    if (!isControlByte(byte)) {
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
  if (size >= 16) return sixteensShowAsTheyAre<copied>(from, size, to);
  if (size >= 8) return endPiecesShowAsTheyAre<uint64_t, copied>(from, size, to);
  if (size >= 4) return endPiecesShowAsTheyAre<uint32_t, copied>(from, size, to);
  for (std::size_t at = 0; at < size; ++at) {
    if (isControlByte(from[at])) return false;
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
