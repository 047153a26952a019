// Tests of the console's waits and line entries, keys scripted on an emulated console.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "console/console.h"
#include "console/emulated_console.h"
#include "console/key_layout.h"
#include "runtime/input_source.h"
#include "runtime/number_text.h"
#include "support/emulated_screen.h"
#include "support/key_script.h"

namespace zopl {
namespace {

// A Console on an emulated console of 40 x 5 cells, with keys to script.
struct KeyedConsole {
  // Takes ownership of the emulated console but keeps a reference to it for the checks. The
  // reference must be bound before the pointer is moved into the Console, and members are
  // initialized in declaration order, so device has to stay declared ahead of console.
  explicit KeyedConsole(
      std::unique_ptr<EmulatedConsole> owned = std::make_unique<EmulatedConsole>(40, 5))
      : device(*owned), console(std::move(owned)) {}

  EmulatedConsole& device;
  Console console;
  // Built from device, so it too must be declared after it.
  KeyScript keys{device};
  InputSource source;
};

// One scripted wait: the keys are scheduled first, then a single timedWait runs and the emulated
// clock is read.
struct WaitKeysCase {
  const char* name;
  std::function<void(KeyScript&)> keys;
  // -1 waits for a key without a time limit; 99 is short enough that a pressed key does not end
  // the wait.
  int32_t milliseconds;
  int32_t flag;  // -1: the one-number form
  // Emulated time in milliseconds at which the wait returns. Keys are noticed only at polls 50 ms
  // apart, so a key at 120 is missed at 100 and ends the wait at 150, while one at 300 ends it at
  // 300.
  int64_t endsAt;
};

const WaitKeysCase waitKeysCases[] = {
    {"shift alone does not end a key wait",
     [](KeyScript& k) { k.at(0).pressModifier(virtualKey::shift).at(300).type("q"); }, -1, -1, 300},
    {"ctrl alone does not end a key wait",
     [](KeyScript& k) { k.at(0).pressModifier(virtualKey::control).at(300).type("q"); }, -1, -1,
     300},
    {"alt alone does not end a key wait",
     [](KeyScript& k) { k.at(0).pressModifier(virtualKey::menu).at(300).type("q"); }, -1, -1, 300},
    {"an arrow ends a key wait", [](KeyScript& k) { k.at(120).press(virtualKey::left); }, -1, -1,
     150},
    {"a function key ends a key wait", [](KeyScript& k) { k.at(120).press(virtualKey::f1 + 4); },
     -1, -1, 150},
    {"shifted letters end a key wait", [](KeyScript& k) { k.at(10).type("Q"); }, -1, -1, 50},
    {"a key pressed before a timed wait ends it at once", [](KeyScript& k) { k.at(0).type("x"); },
     1000, -1, 0},
    {"modifiers alone do not end a timed wait",
     [](KeyScript& k) {
       k.at(0).pressModifier(virtualKey::shift).at(400).pressModifier(virtualKey::menu);
     },
     1000, -1, 1000},
    {"a key ends a timed wait within a poll", [](KeyScript& k) { k.at(510).type("x"); }, 1000, -1,
     550},
    {"a short wait ignores keys", [](KeyScript& k) { k.at(0).type("x"); }, 99, -1, 99},
    {"flag 0 is the one-number form", [](KeyScript& k) { k.at(0).type("x"); }, 1000, 0, 0},
    {"flag 1 takes the full time while keys are pressed",
     [](KeyScript& k) { k.at(0).type("a").at(100).type("b").at(999).press(virtualKey::returnKey); },
     1000, 1, 1000},
    {"flag 7 returns at once", [](KeyScript&) {}, 1000, 7, 0},
};

TEST(ConsoleWaitForKeys, EndsByTheKeysPressed) {
  for (const WaitKeysCase& c : waitKeysCases) {
    // A fresh console for each case starts the clock at 0 and keeps unread keys from reaching the
    // next case.
    KeyedConsole run;
    c.keys(run.keys);
    // -1 only marks the row and is never passed on as a flag; flag 0 is passed, so the two-number
    // form is shown to match the one-number form.
    if (c.flag == -1) {
      run.console.timedWait(c.milliseconds);
    } else {
      run.console.timedWait(c.milliseconds, c.flag);
    }
    EXPECT_EQ(run.device.now(), c.endsAt) << c.name;
  }
}

TEST(ConsoleWaitForKeys, TheKeyThatEndsAWaitStartsTheNextEntry) {
  KeyedConsole run;
  // The 7 is seen at the 50 ms poll and stays queued, so the entry reads it before the 3 typed at
  // 200.
  run.keys.at(30).type("7").at(200).type("3").press(virtualKey::returnKey);
  run.console.timedWait(-1);
  EXPECT_EQ(run.device.now(), 50);
  run.console.readKeyboardLine(Text(""), true, true, run.source);
  EXPECT_EQ(run.source.line(), Text("73"));
  EXPECT_TRUE(screenIs(run.device, {"? 73", "", "", "", ""}));
}

TEST(ConsoleWaitForKeys, AnEnterThatEndsAWaitEndsTheNextEntryAtOnce) {
  KeyedConsole run;
  run.keys.at(70).press(virtualKey::returnKey).at(500).type("55").press(virtualKey::returnKey);
  run.console.timedWait(-1);
  run.console.readKeyboardLine(Text(""), true, true, run.source);
  // The clock has not moved since the wait ended at its 100 ms poll, so the entry took the queued
  // Enter without sleeping and never reached the 55 due at 500.
  EXPECT_EQ(run.device.now(), 100);
  // An empty line reads as the number 0.
  EXPECT_EQ(readInputNumber(run.source), 0);
  EXPECT_TRUE(screenIs(run.device, {"?", "", "", "", ""}));
  EXPECT_EQ(run.device.cursor(), (CellPosition{0, 1}));
}

TEST(ConsoleWaitForKeys, AShortWaitLeavesTheKeysForLater) {
  KeyedConsole run;
  run.keys.at(0).type("4");
  run.console.timedWait(99);
  // Scripted after the wait, so 42 comes out only if the 4 is still queued ahead of the 2.
  run.keys.type("2").press(virtualKey::returnKey);
  run.console.readKeyboardLine(Text("n"), true, true, run.source);
  EXPECT_EQ(readInputNumber(run.source), 42);
}

TEST(ConsoleWaitForKeys, AnEntryPollsInSteps) {
  KeyedConsole run;
  // Falls between the polls at 50 and 75; an entry polls every 25 ms, twice as often as a key
  // wait.
  run.keys.at(60).type("1").press(virtualKey::returnKey);
  run.console.readKeyboardLine(Text(""), true, true, run.source);
  // Polls at 0, 25, 50 and 75 ms.
  EXPECT_EQ(run.device.now(), 75);
  EXPECT_EQ(run.source.line(), Text("1"));
}

// Closes the console window at a time, as the system would while the
// program sleeps between polls.
class ClosingConsole : public EmulatedConsole {
 public:
  explicit ClosingConsole(int64_t closeAt) : EmulatedConsole(40, 5), closeAt_(closeAt) {}
  void sleep(int milliseconds) override {
    // The clock must advance first, so that the check below sees the time at the end of this
    // sleep.
    EmulatedConsole::sleep(milliseconds);
    if (!closed_ && now() >= closeAt_) {
      closed_ = true;
      raiseControl(controlEvent::close);
    }
  }

 private:
  int64_t closeAt_;
  // Keeps the close to a single event; now() stays past closeAt_, so every later sleep would raise
  // it again.
  bool closed_ = false;
};

TEST(ConsoleWaitForKeys, ClosingTheConsoleEndsAKeyWaitAsAltF4) {
  KeyedConsole run(std::make_unique<ClosingConsole>(120));
  run.console.timedWait(-1);
  // The close due at 120 is raised by the sleep that ends at 150, and the poll there ends the
  // wait.
  EXPECT_EQ(run.device.now(), 150);
  EXPECT_EQ(run.device.defaultActions(), 0);
  // The entry that follows receives Alt+F4 first, which it ignores.
  run.keys.type("8").press(virtualKey::returnKey);
  run.console.readKeyboardLine(Text(""), true, true, run.source);
  EXPECT_EQ(run.source.line(), Text("8"));
}

}  // namespace
}  // namespace zopl
