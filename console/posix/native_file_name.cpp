#include <algorithm>

#include "console/file_table.h"

namespace zopl {

// Scripts written for Windows name their files with backslashes.
std::string nativeFileName(const Text& name) {
  std::string path = name.str();
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

}  // namespace zopl
