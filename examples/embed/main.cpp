// Runs a script held in memory on an emulated 40x6 screen: the host gives it
// a starting value and the keys a user would type, then prints the final
// screen and a variable.
#include <zopl/zopl.h>

#include <cstdio>

int main() {
  const char* text =
      "dim total = start\n"
      "print \"starting at \"; total\n"
      "input \"How many more\"; total\n"
      "print \"total is now \"; total\n";

  zopl::Context context = zopl::Context::emulated(40, 6, zopl::Context::Input::keys);
  context.typeText("35\n");
  zopl::ScriptRun script = zopl::ScriptRun::fromText(text, context);
  script.setVariable("start", 7);
  script.run();

  for (const std::string& row : context.screenRows()) std::printf("|%s\n", row.c_str());
  if (std::optional<double> total = script.variable("total")) std::printf("total = %g\n", *total);
  std::printf("zopl %s\n", zopl::version());
  return 0;
}
