// Windows: a script's file name as written, both separators being Windows' own.
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "engine/file_table.h"

namespace zopl {

// Windows takes both separators itself, so the name goes to it as written.
std::string nativeFileName(const Text& name) {
  return name.str();
}

// Windows has no FIFOs to block an open, but a device name ("CON", "NUL")
// opens as one; only a regular file is read.
std::FILE* openRegularFile(const std::string& path, int64_t& length, OpenFailure& failure) {
  std::error_code problem;
  const std::filesystem::file_status status = std::filesystem::status(path, problem);
  if (std::filesystem::is_directory(status)) {
    failure = {EISDIR, std::strerror(EISDIR)};
    return nullptr;
  }
  if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
    failure = {ENODEV, "not a regular file", true};
    return nullptr;
  }
  errno = 0;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    const int error = errno != 0 ? errno : ENOENT;
    failure = {error, std::strerror(error)};
    return nullptr;
  }
  const std::uintmax_t size = std::filesystem::file_size(path, problem);
  length = problem ? 0 : static_cast<int64_t>(size);
  return file;
}

}  // namespace zopl
