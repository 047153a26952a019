// Lock: the waits and hand-overs of a lock that some thread had to wait for.
#include "engine/lock.h"

namespace zopl {

// A waiter joins `state_` while it holds the mutex: a release after that
// fails its exchange and hands over under the same mutex, so only once the
// waiter sleeps; a release before it left the lock free, which the loop takes.
void Lock::acquireContended() {
  std::unique_lock guard(mutex_);
  uint32_t seen = state_.load(std::memory_order_relaxed);
  for (;;) {
    if ((seen & held) == 0) {
      if (state_.compare_exchange_weak(seen, seen | held, std::memory_order_acquire,
                                       std::memory_order_relaxed)) {
        return;
      }
    } else if (state_.compare_exchange_weak(seen, seen + waiterUnit, std::memory_order_relaxed,
                                            std::memory_order_relaxed)) {
      break;
    }
  }
  handedOver_.wait(guard, [this] { return handOvers_ > 0; });
  --handOvers_;
}

// With waiters the lock stays held and passes to one of them, so no other
// thread can take it (and destroy it) before this call is done with it: the
// waiter that gets it needs the mutex this call holds.
void Lock::releaseContended() {
  std::lock_guard guard(mutex_);
  // Waiters join only under the mutex, so none here means the lock was free
  // when released, and releasing a free lock changes nothing.
  if (state_.load(std::memory_order_relaxed) < waiterUnit) return;
  state_.fetch_sub(waiterUnit, std::memory_order_relaxed);
  ++handOvers_;
  handedOver_.notify_one();
}

}  // namespace zopl
