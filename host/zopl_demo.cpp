// The demonstration host: runs "someScript5.zopl" from the working directory
// to its end, reports the final value of someVar and waits for a key.

#include <zopl/zopl.h>

#include <string>

namespace {

// A script that cannot be read runs as one with no lines.
zopl::ScriptRun openDemoScript(zopl::Context& console) {
  try {
    return zopl::ScriptRun::fromFile("someScript5.zopl", console);
  } catch (const zopl::FileError&) {
    return zopl::ScriptRun::fromText("", console);
  }
}

}  // namespace

int main() {
  zopl::Context& console = zopl::Context::standard();
  zopl::ScriptRun script = openDemoScript(console);
  script.run();

  console.print("");
  console.print("SCRIPT ENDED.");
  if (std::optional<double> someVar = script.variable("someVar")) {
    console.print("Final value of someVar:  " + zopl::numberText(*someVar));
  } else {
    console.print("someVar does not exist!");
  }
  console.waitForKey();
  // Returning (rather than _exit) lets the console hand the terminal back and
  // push out any output still held back; nothing here can change the status.
  return 0;
}
