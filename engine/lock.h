#pragma once

#include <condition_variable>
#include <mutex>

namespace zopl {

// Admits one holder at a time and waits without a time limit. It is not
// re-entrant (a holder that acquires again waits for ever) and has no owner:
// any thread may release it. Created free.
//
// A semaphore of count 1 made of a mutex and a condition variable: the
// std::binary_semaphore of libstdc++ 12 can miss a wake-up under contention
// and leave a waiter asleep on a free lock (GCC bug 104928).
class Lock {
 public:
  Lock() = default;
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;

  void acquire();
  void release();

 private:
  std::mutex mutex_;
  std::condition_variable freed_;
  bool held_ = false;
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
