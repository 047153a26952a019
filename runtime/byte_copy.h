#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace zopl {

// memcpy for the short runs that script lines and their texts mostly are:
// up to 32 bytes in two moves of a fixed size that overlap as needed, which
// the compiler turns into a few loads and stores instead of a call. Longer
// runs go to memcpy.
inline void copyBytes(char* to, const char* from, std::size_t count) {
  auto twoMoves = [&](auto width) {
    constexpr std::size_t size = sizeof(width);
    std::memcpy(&width, from, size);
    decltype(width) last;
    std::memcpy(&last, from + count - size, size);
    std::memcpy(to, &width, size);
    std::memcpy(to + count - size, &last, size);
  };
  struct Sixteen {
    char bytes[16];
  };
  if (count > 32) {
    std::memcpy(to, from, count);
  } else if (count >= 16) {
    twoMoves(Sixteen{});
  } else if (count >= 8) {
    twoMoves(uint64_t{});
  } else if (count >= 4) {
    twoMoves(uint32_t{});
  } else if (count > 0) {
    to[0] = from[0];
    to[count / 2] = from[count / 2];
    to[count - 1] = from[count - 1];
  }
}

}  // namespace zopl
