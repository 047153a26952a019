// NamePrefetch: the names of lines ahead asked of a large scope before they run.
#include "engine/name_prefetch.h"

#include <algorithm>
#include <bit>

#include "engine/scope.h"
#include "runtime/byte_words.h"

namespace zopl {
namespace {

// An index this large no longer stays in the nearer caches beside the rest
// of a run.
constexpr std::size_t largeIndexBytes = std::size_t{256} * 1024;

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// A name as a lookup takes it: without the ";" or "," that may follow.
uint32_t lookupHash(const char* start, const char* end) {
  std::string_view token(start, static_cast<std::size_t>(end - start));
  if (!token.empty() && (token.back() == ';' || token.back() == ',')) token.remove_suffix(1);
  return nameHash(token);
}

// The lines looked at lie in the reader's buffer, which keeps room behind
// its bytes: a look at sixteen bytes may read past the end of a line or of
// the bytes, and the answer stops at `end`.

// The first `byte` from `p` on, or `end`.
const char* firstOrEnd(const char* p, const char* end, char byte) {
  if constexpr (sixteenAtOnce) {
    for (; p < end; p += 16) {
      const uint32_t found = sixteenEqualTo(p, byte);
      if (found != 0) return std::min(end, p + std::countr_zero(found));
    }
    return end;
  } else {
    while (p != end && *p != byte) ++p;
    return p;
  }
}

// Just after the last blank before `end`, or `start`.
const char* afterLastBlank(const char* start, const char* end) {
  if constexpr (sixteenAtOnce) {
    for (; end - start >= 16; end -= 16) {
      const uint32_t found = sixteenEqualTo(end - 16, ' ');
      if (found != 0) return end - 16 + std::bit_width(found);
    }
  }
  while (end != start && end[-1] != ' ') --end;
  return end;
}

bool startsName(char c) {
  return c != '"' && c != '\'' && c != '=' && c != ' ' && !isDigit(c);
}

}  // namespace

uint32_t NamePrefetch::namesOfLine(std::string_view line, uint32_t (&hashes)[namesPerLine]) {
  const char* const start = line.data();
  const char* end = start + line.size();
  if (end != start && end[-1] == '\r') --end;
  if (end - start < 5) return 0;
  const char first = static_cast<char>(*start | 0x20);
  const bool declares = first == 'd' && start[3] == ' ';
  if (!declares && first != 'p') return 0;
  uint32_t count = 0;
  if (declares && startsName(start[4])) {
    const char* nameEnd = firstOrEnd(start + 4, end, ' ');
    hashes[count++] = lookupHash(start + 4, nameEnd);
    if (nameEnd == end) return count;
  }
  // A quoted last item is seen from its end.
  if (end[-1] == '"') return count;
  const char* last = afterLastBlank(start, end);
  if (last != start && last != end && startsName(*last)) hashes[count++] = lookupHash(last, end);
  return count;
}

void NamePrefetch::checkIndex(Scope& scope) {
  batchesToCheck_ = checkInterval;
  const bool fewNames = active_ && linesSeen_ != 0 && uint64_t{namesSeen_} * 2 < linesSeen_;
  linesSeen_ = 0;
  namesSeen_ = 0;
  active_ = false;
  if (scope.indexBytes() < largeIndexBytes) {
    intervalsToRest_ = 0;
    return;
  }
  if (fewNames) intervalsToRest_ = intervalsAtRest;
  if (intervalsToRest_ != 0) {
    --intervalsToRest_;
    return;
  }
  active_ = true;
}

void NamePrefetch::lookAhead(Scope& scope, std::string_view unread, int64_t offset) {
  // Behind the step (at the start, after a line read some other way):
  // looking ahead starts again from the line the step takes next.
  const bool inStep = scannedTo_ >= offset &&
                      scannedTo_ - offset <= static_cast<int64_t>(unread.size()) &&
                      scanned_ >= taken_ && scanned_ <= taken_ + bucketDistance + batchLines;
  if (!inStep) {
    scannedTo_ = offset;
    scanned_ = taken_;
  }
  const uint64_t firstNew = scanned_;
  std::size_t at = static_cast<std::size_t>(scannedTo_ - offset);
  while (scanned_ < taken_ + bucketDistance + batchLines) {
    const char* const bytesEnd = unread.data() + unread.size();
    const char* const lineFeed = firstOrEnd(unread.data() + at, bytesEnd, '\n');
    if (lineFeed == bytesEnd) break;
    const auto lineEnd = static_cast<std::size_t>(lineFeed - unread.data());
    LineNames& names = ring_[scanned_ % ringSize];
    names.count = namesOfLine(unread.substr(at, lineEnd - at), names.hashes);
    namesSeen_ += names.count;
    at = lineEnd + 1;
    ++scanned_;
  }
  linesSeen_ += static_cast<uint32_t>(scanned_ - firstNew);
  scannedTo_ = offset + static_cast<int64_t>(at);
  uint32_t buckets[(bucketDistance + batchLines) * namesPerLine];
  std::size_t bucketCount = 0;
  for (uint64_t line = firstNew; line < scanned_; ++line) {
    const LineNames& names = ring_[line % ringSize];
    // Both hashes whatever the count, which no copy of a run-time length needs.
    buckets[bucketCount] = names.hashes[0];
    buckets[bucketCount + 1] = names.hashes[1];
    bucketCount += names.count;
  }
  // The lines whose buckets an earlier batch asked for: a bucket asked
  // for just now would be waited on.
  uint32_t entries[batchLines * namesPerLine];
  std::size_t entryCount = 0;
  const uint64_t entriesEnd = std::min(firstNew, taken_ + entryDistance + batchLines);
  for (uint64_t line = taken_ + entryDistance; line < entriesEnd; ++line) {
    const LineNames& names = ring_[line % ringSize];
    entries[entryCount] = names.hashes[0];
    entries[entryCount + 1] = names.hashes[1];
    entryCount += names.count;
  }
  if (bucketCount + entryCount != 0) scope.prefetchNames(buckets, bucketCount, entries, entryCount);
}

}  // namespace zopl
