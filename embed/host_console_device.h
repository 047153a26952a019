// HostConsoleDevice: a host's own console seen as a console device.
#pragma once

#include <cstddef>

#include "console/console_device.h"
#include "runtime/input_source.h"
#include "zopl/zopl.h"

namespace zopl {

// A host's own console seen as a console device: a byte output with no
// screen, so the script's bytes reach the host as they would reach a pipe,
// and an input without key events.
class HostConsoleDevice final : public ConsoleDevice {
 public:
  explicit HostConsoleDevice(HostConsole& console) : console_(console) {}

  bool isInputConsole() override { return false; }
  bool writeRaw(std::string_view bytes) override;
  void clearStream() override;
  void flush() override { console_.flush(); }
  void sleep(int milliseconds) override;
  bool nextInputEvent(InputEvent&) override { return false; }
  void setControlHandler(ControlHandler) override {}

 private:
  HostConsole& console_;
};

// The input of a host's own console as the byte stream "input" reads from.
class HostConsoleInput final : public ByteStream {
 public:
  explicit HostConsoleInput(HostConsole& console) : console_(console) {}
  std::size_t readSome(char* buffer, std::size_t size) override;

 private:
  HostConsole& console_;
};

}  // namespace zopl
