// TempDir: a directory of its own, removed with everything in it.
#include "support/temp_dir.h"

#include <chrono>
#include <fstream>
#include <iterator>
#include <random>
#include <system_error>
#include <thread>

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
  // On Windows a program that has just ended can keep its working directory
  // and its files busy a moment longer (under wine some 100 ms), so removing
  // is tried again for a while before the directory is left behind.
  for (int attempt = 0; attempt < 250; ++attempt) {
    std::error_code error;
    std::filesystem::remove_all(path_, error);
    if (!error) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

std::filesystem::path TempDir::write(const std::string& name, const std::string& bytes) const {
  const std::filesystem::path path = file(name);
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

std::string readFileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace zopl
