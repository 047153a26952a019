// Tests of Scope and Lock with many threads at once.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "console/emulated_console.h"
#include "engine/run_context.h"
#include "engine/scope.h"

namespace zopl {
namespace {

constexpr int threadCount = 8;
constexpr int stepCount = 2000;

Text nameOf(const std::string& prefix, int thread, int step = -1) {
  std::string name = prefix + std::to_string(thread);
  if (step >= 0) name.append("_").append(std::to_string(step));
  return Text(std::move(name));
}

// Three scopes in a chain, all threads at once: each declares its own
// variables in the shared inner and middle scopes and writes a variable of
// its own in the outer scope through the inner one, reading it straight back.
// A scope that starts empty gets its first entry while others read it.
TEST(ScopeThreaded, AddReadAndWriteThroughAChain) {
  RunContext context{std::make_unique<EmulatedConsole>()};
  Scope outer(nullptr, context);
  for (int t = 0; t < threadCount; ++t) {
    Text name = nameOf("W", t);
    outer.addVariable(name, -1);
  }
  Scope middle(outer);
  Text middleName("m");
  middle.addVariable(middleName, 0);
  Scope inner(middle);
  Text innerName("i");
  inner.addVariable(innerName, 0);
  Scope lateStarter(inner);

  std::atomic<int> lostWrites{0};
  std::atomic<int> wrongReads{0};
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < threadCount; ++t) {
    threads.emplace_back([&, t] {
      while (!go.load()) std::this_thread::yield();
      for (int step = 0; step < stepCount; ++step) {
        Text own = nameOf("T", t, step);
        inner.addVariable(own, step);
        if (step % 4 == 0) {
          Text shared = nameOf("m", t, step);
          middle.addVariable(shared, step);
        }
        Text written = nameOf("w", t);
        inner.setValue(written, step);
        if (inner.getValue(written) != step) ++lostWrites;
        if (inner.getValue(own) != step) ++wrongReads;
        if (t == 0 && step == stepCount / 2) {
          Text first("x");
          lateStarter.addVariable(first, 1);
        }
        Text probe("X");
        double late = lateStarter.getValue(probe);
        if (late != 0 && late != 1) ++wrongReads;
      }
    });
  }
  go = true;
  for (std::thread& thread : threads) thread.join();

  EXPECT_EQ(lostWrites.load(), 0);
  EXPECT_EQ(wrongReads.load(), 0);
  EXPECT_EQ(inner.count, 1u + threadCount * stepCount);
  EXPECT_EQ(inner.variables.size(), inner.count);
  EXPECT_EQ(middle.count, 1u + threadCount * (stepCount / 4));
  for (int t = 0; t < threadCount; ++t) {
    Text written = nameOf("w", t);
    EXPECT_EQ(outer.getValue(written), stepCount - 1.0) << t;
    for (int step = 0; step < stepCount; ++step) {
      Text own = nameOf("t", t, step);
      Variable* entry = inner.findVariable(own);
      ASSERT_NE(entry, nullptr) << own.view();
      EXPECT_EQ(entry->value, step);
    }
  }
}

// isHeld tells whether any thread holds the lock, in a process of one
// thread and of two alike.
TEST(LockThreaded, IsHeldWhileAnyThreadHoldsIt) {
  Lock lock;
  EXPECT_FALSE(lock.isHeld());
  lock.acquire();
  EXPECT_TRUE(lock.isHeld());
  lock.release();
  EXPECT_FALSE(lock.isHeld());
  std::atomic<bool> taken{false};
  std::atomic<bool> mayRelease{false};
  std::thread holder([&] {
    lock.acquire();
    taken = true;
    while (!mayRelease.load()) std::this_thread::yield();
    lock.release();
  });
  while (!taken.load()) std::this_thread::yield();
  EXPECT_TRUE(lock.isHeld());
  mayRelease = true;
  holder.join();
  EXPECT_FALSE(lock.isHeld());
}

// A lock that one thread takes and another releases, as the scopes' locks
// allow: the waiter gets in only after the release.
TEST(LockThreaded, ReleasedByAnotherThread) {
  Lock lock;
  lock.acquire();
  std::atomic<bool> released{false};
  std::atomic<bool> enteredEarly{false};
  std::thread waiter([&] {
    lock.acquire();
    if (!released.load()) enteredEarly = true;
    lock.release();
  });
  std::thread releaser([&] {
    released = true;
    lock.release();
  });
  releaser.join();
  waiter.join();
  EXPECT_FALSE(enteredEarly.load());
}

// While a process has one thread, locks are taken and freed on a path of
// their own; a lock held when a second thread starts must be held for that
// thread too. Run in a process of its own, where no thread has started yet.
TEST(LockThreaded, HeldAcrossTheStartOfASecondThread) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        Lock lock;
        lock.acquire();
        std::atomic<bool> entered{false};
        std::thread other([&] {
          lock.acquire();
          entered = true;
          lock.release();
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const bool enteredEarly = entered;
        lock.release();
        other.join();
        lock.acquire();
        lock.release();
        std::exit(entered && !enteredEarly ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// A release that wakes a waiter must be done with the lock before the waiter
// gets it, since the waiter may end the lock's life at once, as destroying a
// Script or a Scope does. The sanitizers catch a late touch.
TEST(LockThreaded, AWaiterMayDestroyTheLockItGets) {
  int gotItEarly = 0;
  for (int round = 0; round < 200; ++round) {
    auto* lock = new Lock;
    lock->acquire();
    std::atomic<bool> released{false};
    bool early = false;
    std::thread waiter([lock, &released, &early] {
      lock->acquire();
      early = !released.load();
      delete lock;
    });
    // Gives the waiter time to go to sleep, so that the release wakes it.
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    released = true;
    lock->release();
    waiter.join();
    if (early) ++gotItEarly;
  }
  EXPECT_EQ(gotItEarly, 0) << "rounds in which the waiter got the lock before its release";
}

TEST(LockThreaded, AdmitsOneHolderAtATime) {
  Lock lock;
  int counter = 0;  // guarded by lock only, so a second holder would race
  std::vector<std::thread> threads;
  for (int t = 0; t < threadCount; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 10000; ++i) {
        LockHold hold(lock);
        ++counter;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(counter, threadCount * 10000);
}

}  // namespace
}  // namespace zopl
