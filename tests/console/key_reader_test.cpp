// Tests of KeyBuffer and KeyReader: key events turned into key codes.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "console/emulated_console.h"
#include "console/key_buffer.h"
#include "console/key_layout.h"
#include "console/key_reader.h"
#include "support/key_script.h"

namespace zopl {
namespace {

// Takes out what the buffer holds and stops on the count rather than on a code, because takeKey()
// waits when there is nothing to take. An empty buffer gives an empty vector, which is how a case
// says that an event produced no code.
std::vector<uint32_t> drain(KeyReader& keys) {
  std::vector<uint32_t> codes;
  while (keys.bufferedCount() > 0) codes.push_back(keys.takeKey());
  return codes;
}

TEST(KeyBuffer, TakesCodesInTheOrderTheyCame) {
  KeyBuffer buffer;
  uint32_t code = 99;
  // A take that fails leaves its argument alone: 99 is still there afterwards, so a caller must
  // look at the result before it uses the code.
  EXPECT_FALSE(buffer.take(code));
  EXPECT_EQ(code, 99u);
  buffer.put(1);
  buffer.put(2);
  ASSERT_TRUE(buffer.take(code));
  EXPECT_EQ(code, 1u);
  ASSERT_TRUE(buffer.take(code));
  EXPECT_EQ(code, 2u);
  EXPECT_TRUE(buffer.empty());
}

TEST(KeyBuffer, HoldsAtMost511CodesAndDropsTheOldest) {
  KeyBuffer buffer;
  // The codes are their own serial numbers, so the survivors show which ones went. After 1 to 511
  // the buffer is full; putting 512 drops 1 and putting 513 drops 2, so the first code out is 3
  // and the last is 513.
  for (uint32_t code = 1; code <= 511; ++code) buffer.put(code);
  EXPECT_EQ(buffer.size(), 511);
  buffer.put(512);
  buffer.put(513);
  EXPECT_EQ(buffer.size(), 511);
  uint32_t code = 0;
  ASSERT_TRUE(buffer.take(code));
  EXPECT_EQ(code, 3u);
  uint32_t last = 0;
  while (buffer.take(code)) last = code;
  EXPECT_EQ(last, 513u);
}

// A key event as the console reports it, field by field.
KeyEvent reported(uint16_t virtualKey, uint16_t scan, uint8_t character, uint32_t modifiers) {
  KeyEvent event;
  event.virtualKey = virtualKey;
  event.scanCode = scan;
  event.character = character;
  event.modifiers = modifiers;
  return event;
}

struct TranslationCase {
  const char* name;
  KeyEvent event;
  // What translateKey() must return. A plain character is its own value, an extended key has 0xFF
  // in the low byte and its table number in the high byte, as in 0x47FF for Home, and 0 means that
  // the event yields no code.
  uint32_t code;
};

constexpr uint32_t shift = keyState::shift;
constexpr uint32_t ctrl = keyState::leftCtrl;
constexpr uint32_t alt = keyState::leftAlt;
constexpr uint32_t enhanced = keyState::enhancedKey;

// Rows with two modifiers pin down which one wins: End with Alt and Ctrl gives the Alt code
// 0x9FFF, and Right with Ctrl and Shift gives the Ctrl code 0x74FF.
const TranslationCase translationCases[] = {
    {"letter", keyDownEvent('A', 0), 'a'},
    {"shifted letter", keyDownEvent('A', shift), 'A'},
    {"shifted digit", keyDownEvent('1', shift), '!'},
    {"digit", keyDownEvent('7', 0), '7'},
    {"ctrl letter", keyDownEvent('Q', ctrl), 0x11},
    {"ctrl H is backspace", keyDownEvent('H', ctrl), 8},
    {"enter", keyDownEvent(virtualKey::returnKey, 0), 13},
    {"ctrl enter", keyDownEvent(virtualKey::returnKey, ctrl), 10},
    {"keypad enter", reported(virtualKey::returnKey, 0x1C, 13, enhanced), 13},
    {"escape", keyDownEvent(virtualKey::escape, 0), 27},
    {"backspace", keyDownEvent(virtualKey::back, 0), 8},
    {"tab", keyDownEvent(virtualKey::tab, 0), 9},
    {"shift tab", keyDownEvent(virtualKey::tab, shift), 0x0FFF},
    {"space", keyDownEvent(virtualKey::space, 0), ' '},
    {"code page character", reported(0, 0, 0xE9, 0), 0xE9},
    {"home", keyDownEvent(virtualKey::home, 0), 0x47FF},
    {"up", keyDownEvent(virtualKey::up, 0), 0x48FF},
    {"page up", keyDownEvent(virtualKey::prior, 0), 0x49FF},
    {"left", keyDownEvent(virtualKey::left, 0), 0x4BFF},
    {"right", keyDownEvent(virtualKey::right, 0), 0x4DFF},
    {"end", keyDownEvent(virtualKey::end, 0), 0x4FFF},
    {"down", keyDownEvent(virtualKey::down, 0), 0x50FF},
    {"page down", keyDownEvent(virtualKey::next, 0), 0x51FF},
    {"insert", keyDownEvent(virtualKey::insert, 0), 0x52FF},
    {"delete", keyDownEvent(virtualKey::deleteKey, 0), 0x53FF},
    {"shift home", keyDownEvent(virtualKey::home, shift), 0x47FF},
    {"ctrl left", keyDownEvent(virtualKey::left, ctrl), 0x73FF},
    {"ctrl page up", keyDownEvent(virtualKey::prior, ctrl), 0x84FF},
    {"alt up", keyDownEvent(virtualKey::up, alt), 0x98FF},
    {"alt delete", keyDownEvent(virtualKey::deleteKey, alt), 0xA3FF},
    {"alt over ctrl", keyDownEvent(virtualKey::end, alt | ctrl), 0x9FFF},
    {"ctrl over shift", keyDownEvent(virtualKey::right, ctrl | shift), 0x74FF},
    {"keypad home, num lock off", reported(virtualKey::home, 0x47, 0, 0), 0x47FF},
    {"keypad delete, num lock off", reported(virtualKey::deleteKey, 0x53, 0, 0), 0x53FF},
    {"keypad 7, num lock on", keyDownEvent(virtualKey::numpad0 + 7, keyState::numLock), '7'},
    {"keypad point, num lock on", keyDownEvent(virtualKey::decimal, keyState::numLock), '.'},
    {"keypad 5, num lock off", reported(0x0C, 0x4C, 0, 0), 0x4CFF},
    {"F1", keyDownEvent(virtualKey::f1, 0), 0x3BFF},
    {"shift F1", keyDownEvent(virtualKey::f1, shift), 0x54FF},
    {"ctrl F1", keyDownEvent(virtualKey::f1, ctrl), 0x5EFF},
    {"alt F1", keyDownEvent(virtualKey::f1, alt), 0x68FF},
    {"F10", keyDownEvent(virtualKey::f1 + 9, 0), 0x44FF},
    {"alt F4", keyDownEvent(virtualKey::f1 + 3, alt), 0x6BFF},
    {"F11", keyDownEvent(virtualKey::f1 + 10, 0), 0x85FF},
    {"alt F12", keyDownEvent(virtualKey::f12, alt), 0x8CFF},
    {"alt letter", keyDownEvent('A', alt), 0x1EFF},
    {"alt shifted letter", keyDownEvent('A', alt | shift), 0x1EFF},
    {"alt digit", keyDownEvent('1', alt), 0x78FF},
    {"alt zero", keyDownEvent('0', alt), 0x81FF},
    {"alt escape", keyDownEvent(virtualKey::escape, alt), 0x01FF},
    {"alt gr character", reported('Q', 0x10, '@', keyState::rightAlt | ctrl), '@'},
    {"shift alone", keyDownEvent(virtualKey::shift, shift), 0},
    {"ctrl alone", keyDownEvent(virtualKey::control, ctrl), 0},
    {"alt alone", keyDownEvent(virtualKey::menu, alt), 0},
    {"right ctrl alone", reported(virtualKey::control, 0x1D, 0, keyState::rightCtrl | enhanced), 0},
    {"caps lock", keyDownEvent(virtualKey::capital, 0), 0},
    {"unknown enhanced key", reported(0x5B, 0x5B, 0, enhanced), 0},
};

TEST(KeyTranslation, FollowsTheExtendedCodeTable) {
  for (const TranslationCase& c : translationCases) {
    EXPECT_EQ(translateKey(c.event, usKeyLayout()), c.code) << c.name;
  }
}

class KeyReaderTest : public testing::Test {
 protected:
  // The console comes first because the script and the reader both refer to it. Members are
  // destroyed in reverse order, so the reader takes its control handler off a console that still
  // exists.
  EmulatedConsole console{20, 5};
  KeyScript script{console};
  KeyReader keys{console};
};

TEST_F(KeyReaderTest, KeysEnterTheBufferOnlyWhenPolled) {
  script.type("ab");
  EXPECT_EQ(keys.bufferedCount(), 0);
  keys.poll();
  EXPECT_EQ(keys.bufferedCount(), 2);
  EXPECT_EQ(console.pendingInputCount(), 0u);
  EXPECT_EQ(drain(keys), (std::vector<uint32_t>{'a', 'b'}));
}

// Keys typed ahead beyond what the buffer holds wait in the device's queue
// and come in order as the buffer empties.
TEST_F(KeyReaderTest, PollMovesOnlyWhatTheBufferHolds) {
  std::string typed;
  // With 700 letters and room for 511, at least 189 letters must stay behind after the first poll.
  // Moving more would make KeyBuffer drop its oldest codes, and the repeating alphabet would show
  // the gap.
  for (int i = 0; i < 700; ++i) typed += static_cast<char>('a' + i % 26);
  script.type(typed);
  keys.poll();
  EXPECT_EQ(keys.bufferedCount(), KeyBuffer::capacity);
  EXPECT_GT(console.pendingInputCount(), 0u);
  std::string taken;
  // Both counts are needed: the buffer can be empty while the device still has keys, and then
  // takeKey() has to fetch them.
  while (keys.bufferedCount() > 0 || console.pendingInputCount() > 0) {
    taken += static_cast<char>(keys.takeKey());
  }
  EXPECT_EQ(taken, typed);
  EXPECT_EQ(console.pendingInputCount(), 0u);
}

TEST_F(KeyReaderTest, ShiftedTextTypesAsCharacters) {
  script.type("Hi, 5%!");
  keys.poll();
  const std::vector<uint32_t> codes = drain(keys);
  EXPECT_EQ(std::string(codes.begin(), codes.end()), "Hi, 5%!");
}

TEST_F(KeyReaderTest, WaitPollReportsAPressOnceAndLeavesTheCode) {
  EXPECT_FALSE(keys.takeKeyPressed());
  script.press(virtualKey::returnKey);
  // No poll() comes before this: takeKeyPressed() fetches the events itself. It clears the flag
  // but takes no code, so the second call answers false while the Enter is still buffered for
  // takeKey().
  EXPECT_TRUE(keys.takeKeyPressed());
  EXPECT_FALSE(keys.takeKeyPressed());
  EXPECT_EQ(keys.bufferedCount(), 1);
  EXPECT_EQ(keys.takeKey(), keyCode::enter);
}

TEST_F(KeyReaderTest, TakingAKeyClearsThePressedFlag) {
  script.type("x");
  keys.poll();
  // keyPressedFlag() only looks, where takeKeyPressed() also clears. Once the key has been taken
  // the flag must be down, or a later wait for a key press would end on a key the program has
  // already used.
  EXPECT_TRUE(keys.keyPressedFlag());
  EXPECT_EQ(keys.takeKey(), uint32_t{'x'});
  EXPECT_FALSE(keys.keyPressedFlag());
  EXPECT_FALSE(keys.takeKeyPressed());
}

TEST_F(KeyReaderTest, IgnoresKeyUpsZeroRepeatsModifiersAndMouseEvents) {
  KeyEvent zeroRepeat = keyDownEvent('Z', 0);
  zeroRepeat.repeatCount = 0;
  script.push(zeroRepeat).pushOther().pressModifier(virtualKey::shift);
  script.pressModifier(virtualKey::control).pressModifier(virtualKey::menu);
  // This call polls. The ignored events must still be removed from the device, as the pending
  // count of 0 shows; left at the head of the queue they would hold up the keys behind them.
  EXPECT_FALSE(keys.takeKeyPressed());
  EXPECT_EQ(keys.bufferedCount(), 0);
  EXPECT_EQ(console.pendingInputCount(), 0u);
}

TEST_F(KeyReaderTest, TakeKeyWaitsInSteps) {
  // The key arrives at 60 ms on the virtual clock, between two looks at the queue, so the wait
  // ends at the next step and not at the moment of the key press.
  script.at(60).type("q");
  EXPECT_EQ(keys.takeKey(), uint32_t{'q'});
  // Polls at 0, 25, 50 and 75 ms of the virtual clock.
  EXPECT_EQ(console.now(), 75);
}

struct AltCodeCase {
  const char* name;
  const char* digits;
  // The low 8 bits of the number typed: 321 is 256 + 65, so it gives 65, the same 'A' as "65" and
  // "0065".
  uint32_t code;
};

TEST_F(KeyReaderTest, AltWithKeypadDigitsTypesTheCharacterOnRelease) {
  const AltCodeCase cases[] = {
      {"A", "65", 'A'},
      {"leading zeros", "0065", 'A'},
      {"low 8 bits", "321", 'A'},
      {"code page", "233", 233},
  };
  for (const AltCodeCase& c : cases) {
    script.altKeypad(c.digits);
    keys.poll();
    EXPECT_EQ(drain(keys), std::vector<uint32_t>{c.code}) << c.name;
    EXPECT_EQ(keys.altCode(), 0u) << c.name;
  }
}

TEST_F(KeyReaderTest, AltCodeWaitsForAltToBeReleased) {
  // The events are pushed one by one because altKeypad() types the whole sequence with the release
  // of Alt, and this test needs to look while Alt is still down.
  KeyScript partial(console);
  partial.push(keyDownEvent(virtualKey::menu, alt));
  partial.push(keyDownEvent(virtualKey::numpad0 + 6, alt | keyState::numLock));
  partial.push(keyUpOf(keyDownEvent(virtualKey::numpad0 + 6, alt | keyState::numLock)));
  keys.poll();
  EXPECT_EQ(keys.altCode(), 6u);
  EXPECT_EQ(keys.bufferedCount(), 0);
  // Shift joining Alt ends the code, as releasing Alt would.
  partial.push(keyDownEvent(virtualKey::shift, alt | shift));
  keys.poll();
  EXPECT_EQ(drain(keys), std::vector<uint32_t>{6});
}

TEST_F(KeyReaderTest, AKeyWithACodeDropsAnAltCode) {
  KeyScript partial(console);
  partial.push(keyDownEvent(virtualKey::menu, alt));
  partial.push(keyDownEvent(virtualKey::numpad0 + 6, alt | keyState::numLock));
  // F1 has a code of its own, so it throws away the 6 gathered so far. The release of Alt that
  // follows then has nothing to deliver, and only the Alt+F1 code comes out.
  partial.push(keyDownEvent(virtualKey::f1, alt));
  partial.push(keyUpOf(keyDownEvent(virtualKey::menu, 0)));
  keys.poll();
  EXPECT_EQ(drain(keys), std::vector<uint32_t>{0x68FF});
}

// A character typed beyond ASCII is its code page 437 byte on a 437
// console (none where 437 has no byte), and its code point on a UTF-8 one;
// keys and ASCII are the same on both, and an Alt code is a byte of 437.
TEST_F(KeyReaderTest, CharactersTypedBeyondAsciiFollowTheCodePage) {
  struct Case {
    const char* name;
    KeyEvent event;
    std::vector<uint32_t> in437;
    // Beyond ASCII this is 0x01000000 plus the code point: U+00E9 gives 0x010000E9 and U+1F600
    // gives 0x0101F600. The added bit keeps a character apart from a key whose code has the same
    // number, such as Left, 0x4BFF, and U+4BFF.
    std::vector<uint32_t> inUtf8;
  };
  const Case cases[] = {
      {"e acute", codePointEvent(U'\u00E9'), {0x82}, {0x010000E9}},
      {"a full block", codePointEvent(U'\u2588'), {0xDB}, {0x01002588}},
      {"the euro sign", codePointEvent(U'\u20AC'), {}, {0x010020AC}},
      {"an emoji", codePointEvent(U'\U0001F600'), {}, {0x0101F600}},
      {"a letter", characterEvent('q'), {'q'}, {'q'}},
      {"Left", keyDownEvent(virtualKey::left, 0), {0x4BFF}, {0x4BFF}},
  };
  for (const ConsoleCodePage page : {ConsoleCodePage::cp437, ConsoleCodePage::utf8}) {
    keys.setCodePage(page);
    for (const Case& test : cases) {
      script.push(test.event);
      keys.poll();
      EXPECT_EQ(drain(keys), page == ConsoleCodePage::utf8 ? test.inUtf8 : test.in437)
          << test.name << (page == ConsoleCodePage::utf8 ? " in UTF-8" : " in 437");
    }
    script.altKeypad("233");
    keys.poll();
    EXPECT_EQ(drain(keys), std::vector<uint32_t>{233});
  }
}

TEST_F(KeyReaderTest, ControlHandlerIsInstalledByTheFirstPoll) {
  EXPECT_FALSE(console.raiseControl(controlEvent::close));
  EXPECT_EQ(console.defaultActions(), 1);
  EXPECT_FALSE(keys.handlerInstalled());
  keys.poll();
  EXPECT_TRUE(keys.handlerInstalled());
  EXPECT_TRUE(console.raiseControl(controlEvent::close));
}

TEST_F(KeyReaderTest, CloseLogoffAndShutdownCountAsAltF4) {
  keys.poll();
  for (int event : {controlEvent::close, controlEvent::logoff, controlEvent::shutdown}) {
    EXPECT_TRUE(console.raiseControl(event)) << event;
    EXPECT_TRUE(keys.takeKeyPressed()) << event;
    EXPECT_EQ(keys.takeKey(), keyCode::altF4) << event;
  }
  EXPECT_EQ(console.defaultActions(), 0);
}

TEST_F(KeyReaderTest, CtrlCAndCtrlBreakAreLeftToTheDefaultAction) {
  keys.poll();
  // The handler is installed and is asked, but it answers false, so the console runs the default
  // action for both events and no key is made of them.
  EXPECT_FALSE(console.raiseControl(controlEvent::interrupt));
  EXPECT_FALSE(console.raiseControl(controlEvent::breakKey));
  EXPECT_EQ(console.defaultActions(), 2);
  EXPECT_FALSE(keys.takeKeyPressed());
  EXPECT_EQ(keys.bufferedCount(), 0);
}

TEST(KeyReaderLifetime, RemovesTheHandlerWhenItGoes) {
  EmulatedConsole console;
  {
    // The inner scope ends the reader while the console lives on. A handler left behind would be
    // called for a reader that is gone; with it removed, the close falls to the default action.
    KeyReader keys(console);
    keys.poll();
  }
  EXPECT_FALSE(console.raiseControl(controlEvent::close));
  EXPECT_EQ(console.defaultActions(), 1);
}

TEST(KeyLayout, CharactersRoundTripThroughTheirKeys) {
  const KeyLayout& layout = usKeyLayout();
  // Covers the printable ASCII characters, 32 to 126. Each goes from character to key stroke and
  // back, with Shift passed on only if the stroke asks for it, so a wrong key or shift state gives
  // another character.
  for (int character = 32; character < 127; ++character) {
    const KeyStroke stroke = layout.keyForCharacter(static_cast<uint8_t>(character));
    ASSERT_TRUE(stroke.found) << character;
    const uint32_t modifiers = (stroke.shiftState & shiftState::shift) ? keyState::shift : 0;
    EXPECT_EQ(layout.characterFor(stroke.virtualKey, modifiers), character) << character;
    EXPECT_NE(layout.scanCode(stroke.virtualKey), 0) << character;
  }
  EXPECT_FALSE(layout.keyForCharacter(0xE9).found);
}

TEST(KeyLayout, UnshiftedCharactersFollowTheKeyCaps) {
  const KeyLayout& layout = usKeyLayout();
  EXPECT_EQ(layout.unshiftedCharacter('A'), 'A');
  EXPECT_EQ(layout.unshiftedCharacter('1'), '1');
  EXPECT_EQ(layout.unshiftedCharacter(0xBA), ';');
  EXPECT_EQ(layout.unshiftedCharacter(virtualKey::returnKey), 13);
  EXPECT_EQ(layout.unshiftedCharacter(virtualKey::f1), 0);
  EXPECT_EQ(layout.unshiftedCharacter(virtualKey::home), 0);
  // Keypad digits type their digit and so must not match the navigation key
  // that shares their scan code.
  EXPECT_EQ(layout.unshiftedCharacter(virtualKey::numpad0 + 7), 0);
  // Control characters come from Ctrl with a letter, as 1 does from Ctrl+A, but 13 belongs to the
  // Enter key and must not turn up as Ctrl+M.
  const KeyStroke enter = layout.keyForCharacter(13);
  EXPECT_EQ(enter.virtualKey, virtualKey::returnKey);
  const KeyStroke ctrlA = layout.keyForCharacter(1);
  EXPECT_EQ(ctrlA.virtualKey, 'A');
  EXPECT_EQ(ctrlA.shiftState, shiftState::ctrl);
}

}  // namespace
}  // namespace zopl
