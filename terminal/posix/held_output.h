// HeldOutput: output held back in one block that a signal handler can push out too.
#pragma once

#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <memory>
#include <string_view>

#include "runtime/byte_words.h"

namespace zopl {

// Output held back for standard output (or standard error) in one block
// that a signal handler can push out too, so that nothing printed is lost
// when a signal ends the program. One for each stream at a time is seen by
// the handlers: the newest.
class HeldOutput {
 public:
  explicit HeldOutput(std::size_t capacity, int fd = STDOUT_FILENO);
  ~HeldOutput();
  HeldOutput(const HeldOutput&) = delete;
  HeldOutput& operator=(const HeldOutput&) = delete;

  // Holds the bytes, pushing out what is held when they do not fit; false
  // once a write failed, and later output is dropped. (Inline for bytes
  // that fit, as most do.)
  [[gnu::always_inline]] bool hold(std::string_view bytes) {
    const std::size_t end = end_.load(std::memory_order_relaxed);
    if (failed_ || bytes.size() > capacity_ - end) return holdInPieces(bytes);
    copyBytes(bytes_.get() + end, bytes.data(), bytes.size());
    end_.store(end + bytes.size(), std::memory_order_release);
    return true;
  }
  // hold of the bytes and then the line end ("\r\n", or "\n" alone), in
  // one copy when they fit. (Inline: a script's print of a line to a file
  // or pipe comes here.)
  [[gnu::always_inline]] bool holdLine(std::string_view bytes, bool lineFeedOnly = false) {
    const std::size_t end = end_.load(std::memory_order_relaxed);
    if (failed_ || bytes.size() + 2 > capacity_ - end) {
      return hold(bytes) && hold(lineFeedOnly ? "\n" : "\r\n");
    }
    char* to = bytes_.get() + end;
    copyBytes(to, bytes.data(), bytes.size());
    to += bytes.size();
    if (!lineFeedOnly) *to++ = '\r';
    *to++ = '\n';
    end_.store(static_cast<std::size_t>(to - bytes_.get()), std::memory_order_release);
    return true;
  }
  bool pushOut();
  std::size_t size() const;
  // The system's error of the write that failed; 0 while none has.
  int error() const { return error_; }
  // Whether the stream is a file or a device that takes a whole block at
  // once without keeping a writer waiting (/dev/null): no terminal, pipe or socket.
  bool takesWholeBlocks() const { return takesWholeBlocks_; }

  // From a signal handler: writes what is held, without a lock or an
  // allocation.
  void pushOutNow();

 private:
  bool holdInPieces(std::string_view bytes);
  bool readyForBytes();
  void fail(int error);
  void empty();

  std::unique_ptr<char[]> bytes_;
  std::size_t capacity_;
  int fd_;
  // Bytes [start_, end_) are held. hold() copies the bytes in first and then
  // publishes the new end with a release store; a handler (on this thread, or
  // on the watcher's when it ends the program) loads the end with acquire,
  // so every byte it writes was copied in whole. The ordinary push-out holds
  // the signals off around each write and books it before they come again.
  // Lock-free, which is what lets a handler touch them.
  std::atomic<std::size_t> start_{0};
  std::atomic<std::size_t> end_{0};
  static_assert(std::atomic<std::size_t>::is_always_lock_free);
  bool failed_ = false;
  int error_ = 0;
  bool takesWholeBlocks_ = false;
};

// From a signal handler: pushes out what every stream's newest held output
// holds, standard error's first, with async-signal-safe calls only.
void pushOutEveryHeldOutput();

}  // namespace zopl
