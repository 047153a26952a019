// Code page 437's glyphs, UTF-8 read and judged, and the columns characters take.
#include "console/code_page.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "console/control_bytes.h"

namespace zopl {
namespace {

// The PC's glyphs for the bytes below 32 (0 is blank).
constexpr std::array<char16_t, 32> lowGlyphs = {
    u' ',      u'\u263A', u'\u263B', u'\u2665', u'\u2666', u'\u2663', u'\u2660', u'\u2022',
    u'\u25D8', u'\u25CB', u'\u25D9', u'\u2642', u'\u2640', u'\u266A', u'\u266B', u'\u263C',
    u'\u25BA', u'\u25C4', u'\u2195', u'\u203C', u'\u00B6', u'\u00A7', u'\u25AC', u'\u21A8',
    u'\u2191', u'\u2193', u'\u2192', u'\u2190', u'\u221F', u'\u2194', u'\u25B2', u'\u25BC',
};

// Byte 127 lies between the two tables, which cover 0 to 31 and 128 to 255, so its glyph stands
// alone.
constexpr char16_t deleteGlyph = u'\u2302';

// Bytes 128 to 255.
constexpr std::array<char16_t, 128> highGlyphs = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Both ends belong to the range. A table of these has to be sorted and free of overlaps, since
// inRanges searches it by halving.
struct CharacterRange {
  char32_t first;
  char32_t last;
};

#include "console/character_widths.inc"

template <std::size_t size>
bool inRanges(const CharacterRange (&ranges)[size], char32_t character) {
  // Finds the first range that starts beyond the character; only the range just before it can hold
  // the character.
  const CharacterRange* after = std::upper_bound(
      std::begin(ranges), std::end(ranges), character,
      [](char32_t value, const CharacterRange& range) { return value < range.first; });
  // When even the first range starts beyond the character there is no range before it to look at,
  // so that test has to come first.
  return after != std::begin(ranges) && character <= (after - 1)->last;
}

// How many continuation bytes follow a lead byte, and the smallest character
// that many may spell; none for a byte that leads no sequence.
struct Lead {
  // -1 rather than 0 marks a byte that leads nothing, ASCII included, so it fails every comparison
  // with a number of bytes still needed.
  int continuations = -1;
  char32_t smallest = 0;
  char32_t bits = 0;
};

// 0xC0 and 0xC1 could only spell ASCII in two bytes, and 0xF5 and up only characters past
// U+10FFFF, so they lead nothing, just as continuation bytes do.
Lead leadOf(uint8_t byte) {
  if (byte >= 0xC2 && byte <= 0xDF) return {1, 0x80, char32_t{byte} & 0x1F};
  if (byte >= 0xE0 && byte <= 0xEF) return {2, 0x800, char32_t{byte} & 0x0F};
  if (byte >= 0xF0 && byte <= 0xF4) return {3, 0x10000, char32_t{byte} & 0x07};
  return {};
}

bool isContinuation(uint8_t byte) {
  return byte >= 0x80 && byte <= 0xBF;
}

// A whole sequence at the start of `bytes` by the rules of UTF-8 alone.
Utf8Character readSequence(std::string_view bytes) {
  const auto first = static_cast<uint8_t>(bytes[0]);
  if (first < 0x80) return {first, 1, true};
  const Lead lead = leadOf(first);
  // The lead byte counts in the size, so a lead with 2 continuations needs at least 3 bytes here.
  // This also keeps the loop below inside the view.
  if (lead.continuations < 0 || bytes.size() <= static_cast<std::size_t>(lead.continuations)) {
    return {first, 1, false};
  }
  char32_t character = lead.bits;
  for (int next = 1; next <= lead.continuations; ++next) {
    const auto byte = static_cast<uint8_t>(bytes[next]);
    if (!isContinuation(byte)) return {first, 1, false};
    // Each continuation adds six bits: E2 82 AC starts at 0x2, becomes 0x82 and then 0x20AC.
    character = (character << 6) | (byte & 0x3F);
  }
  // The bit pattern alone lets too much through: E0 80 80 yields 0, below the 0x800 that three
  // bytes must reach, and F4 90 80 80 yields 0x110000.
  const bool valid = character >= lead.smallest && character <= 0x10FFFF &&
                     !(character >= 0xD800 && character <= 0xDFFF);
  if (!valid) return {first, 1, false};
  return {character, static_cast<uint8_t>(lead.continuations + 1), true};
}

}  // namespace

char32_t codePage437Glyph(uint8_t byte) {
  if (byte < lowGlyphs.size()) return lowGlyphs[byte];
  if (byte == controlByte::deleteByte) return deleteGlyph;
  if (byte >= 128) return highGlyphs[byte - 128];
  return byte;
}

// Only the upper half is searched, so a glyph of the low bytes, such as U+263A, gives -1.
int codePage437Byte(char32_t character) {
  if (character < 0x80) return static_cast<int>(character);
  for (size_t i = 0; i < highGlyphs.size(); ++i) {
    if (highGlyphs[i] == character) return static_cast<int>(128 + i);
  }
  return -1;
}

Utf8Character readUtf8(std::string_view bytes) {
  Utf8Character read = readSequence(bytes);
  // The C1 controls would act on a terminal; their bytes show as glyphs.
  if (read.valid && read.character >= 0x80 && read.character <= 0x9F) {
    // Only the first byte is consumed: for C2 85 the caller gets C2 now, and 85 as a stray
    // continuation byte on the next read.
    return {static_cast<uint8_t>(bytes[0]), 1, false};
  }
  return read;
}

std::size_t cutOffUtf8(std::string_view bytes) {
  // A lead byte among the last three, with only continuation bytes after it
  // and fewer of them than it needs.
  const std::size_t size = bytes.size();
  for (std::size_t back = 1; back <= std::min<std::size_t>(size, 3); ++back) {
    const auto byte = static_cast<uint8_t>(bytes[size - back]);
    if (isContinuation(byte)) continue;
    const Lead lead = leadOf(byte);
    // `back` counts the lead itself. E2 82 has back 2 and needs 2 continuations, so 2 bytes are
    // cut off; E2 82 AC has back 3, is whole and gives 0.
    return lead.continuations >= static_cast<int>(back) ? back : 0;
  }
  return 0;
}

int characterColumns(char32_t character) {
  if (character < 0x300) return 1;
  if (inRanges(zeroWidthCharacters, character)) return 0;
  if (inRanges(wideCharacters, character)) return 2;
  return 1;
}

void Utf8Judge::feed(std::string_view bytes) {
  if (!valid_ || bytes.empty()) return;
  std::string joined;
  if (cutOff_ > 0) {
    // The sequence the last piece cut off, completed from this one.
    const std::size_t taken = std::min<std::size_t>(bytes.size(), 4 - cutOff_);
    joined.assign(held_, cutOff_);
    joined.append(bytes.substr(0, taken));
    const std::size_t stillCut = cutOffUtf8(joined);
    // Still incomplete means at most 3 bytes joined, so this piece was used up entirely and
    // nothing of it is lost by returning.
    if (stillCut == joined.size()) {
      std::memcpy(held_, joined.data(), joined.size());
      cutOff_ = joined.size();
      return;
    }
    const Utf8Character read = readSequence(joined);
    if (!read.valid || read.length <= cutOff_) {
      valid_ = false;
      return;
    }
    beyondAscii_ = true;
    // The held bytes were already taken from earlier pieces. With E2 82 held and AC 41 arriving,
    // the sequence is 3 long, so one byte goes and 41 remains.
    bytes.remove_prefix(read.length - cutOff_);
    cutOff_ = 0;
  }
  const std::size_t cut = cutOffUtf8(bytes);
  std::string_view whole = bytes.substr(0, bytes.size() - cut);
  while (!whole.empty()) {
    const auto first = static_cast<uint8_t>(whole[0]);
    if (first < 0x80) {
      whole.remove_prefix(1);
      continue;
    }
    // readSequence rather than readUtf8: U+0080 to U+009F count as valid text here, though a
    // console shows their bytes as glyphs.
    const Utf8Character read = readSequence(whole);
    if (!read.valid) {
      valid_ = false;
      return;
    }
    beyondAscii_ = true;
    whole.remove_prefix(read.length);
  }
  // At most 3 bytes are cut off, so they fit; a cut of 0 clears what was held.
  std::memcpy(held_, bytes.data() + bytes.size() - cut, cut);
  cutOff_ = cut;
}

// The text is judged as complete, so one that ends in the middle of a sequence is not UTF-8.
bool isUtf8Text(std::string_view bytes) {
  Utf8Judge judge;
  judge.feed(bytes);
  return judge.isUtf8Text();
}

// Takes the shortest form for the value, without checking for surrogates or the upper limit.
// U+20AC falls in the three-byte case and becomes E2 82 AC.
void appendUtf8(std::string& out, char32_t character) {
  if (character < 0x80) {
    out += static_cast<char>(character);
  } else if (character < 0x800) {
    out += static_cast<char>(0xC0 | (character >> 6));
    out += static_cast<char>(0x80 | (character & 0x3F));
  } else if (character < 0x10000) {
    out += static_cast<char>(0xE0 | (character >> 12));
    out += static_cast<char>(0x80 | ((character >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (character & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (character >> 18));
    out += static_cast<char>(0x80 | ((character >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((character >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (character & 0x3F));
  }
}

}  // namespace zopl
