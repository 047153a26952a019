// AsideOutput: a host's lines for standard error, kept in order with the output.
#include "terminal/posix/aside_output.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "console/byte_output.h"
#include "terminal/posix/standard_output.h"

namespace zopl {

namespace {

AsideRoute routeOfStandardError() {
  struct stat output {};
  struct stat error {};
  if (fstat(STDERR_FILENO, &error) != 0) return AsideRoute::atOnce;
  if (fstat(STDOUT_FILENO, &output) == 0 && output.st_dev == error.st_dev &&
      output.st_ino == error.st_ino) {
    return isatty(STDERR_FILENO) != 0 ? AsideRoute::screen : AsideRoute::output;
  }
  // Where no one reads the lines as they come, they can wait for the output's next push.
  if (S_ISREG(error.st_mode) || (S_ISCHR(error.st_mode) && isatty(STDERR_FILENO) == 0)) {
    return AsideRoute::held;
  }
  return AsideRoute::atOnce;
}

}  // namespace

AsideRoute AsideOutput::settleRoute() {
  routeSettled_ = true;
  route_ = routeOfStandardError();
  if (route_ == AsideRoute::held)
    held_ = std::make_unique<HeldOutput>(rawOutputBlock, STDERR_FILENO);
  return route_;
}

bool AsideOutput::heldFailed() {
  failed_ = true;
  error_ = held_->error();
  return false;
}

// A line written at once, or any after a failed write.
bool AsideOutput::addSlowly(std::string_view line) {
  if (failed_) return false;
  std::string ended;
  ended.reserve(line.size() + 1);
  ended.append(line);
  ended += '\n';
  if (writeAllTo(STDERR_FILENO, ended)) return true;
  error_ = errno != 0 ? errno : EIO;
  failed_ = true;
  return false;
}

bool AsideOutput::pushOut() {
  if (failed_ || !held_) return !failed_;
  return held_->pushOut() || heldFailed();
}

}  // namespace zopl
