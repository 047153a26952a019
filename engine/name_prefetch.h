// NamePrefetch: the names of lines ahead asked of a large scope before they run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zopl {

class Scope;

// Looks ahead of the step in the lines the file reader holds already and
// asks the scope for the names they will look up, some lines before they
// run: the waits on memory of a large index then overlap instead of coming
// one after another. Every eighth line, the index buckets of the names of
// the lines 24 to 31 ahead are asked for, and the entries of those 8 to 15
// ahead, whose buckets came in by then to say where they lie. Only a hint:
// what a line does is never read from here, and a line misread costs a
// fetch. Small indexes, which the caches hold, are left alone, at the cost
// of one count a line; so are the lines of a script that looks up fewer
// names than one every second line, where the cost of reading each line
// twice is more than the waits it saves while the index lies in the
// last-level cache: such a script is looked at again for one interval in
// eight.
class NamePrefetch {
 public:
  // After the step has taken a line from the file: `unread(offset)` gives
  // what the reader holds past it and sets the file offset of its first
  // byte; FileTable::textRoom bytes past its end must be readable too.
  template <typename Unread>
  void lineTaken(Scope& scope, Unread unread) {
    if (--linesToBatch_ != 0) return;
    linesToBatch_ = batchLines;
    taken_ += batchLines;
    if (--batchesToCheck_ == 0) checkIndex(scope);
    if (!active_) return;
    int64_t offset = 0;
    const std::string_view bytes = unread(offset);
    lookAhead(scope, bytes, offset);
  }
  // Whether the lines being taken are looked ahead in.
  bool looksAhead() const { return active_; }

  static constexpr std::size_t namesPerLine = 2;
  // The hashes (nameHash) of the names a line is likely to look up, read
  // the short way from its two ends: the name of a "dim" and its value when
  // that is no number, the last item of a "print" when it is not quoted; how
  // many. Any other line gives none. The line lies in the reader's bytes:
  // FileTable::textRoom bytes past its end must be readable.
  static uint32_t namesOfLine(std::string_view line, uint32_t (&hashes)[namesPerLine]);

 private:
  static constexpr uint64_t batchLines = 8;
  // Buckets are asked for from this many lines ahead, entries from a third
  // as many: the bucket has to be there by then, or the request waits for it.
  static constexpr uint64_t bucketDistance = 3 * batchLines;
  static constexpr uint64_t entryDistance = batchLines;
  static constexpr std::size_t ringSize = 64;
  // How often the size of the index is looked at, in batches.
  static constexpr uint32_t checkInterval = 512;
  // The intervals a script of few names goes without looking ahead.
  static constexpr uint32_t intervalsAtRest = 7;

  struct LineNames {
    uint32_t hashes[namesPerLine];
    uint32_t count;
  };

  void checkIndex(Scope& scope);
  void lookAhead(Scope& scope, std::string_view unread, int64_t offset);

  LineNames ring_[ringSize] = {};
  // Lines taken by the step as of the last batch; the line after them, the
  // first the reader holds then, is line `taken_`, counted from 0.
  uint64_t taken_ = 0;
  uint64_t scanned_ = 0;   // the lines before this one have been looked at
  int64_t scannedTo_ = 0;  // the file offset past the last line looked at
  uint64_t linesToBatch_ = batchLines;
  uint32_t batchesToCheck_ = 1;
  uint32_t intervalsToRest_ = 0;
  // Of the lines looked at since the last check, and the names they gave.
  uint32_t linesSeen_ = 0;
  uint32_t namesSeen_ = 0;
  bool active_ = false;
};

}  // namespace zopl
