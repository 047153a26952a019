// Given to engine/script.cpp alone in the WebAssembly build (web/web.mk), whose
// libc++ lacks std::atomic_ref: the load and store that file uses, from the
// compiler's atomic built-ins. To go as soon as script.cpp no longer needs it.
#pragma once

#include <atomic>

#if !defined(__cpp_lib_atomic_ref)
namespace std {
template <typename T>
class atomic_ref {
 public:
  explicit atomic_ref(T& object) : object_(object) {}
  T load(memory_order order = memory_order_seq_cst) const {
    return __atomic_load_n(&object_, static_cast<int>(order));
  }
  void store(T value, memory_order order = memory_order_seq_cst) const {
    __atomic_store_n(&object_, value, static_cast<int>(order));
  }

 private:
  T& object_;
};
}  // namespace std
#endif
