// Fresh memory's pages taken in one call, where the kernel offers one.
#include "runtime/fresh_memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace zopl {

void takePagesAhead(char* block, std::size_t size) {
#if defined(MADV_POPULATE_WRITE)
  // Below this, the faults cost less than the call.
  constexpr std::size_t worthIt = std::size_t{1} << 20;
  if (size < worthIt) return;
  const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto start = (reinterpret_cast<uintptr_t>(block) + page - 1) & ~(page - 1);
  const auto end = (reinterpret_cast<uintptr_t>(block) + size) & ~(page - 1);
  // A kernel without the call says EINVAL, and the pages come as written.
  if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE);
#else
  (void)block;
  (void)size;
#endif
}

}  // namespace zopl
