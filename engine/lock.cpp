#include "engine/lock.h"

namespace zopl {

void Lock::acquire() {
  std::unique_lock guard(mutex_);
  freed_.wait(guard, [this] { return !held_; });
  held_ = true;
}

// The waiter is woken while the mutex is still held, so that a thread which
// takes the lock next and destroys it cannot do so before this call is done
// with it.
void Lock::release() {
  std::lock_guard guard(mutex_);
  held_ = false;
  freed_.notify_one();
}

}  // namespace zopl
