// POSIX: a script's file name with its backslashes as slashes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "engine/file_table.h"

namespace zopl {

// Scripts written for Windows name their files with backslashes.
std::string nativeFileName(const Text& name) {
  std::string path = name.str();
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

namespace {

std::FILE* refuse(int descriptor, OpenFailure& failure, int error, const char* message,
                  bool opened = false) {
  if (descriptor >= 0) ::close(descriptor);
  failure = {error, message != nullptr ? message : std::strerror(error), opened};
  return nullptr;
}

}  // namespace

// Opened without waiting, so that a FIFO with no writer cannot hold the
// open; once the file is known to be regular it reads as usual.
std::FILE* openRegularFile(const std::string& path, int64_t& length, OpenFailure& failure) {
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) return refuse(-1, failure, errno, nullptr);
  struct stat status {};
  if (::fstat(descriptor, &status) != 0) return refuse(descriptor, failure, errno, nullptr);
  if (S_ISDIR(status.st_mode)) return refuse(descriptor, failure, EISDIR, nullptr);
  if (!S_ISREG(status.st_mode)) {
    return refuse(descriptor, failure, ENODEV, "not a regular file", true);
  }
  const int flags = ::fcntl(descriptor, F_GETFL);
  if (flags >= 0) ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK);
  std::FILE* file = ::fdopen(descriptor, "rb");
  if (file == nullptr) return refuse(descriptor, failure, errno, nullptr);
  length = static_cast<int64_t>(status.st_size);
  return file;
}

}  // namespace zopl
