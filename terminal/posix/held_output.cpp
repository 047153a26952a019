// HeldOutput: output held back in one block that a signal handler can push out too.
#include "terminal/posix/held_output.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "terminal/posix/standard_output.h"

namespace zopl {

namespace {

// The held output of standard output, then of standard error, that the
// handlers push out: the newest made for each, until it goes.
std::atomic<HeldOutput*> heldOutput[2] = {nullptr, nullptr};
static_assert(std::atomic<HeldOutput*>::is_always_lock_free);

std::atomic<HeldOutput*>& heldFor(int fd) {
  return heldOutput[fd == STDERR_FILENO ? 1 : 0];
}

}  // namespace

// Standard error first: a full pipe on standard output may keep the
// handler waiting, and the trace then is out already.
void pushOutEveryHeldOutput() {
  for (int slot = 1; slot >= 0; --slot) {
    if (HeldOutput* held = heldOutput[slot].load()) held->pushOutNow();
  }
}

HeldOutput::HeldOutput(std::size_t capacity, int fd)
    : bytes_(new char[capacity]), capacity_(capacity), fd_(fd) {
  struct stat status {};
  takesWholeBlocks_ = fstat(fd_, &status) == 0 &&
                      (S_ISREG(status.st_mode) || (S_ISCHR(status.st_mode) && isatty(fd_) == 0));
  heldFor(fd_).store(this);
}

HeldOutput::~HeldOutput() {
  HeldOutput* self = this;
  heldFor(fd_).compare_exchange_strong(self, nullptr);
}

// Bytes that do not fit in what is left of the block, or any after a failed write.
bool HeldOutput::holdInPieces(std::string_view bytes) {
  if (bytes.size() > capacity_ - end_.load(std::memory_order_relaxed) && pushOut() &&
      bytes.size() >= capacity_) {
    // A run as large as the whole block goes out as it is, uncopied.
    failed_ = !writeAllTo(fd_, bytes);
    if (failed_) error_ = errno != 0 ? errno : EIO;
    return !failed_;
  }
  while (!failed_ && !bytes.empty()) {
    if (end_.load(std::memory_order_relaxed) == capacity_ && !pushOut()) break;
    const std::size_t end = end_.load(std::memory_order_relaxed);
    const std::size_t taken = std::min(capacity_ - end, bytes.size());
    std::memcpy(bytes_.get() + end, bytes.data(), taken);
    end_.store(end + taken, std::memory_order_release);
    bytes.remove_prefix(taken);
  }
  return !failed_;
}

void HeldOutput::fail(int error) {
  if (!failed_) error_ = error;
  failed_ = true;
}

// The block emptied: its end first, so that a handler in between finds
// nothing held instead of the whole block again.
void HeldOutput::empty() {
  end_.store(0, std::memory_order_release);
  start_.store(0, std::memory_order_release);
}

// Each write runs with the signals held off and is booked at once, so that
// a handler never writes the same bytes again; the waits for a slow reader
// stay open to them.
bool HeldOutput::pushOut() {
  sigset_t all;
  sigfillset(&all);
  while (!failed_ &&
         start_.load(std::memory_order_acquire) < end_.load(std::memory_order_acquire)) {
    // A file takes the block without a wait; a pipe or a terminal is waited
    // for first, with the signals open, so that the write after it cannot block.
    if (!takesWholeBlocks_ && !readyForBytes()) continue;
    sigset_t before;
    pthread_sigmask(SIG_BLOCK, &all, &before);
    // What a ready pipe or terminal takes without blocking; a file takes all.
    const std::size_t step = takesWholeBlocks_ ? capacity_ : PIPE_BUF;
    const std::size_t start = start_.load(std::memory_order_relaxed);
    const std::size_t count = std::min(step, end_.load(std::memory_order_relaxed) - start);
    const ssize_t written = count == 0 ? 0 : ::write(fd_, bytes_.get() + start, count);
    if (written > 0) {
      start_.store(start + static_cast<std::size_t>(written), std::memory_order_release);
    } else if (count != 0 &&
               !(written < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))) {
      fail(written < 0 ? errno : EIO);
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
  }
  empty();
  return !failed_;
}

// False when the stream is not ready yet, or failed.
bool HeldOutput::readyForBytes() {
  pollfd ready{fd_, POLLOUT, 0};
  if (::poll(&ready, 1, -1) < 0 && errno != EINTR) fail(errno);
  // A pipe whose reader has gone reports an error without a number.
  if ((ready.revents & POLLERR) != 0) fail(EPIPE);
  if ((ready.revents & POLLNVAL) != 0) fail(EBADF);
  return !failed_ && (ready.revents & (POLLOUT | POLLHUP)) != 0;
}

std::size_t HeldOutput::size() const {
  return end_.load(std::memory_order_acquire) - start_.load(std::memory_order_acquire);
}

// What was copied in whole up to the end loaded here, from where the last
// write left off; booked before it is written, so that nothing goes twice.
void HeldOutput::pushOutNow() {
  const std::size_t to = end_.load(std::memory_order_acquire);
  const std::size_t from = start_.load(std::memory_order_acquire);
  start_.store(to, std::memory_order_release);
  if (!failed_ && to > from) writeAllTo(fd_, {bytes_.get() + from, to - from});
}

}  // namespace zopl
