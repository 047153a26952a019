// ProcessState: what a process keeps of its signals and threads, to compare before and after.
#pragma once

// What a process keeps about its signals and threads, as far as a library
// could change it: every signal's action, the blocked signals, the signal
// stack and the number of threads. Header-only and POSIX-only: the tests of
// the public interface use it too, and they link nothing of ours but libzopl.
#include <dirent.h>
#include <pthread.h>
#include <signal.h>

#include <chrono>
#include <cstdint>
#include <ostream>
#include <thread>
#include <vector>

struct SignalAction {
  std::uintptr_t handler = 0;  // SIG_DFL is 0, SIG_IGN 1
  int flags = 0;
  bool operator==(const SignalAction&) const = default;
};

// The flags a program gives; the C library may add ones of its own (glibc's
// SA_RESTORER on every action it sets), which change nothing for the program.
constexpr int programFlags =
    SA_SIGINFO | SA_ONSTACK | SA_RESTART | SA_NODEFER | SA_RESETHAND | SA_NOCLDSTOP | SA_NOCLDWAIT;

inline SignalAction signalAction(int signalNumber) {
  struct sigaction action {};
  if (sigaction(signalNumber, nullptr, &action) != 0) return {};
  const bool info = (action.sa_flags & SA_SIGINFO) != 0;
  return {info ? reinterpret_cast<std::uintptr_t>(action.sa_sigaction)
               : reinterpret_cast<std::uintptr_t>(action.sa_handler),
          action.sa_flags & programFlags};
}

inline bool isDefaultAction(const SignalAction& action) {
  return (action.flags & SA_SIGINFO) == 0 &&
         action.handler == reinterpret_cast<std::uintptr_t>(SIG_DFL);
}

// The entries of /proc/self/task; 0 where there is none to read.
inline int threadCount() {
  DIR* tasks = opendir("/proc/self/task");
  if (tasks == nullptr) return 0;
  int count = 0;
  while (const dirent* entry = readdir(tasks)) count += entry->d_name[0] != '.';
  closedir(tasks);
  return count;
}

struct ProcessState {
  std::vector<SignalAction> actions;  // by signal number, from 1
  std::vector<int> blocked;
  std::uintptr_t stack = 0;  // the signal stack: where, how large, its flags
  std::size_t stackSize = 0;
  int stackFlags = 0;
  int threads = 0;
  bool operator==(const ProcessState&) const = default;

  const SignalAction& action(int signalNumber) const { return actions[signalNumber - 1]; }
};

inline ProcessState processState() {
  ProcessState state;
  sigset_t mask;
  pthread_sigmask(SIG_SETMASK, nullptr, &mask);
  for (int signalNumber = 1; signalNumber < NSIG; ++signalNumber) {
    state.actions.push_back(signalAction(signalNumber));
    if (sigismember(&mask, signalNumber) == 1) state.blocked.push_back(signalNumber);
  }
  stack_t stack{};
  sigaltstack(nullptr, &stack);
  state.stack = reinterpret_cast<std::uintptr_t>(stack.ss_sp);
  state.stackSize = stack.ss_size;
  state.stackFlags = stack.ss_flags;
  state.threads = threadCount();
  return state;
}

// A thread that was joined is still listed for a moment while the kernel
// takes it down: the state once no more than `threads` are left, or as it is
// after a few seconds (which a test then fails on).
inline ProcessState processStateWithThreadsDownTo(int threads) {
  ProcessState state = processState();
  for (int tries = 0; state.threads > threads && tries < 5000; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    state.threads = threadCount();
  }
  return state;
}

inline void PrintTo(const SignalAction& action, std::ostream* out) {
  *out << "{handler " << action.handler << ", flags " << action.flags << "}";
}

// Only what differs from the default action, so that a failure reads short.
inline void PrintTo(const ProcessState& state, std::ostream* out) {
  *out << "{";
  for (int signalNumber = 1; signalNumber <= static_cast<int>(state.actions.size());
       ++signalNumber) {
    const SignalAction& action = state.action(signalNumber);
    if (!isDefaultAction(action)) {
      *out << "signal " << signalNumber << " ";
      PrintTo(action, out);
      *out << ", ";
    }
  }
  *out << "blocked";
  for (int signalNumber : state.blocked) *out << " " << signalNumber;
  *out << ", stack " << state.stack << " size " << state.stackSize << " flags " << state.stackFlags
       << ", threads " << state.threads << "}";
}
