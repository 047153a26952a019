#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "console/console_device.h"
#include "console/console_writer.h"
#include "console/key_reader.h"
#include "runtime/text.h"

namespace zopl {

class InputSource;

// The console of a run context: the device with the writer and the key reader
// that work on it.
class Console {
 public:
  explicit Console(std::unique_ptr<ConsoleDevice> device);
  // Pushes out what the device still holds back.
  ~Console();
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  void printText(const Text& text, int32_t flags);
  void printBytes(std::string_view bytes, int32_t flags) { writer_.printBytes(bytes, flags); }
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

  // Output is pushed out before every wait and entry and when the console
  // goes away; hosts may push it out earlier.
  void flush();

  ConsoleDevice& device() { return *device_; }
  ConsoleWriter& writer() { return writer_; }
  KeyReader& keys() { return keys_; }

 private:
  bool inputIsConsole();
  void waitForKey();

  std::unique_ptr<ConsoleDevice> device_;
  ConsoleWriter writer_;
  KeyReader keys_;
  std::optional<bool> inputIsConsole_;  // asked once, at the first need
};

}  // namespace zopl
