// KeyBuffer: the ring of key codes, and the key codes by name.
#include "console/key_buffer.h"

namespace zopl {

void KeyBuffer::put(uint32_t code) {
  entries_[head_] = code;
  head_ = (head_ + 1) % entryCount;
  if (head_ == tail_) tail_ = (tail_ + 1) % entryCount;
}

bool KeyBuffer::take(uint32_t& code) {
  if (empty()) return false;
  code = entries_[tail_];
  tail_ = (tail_ + 1) % entryCount;
  return true;
}

int KeyBuffer::size() const {
  // Head 3 and tail 510 give 5.
  return (head_ - tail_ + entryCount) % entryCount;
}

}  // namespace zopl
