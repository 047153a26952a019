// Console: a run context's console, its waits and line entries over the writer and key reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "console/console_device.h"
#include "console/console_writer.h"
#include "console/key_reader.h"
#include "console/line_editor.h"
#include "runtime/text.h"

namespace zopl {

class Console;
class InputSource;

// A wait of "sleep" under way: what ends it.
struct PendingWait {
  bool keyEnds = false;   // a key pressed ends it
  bool timed = false;     // the time `until` ends it
  int64_t until = 0;      // on the console's clock, in milliseconds
  int64_t keysUntil = 0;  // a timed wait's last look at the keys
};

// How long a blocking caller may sleep in one go, and whether a key ends the sleep.
struct WaitSlice {
  int32_t milliseconds = -1;  // -1: until something happens
  bool keysEnd = false;
};

// A keyboard entry under way: the editor keeps its state from one key to the next.
struct PendingEntry {
  PendingEntry(Console& console, bool endLine, InputSource& source);
  LineEditor editor;
  bool endLine;
  InputSource& source;
};

// The console of a run context: the device with the writer and the key reader
// that work on it.
class Console {
 public:
  explicit Console(std::unique_ptr<ConsoleDevice> device);
  // Pushes out what the device still holds back; a failure to is dropped.
  ~Console();
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  void printText(std::string_view bytes, int32_t flags) { writer_.printText(bytes, flags); }
  void clearScreen(int32_t mode);
  // The entered line goes to `source`; without a console for input the source
  // only switches to stream mode, and nothing is shown.
  void readKeyboardLine(const Text& prompt, bool addQuestionMark, bool endLine,
                        InputSource& source);
  // -1: until a key is pressed; 100 or more: at most that long, ended by a
  // key; 0 to 99: a plain sleep; below -1: no wait.
  void timedWait(int32_t milliseconds);
  // flag 0: as timedWait(t); flag 1: a plain sleep of t (none for t <= 0);
  // any other flag: no wait.
  void timedWait(int32_t milliseconds, int32_t flag);

  // The same entry and waits in pieces that never block, for a step that
  // hands the wait back to its host. beginEntry gives none when the entry
  // is over at once (the input is no console); entryEnded feeds the keys
  // that came, and on Enter stores the line and writes the line end.
  std::unique_ptr<PendingEntry> beginEntry(const Text& prompt, bool addQuestionMark, bool endLine,
                                           InputSource& source);
  // Feeds at most `mostKeys` keys; entry.editor.keysLeft() then says
  // whether more were typed than it took.
  bool entryEnded(PendingEntry& entry, std::size_t mostKeys = SIZE_MAX);
  // An entry given up before its Enter (a stopped run): the cursor goes to
  // the end of its text and the row is ended, so that the screen stays in order.
  void abandonEntry(PendingEntry& entry);
  // The wait timedWait(t, flag) makes from the clock's time `now`; none when
  // there is nothing to wait for.
  std::optional<PendingWait> beginWait(int32_t milliseconds, int32_t flag, int64_t now);
  // Whether the wait is over at `now`; polls the keys when a key may end it.
  bool waitEnded(const PendingWait& wait, int64_t now);
  // How long a blocking caller sleeps before it looks at the wait again.
  int32_t waitSlice(const PendingWait& wait, int64_t now) const;
  // The same for a device that blocks for input (and no host's clock): the
  // sleep lasts until the next moment the wait looks at, and a key ends it
  // while the keys are looked at.
  WaitSlice blockingSlice(const PendingWait& wait, int64_t now) const;
  // Whether a caller may block on the device for its waits.
  bool waitsBlock() const { return device_->blocksForInput() && !clock_; }

  // The clock the waits read; the device's own unless a host gives one.
  int64_t now() { return clock_ ? clock_() : device_->milliseconds(); }
  void useClock(std::function<int64_t()> clock) { clock_ = std::move(clock); }

  // Output is pushed out before every wait and entry and when the console
  // goes away; hosts may push it out earlier.
  void flush();

  // How the writer reads the bytes printed and the key reader the
  // characters typed.
  void setCodePage(ConsoleCodePage codePage) {
    writer_.setCodePage(codePage);
    keys_.setCodePage(codePage);
  }

  ConsoleDevice& device() { return *device_; }
  ConsoleWriter& writer() { return writer_; }
  KeyReader& keys() { return keys_; }

 private:
  bool inputIsConsole();
  void sleepOut(const PendingWait& wait);

  std::unique_ptr<ConsoleDevice> device_;
  ConsoleWriter writer_;
  KeyReader keys_;
  std::optional<bool> inputIsConsole_;  // asked once, at the first need
  std::function<int64_t()> clock_;
};

}  // namespace zopl
