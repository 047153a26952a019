// CRandom: the C standard's example rand and srand, the same on every platform.
#pragma once

#include <cstdint>

namespace zopl {

// A rand/srand pair of our own with the classic range 0 to 32767, so that the
// generator built on it gives the same numbers on every platform (the C
// libraries' own rand differ from one another).
class CRandom {
 public:
  void srand(uint32_t seed) { next_ = seed; }
  int32_t rand();

 private:
  uint32_t next_ = 1;
};

}  // namespace zopl
