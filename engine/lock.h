#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace zopl {

// Admits one holder at a time and waits without a time limit. It is not
// re-entrant (a holder that acquires again waits for ever) and has no owner:
// any thread may release it. Created free.
//
// Taking and releasing a free lock is one atomic exchange each. Only when a
// thread has to wait do the mutex and the condition variable come in, and a
// release that finds waiters hands the lock straight to one of them instead
// of freeing it. (The std::binary_semaphore of libstdc++ 12 can miss a wake-up
// under contention and leave a waiter asleep on a free lock, GCC bug 104928.)
class Lock {
 public:
  Lock() = default;
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;

  void acquire() {
    uint32_t expected = free;
    if (!state_.compare_exchange_strong(expected, held, std::memory_order_acquire,
                                        std::memory_order_relaxed)) {
      acquireContended();
    }
  }

  void release() {
    uint32_t expected = held;
    if (!state_.compare_exchange_strong(expected, free, std::memory_order_release,
                                        std::memory_order_relaxed)) {
      releaseContended();
    }
  }

 private:
  // `state_` is the held bit plus one `waiterUnit` for every thread that
  // waits on `handedOver_`.
  static constexpr uint32_t free = 0;
  static constexpr uint32_t held = 1;
  static constexpr uint32_t waiterUnit = 2;

  void acquireContended();
  void releaseContended();

  std::atomic<uint32_t> state_{free};
  std::mutex mutex_;
  std::condition_variable handedOver_;
  uint32_t handOvers_ = 0;  // releases not yet taken up by a waiter; guarded by mutex_
};

// Holds a lock for the rest of a block.
class LockHold {
 public:
  explicit LockHold(Lock& lock) : lock_(lock) { lock_.acquire(); }
  ~LockHold() { lock_.release(); }
  LockHold(const LockHold&) = delete;
  LockHold& operator=(const LockHold&) = delete;

 private:
  Lock& lock_;
};

}  // namespace zopl
