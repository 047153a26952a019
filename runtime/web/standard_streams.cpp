// The browser: its three standard streams are always there.
#include "runtime/standard_streams.h"

namespace zopl {

// The browser runtime gives every program its three standard streams, and
// no file takes their numbers.
void keepStandardStreamsOpen() {}

}  // namespace zopl
