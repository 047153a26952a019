#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "engine/lock.h"

namespace zopl {
namespace {

using namespace std::chrono_literals;

// A lock taken while the process had one thread is held for the threads
// started after: one of them may release it (the lock has no owner), and the
// first thread then gets it back.
TEST(LockThreaded, TakenBeforeAThreadStartsIsHeldForItAndReleasedByIt) {
  Lock lock;
  lock.acquire();
  std::atomic<bool> gotIt{false};
  std::thread other([&] {
    lock.acquire();  // waits: the lock is held
    gotIt = true;
    lock.release();
  });
  std::this_thread::sleep_for(20ms);
  EXPECT_FALSE(gotIt);
  lock.release();
  other.join();
  EXPECT_TRUE(gotIt);

  // Released by a thread that never took it, the lock is free again.
  lock.acquire();
  std::thread releaser([&] { lock.release(); });
  releaser.join();
  lock.acquire();
  lock.release();
}

// Increments that are not atomic stay exact only if the lock admits one
// holder at a time, across threads that come and go while it is used.
TEST(LockThreaded, AdmitsOneHolderAtATime) {
  Lock lock;
  int64_t counter = 0;
  for (int i = 0; i < 1000; ++i) {
    LockHold hold(lock);
    ++counter;
  }
  constexpr int threadCount = 4;
  constexpr int rounds = 20000;
  std::vector<std::thread> threads;
  for (int t = 0; t < threadCount; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < rounds; ++i) {
        LockHold hold(lock);
        ++counter;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  LockHold hold(lock);
  EXPECT_EQ(counter, 1000 + threadCount * rounds);
}

}  // namespace
}  // namespace zopl
