// ZOPL_ASSERT: an invariant the code relies on, checked in debug and sanitizer builds.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace zopl {

// A broken invariant is a fault of zopl itself, never of a script or a
// host: it is told where it was found, and the process stops before the
// fault spreads.
[[noreturn]] inline void assertionFailed(const char* condition, const char* file, int line) {
  std::fprintf(stderr, "zopl: %s:%d: assertion failed: %s\n", file, line, condition);
  std::abort();
}

}  // namespace zopl

// Off where NDEBUG is defined (a release build): the condition is still
// compiled, so that it cannot rot, but never evaluated.
#if defined(NDEBUG)
#define ZOPL_ASSERT(condition) static_cast<void>(sizeof(!(condition)))
#else
#define ZOPL_ASSERT(condition) \
  ((condition) ? static_cast<void>(0) : ::zopl::assertionFailed(#condition, __FILE__, __LINE__))
#endif
