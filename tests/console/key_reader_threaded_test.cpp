// Tests of KeyReader with control events arriving on another thread.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>

#include "console/emulated_console.h"
#include "console/key_buffer.h"
#include "console/key_reader.h"
#include "support/key_script.h"

namespace zopl {
namespace {

// The system calls the control handler on a thread of its own while the
// program polls; every close must arrive as exactly one Alt+F4.
TEST(KeyReaderThreaded, ControlEventsFromAnotherThreadArriveWhilePolling) {
  EmulatedConsole console;
  KeyReader keys(console);
  KeyScript script(console);
  keys.poll();  // installs the handler

  constexpr int closes = 200;
  std::atomic<bool> done{false};
  std::thread system([&] {
    for (int i = 0; i < closes; ++i) {
      EXPECT_TRUE(console.raiseControl(i % 2 == 0 ? controlEvent::close : controlEvent::logoff));
      EXPECT_FALSE(console.raiseControl(controlEvent::interrupt));
    }
    done = true;
  });

  int altF4 = 0;
  int typed = 0;
  auto takeAll = [&] {
    keys.takeKeyPressed();
    while (keys.bufferedCount() > 0) {
      const uint32_t code = keys.takeKey();
      if (code == keyCode::altF4) ++altF4;
      if (code == 'k') ++typed;
    }
  };
  do {
    script.type("k");
    takeAll();
  } while (!done);
  system.join();
  takeAll();

  EXPECT_EQ(altF4, closes);
  EXPECT_GT(typed, 0);
  EXPECT_EQ(console.defaultActions(), closes);
}

// A close that arrives while the program waits for a key ends the wait.
TEST(KeyReaderThreaded, ACloseEndsAKeyWait) {
  EmulatedConsole console;
  KeyReader keys(console);
  keys.poll();
  std::thread system([&] { console.raiseControl(controlEvent::shutdown); });
  while (!keys.takeKeyPressed()) std::this_thread::yield();
  system.join();
  EXPECT_EQ(keys.takeKey(), keyCode::altF4);
}

}  // namespace
}  // namespace zopl
