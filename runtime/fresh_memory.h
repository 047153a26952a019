// A hint that a large fresh block gets its pages at once, before it is written.
#pragma once

#include <cstddef>

namespace zopl {

// Asks the system to give a large block of fresh memory its pages at once,
// before it is written: one call instead of a fault on each page as the
// writes reach it. Only a hint, and nothing where the system has no such
// call or the block is small.
void takePagesAhead(char* block, std::size_t size);

}  // namespace zopl
