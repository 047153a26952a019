// Bytes as a message shows them: control bytes written out, so that none acts on a terminal.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zopl {

// Whether the bytes show as they are: none below 32, none 127.
bool showsAsItIs(std::string_view bytes);

// Writes the bytes at `to` as every message, trace and finding shows them:
// a tab as \t, a carriage return as \r, any other control byte as \xNN (two
// upper-case digits), every other byte as it is. `to` has room for
// shownRoom(bytes.size()) bytes; the end of what was written comes back.
char* writeShown(char* to, std::string_view bytes);
constexpr std::size_t shownRoom(std::size_t size) {
  return 4 * size;
}
// The same, appended to `to`.
void appendShown(std::string& to, std::string_view bytes);

}  // namespace zopl
