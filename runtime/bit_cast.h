// bitCast: std::bit_cast where the standard library has it, the built-in where not.
#pragma once

#include <bit>

namespace zopl {

// std::bit_cast, or the compiler built-in it is made of where the standard
// library is older than it (the libc++ of the WebAssembly build).
template <typename To, typename From>
constexpr To bitCast(const From& from) noexcept {
#if defined(__cpp_lib_bit_cast)
  return std::bit_cast<To>(from);
#else
  return __builtin_bit_cast(To, from);
#endif
}

}  // namespace zopl
