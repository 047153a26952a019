// FileTable: the script files a run opens, read in text mode by our own reader.
#include "engine/file_table.h"

#include "runtime/byte_words.h"
#include "runtime/standard_streams.h"

#include <atomic>
#include <bit>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <new>
#include <system_error>

namespace zopl {

namespace {

// Bytes past the end of the data that a search may read, and disregard: the
// buffer is that much longer than it is ever filled.
constexpr std::size_t searchOverhang = FileTable::textRoom;

// The count of bytes before the first the text mode acts on or a line ends
// at (LF, CR and 0x1A), at most `room`; 16 bytes a test where the processor
// can. The `searchOverhang` bytes after `room` must be readable.
std::size_t plainRun(const char* from, std::size_t room) {
  for (std::size_t at = 0; at < room; at += 16) {
    const uint32_t found = sixteenEqualTo(from + at, '\n', '\r', '\x1a');
    if (found != 0) return std::min(room, at + static_cast<std::size_t>(std::countr_zero(found)));
  }
  return room;
}

}  // namespace

// Reads a file in blocks and delivers its bytes in text mode, the same on
// every platform: CR LF comes out as LF, a CR on its own stays, and a byte
// 0x1A ends the data as if the file stopped there.
class TextFileReader {
 public:
  static constexpr std::size_t bufferSize = 65536;

  explicit TextFileReader(std::FILE* file)
      : file_(file), buffer_(new char[bufferSize + searchOverhang]()), data_(buffer_.get()) {}
  // The bytes of a file held in memory, read as the file would be: they are
  // the buffer itself, taken whole at the first read, with no copy.
  explicit TextFileReader(std::string bytes) : file_(nullptr), bytes_(std::move(bytes)) {
    length_ = static_cast<int64_t>(bytes_.size());
    // The room a search may read past the end (no copy where the bytes came
    // with room for it).
    bytes_.append(searchOverhang, '\0');
    data_ = bytes_.data();
  }
  ~TextFileReader() {
    if (file_ != nullptr) std::fclose(file_);
  }
  TextFileReader(const TextFileReader&) = delete;
  TextFileReader& operator=(const TextFileReader&) = delete;

  // Reads the first block. False when that read fails: a name that opens but
  // has no bytes to give, a directory for one.
  bool startReading() {
    refill();
    return !readFailed_;
  }

  void setLength(int64_t length) { length_ = length; }
  // Whether the data ended before the end of the file: at a byte 0x1A, or
  // at a read that failed.
  bool endedEarly() const { return endedAtByte_ || readFailed_; }

  // The end indicator, set by a read that ran into the end of the data, or
  // the position at or past the length measured at open.
  bool atEnd() const {
    return endIndicator_.load(std::memory_order_relaxed) ||
           position_.load(std::memory_order_relaxed) >= length_;
  }

  // Appends up to `limit` bytes to `piece`, stopping after the first LF; the count delivered.
  std::size_t readPiece(std::string& piece, std::size_t limit);
  // The common line, taken in one go: it lies whole in the buffer, ends in LF
  // or CR LF within the first `limit` bytes delivered and holds no other byte
  // the text mode acts on. Its bytes without the line end replace `line`;
  // false, with nothing read, for any other line.
  // (Inline in the line reads: most lines come this way.)
  [[gnu::always_inline]] inline bool takeWholeLine(std::string& line, std::size_t limit);
  // The bytes read from the file but not yet delivered, and the file offset
  // of the first of them.
  std::string_view unreadBytes(int64_t& offset) const {
    offset = consumed_;
    return {data_ + next_, end_ - next_};
  }

 private:
  bool refill();
  bool takeBytes();

