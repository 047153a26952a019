// RunContext: everything a run reaches outside the engine, in one place.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "console/console.h"
#include "console/console_device.h"
#include "engine/file_table.h"
#include "runtime/clock.h"
#include "runtime/input_source.h"
#include "runtime/random.h"
#include "runtime/text.h"

namespace zopl {

// Everything a run reaches outside the engine, in one place: the console
// (device, writer, key reader), the file table, the keyboard input source,
// the random numbers and the clock. A Script runs in one context and touches
// no other; Scripts created in the same context share all of it, as every
// Script of the process shares the default context.
//
// Nothing here is locked: a context is used from one thread at a time, the
// engine's under a Script's lock. The one exception is the console's control
// handler, which the key reader guards itself. At most one context at a time
// should hold the console of the process's standard streams.
class RunContext {
 public:
  // A context on `device`; without one, the console of the process's standard
  // streams is opened at the first need. The clock reads `clock`, or the
  // platform's clock when none is given.
  explicit RunContext(std::unique_ptr<ConsoleDevice> device = nullptr,
                      std::unique_ptr<ClockSource> clock = nullptr);
  // Pushes out the console's output and closes the files still open; every
  // Script created in the context must be gone by then.
  ~RunContext();
  RunContext(const RunContext&) = delete;
  RunContext& operator=(const RunContext&) = delete;

  // Opened at the first need. (Inline, with what follows, so that a print
  // reaches the writer in one call.)
  Console& console() { return console_ ? *console_ : openConsole(); }
  FileTable& files() { return files_; }
  InputSource& input() { return input_; }
  RandomService& random() { return random_; }
  Clock& clock() { return clock_; }

  // The host's clock, in milliseconds: the waits and "timer" read it from
  // now on. Without one, the waits read the console device's clock and
  // "timer" the platform's.
  void useHostClock(std::function<int64_t()> milliseconds);
  bool hasHostClock() const { return static_cast<bool>(hostClock_); }
  // The time the waits are measured on.
  int64_t milliseconds() { return console().now(); }

  // Replaces the console, flushing and destroying the one before; without a
  // device the standard one is opened again at the next need.
  void useConsole(std::unique_ptr<ConsoleDevice> device);
  // Pushes out and hands back the console; the next need opens it again.
  void closeConsole() { console_.reset(); }
  // "\n" alone as the line end of output that is not a console, in every
  // console the context opens.
  void useLineFeeds(bool on);
  // A terminal drawn from the row its cursor is on, in every console the
  // context opens (Screen::drawFromCursor).
  void drawFromCursor(bool on);
  // How every console the context opens reads the bytes it shows as
  // characters (437 unless asked).
  void useCodePage(ConsoleCodePage codePage);
  ConsoleCodePage codePage() const { return codePage_; }
  // Told of the first failed write of every console the context opens.
  void onOutputError(std::function<void(int error)> handler);

  // What the statements and a host's waitForKey do to this context's console
  // (see Console for what each does).
  void printText(std::string_view bytes, int32_t flags) {
    console().writer().printText(bytes, flags);
  }
  void clearScreen(int32_t mode);
  void timedWait(int32_t milliseconds);

  // What a program leaves when it ends: the console flushed and handed back,
  // every file closed. The default context does this at exit.
  void closeAll();

 private:
  Console& openConsole();

  FileTable files_;
  InputSource input_;
  std::function<int64_t()> hostClock_;
  std::function<void(int error)> outputErrorHandler_;
  bool lineFeeds_ = false;
  bool fromCursor_ = false;
  ConsoleCodePage codePage_ = ConsoleCodePage::cp437;
  Clock clock_;
  RandomService random_{clock_};
  // Declared last, so that it goes first: its last output may still need the rest.
  std::unique_ptr<Console> console_;
};

// The process's own context, created at first use and never destroyed, so that
// a Script that outlives main still has its services; at exit its console is
// handed back and its files are closed.
RunContext& defaultContext();

}  // namespace zopl
