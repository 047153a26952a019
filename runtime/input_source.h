// InputSource and ByteStream: where "input" reads its numbers from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>

#include "runtime/text.h"

namespace zopl {

// Where stream mode takes its bytes from: the standard input, or whatever a
// test or a host hands over.
class ByteStream {
 public:
  virtual ~ByteStream() = default;
  // Reads up to size bytes into buffer and gives the count; 0 means the stream
  // has ended (a stream that fails counts as ended).
  virtual std::size_t readSome(char* buffer, std::size_t size) = 0;
};

// Bytes held in memory, handed out at most chunk bytes per read.
class TextByteStream final : public ByteStream {
 public:
  explicit TextByteStream(std::string bytes,
                          std::size_t chunk = std::numeric_limits<std::size_t>::max())
      : bytes_(std::move(bytes)), chunk_(chunk == 0 ? 1 : chunk) {}
  std::size_t readSome(char* buffer, std::size_t size) override;
  // How often readSome was called, so that tests can see the reads are buffered.
  std::size_t readCount() const { return readCount_; }

 private:
  std::string bytes_;
  std::size_t chunk_;
  std::size_t next_ = 0;
  std::size_t readCount_ = 0;
};

// The process's standard input as a byte stream; each platform folder has its own.
std::unique_ptr<ByteStream> openStandardInput();

// The characters that readInputNumber reads: the line last entered at the
// keyboard with a read position (line mode), or a byte stream, the standard
// input by default (stream mode). One character read can be given back.
class InputSource {
 public:
  static constexpr int endOfInput = -1;

  // Line mode on this line, from its start.
  void setLine(Text line);
  // Line mode on the empty line.
  void clearLine();
  // Stream mode on the current byte stream; the standard input is opened
  // at the first call unless setStream gave another.
  void useStream();
  // Replaces the byte stream, dropping bytes read ahead from the old one; the
  // mode stays as it is.
  void setStream(std::unique_ptr<ByteStream> stream);
  bool inStreamMode() const { return streamMode_; }

  const Text& line() const { return line_; }
  int32_t position() const { return position_; }

  // The next byte (0 to 255), or endOfInput. In line mode the position does
  // not move past the end.
  int readChar();
  // The byte that the last readChar gave is read again next; nothing happens
  // when that read found the end of input.
  void giveBack();

  // Back to the state of a fresh source: line mode, the empty line, no stream.
  void reset();

 private:
  static constexpr std::size_t bufferSize = 4096;

  Text line_;
  int32_t position_ = 0;
  bool streamMode_ = false;
  bool canGiveBack_ = false;
  std::unique_ptr<ByteStream> stream_;
  // Bytes read from the stream ahead of need: [next_, end_) are still unread.
  std::unique_ptr<char[]> buffer_;
  std::size_t next_ = 0;
  std::size_t end_ = 0;
};

// Cuts the next item (at most 22 characters) from source, consumes the
// delimiter behind it, and converts it: with a point as a decimal, otherwise
// as a whole number. An empty item, and an exhausted source, give 0.
double readInputNumber(InputSource& source);

}  // namespace zopl
