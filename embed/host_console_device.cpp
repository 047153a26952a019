// HostConsoleDevice: a host's own console seen as a console device.
#include "embed/host_console_device.h"

#include <chrono>
#include <thread>

namespace zopl {

std::size_t HostConsole::read(char*, std::size_t) {
  return 0;
}

bool HostConsoleDevice::writeRaw(std::string_view bytes) {
  if (outputError() != 0) return false;
  const std::error_code error = console_.writeBytes(bytes);
  if (!error) return true;
  noteOutputError(error.value());
  return false;
}

void HostConsoleDevice::clearStream() {
  if (outputError() == 0) console_.clearScreen();
}

void HostConsoleDevice::sleep(int milliseconds) {
  if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

std::size_t HostConsoleInput::readSome(char* buffer, std::size_t size) {
  const std::size_t count = console_.read(buffer, size);
  // A host that claims more than it was given cannot make us read past the buffer.
  return count < size ? count : size;
}

}  // namespace zopl
