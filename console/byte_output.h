// ByteOutput: output as a stream of bytes, held back until flushed, and its first failure.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>
#include <utility>

namespace zopl {

// Raw output is held back and written in blocks of this many bytes.
inline constexpr std::size_t rawOutputBlock = 1 << 16;

// Output as bytes passed through unchanged: a file, a pipe, a host's own
// console, and a screen too small to draw on. Every device is one, since
// what it holds back is pushed out by flush().
class ByteOutput {
 public:
  virtual ~ByteOutput() = default;

  // Bytes passed through unchanged. False when the write failed; the caller
  // drops the rest of that write.
  virtual bool writeRaw(std::string_view bytes) = 0;
  // The bytes and then the line end, as two writeRaw calls would write
  // them; an output that buffers may take both at once.
  virtual bool writeRawLine(std::string_view bytes) {
    if (!bytes.empty() && !writeRaw(bytes)) return false;
    return writeRaw(lineEnd());
  }
  // The line end of the bytes: "\r\n", as the system writes it, unless a
  // host asked for "\n" alone and the output can.
  virtual std::string_view lineEnd() const { return "\r\n"; }
  virtual void useLineFeeds(bool) {}
  // A clear asked of bytes: nothing to blank, but an output that stands for
  // a host's own screen tells it.
  virtual void clearStream() {}
  // Pushes out whatever is held back (buffered bytes, or the screen model of
  // a terminal). Called before every wait and keyboard entry.
  virtual void flush() {}
  // A line of the host's own for the program's standard error (a trace),
  // pushed out with the output and in order with it where they meet; false
  // when there is no such stream apart from the output, and the line is to
  // be printed there. `lineOpen`: the output's last line has no line end
  // yet. A failed write is an output error.
  virtual bool writeAside(std::string_view, bool /*lineOpen*/) { return false; }

  // The system's error (errno) of the first write of output that failed; 0
  // while every write went out. Later output is dropped.
  int outputError() const { return outputError_; }
  // Told once, at that first failure, from the write that failed.
  void onOutputError(std::function<void(int error)> handler) {
    outputErrorHandler_ = std::move(handler);
  }

 protected:
  // For an output whose write failed; only the first failure counts.
  void noteOutputError(int error) {
    if (outputError_ != 0) return;
    outputError_ = error != 0 ? error : 5;  // EIO where the system gave no number
    if (outputErrorHandler_) outputErrorHandler_(outputError_);
  }

 private:
  int outputError_ = 0;
  std::function<void(int error)> outputErrorHandler_;
};

}  // namespace zopl
