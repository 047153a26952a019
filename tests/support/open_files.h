// Room for a test to hold many files open at once.
#pragma once

// Room for a test to hold `count` files open at once, where the program may
// raise its own limit (the soft one up to the hard one on POSIX, the C
// runtime's count of streams on Windows); false where it may not.
// Header-only: the tests of the public interface use it too.

#ifdef _WIN32
#include <stdio.h>

inline bool roomForOpenFiles(int count) {
  return _getmaxstdio() >= count + 64 || _setmaxstdio(count + 64) != -1;
}
#else
#include <sys/resource.h>

inline bool roomForOpenFiles(int count) {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return false;
  // Besides the test's files: the standard streams, the test framework's, a margin.
  const rlim_t wanted = static_cast<rlim_t>(count) + 64;
  if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= wanted) return true;
  if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < wanted) return false;
  limit.rlim_cur = wanted;
  return setrlimit(RLIMIT_NOFILE, &limit) == 0;
}
#endif
