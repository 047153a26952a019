// writeAllTo: every byte written to a descriptor, through short and interrupted writes.
#pragma once

#include <string_view>

namespace zopl {

// Writes every byte to the descriptor (standard output: 1), through interrupted and partial
// writes; false when the stream refuses them (a closed pipe, a full disk, a
// terminal that is gone). A descriptor left non-blocking is waited for, not
// given up on. Async-signal-safe: the signal handlers write through it too.
bool writeAllTo(int fd, std::string_view bytes);
inline bool writeAllToStandardOutput(std::string_view bytes) {
  return writeAllTo(1, bytes);
}

}  // namespace zopl
