// The browser: a script's file name with its backslashes as slashes.
#include <algorithm>

#include "engine/file_table.h"

namespace zopl {

// The browser runtime's files take "/" alone, and scripts written for
// Windows name theirs with backslashes.
std::string nativeFileName(const Text& name) {
  std::string path = name.str();
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

}  // namespace zopl
