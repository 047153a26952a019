// Fresh memory's pages come as they are written: no call asks for them sooner.
#include "runtime/fresh_memory.h"

namespace zopl {

void takePagesAhead(char*, std::size_t) {}

}  // namespace zopl
