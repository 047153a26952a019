#include "support/temp_dir.h"

#include <fstream>
#include <random>
#include <system_error>

namespace zopl {

TempDir::TempDir(const std::string& prefix) {
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  std::random_device seed;
  // Making a directory fails when the name exists, so the one made is fresh.
  do {
    path_ = base / (prefix + std::to_string(seed()));
  } while (!std::filesystem::create_directory(path_));
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path TempDir::write(const std::string& name, const std::string& bytes) const {
  const std::filesystem::path path = file(name);
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

}  // namespace zopl
