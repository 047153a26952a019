// The demonstration host: runs "someScript5.zopl" from the working directory
// to its end, reports the final value of someVar and waits for a key.

#include "console/console_ops.h"
#include "console/standard_streams.h"
#include "engine/script.h"
#include "runtime/number_text.h"
#include "runtime/text.h"

namespace {

// The host never destroys its Script: ending the process releases the file
// and the memory. Held here so that the run's memory stays reachable to the end.
zopl::Script* demoScript = nullptr;

}  // namespace

int main() {
  using namespace zopl;
  keepStandardStreamsOpen();
  demoScript = new Script(Text("someScript5.zopl"));
  do {
    demoScript->step();
  } while (demoScript->finished == 0);

  printText(Text(""), printLineEnd);
  printText(Text("SCRIPT ENDED."), printLineEnd);
  if (Variable* someVar = demoScript->lookupVariable(Text("someVar"))) {
    printText(textConcat(Text("Final value of someVar:  "), numberToText(someVar->value)),
              printLineEnd);
  } else {
    printText(Text("someVar does not exist!"), printLineEnd);
  }
  timedWait(-1);
  // Returning (rather than _exit) runs the console's destructor, which pushes
  // out any output still held back; nothing here can change the status.
  return 0;
}
