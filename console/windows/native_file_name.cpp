#include "console/file_table.h"

namespace zopl {

// Windows takes both separators itself, so the name goes to it as written.
std::string nativeFileName(const Text& name) {
  return name.str();
}

}  // namespace zopl
