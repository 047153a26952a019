// The keyboard of a terminal, read from a pseudo-terminal on standard input.
// POSIX only.
#ifndef _WIN32

#include "terminal/posix/terminal_input.h"

#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/posix/pseudo_terminal.h"
#include "terminal/vt_key_decoder.h"

namespace zopl {
namespace {

// The bytes of `count` keys: letters, and keys whose sequences run over
// several bytes (so that reads cut them) in between.
std::string typedKeys(int count) {
  const std::string sequences[] = {"\x1b[A", "\xc3\xa9", "\x1b[1;5C", "\x1b[15~"};
  std::string bytes;
  for (int i = 0; i < count; ++i) {
    bytes += i % 2 == 0 ? std::string(1, static_cast<char>('a' + i % 26)) : sequences[i / 2 % 4];
  }
  return bytes;
}

std::string describe(const KeyEvent& key) {
  return std::to_string(key.virtualKey) + "/" + std::to_string(key.scanCode) + "/" +
         std::to_string(key.character) + "/" + std::to_string(key.modifiers);
}

// More keys than the reader holds arrive at once, as a paste does: it reads
// no more than it can hold, the terminal keeps the rest, and every key comes
// out in order, whatever sequences the reads cut.
TEST(TerminalInput, KeysBeyondWhatItHoldsWaitInTheTerminal) {
  PseudoTerminal terminal;
  if (!terminal.isOpen()) GTEST_SKIP() << "no pseudo-terminal to be had";
  // Kept below what the terminal's input queue holds (4 KiB on Linux).
  const std::string bytes = typedKeys(1100);
  std::vector<KeyEvent> expected;
  VtKeyDecoder(TerminalCharset::utf8).decode(bytes, expected);
  ASSERT_EQ(expected.size(), 1100u);

  std::vector<std::string> taken;
  int typed = -1;
  int leftAfterOneKey = -1;
  {
    StandardStreamsOn streams(terminal.terminal(), terminal.terminal());
    TerminalInput input(TerminalCharset::utf8);
    const bool sent = terminal.type(bytes);
    // The terminal passes the bytes on in the background; a bound, not a time limit.
    for (int tries = 0; sent && tries < 5000 && terminal.waitingBytes() < int(bytes.size());
         ++tries) {
      ::usleep(1000);
    }
    typed = terminal.waitingBytes();
    KeyEvent key;
    if (input.nextKey(key)) taken.push_back(describe(key));
    leftAfterOneKey = terminal.waitingBytes();
    while (input.nextKey(key)) taken.push_back(describe(key));
  }
  ASSERT_EQ(typed, static_cast<int>(bytes.size()));
  EXPECT_GT(leftAfterOneKey, 0);
  std::vector<std::string> wanted;
  for (const KeyEvent& key : expected) wanted.push_back(describe(key));
  EXPECT_EQ(taken, wanted);
}

// A wait blocked for input ends when a key comes (and keeps it), not before
// its time when keys do not end it, and at once on a wake.
TEST(TerminalInput, AWaitForInputEndsAtAKeyOrItsTime) {
  PseudoTerminal terminal;
  if (!terminal.isOpen()) GTEST_SKIP() << "no pseudo-terminal to be had";
  StandardStreamsOn streams(terminal.terminal(), terminal.terminal());
  TerminalInput input(TerminalCharset::utf8);
  ASSERT_TRUE(terminal.type("x"));
  input.waitForInput(std::nullopt, true);
  ASSERT_TRUE(terminal.type("y"));
  const auto end = TerminalInput::Clock::now() + std::chrono::milliseconds(60);
  input.waitForInput(end, false);
  EXPECT_GE(TerminalInput::Clock::now(), end);
  KeyEvent key;
  std::string typed;
  while (input.nextKey(key)) typed += static_cast<char>(key.character);
  EXPECT_EQ(typed, "xy");
  input.wake();
  input.waitForInput(std::nullopt, true);
}

// A lone ESC becomes the Esc key while a wait blocks, with nothing after it.
TEST(TerminalInput, ALoneEscapeEndsAWaitForInput) {
  PseudoTerminal terminal;
  if (!terminal.isOpen()) GTEST_SKIP() << "no pseudo-terminal to be had";
  StandardStreamsOn streams(terminal.terminal(), terminal.terminal());
  TerminalInput input(TerminalCharset::utf8);
  ASSERT_TRUE(terminal.type("\x1b"));
  KeyEvent key;
  while (!input.nextKey(key)) input.waitForInput(std::nullopt, true);
  EXPECT_EQ(key.character, 27);
}

// A wake from another thread ends a wait without end.
TEST(TerminalInputThreaded, AWakeFromAnotherThreadEndsAWaitWithoutEnd) {
  PseudoTerminal terminal;
  if (!terminal.isOpen()) GTEST_SKIP() << "no pseudo-terminal to be had";
  StandardStreamsOn streams(terminal.terminal(), terminal.terminal());
  TerminalInput input(TerminalCharset::utf8);
  std::thread waiter([&] { input.waitForInput(std::nullopt, true); });
  input.wake();
  waiter.join();
}

}  // namespace
}  // namespace zopl

#endif  // !_WIN32
