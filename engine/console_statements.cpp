#include "engine/statements.h"

namespace zopl {

void runPrint(Script&, const TokenLine&) {}

void runInput(Script&, const TokenLine&) {}

void runSleep(Script&, const TokenLine&) {}

void runCls(Script&, const TokenLine&) {}

}  // namespace zopl