  std::FILE* file_;
  std::string bytes_;  // the data itself when there is no file, and the overhang
  bool bytesTaken_ = false;
  std::unique_ptr<char[]> buffer_;  // a file's blocks
  char* data_;                      // the bytes being delivered: the buffer, or bytes_
  std::size_t next_ = 0;
  std::size_t end_ = 0;
  int64_t length_ = 0;
  int64_t consumed_ = 0;  // file offset of the next byte to deliver
  bool dataEnded_ = false;
  bool readFailed_ = false;
  bool endedAtByte_ = false;  // a byte 0x1A ended the data
  // Published copies of the reader's state: the end-of-file test runs
  // outside the Script's lock while another thread may be reading a line.
  std::atomic<int64_t> position_{0};
  std::atomic<bool> endIndicator_{false};
};

// Reads the next block behind whatever is left unread (at most the CR whose
// partner is awaited). False when no byte came.
bool TextFileReader::refill() {
  if (dataEnded_) return false;
  if (file_ == nullptr) return takeBytes();
  std::size_t kept = end_ - next_;
  if (kept > 0) std::memmove(data_, data_ + next_, kept);
  next_ = 0;
  end_ = kept;
  std::size_t got = std::fread(data_ + kept, 1, bufferSize - kept, file_);
  end_ += got;
  if (got == 0) {
    // A failed read ends the data too, so a broken file cannot give empty lines for ever.
    dataEnded_ = true;
    readFailed_ = file_ != nullptr && std::ferror(file_) != 0;
  }
  return got > 0;
}

// Bytes in memory are one block, delivered whole at the first read.
bool TextFileReader::takeBytes() {
  if (!bytesTaken_ && length_ > 0) {
    bytesTaken_ = true;
    next_ = 0;
    end_ = static_cast<std::size_t>(length_);
    return true;
  }
  dataEnded_ = true;
  return false;
}

std::size_t TextFileReader::readPiece(std::string& piece, std::size_t limit) {
  std::size_t count = 0;
  while (count < limit) {
    if (next_ == end_ && !refill()) {
      endIndicator_.store(true, std::memory_order_relaxed);
      break;
    }
    const char* from = data_ + next_;
    std::size_t room = std::min(limit - count, end_ - next_);
    std::size_t plain = plainRun(from, room);
    piece.append(from, plain);
    count += plain;
    next_ += plain;
    consumed_ += static_cast<int64_t>(plain);
    if (plain == room) continue;

    char special = from[plain];
    if (special == '\x1a') {
      dataEnded_ = true;
      endedAtByte_ = true;
      endIndicator_.store(true, std::memory_order_relaxed);
      break;
    }
    if (special == '\r') {
      if (next_ + 1 == end_) refill();
      bool pair = next_ + 1 < end_ && data_[next_ + 1] == '\n';
      piece.push_back(pair ? '\n' : '\r');
      ++count;
      next_ += pair ? 2 : 1;
      consumed_ += pair ? 2 : 1;
      if (pair) break;
      continue;
    }
    piece.push_back('\n');
    ++count;
    ++next_;
    ++consumed_;
    break;
  }
  position_.store(consumed_, std::memory_order_relaxed);
  return count;
}

inline bool TextFileReader::takeWholeLine(std::string& line, std::size_t limit) {
  const char* from = data_ + next_;
  const std::size_t room = std::min(limit, end_ - next_);
  const std::size_t plain = plainRun(from, room);
  if (plain == room) return false;
  std::size_t ending = 0;
  if (from[plain] == '\n') {
    ending = 1;
  } else if (from[plain] == '\r' && next_ + plain + 1 < end_ && from[plain + 1] == '\n') {
    ending = 2;
  } else {
    return false;
  }
  // The buffer is no part of `line`, so its bytes are copied over whatever
  // the line held, which a resize within the line's storage only shortens
  // or lengthens.
  line.resize(plain);
  copyBytes(line.data(), from, plain);
  next_ += plain + ending;
  consumed_ += static_cast<int64_t>(plain + ending);
  position_.store(consumed_, std::memory_order_relaxed);
  return true;
}

FileTable::FileTable(std::size_t lineLimit) : lineLimit_(lineLimit) {}

FileTable::~FileTable() = default;

TextFileReader* FileTable::reader(int number) const {
  // One comparison: the numbers are ints, so the table holds at most INT_MAX
  // slots, and 0 and the negative numbers wrap round to an index past them.
  const std::size_t index = static_cast<std::size_t>(static_cast<unsigned>(number) - 1);
  return index < slots_.size() ? slots_[index].get() : nullptr;
}

int FileTable::freeFileNumber() const {
  std::size_t index = 0;
  while (index < slots_.size() && slots_[index]) ++index;
  return index < INT_MAX ? static_cast<int>(index + 1) : 0;
}

int FileTable::openInputFile(const Text& name, int number) {
  OpenFailure ignored;
  return openInputFile(name, number, ignored);
}

int FileTable::openInputFile(const Text& name, int number, OpenFailure& failure) {
  return openPath(name, nativeFileName(name), number, failure);
}

int FileTable::openExactly(const Text& name, int number, OpenFailure& failure) {
  return openPath(name, name.str(), number, failure);
}

int FileTable::openPath(const Text& name, const std::string& path, int number,
                        OpenFailure& failure) {
  if (number < 1 || reader(number) != nullptr) {
    failure = {EBADF, "no free file number"};
    return 1;
  }
  openAttempted_ = true;
  // A zero byte would cut the name short and open some other file.
  if (name.view().find('\0') != std::string_view::npos) {
    failure = {ENOENT, std::strerror(ENOENT)};
    return 2;
  }
  keepStandardStreamsOpen();
  int64_t length = 0;
  std::FILE* file = openRegularFile(path, length, failure);
  if (file == nullptr) return 2;
  // The reader buffers on its own; the stream passes its blocks straight through.
  std::setvbuf(file, nullptr, _IONBF, 0);
  auto opened = std::make_unique<TextFileReader>(file);
  if (!opened->startReading()) {
    const int error = errno != 0 ? errno : EIO;
    failure = {error, std::strerror(error), true};
    return 2;
  }
  opened->setLength(length);
  return place(std::move(opened), number);
}

int FileTable::openInputText(std::string bytes, int number) {
  if (number < 1 || reader(number) != nullptr) return 1;
  openAttempted_ = true;
  auto opened = std::make_unique<TextFileReader>(std::move(bytes));
  opened->startReading();
  return place(std::move(opened), number);
}

// The table grows to hold the number.
int FileTable::place(std::unique_ptr<TextFileReader> opened, int number) {
  try {
    if (static_cast<std::size_t>(number) > slots_.size()) slots_.resize(number);
  } catch (const std::exception&) {
    return 1;  // a number too large to make room for
  }
  slots_[number - 1] = std::move(opened);
  return 0;
}

bool FileTable::endedEarly(int number) const {
  TextFileReader* open = reader(number);
  return open != nullptr && open->endedEarly();
}

bool FileTable::atEndOfFile(int number) const {
  TextFileReader* open = reader(number);
  return open == nullptr || open->atEnd();
}

std::string_view FileTable::bufferedBytes(int number, int64_t& offset) const {
  TextFileReader* open = reader(number);
  offset = 0;
  return open != nullptr ? open->unreadBytes(offset) : std::string_view();
}

// A line that lies whole in the buffer is one piece that ends in a line
// end, with nothing to trim.
inline void FileTable::readFrom(TextFileReader& open, Text& line) {
  if (!open.takeWholeLine(line.str(), pieceLimit)) readLineInPieces(open, line.str());
}

// A line is built from pieces of at most 511 bytes. A piece counts up to its
// last non-zero byte, so zero bytes that end a piece in the middle of a line
// fall away, while those before a line end stay. Each piece is read straight
// onto the end of the line and trimmed there.
int FileTable::readLine(int number, Text& line) {
  TextFileReader* open = reader(number);
  if (open == nullptr) return 1;
  readFrom(*open, line);
  return 0;
}

bool FileTable::readLineUnlessAtEnd(int number, Text& line) {
  TextFileReader* open = reader(number);
  if (open == nullptr || open->atEnd()) return false;
  readFrom(*open, line);
  return true;
}

bool FileTable::readLineUnlessAtEnd(int number, Text& line, std::size_t mostBytes) {
  TextFileReader* open = reader(number);
  if (open == nullptr || open->atEnd()) return false;
  if (open->takeWholeLine(line.str(), pieceLimit)) return true;
  std::string& bytes = line.str();
  bytes.clear();
  if (mostBytes >= lineLimit_) {
    readLineInPieces(*open, bytes);
    return true;
  }
  try {
    readPieces(*open, bytes, mostBytes);
  } catch (const std::bad_alloc&) {
    bytes.assign(mostBytes + 1, ' ');
  }
  return true;
}

// Any line: one longer than a piece, one that ends at the end of the data
// or at a byte 0x1A, one whose line end lies beyond the buffered bytes.
void FileTable::readLineInPieces(TextFileReader& open, std::string& bytes) {
  bytes.clear();
  bool ended = false;
  try {
    ended = readPieces(open, bytes, lineLimit_);
    if (ended && bytes.size() <= lineLimit_) return;
  } catch (const std::bad_alloc&) {
  }
  // Too long to hold: the rest of the line is read and dropped, and what was
  // held goes too, so that the run goes on with its memory.
  std::string().swap(bytes);
  std::string rest;
  while (!ended) {
    rest.clear();
    ended = readPieces(open, rest, 1 << 16);
  }
}

// Appends the pieces of the line to `bytes`; false when they grew past
// `limit` before the line ended. A first piece that brings nothing leaves
// the line empty, a later one leaves it with what the earlier pieces gave.
bool FileTable::readPieces(TextFileReader& open, std::string& bytes, std::size_t limit) {
  for (;;) {
    const std::size_t pieceStart = bytes.size();
    if (open.readPiece(bytes, pieceLimit) == 0) return true;
    std::size_t end = bytes.size();
    while (end > pieceStart && bytes[end - 1] == '\0') --end;
    bool ended = end > pieceStart && (bytes[end - 1] == '\n' || bytes[end - 1] == '\r');
    if (ended) {
      bool lineFeed = bytes[--end] == '\n';
      if (lineFeed && end > pieceStart && bytes[end - 1] == '\r') --end;
    }
    bytes.resize(end);
    if (ended) return true;
    if (bytes.size() > limit) return false;
  }
}

int FileTable::closeFile(int number) {
  if (number == 0) {
    if (openAttempted_) {
      openAttempted_ = false;
      slots_.clear();
    }
    return 0;
  }
  if (reader(number) == nullptr) return 1;
  slots_[number - 1].reset();
  return 0;
}

}  // namespace zopl
