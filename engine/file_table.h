// FileTable: the script files a run opens, read in text mode by our own reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/text.h"

namespace zopl {

// Delivers one open file's bytes in text mode; defined with the table.
class TextFileReader;

// The platform's spelling of a script file name: the separators written
// either way name the same file. Each platform folder defines it.
std::string nativeFileName(const Text& name);

// Why a file could not be opened: the system's error number and its message.
struct OpenFailure {
  int error = 0;
  std::string message;
  bool opened = false;  // the name opened, but its bytes could not be read
};

// Opens a regular file for reading and measures its length; anything else (a
// directory, a FIFO, a device) is refused before a read could block. None,
// with the reason in `failure`, when it cannot. Each platform folder defines it.
std::FILE* openRegularFile(const std::string& path, int64_t& length, OpenFailure& failure);

// Numbered files opened for line reading, numbered from 1 up; one table per
// run context. The table grows with the numbers in use: how many files are
// open at once is limited only by the system. Statuses are
// 0 for success, 1 for a bad number or one without an open file (or a length
// that could not be measured), 2 for a file that cannot be opened.
class FileTable {
 public:
  // The longest line a Text can hold; a longer one is skipped.
  static constexpr std::size_t longestLine = INT32_MAX;

  // `lineLimit` is for tests that skip a line too long to hold without
  // building one.
  explicit FileTable(std::size_t lineLimit = longestLine);
  // Closes every file that is still open.
  ~FileTable();
  FileTable(const FileTable&) = delete;
  FileTable& operator=(const FileTable&) = delete;

  // The lowest number from 1 up whose slot is free (0 only once every int is
  // taken). Reserves nothing.
  int freeFileNumber() const;
  // Any number from 1 up; the table grows to hold it.
  int openInputFile(const Text& name, int number);
  // openInputFile that says why an open failed.
  int openInputFile(const Text& name, int number, OpenFailure& failure);
  // As openInputFile, with the name taken byte for byte as the path.
  int openExactly(const Text& name, int number, OpenFailure& failure);
  // The bytes given, read line by line exactly as a file of those bytes,
  // in place: bytes that come with room for 16 more are never copied.
  static constexpr std::size_t textRoom = 16;
  int openInputText(std::string bytes, int number);
  // True when no more lines can be read; a number without an open file is at its end.
  bool atEndOfFile(int number) const;
  // Whether the lines ended before the file did: at a byte 0x1A, or at a
  // read that failed.
  bool endedEarly(int number) const;
  // Replaces `line` with the next line, without its line end. A line too
  // long to hold (longer than the limit, or than memory allows) reads as an
  // empty line, and reading goes on after its end.
  int readLine(int number, Text& line);
  // readLine of a file that is not at its end; false, with nothing read,
  // when atEndOfFile is true.
  bool readLineUnlessAtEnd(int number, Text& line);
  // The same, reading no further into a long line than `mostBytes` and one
  // more: a line longer than that comes back cut there (longer than
  // `mostBytes`, so that the caller sees it is past its limit), the rest of
  // it unread.
  bool readLineUnlessAtEnd(int number, Text& line, std::size_t mostBytes);
  // The bytes the next reads will deliver that are already buffered, as they
  // lie in the file (line ends and all), with the file offset of the first;
  // valid until the next read. A reader may look ahead in them, and may
  // read up to textRoom bytes past their end (what it finds there means nothing).
  std::string_view bufferedBytes(int number, int64_t& offset) const;
  // 0 closes every open file, but only once an open was attempted since the last time.
  int closeFile(int number);

 private:
  // A line is read in pieces of at most this many bytes.
  static constexpr std::size_t pieceLimit = 511;

  TextFileReader* reader(int number) const;
  int openPath(const Text& name, const std::string& path, int number, OpenFailure& failure);
  int place(std::unique_ptr<TextFileReader> opened, int number);
  void readFrom(TextFileReader& open, Text& line);
  void readLineInPieces(TextFileReader& open, std::string& bytes);
  bool readPieces(TextFileReader& open, std::string& bytes, std::size_t limit);

  // Number n in slots_[n - 1]; a slot past the end is free.
  std::vector<std::unique_ptr<TextFileReader>> slots_;
  bool openAttempted_ = false;
  std::size_t lineLimit_;
};

}  // namespace zopl
