// Process signals while a device holds them, and HeldOutput, the output they push out.
#pragma once

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>

#include "runtime/byte_copy.h"

namespace zopl {

// How the program sits among the signals of a Unix process. While a console
// device holds them (holdProcessSignals), every signal whose default action
// ends the program first pushes out the output held back, puts the terminal
// back (its saved mode, the hand-back sequence when it was drawn on) and then
// takes its default action. Ctrl+Z puts the terminal back before the stop and
// takes it again on the continue, asking for a full repaint. SIGPIPE is
// ignored, so that a reader that goes away only ends the output. A signal the
// program was started ignoring, or one a host handles itself, stays as it is.
// Everything a handler touches is set up before and is read with
// async-signal-safe calls only.

// Installs the handlers, and a stack for them where the thread has none, at
// the first hold; the last release puts back what was there before, except
// where the program has put a handler of its own in the meantime.
void holdProcessSignals();
void releaseProcessSignals();

// The terminal's mode as found and the raw mode the program runs it in; a
// handler restores the first, a continue sets the second again.
void noteRawMode(const termios& original, const termios& raw);
void noteCookedMode();
// Whether the terminal on standard output is being drawn on, so that a
// handler writes the hand-back sequence.
void noteDrawing(bool drawing);

// A resize and a continue write a byte to `fd` (-1: none), so that a wait
// blocked for input ends and draws it.
void wakeOnSignals(int fd);

// Whether the terminal changed size, or the program was continued after a
// stop, since the last call; each is cleared by reading.
bool takeResized();
bool takeResumed();

// SIGINT, SIGQUIT and SIGHUP are first offered to a watcher thread, which
// calls the control handler, by a byte on `fd` ('i', 'b' or 'h'); -1: none,
// and they end the program at once. endFromWatcher() ends the program by
// `signalNumber` on the main thread, as the handler would have.
void routeControlSignals(int fd);
void endFromWatcher(int signalNumber);

// Ends the program by `signalNumber` from ordinary code, as its handler
// would: held output pushed out, the terminal put back. A signal the program
// ignores ends it with status 128 + the number instead.
[[noreturn]] void endProgram(int signalNumber);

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
  bool hold(std::string_view bytes) {
    const auto end = static_cast<std::size_t>(end_);
    if (failed_ || bytes.size() > capacity_ - end) return holdInPieces(bytes);
    copyBytes(bytes_.get() + end, bytes.data(), bytes.size());
    // Published only once copied, for a handler that comes in between.
    end_ = static_cast<sig_atomic_t>(end + bytes.size());
    return true;
  }
  // hold of the bytes and then the line end ("\r\n", or "\n" alone), in
  // one copy when they fit. (Inline: a script's print of a line to a file
  // or pipe comes here.)
  bool holdLine(std::string_view bytes, bool lineFeedOnly = false) {
    const auto end = static_cast<std::size_t>(end_);
    if (failed_ || bytes.size() + 2 > capacity_ - end) {
      return hold(bytes) && hold(lineFeedOnly ? "\n" : "\r\n");
    }
    char* to = bytes_.get() + end;
    copyBytes(to, bytes.data(), bytes.size());
    to += bytes.size();
    if (!lineFeedOnly) *to++ = '\r';
    *to++ = '\n';
    // Published only once copied, as in hold.
    end_ = static_cast<sig_atomic_t>(to - bytes_.get());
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

  std::unique_ptr<char[]> bytes_;
  std::size_t capacity_;
  int fd_;
  // Bytes [start_, end_) are held. A handler that interrupts hold() sees only
  // what was copied in whole; the ordinary push-out keeps the handlers off.
  volatile sig_atomic_t start_ = 0;
  volatile sig_atomic_t end_ = 0;
  bool failed_ = false;
  int error_ = 0;
  bool takesWholeBlocks_ = false;
};

}  // namespace zopl
