// The held output block, with any capacity, any runs and lines, push-outs at
// any point and stops and continues in between (a stop's handler pushes out
// what is held with pushOutNow), writes exactly the bytes a plain buffer
// would: all of them, once each, in order. At every point what was written
// and what is held add up to what was given. Standard output is a file or a
// pipe of this fuzzer's own while a case runs.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "console/byte_output.h"
#include "terminal/posix/held_output.h"

namespace {

// A pipe takes this much without a reader; a case never gives more.
constexpr int pipeRoom = 1 << 20;
constexpr std::size_t mostBytes = 1 << 19;

struct Outputs {
  int file = -1;
  int pipe[2] = {-1, -1};
  int saved = -1;
  bool pipeUsable = false;
};

Outputs& outputs() {
  static Outputs kept = [] {
    Outputs o;
    o.file = memfd_create("held_output", 0);
    o.pipeUsable = ::pipe(o.pipe) == 0 && fcntl(o.pipe[1], F_SETPIPE_SZ, pipeRoom) >= pipeRoom;
    o.saved = dup(STDOUT_FILENO);
    if (o.file < 0 || o.saved < 0) std::abort();
    return o;
  }();
  return kept;
}

std::size_t writtenCount(bool toPipe) {
  if (toPipe) {
    int count = 0;
    ioctl(outputs().pipe[0], FIONREAD, &count);
    return static_cast<std::size_t>(count);
  }
  struct stat status {};
  fstat(outputs().file, &status);
  return static_cast<std::size_t>(status.st_size);
}

std::string takeWritten(bool toPipe) {
  std::string bytes(writtenCount(toPipe), '\0');
  const int from = toPipe ? outputs().pipe[0] : outputs().file;
  std::size_t at = 0;
  while (at < bytes.size()) {
    const ssize_t got =
        toPipe ? ::read(from, bytes.data() + at, bytes.size() - at)
               : ::pread(from, bytes.data() + at, bytes.size() - at, static_cast<off_t>(at));
    if (got <= 0) std::abort();
    at += static_cast<std::size_t>(got);
  }
  if (!toPipe) {
    if (ftruncate(from, 0) != 0) std::abort();
    lseek(from, 0, SEEK_SET);
  }
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  const bool toPipe = input.ConsumeBool() && outputs().pipeUsable;
  // Mostly small blocks, so that cases reach their ends often; now and then
  // the block of the real device.
  const std::size_t capacity = input.ConsumeIntegralInRange(0, 15) == 0
                                   ? zopl::rawOutputBlock
                                   : input.ConsumeIntegralInRange<std::size_t>(1, 300);
  fflush(stdout);
  dup2(toPipe ? outputs().pipe[1] : outputs().file, STDOUT_FILENO);
  std::string given;
  {
    zopl::HeldOutput held(capacity);
    while (input.remaining_bytes() > 0 && given.size() < mostBytes) {
      const int op = input.ConsumeIntegralInRange(0, 5);
      if (op <= 2) {
        // Lengths around the block's size and what is left of it.
        std::size_t length = input.ConsumeIntegralInRange<std::size_t>(0, 2 * capacity + 3);
        if (input.ConsumeBool()) {
          const std::size_t room = capacity - held.size();
          length = room + static_cast<std::size_t>(input.ConsumeIntegralInRange(-3, 3));
          if (length > 2 * capacity + 3) length = 0;
        }
        const char fill = static_cast<char>('a' + given.size() % 26);
        std::string bytes(length, fill);
        // A byte that tells this run's place, so that order and doubling show.
        if (length > 0) bytes[0] = static_cast<char>('0' + given.size() % 10);
        if (op == 0) {
          if (!held.hold(bytes)) std::abort();
          given += bytes;
        } else {
          const bool lineFeedOnly = op == 2;
          if (!held.holdLine(bytes, lineFeedOnly)) std::abort();
          given += bytes;
          given += lineFeedOnly ? "\n" : "\r\n";
        }
      } else if (op == 3) {
        if (!held.pushOut() || held.size() != 0) std::abort();
      } else {
        // A stop, as its handler does it, and the run goes on after the continue.
        held.pushOutNow();
      }
      if (held.size() > capacity || writtenCount(toPipe) + held.size() != given.size()) {
        std::abort();
      }
    }
    if (!held.pushOut()) std::abort();
  }
  dup2(outputs().saved, STDOUT_FILENO);
  if (takeWritten(toPipe) != given) std::abort();
  return 0;
}
