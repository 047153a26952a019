// ConsoleWriter: print and cls drawn on a screen, or written as bytes when the output has none.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/code_page.h"
#include "console/console_device.h"
#include "runtime/text.h"

namespace zopl {

// The mode of a clear that was given no mode; "cls" passes it.
inline constexpr int32_t clearDefaultMode = static_cast<int32_t>(0xFFFF0000);

// The flags of printText: bit 0 or bit 2 ends the line with "\r\n"; bit 1,
// without either, moves on to the next print zone. No flag leaves the line open.
inline constexpr int32_t printNoLineEnd = 0;
inline constexpr int32_t printLineEnd = 1;
inline constexpr int32_t printNextZone = 2;
// A second bit that asks for the line end as bit 0 does; nothing here sets it.
inline constexpr int32_t printLineEndAlias = 4;

constexpr bool printEndsLine(int32_t flags) {
  return (flags & (printLineEnd | printLineEndAlias)) != 0;
}

// Bit 3 of the writeConsole flags: act even when the run is empty, so that an
// owed line feed is performed and the cursor settled without writing.
inline constexpr uint32_t writeEvenIfEmpty = 8;

// The tone of a bell byte, which the line editor sounds too.
inline constexpr int bellFrequency = 1000;
inline constexpr int bellMilliseconds = 250;

// The part of the screen buffer the writer draws on: every column of the
// buffer and the rows of the console window, inclusive. All 0 when the output
// is not a console.
struct ConsoleArea {
  int16_t left = 0;
  int16_t top = 0;
  int16_t right = 0;
  int16_t bottom = 0;
  friend bool operator==(const ConsoleArea&, const ConsoleArea&) = default;
};

// The rows output scrolls within: from `top`, `height` rows. The height is
// fixed at first use; the top follows the window.
struct OutputRegion {
  int32_t top = 0;
  int32_t height = 0;
};

// The terminal model of the console: places text into the device's screen as
// character cells, interprets bell, backspace, tab, line feed and carriage
// return itself, wraps at the right edge and scrolls within the window. A
// device without a screen, and a screen too small to draw on, takes the
// bytes unchanged as a byte output.
class ConsoleWriter {
 public:
  explicit ConsoleWriter(ConsoleDevice& device);

  // Writes a run of bytes; flags bit 3 (writeEvenIfEmpty) acts on an empty run.
  void writeConsole(std::string_view bytes, uint32_t flags);
  // The one way a print reaches the console: the bytes, then "\r\n" when
  // printEndsLine(flags), or else the advance to the next print zone for
  // bit 1. Inline for the common prints to a byte stream: a line, whose line
  // end leaves the column at 0 whatever the bytes held, so that the bytes and
  // the line end go out together in one call to the device and are not
  // counted; and bytes alone, which pass unchanged and are counted.
  void printText(std::string_view bytes, int32_t flags) {
    if (stream_ != nullptr) {
      if (printEndsLine(flags)) {
        columnCounter_ = 0;
        stream_->writeRawLine(bytes);
        return;
      }
      if (flags == printNoLineEnd) {
        if (!bytes.empty()) stream_->writeRaw(bytes);
        countColumns(bytes);
        return;
      }
    }
    printCounted(bytes, flags);
  }
  // clearDefaultMode and 2 clear the output region, 1 nothing, any other mode
  // every row of the console area.
  void clearScreen(int32_t mode);

  // True when the output is not a screen but a file, a pipe or a screen too
  // small to draw on (the area is degenerate): the bytes pass unchanged.
  bool isByteStream();
  // The screen drawn on; none while the output is written as bytes.
  Screen* screen();

  const ConsoleArea& area();
  // Captures the area again, as after a write: for a caller that knows the
  // console changed size since.
  void refreshArea();
  const OutputRegion& region();
  bool pendingLineFeed() const { return pendingLineFeed_; }
  // The cursor's place in reading order, row * area width + column, and one
  // past the bottom right cell while a line feed is owed; none when the
  // screen cannot be read.
  std::optional<int64_t> cursorPlace();
  // The area's width in cells, at least 1.
  int64_t areaWidth();
  // Puts the cursor at a place counted as cursorPlace counts, for a caller
  // that draws on its own (the line editor). An owed line feed is given up:
  // the cursor no longer stands where the last write left it. The start of
  // the row below the window's bottom is reached by a line end from the
  // bottom right, so that the output scrolls; then the answer is true, and
  // the place is to be read again. A place above the buffer is refused.
  bool moveCursorTo(int64_t place);
  int32_t columnCounter() const { return columnCounter_; }
  ConsoleDevice& device() { return device_; }

  // How the bytes written are read as characters: 437 unless a host asks
  // for UTF-8. A byte stream passes them unchanged either way.
  ConsoleCodePage codePage() const { return codePage_; }
  void setCodePage(ConsoleCodePage codePage) { codePage_ = codePage; }

 private:
  struct Drawing;

  void printCounted(std::string_view bytes, int32_t flags);
  void setUp();
  bool captureArea(ScreenInfo& info);
  bool regionMatchesWindow() const;
  int32_t regionBottom(const Drawing& drawing) const;

  Drawing beginDrawing();
  void performOwedLineFeed(Drawing& drawing);
  void processByte(Drawing& drawing, char byte);
  void gather(Drawing& drawing, char byte);
  void placeGathered(Drawing& drawing);
  // The gathered bytes as UTF-8; `keepCutOff`: a sequence their end cut off
  // stays gathered, to be completed by the bytes that follow.
  void placeCharacters(Drawing& drawing, bool keepCutOff);
  void placeSegment(Drawing& drawing);
  void joinMark(Drawing& drawing, char32_t mark);
  void finishDrawing(Drawing& drawing);
  // Scrolls by as many rows as the cursor lies below the output region.
  void scrollIntoRegion(Drawing& drawing);
  void scroll(Drawing& drawing, int32_t rows);
  void blankRows(int32_t top, int32_t bottom, int32_t width, uint16_t attribute);

  void setCursorCell(int64_t column, int64_t row);

  void writeCounted(std::string_view bytes);
  void countColumns(std::string_view bytes);
  void advanceToZone();

  ConsoleDevice& device_;
  bool isSetUp_ = false;
  // The device's screen at the last capture of the area; none for a stream.
  Screen* screen_ = nullptr;
  // Set up, and the area degenerate: the device as the byte output written to.
  ByteOutput* stream_ = nullptr;
  ConsoleArea area_;
  OutputRegion region_;
  bool pendingLineFeed_ = false;
  int32_t columnCounter_ = 0;
  // Buffer width at the last capture, 0 when the query failed.
  int32_t consoleWidth_ = 0;
  // The width taken with the first columnCounter value, for the zone wrap.
  int32_t zoneWidth_ = 0;
  ConsoleCodePage codePage_ = ConsoleCodePage::cp437;
  // The cells of a UTF-8 row being built, and where they go.
  std::vector<ScreenCell> segment_;
  CellPosition segmentAt_;
  // The character placed last, while the cursor stands right after it: a
  // mark that comes next joins it. Cleared by whatever moves the cursor.
  struct Joinable {
    CellPosition at;
    ScreenCell cells[2];
    int32_t count = 0;
    CellPosition cursorAfter;
  };
  std::optional<Joinable> joinable_;
};

}  // namespace zopl
