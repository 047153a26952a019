// keepStandardStreamsOpen: no file opened later takes a missing standard stream's place.
#pragma once

namespace zopl {

// Gives each of the three standard streams that the program was started
// without (`prog <&-`) the null device, so that no file opened later takes
// its place: the script file must never be read as the keyboard's stream, nor
// output written into it. Each platform folder defines it.
void keepStandardStreamsOpen();

}  // namespace zopl
