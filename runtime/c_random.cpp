// CRandom: the C standard's example rand and srand, the same on every platform.
#include "runtime/c_random.h"

namespace zopl {

// The congruential generator given as the example rand in the C standard.
int32_t CRandom::rand() {
  next_ = next_ * 1103515245u + 12345u;
  return static_cast<int32_t>((next_ / 65536u) % 32768u);
}

}  // namespace zopl
