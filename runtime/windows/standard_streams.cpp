// Windows: a standard handle is no number that a later file could take.
#include "runtime/standard_streams.h"

namespace zopl {

// The standard handles of a Windows process are not numbers that a file
// opened later could take.
void keepStandardStreamsOpen() {}

}  // namespace zopl
