// Tests of the console operations: print, cls, an entry and the waits on a console.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "console/console.h"
#include "console/emulated_console.h"
#include "console/standard_console.h"
#include "engine/run_context.h"
#include "runtime/input_source.h"
#include "support/console_ops.h"
#include "support/emulated_screen.h"
#include "support/key_script.h"
#include "support/temp_dir.h"

#ifndef _WIN32
#include <fcntl.h>
#include <time.h>
#include <unistd.h>
#endif

namespace zopl {
namespace {

// Keys typed at a virtual time: each key down, then up.
void press(EmulatedConsole& device, std::string_view keys, int64_t at) {
  KeyScript(device).at(at).type(keys);
}

// A Console on an emulated device that a test keeps looking at.
struct EmulatedRun {
  explicit EmulatedRun(bool outputConsole = true, bool inputConsole = true) {
    auto owned = std::make_unique<EmulatedConsole>(20, 5);
    owned->setOutputConsole(outputConsole);
    owned->setInputConsole(inputConsole);
    device = owned.get();
    console = std::make_unique<Console>(std::move(owned));
  }
  EmulatedConsole* device;
  std::unique_ptr<Console> console;
};

// ---- Output that is not a console: raw bytes ----

struct RawCase {
  const char* name;
  const char* text;
  int32_t flags;
  const char* bytes;
};

class ConsoleRawOutput : public testing::TestWithParam<RawCase> {};

TEST_P(ConsoleRawOutput, WritesTheBytesUnchanged) {
  EmulatedRun run(false);
  run.console->printText(GetParam().text, GetParam().flags);
  EXPECT_EQ(run.device->rawOutput(), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConsoleRawOutput,
    testing::Values(RawCase{"LineEnd", "abc", 1, "abc\r\n"}, RawCase{"NoLineEnd", "abc", 0, "abc"},
                    RawCase{"EmptyWithLineEnd", "", 1, "\r\n"}, RawCase{"EmptyAlone", "", 0, ""},
                    RawCase{"Bit2LineEnd", "x", 4, "x\r\n"},
                    RawCase{"ControlBytesUninterpreted", "a\a\b\t\x0c\x1b[2Jz\r", 0,
                            "a\a\b\t\x0c\x1b[2Jz\r"}),
    [](const testing::TestParamInfo<RawCase>& info) { return info.param.name; });

TEST(ConsoleRaw, EmptyTextWithoutFlagsTouchesNothing) {
  EmulatedRun run(false);
  run.device->resetCalls();
  run.console->printText("", 0);
  // Not even a query of the screen: the first print sets the writer up.
  EXPECT_EQ(run.device->calls().total(), 0);
}

TEST(ConsoleRaw, BellIsAByteNotATone) {
  EmulatedRun run(false);
  run.console->printText("\a", 1);
  EXPECT_EQ(run.device->rawOutput(), "\a\r\n");
  EXPECT_TRUE(run.device->beeps().empty());
}

TEST(ConsoleRaw, ClearWritesNothing) {
  EmulatedRun run(false);
  run.console->printText("a", 0);
  run.console->clearScreen(clearDefaultMode);
  run.console->clearScreen(0);
  run.console->printText("b", 1);
  EXPECT_EQ(run.device->rawOutput(), "ab\r\n");
}

TEST(ConsoleRaw, FailingWritesAreDropped) {
  EmulatedRun run(false);
  run.device->setRawWritesFail(true);
  run.console->printText("lost", 1);
  run.console->timedWait(10);
  run.device->setRawWritesFail(false);
  run.console->printText("kept", 1);
  EXPECT_EQ(run.device->rawOutput(), "kept\r\n");
}

// ---- Waits, on the emulated clock ----

struct WaitCase {
  const char* name;
  int32_t milliseconds;
  int32_t flag;   // -1: the one-argument form
  int64_t keyAt;  // -1: no key
  int64_t endsAt;
};

class ConsoleWait : public testing::TestWithParam<WaitCase> {};

TEST_P(ConsoleWait, EndsAtTheWrittenTime) {
  const WaitCase& c = GetParam();
  EmulatedRun run;
  if (c.keyAt >= 0) press(*run.device, "a", c.keyAt);
  if (c.flag == -1) {
    run.console->timedWait(c.milliseconds);
  } else {
    run.console->timedWait(c.milliseconds, c.flag);
  }
  EXPECT_EQ(run.device->now(), c.endsAt);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConsoleWait,
    testing::Values(
        // Until a key: polls every 50 ms, ends at the first poll after the key.
        WaitCase{"KeyWaitEndsAtPollAfterKey", -1, -1, 230, 250},
        WaitCase{"KeyWaitWithKeyAlreadyThere", -1, -1, 0, 0},
        // 100 or more: polled in 50 ms steps, then the rest unpolled.
        WaitCase{"LongWaitRunsItsTime", 1000, -1, -1, 1000},
        WaitCase{"LongWaitEndedByKey", 1000, -1, 120, 150},
        WaitCase{"LongWaitKeyInUnpolledRest", 120, -1, 110, 120},
        WaitCase{"ShortestPolledWait", 100, -1, -1, 100},
        WaitCase{"OddLengthWait", 1234, -1, -1, 1234},
        // 0 to 99: a plain sleep that keys do not shorten.
        WaitCase{"ShortWaitIgnoresKeys", 99, -1, 0, 99}, WaitCase{"ZeroWait", 0, -1, -1, 0},
        // Below -1: no wait at all.
        WaitCase{"NegativeWait", -5, -1, -1, 0}, WaitCase{"MostNegativeWait", INT32_MIN, -1, -1, 0},
        // Two numbers: flag 0 as one number, 1 a full sleep, others nothing.
        WaitCase{"FlagZeroEndedByKey", 1000, 0, 120, 150},
        WaitCase{"FlagZeroKeyWait", -1, 0, 60, 100},
        WaitCase{"FlagOneIgnoresKeys", 1000, 1, 10, 1000},
        WaitCase{"FlagOneNegativeIsNoWait", -1, 1, -1, 0}, WaitCase{"FlagOneShort", 30, 1, -1, 30},
        WaitCase{"OtherFlagNoWait", 1000, 7, 0, 0},
        WaitCase{"NegativeFlagNoWait", 1000, -1000, -1, 0}),
    [](const testing::TestParamInfo<WaitCase>& info) { return info.param.name; });

TEST(ConsoleWaitKeys, KeyThatEndsAWaitStaysBuffered) {
  EmulatedRun run;
  press(*run.device, "a", 70);
  run.console->timedWait(-1);
  EXPECT_EQ(run.device->now(), 100);
  EXPECT_EQ(run.console->keys().bufferedCount(), 1);
  EXPECT_EQ(run.console->keys().takeKey(), static_cast<uint32_t>('a'));
}

TEST(ConsoleWaitKeys, FullSleepDoesNotPoll) {
  EmulatedRun run;
  press(*run.device, "a", 0);
  run.console->timedWait(500, 1);
  EXPECT_EQ(run.device->pendingInputCount(), 2u);
  EXPECT_EQ(run.console->keys().bufferedCount(), 0);
}

TEST(ConsoleWaitKeys, EachWaitNeedsAKeyOfItsOwn) {
  EmulatedRun run;
  press(*run.device, "a", 0);
  run.console->timedWait(-1);
  EXPECT_EQ(run.device->now(), 0);
  run.console->timedWait(300);
  EXPECT_EQ(run.device->now(), 300);
}

// Without a console for input no key can arrive: a key wait returns at once,
// a timed wait runs its whole time, and the input stream is left alone.
TEST(ConsoleWaitStreamInput, KeyWaitReturnsAtOnce) {
  EmulatedRun run(false, false);
  press(*run.device, "a", 0);
  run.console->timedWait(-1);
  run.console->timedWait(-1, 0);
  EXPECT_EQ(run.device->now(), 0);
  EXPECT_EQ(run.device->pendingInputCount(), 2u);
}

TEST(ConsoleWaitStreamInput, TimedWaitRunsItsWholeTime) {
  EmulatedRun run(false, false);
  press(*run.device, "a", 0);
  run.console->timedWait(1000);
  EXPECT_EQ(run.device->now(), 1000);
  EXPECT_EQ(run.device->pendingInputCount(), 2u);
}

TEST(ConsoleFlush, BeforeEveryWaitAndEntry) {
  EmulatedRun run(false, false);
  InputSource source;
  for (int32_t milliseconds : {-1, -5, 0, 50, 300}) {
    run.device->resetCalls();
    run.console->timedWait(milliseconds);
    EXPECT_GE(run.device->calls().flush, 1) << milliseconds;
  }
  run.device->resetCalls();
  run.console->timedWait(100, 1);
  EXPECT_GE(run.device->calls().flush, 1);
  run.device->resetCalls();
  run.console->readKeyboardLine(Text(""), true, true, source);
  EXPECT_GE(run.device->calls().flush, 1);
}

// A device that reports its flushes to the test after the Console owns it.
class FlushWatchingConsole : public EmulatedConsole {
 public:
  explicit FlushWatchingConsole(std::string& seen) : seen_(seen) { setOutputConsole(false); }
  void flush() override {
    EmulatedConsole::flush();
    seen_ = rawOutput();
  }

 private:
  std::string& seen_;
};

TEST(ConsoleFlush, WhenTheConsoleGoesAway) {
  std::string flushed;
  {
    Console console(std::make_unique<FlushWatchingConsole>(flushed));
    console.printText("last words", 1);
  }
  EXPECT_EQ(flushed, "last words\r\n");
}

// ---- Keyboard line entry ----

TEST(ConsoleEntryStreamInput, SwitchesToStreamModeAndShowsNothing) {
  EmulatedRun run(false, false);
  InputSource source;
  source.setStream(std::make_unique<TextByteStream>("12 34\n"));
  run.console->readKeyboardLine(Text("Prompt"), true, true, source);
  EXPECT_TRUE(source.inStreamMode());
  EXPECT_EQ(run.device->rawOutput(), "");
  EXPECT_EQ(readInputNumber(source), 12);
  run.console->readKeyboardLine(Text(""), true, true, source);
  EXPECT_EQ(readInputNumber(source), 34);
}

TEST(ConsoleEntryStreamInput, ConsoleOutputStaysUntouched) {
  EmulatedRun run(true, false);
  InputSource source;
  run.console->printText("ab", 0);
  run.console->readKeyboardLine(Text(""), true, true, source);
  EXPECT_TRUE(screenIs(*run.device, {"ab", "", "", "", ""}));
  EXPECT_EQ(run.device->cursor(), (CellPosition{2, 0}));
}

TEST(ConsoleEntry, ShowsQuestionMarkAndEndsTheLine) {
  EmulatedRun run;
  InputSource source;
  press(*run.device, "42\r", 0);
  run.console->printText("Age", 0);
  run.console->readKeyboardLine(Text(""), true, true, source);
  EXPECT_TRUE(screenIs(*run.device, {"Age? 42", "", "", "", ""}));
  EXPECT_EQ(run.device->cursor(), (CellPosition{0, 1}));
  EXPECT_FALSE(source.inStreamMode());
  EXPECT_EQ(source.line(), Text("42"));
  EXPECT_EQ(source.position(), 0);
}

TEST(ConsoleEntry, PromptAndOptions) {
  EmulatedRun run;
  InputSource source;
  press(*run.device, "\r", 0);
  run.console->readKeyboardLine(Text("Name"), false, false, source);
  EXPECT_TRUE(screenIs(*run.device, {"Name", "", "", "", ""}));
  EXPECT_EQ(run.device->cursor(), (CellPosition{4, 0}));
  EXPECT_EQ(source.line(), Text(""));
}

TEST(ConsoleEntry, EnterLeftByAWaitEndsTheEntryAtOnce) {
  EmulatedRun run;
  InputSource source;
  source.setLine(Text("99"));
  press(*run.device, "\r", 10);
  run.console->timedWait(-1);
  run.console->readKeyboardLine(Text(""), true, true, source);
  EXPECT_EQ(source.line(), Text(""));
  EXPECT_EQ(readInputNumber(source), 0);
}

TEST(ConsoleEntry, StartsOnAFreshRowAfterAFullBottomRow) {
  auto owned = std::make_unique<EmulatedConsole>(10, 3);
  EmulatedConsole& device = *owned;
  Console console(std::move(owned));
  InputSource source;
  console.printText("top", 1);
  console.printText("middle", 1);
  console.printText("0123456789", 0);  // fills the bottom row: a line feed is owed
  press(device, "\r", 0);
  console.readKeyboardLine(Text(""), true, false, source);
  EXPECT_TRUE(screenIs(device, {"middle", "0123456789", "?"}));
}

// ---- The default context and the free functions ----

// Puts an emulated console into the process's default context for the test
// and hands the context back with no console afterwards.
class DefaultContext : public testing::Test {
 protected:
  void SetUp() override {
    auto owned = std::make_unique<EmulatedConsole>(20, 5);
    owned->setOutputConsole(false);
    owned->setInputConsole(false);
    device = owned.get();
    defaultContext().useConsole(std::move(owned));
  }
  void TearDown() override {
    defaultContext().useConsole(nullptr);
    defaultContext().input().reset();
  }
  EmulatedConsole* device = nullptr;
};

TEST_F(DefaultContext, FreeFunctionsActOnItsConsole) {
  printText("one", 0);
  clearScreen(clearDefaultMode);
  printText(" two", 1);
  timedWait(250);
  timedWait(250, 1);
  timedWait(250, 2);
  EXPECT_EQ(&defaultContext().console().device(), device);
  EXPECT_EQ(device->rawOutput(), "one two\r\n");
  EXPECT_EQ(device->now(), 500);
}

TEST_F(DefaultContext, EntryUsesItsInputSource) {
  InputSource& source = defaultContext().input();
  source.setStream(std::make_unique<TextByteStream>("7\n"));
  readKeyboardLine(Text(""), true, true);
  EXPECT_TRUE(source.inStreamMode());
  EXPECT_EQ(readInputNumber(source), 7);
}

TEST_F(DefaultContext, AConsoleGivenLaterReplacesTheFirst) {
  printText("first", 1);
  auto second = std::make_unique<EmulatedConsole>(20, 5);
  second->setOutputConsole(false);
  EmulatedConsole* secondDevice = second.get();
  defaultContext().useConsole(std::move(second));
  printText("second", 1);
  EXPECT_EQ(secondDevice->rawOutput(), "second\r\n");
}

// A context of one's own leaves the default one alone, and each context's
// operations go to its own console and input source.
TEST_F(DefaultContext, AContextOfItsOwnIsApart) {
  auto owned = std::make_unique<EmulatedConsole>(20, 5);
  owned->setOutputConsole(false);
  owned->setInputConsole(false);
  EmulatedConsole& ownDevice = *owned;
  RunContext own(std::move(owned));
  own.input().setStream(std::make_unique<TextByteStream>("3\n"));
  own.printText("own", 1);
  own.console().readKeyboardLine(Text(""), true, true, own.input());
  own.timedWait(300);
  printText("default", 1);
  EXPECT_EQ(ownDevice.rawOutput(), "own\r\n");
  EXPECT_EQ(ownDevice.now(), 300);
  EXPECT_EQ(device->rawOutput(), "default\r\n");
  EXPECT_EQ(device->now(), 0);
  EXPECT_TRUE(own.input().inStreamMode());
  EXPECT_FALSE(defaultContext().input().inStreamMode());
  EXPECT_EQ(readInputNumber(own.input()), 3);
}

// ---- The standard console: buffered bytes on file descriptor 1 ----

// On Windows the standard console is the Windows console device, whose
// redirected output the Windows console tests cover.
#ifndef _WIN32

// Points file descriptor 1 at a file for the life of the object.
class CapturedStandardOutput {
 public:
  explicit CapturedStandardOutput(const char* target = nullptr) {
    std::fflush(stdout);
    saved_ = ::dup(STDOUT_FILENO);
    int fd = ::open(target ? target : path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(fd, STDOUT_FILENO);
    ::close(fd);
  }
  ~CapturedStandardOutput() { restore(); }
  void restore() {
    if (saved_ < 0) return;
    ::dup2(saved_, STDOUT_FILENO);
    ::close(saved_);
    saved_ = -1;
  }
  std::string captured() const { return readFileBytes(path_); }

 private:
  TempDir folder_{"zopl-ops-"};
  std::filesystem::path path_ = folder_.file("stdout");
  int saved_ = -1;
};

TEST(StandardStreamDevice, IsAStreamForBothDirections) {
  CapturedStandardOutput output;  // standard output a file, also when run from a terminal
  std::unique_ptr<ConsoleDevice> device = openStandardConsole();
  // Bytes, with no screen to draw on.
  EXPECT_EQ(device->outputScreen(), nullptr);
  EXPECT_FALSE(device->isInputConsole());
  InputEvent event;
  EXPECT_FALSE(device->nextInputEvent(event));
}

TEST(StandardStreamDevice, HoldsBytesBackUntilFlushed) {
  CapturedStandardOutput output;
  std::unique_ptr<ConsoleDevice> device = openStandardConsole();
  EXPECT_TRUE(device->writeRaw("abc"));
  EXPECT_TRUE(device->writeRaw("\r\n"));
  EXPECT_EQ(output.captured(), "");
  device->flush();
  EXPECT_EQ(output.captured(), "abc\r\n");
  EXPECT_TRUE(device->writeRaw(std::string_view("z\0y", 3)));
  device.reset();  // the last bytes go out when the device goes away
  EXPECT_EQ(output.captured(), std::string("abc\r\nz\0y", 8));
}

TEST(StandardStreamDevice, LargeOutputGoesOutWithoutAFlush) {
  CapturedStandardOutput output;
  std::unique_ptr<ConsoleDevice> device = openStandardConsole();
  const std::string chunk(1000, 'q');
  for (int i = 0; i < 1000; ++i) device->writeRaw(chunk);
  EXPECT_GT(output.captured().size(), 0u);
  device->flush();
  EXPECT_EQ(output.captured().size(), 1000000u);
}

TEST(StandardStreamDevice, FailedWriteDropsTheRest) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  CapturedStandardOutput output("/dev/full");
  std::unique_ptr<ConsoleDevice> device = openStandardConsole();
  device->writeRaw("lost");
  device->flush();
  EXPECT_FALSE(device->writeRaw("also lost"));
  device->flush();
}

// The clock that every wait of a real device reads: the system's monotonic
// clock in whole milliseconds, so that "sleep 300" lasts 300 of them.
TEST(StandardStreamDevice, WaitsReadTheMonotonicClockInMilliseconds) {
  auto monotonicMilliseconds = [] {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
  };
  CapturedStandardOutput output;
  std::unique_ptr<ConsoleDevice> device = openStandardConsole();
  const int64_t before = monotonicMilliseconds();
  const int64_t reading = device->milliseconds();
  const int64_t after = monotonicMilliseconds();
  EXPECT_LE(before, reading);
  EXPECT_LE(reading, after);
}

TEST(StandardStreamDevice, SleepsAndIgnoresTheRest) {
  CapturedStandardOutput output;
  std::unique_ptr<ConsoleDevice> device = openStandardConsole();
  const auto start = std::chrono::steady_clock::now();
  device->sleep(30);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));
  device->sleep(0);
  device->sleep(-5);
  // A stream has no speaker and no control events: a beep writes no byte and
  // the handler is never called, and the device writes on as before.
  bool handlerCalled = false;
  device->setControlHandler([&handlerCalled](int) { return handlerCalled = true; });
  device->beep(1000, 250);
  device->sleep(1);
  device->setControlHandler(nullptr);
  EXPECT_TRUE(device->writeRaw("after"));
  device->flush();
  EXPECT_EQ(output.captured(), "after");
  EXPECT_FALSE(handlerCalled);
}

#endif  // !_WIN32

}  // namespace
}  // namespace zopl
