#pragma once

#include <string_view>

namespace zopl {

// Writes every byte to file descriptor 1, through interrupted and partial
// writes; false when the stream refuses them (a closed pipe, a full disk, a
// terminal that is gone).
bool writeAllToStandardOutput(std::string_view bytes);

}  // namespace zopl
