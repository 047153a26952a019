// TempDir: a directory of its own, removed with everything in it.
#pragma once

#include <filesystem>
#include <string>

namespace zopl {

// A directory of its own under the system's temporary folder, removed with
// everything in it when the object goes away. Tests run in parallel, so the
// name is never one that exists already.
class TempDir {
 public:
  explicit TempDir(const std::string& prefix = "zopl-");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // Where `name` goes inside the directory.
  std::filesystem::path file(const std::string& name) const { return path_ / name; }
  // Writes `bytes` as the file `name` inside the directory; its path.
  std::filesystem::path write(const std::string& name, const std::string& bytes) const;

 private:
  std::filesystem::path path_;
};

// Every byte of a file; empty when it can't be read.
std::string readFileBytes(const std::filesystem::path& path);

}  // namespace zopl
