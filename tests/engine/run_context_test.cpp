// Tests of RunContext: runs in contexts of their own, apart from the default one.
#include "engine/run_context.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/emulated_console.h"
#include "engine/script.h"
#include "runtime/number_text.h"
#include "support/emulated_screen.h"
#include "support/fixed_clock.h"
#include "support/key_script.h"
#include "support/temp_dir.h"

namespace zopl {
namespace {

// The first draw of a run that never reseeds.
const double firstDrawOfARun = 1417766733 * 0x1p-32;

// A script run in a context of its own: an emulated console that takes typed
// keys and a clock that always reads `seconds`.
struct ContextRun {
  ContextRun(const std::string& name, const std::string& source, double seconds)
      : device(new EmulatedConsole(20, 4)),
        context(std::unique_ptr<EmulatedConsole>(device), std::make_unique<FixedClock>(seconds)),
        script(Text(folder.write(name, source).string()), context) {}

  // None when the script has no variable of that name.
  std::optional<double> value(const char* name) {
    const Variable* variable = script.lookupVariable(Text(name));
    if (variable == nullptr) return std::nullopt;
    return variable->value;
  }

  TempDir folder{"zopl-context-"};
  EmulatedConsole* device;
  RunContext context;
  Script script;
};

TEST(RunContext, ScriptsInTwoContextsTouchOnlyTheirOwn) {
  const std::string source =
      "dim x\ninput x\nprint \"NAME\"; x\ndim t = timer\nprint t\ndim r = rnd\n";
  auto sourceFor = [&](const std::string& name) {
    std::string text = source;
    text.replace(text.find("NAME"), 4, name);
    return text;
  };
  ContextRun alpha("alpha.zopl", sourceFor("alpha"), 12.5);
  ContextRun beta("beta.zopl", sourceFor("beta"), 7.25);
  KeyScript(*alpha.device).type("1\r");
  KeyScript(*beta.device).type("2\r");
  // Step by step in turn, so that each step could disturb the other run.
  while (alpha.script.finished() == 0 || beta.script.finished() == 0) {
    alpha.script.step();
    beta.script.step();
  }

  const std::string alphaTime = numberToText(12.5).str();
  const std::string betaTime = numberToText(7.25).str();
  EXPECT_TRUE(screenIs(*alpha.device, {"? 1", "alpha1", alphaTime, ""}));
  EXPECT_TRUE(screenIs(*beta.device, {"? 2", "beta2", betaTime, ""}));
  EXPECT_EQ(alpha.value("x"), 1);
  EXPECT_EQ(beta.value("x"), 2);
  // Each context has random numbers of its own: both runs get the first draw.
  EXPECT_EQ(alpha.value("r"), firstDrawOfARun);
  EXPECT_EQ(beta.value("r"), firstDrawOfARun);
  EXPECT_EQ(alpha.context.random().lastRandom(), firstDrawOfARun);
  EXPECT_NE(alpha.script.fileNumber(), 0);
  EXPECT_EQ(alpha.script.fileNumber(), beta.script.fileNumber())
      << "each context numbers its own files";
}

TEST(RunContext, AReseedStaysInItsContext) {
  ContextRun reseeding("reseed.zopl", "dim a\ninput rnd\ndim r = rnd\n", 0);
  ContextRun plain("plain.zopl", "dim a\ndim r = rnd\n", 0);
  KeyScript(*reseeding.device).type("5\r");
  while (reseeding.script.finished() == 0) reseeding.script.step();
  while (plain.script.finished() == 0) plain.script.step();
  Clock clock;
  RandomService expected(clock);
  expected.reseedRandom(5, 0);
  EXPECT_EQ(reseeding.value("r"), expected.nextRandom(1.0f));
  EXPECT_EQ(plain.value("r"), firstDrawOfARun);
}

}  // namespace
}  // namespace zopl
