#include "console/key_reader.h"

namespace zopl {

KeyReader::KeyReader(ConsoleDevice& device) : device_(device) {}

KeyReader::~KeyReader() = default;

void KeyReader::poll() {}

bool KeyReader::waitPoll() {
  return false;
}

uint32_t KeyReader::takeKey() {
  return keyCode::enter;
}

bool KeyReader::handleControl(int) {
  return false;
}

bool KeyReader::hasKey() {
  return false;
}

int KeyReader::bufferedCount() {
  return 0;
}

void KeyReader::readEvent(const InputEvent&) {}

void KeyReader::store(uint32_t) {}

void KeyReader::storeAltCode() {}

}  // namespace zopl
