// Lock: one holder at a time, an atomic exchange when free, no owner.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#if __has_include(<sys/single_threaded.h>)
#include <sys/single_threaded.h>
#define ZOPL_KNOWS_SINGLE_THREADED 1
#endif

namespace zopl {

// Admits one holder at a time and waits without a time limit. It is not
// re-entrant (a holder that acquires again waits for ever) and has no owner:
// any thread may release it. Created free.
//
// Taking and releasing a free lock is one atomic exchange each; in a process
// of one thread, where nothing can contend, it is a plain read and write.
// Only when a thread has to wait do the mutex and the condition variable come
// in, and a release that finds waiters hands the lock straight to one of them
// instead of freeing it. (The std::binary_semaphore of libstdc++ 12 can miss a wake-up
// under contention and leave a waiter asleep on a free lock, GCC bug 104928.)
class Lock {
 public:
  Lock() = default;
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;

  void acquire() {
    if (onlyThread() && state_.load(std::memory_order_relaxed) == free) {
      state_.store(held, std::memory_order_relaxed);
      return;
    }
    uint32_t expected = free;
    if (!state_.compare_exchange_strong(expected, held, std::memory_order_acquire,
                                        std::memory_order_relaxed)) {
      acquireContended();
    }
  }

  void release() {
    if (onlyThread() && state_.load(std::memory_order_relaxed) == held) {
      state_.store(free, std::memory_order_relaxed);
      return;
    }
    uint32_t expected = held;
    if (!state_.compare_exchange_strong(expected, free, std::memory_order_release,
                                        std::memory_order_relaxed)) {
      releaseContended();
    }
  }

  // Whether some thread holds it (the lock has no owner to ask about): for
  // ZOPL_ASSERT, where the code relies on a lock its caller took.
  bool isHeld() const { return (state_.load(std::memory_order_relaxed) & held) != 0; }

  // True while the process has a single thread (the C library keeps the flag,
  // and clears it before a second thread starts): no other thread can then
  // hold or wait for the lock, and creating a thread publishes what this one
  // wrote. A held lock acquired again still waits for ever, as it must.
  static bool onlyThread() {
#ifdef ZOPL_KNOWS_SINGLE_THREADED
    return __libc_single_threaded != 0;
#else
    return false;
#endif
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
