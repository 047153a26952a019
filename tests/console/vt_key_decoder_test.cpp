// Tests of VtKeyDecoder: the bytes of key presses decoded into key events.
#include "terminal/vt_key_decoder.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "console/key_layout.h"
#include "console/key_reader.h"

namespace zopl {
namespace {

using namespace std::string_literals;

std::vector<KeyEvent> decodeAll(const std::string& bytes,
                                TerminalCharset charset = TerminalCharset::utf8) {
  VtKeyDecoder decoder(charset);
  std::vector<KeyEvent> keys;
  decoder.decode(bytes, keys);
  decoder.timeOut(keys);
  return keys;
}

// The key codes the key reader makes of the events.
std::vector<uint32_t> codesOf(const std::vector<KeyEvent>& keys) {
  std::vector<uint32_t> codes;
  for (const KeyEvent& key : keys) codes.push_back(translateKey(key, usKeyLayout()));
  return codes;
}

std::string shown(const std::string& bytes) {
  std::string text;
  for (unsigned char byte : bytes) {
    if (byte >= 0x20 && byte < 0x7F) {
      text += static_cast<char>(byte);
    } else {
      char hex[8];
      snprintf(hex, sizeof hex, "\\x%02X", byte);
      text += hex;
    }
  }
  return text;
}

TEST(VtKeyDecoder, SequencesGiveTheKeyCodesOfTheirKeys) {
  struct Case {
    std::string bytes;
    std::vector<uint32_t> codes;
  };
  const Case cases[] = {
      {"1", {'1'}},
      {"aZ ~", {'a', 'Z', ' ', '~'}},
      {"\r", {13}},
      {"\t", {9}},
      {"\x7f", {8}},
      {"\x08", {8}},
      {"\x0a", {10}},  // Ctrl+J
      {"\x1b", {27}},
      {"\x1b[A\x1b[B\x1b[C\x1b[D", {0x48FF, 0x50FF, 0x4DFF, 0x4BFF}},
      {"\x1bOA\x1bOB\x1bOC\x1bOD", {0x48FF, 0x50FF, 0x4DFF, 0x4BFF}},
      {"\x1b[H\x1b[F\x1bOH\x1bOF", {0x47FF, 0x4FFF, 0x47FF, 0x4FFF}},
      {"\x1b[1~\x1b[4~\x1b[7~\x1b[8~", {0x47FF, 0x4FFF, 0x47FF, 0x4FFF}},
      {"\x1b[2~\x1b[3~\x1b[5~\x1b[6~", {0x52FF, 0x53FF, 0x49FF, 0x51FF}},
      {"\x1bOP\x1bOQ\x1bOR\x1bOS", {0x3BFF, 0x3CFF, 0x3DFF, 0x3EFF}},
      {"\x1b[11~\x1b[15~\x1b[17~\x1b[21~", {0x3BFF, 0x3FFF, 0x40FF, 0x44FF}},
      {"\x1b[23~\x1b[24~", {0x85FF, 0x86FF}},
      {"\x1b[[A\x1b[[E", {0x3BFF, 0x3FFF}},                       // the Linux console's F1, F5
      {"\x1b[1;2P\x1b[15;2~", {0x54FF, 0x58FF}},                  // Shift+F1, Shift+F5
      {"\x1b[1;5D\x1b[1;5C\x1b[1;5H", {0x73FF, 0x74FF, 0x77FF}},  // Ctrl+arrows, Home
      {"\x1b[1;3A\x1b[3;3~", {0x98FF, 0xA3FF}},                   // Alt+Up, Alt+Delete
      {"\x1b[1;2D\x1b[3;2~", {0x4BFF, 0x53FF}},                   // Shift adds nothing here
      {"\x1bO2P", {0x54FF}},                                      // an old xterm's Shift+F1
      {"\x1b[Z", {0x0FFF}},                                       // Shift+Tab
      {"\x1bx\x1b"
       "5",
       {0x2DFF, 0x7CFF}},            // Alt+x, Alt+5
      {"\x1b\r", {0x1CFF}},          // Alt+Enter
      {"\x01\x03\x1a", {1, 3, 26}},  // Ctrl+A, Ctrl+C, Ctrl+Z
      {"\x1c\x1d\x1e\x1f", {28, 29, 30, 31}},
      {"\x1bOM", {13}},                                  // the keypad's Enter
      {"\x1bOp\x1bOy\x1bOn", {'0', '9', '.'}},           // the keypad in application mode
      {"\xc3\xa9\xc3\xbc\xc2\xa3", {0x82, 0x81, 0x9C}},  // é ü £ in code page 437
      {"\xe2\x96\x88", {0xDB}},                          // a full block
      {"\x1b\x1b[A", {27, 0x48FF}},
  };
  for (const Case& test : cases) {
    EXPECT_EQ(codesOf(decodeAll(test.bytes)), test.codes) << shown(test.bytes);
  }
}

TEST(VtKeyDecoder, EventsReadAsAWindowsConsoleReportsThem) {
  struct Case {
    std::string bytes;
    uint16_t virtualKey;
    uint16_t scanCode;
    uint8_t character;
    uint32_t modifiers;
  };
  const Case cases[] = {
      {"\x1b[D", virtualKey::left, 0x4B, 0, keyState::enhancedKey},
      {"\x1b[1;5A", virtualKey::up, 0x48, 0, keyState::enhancedKey | keyState::leftCtrl},
      {"\x1b[3~", virtualKey::deleteKey, 0x53, 0, keyState::enhancedKey},
      {"\x1b[6;2~", virtualKey::next, 0x51, 0, keyState::enhancedKey | keyState::shift},
      {"\r", virtualKey::returnKey, 0x1C, 13, 0},
      {"\x7f", virtualKey::back, 0x0E, 8, 0},
      {"\x1b", virtualKey::escape, 0x01, 27, 0},
      {"\x1bOP", virtualKey::f1, 0x3B, 0, 0},
      {"\x1b[24;8~", virtualKey::f12, 0x58, 0,
       keyState::shift | keyState::leftAlt | keyState::leftCtrl},
      {"a", 'A', 0x1E, 'a', 0},
      {"A", 'A', 0x1E, 'A', keyState::shift},
      {"!", '1', 0x02, '!', keyState::shift},
      {"\x03", 'C', 0x2E, 3, keyState::leftCtrl},
      {"\x1bq", 'Q', 0x10, 'q', keyState::leftAlt},
      {"\xc3\xa9", 0, 0, 0x82, 0},
  };
  for (const Case& test : cases) {
    const std::vector<KeyEvent> keys = decodeAll(test.bytes);
    ASSERT_EQ(keys.size(), 1u) << shown(test.bytes);
    EXPECT_TRUE(keys[0].keyDown);
    EXPECT_EQ(keys[0].repeatCount, 1);
    EXPECT_EQ(keys[0].virtualKey, test.virtualKey) << shown(test.bytes);
    EXPECT_EQ(keys[0].scanCode, test.scanCode) << shown(test.bytes);
    EXPECT_EQ(keys[0].character, test.character) << shown(test.bytes);
    EXPECT_EQ(keys[0].modifiers, test.modifiers) << shown(test.bytes);
  }
}

TEST(VtKeyDecoder, WhatIsNotAKeyIsDropped) {
  const std::string cases[] = {
      "\x1b[200~",                                     // bracketed paste start
      "\x1b[?1;2c",                                    // a device attributes answer
      "\x1b[I\x1b[O",                                  // focus in and out
      "\x1b[99~",                                      // no such key
      "\x1b[1$A",                                      // an intermediate byte
      "\x1b[1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16A",  // longer than any key's
      "\x80\xbf",                                      // stray continuation bytes
      "\xc0\x81",                                      // an overlong encoding
      "\xed\xa0\x80",                                  // a surrogate
      "\xc2\x85",                                      // a C1 control
      "\xff\xfe",
  };
  for (const std::string& bytes : cases) {
    EXPECT_TRUE(decodeAll(bytes).empty()) << shown(bytes);
  }
  // The keys after the dropped ones still come through.
  EXPECT_EQ(codesOf(decodeAll("\x1b[200~12\x1b[201~\r")), (std::vector<uint32_t>{'1', '2', 13}));
}

TEST(VtKeyDecoder, CharactersComeWithTheirCodePointsAndTheirBytesOf437) {
  struct Case {
    std::string bytes;
    char32_t codePoint;
    uint8_t character;  // 0: code page 437 has none
  };
  const Case cases[] = {
      {"\xc3\xa9", U'\u00E9', 0x82},           // e acute
      {"\xe2\x96\x88", U'\u2588', 0xDB},       // a full block
      {"\xc2\xa0", U'\u00A0', 0xFF},           // a no-break space, the last byte of 437
      {"\xe2\x82\xac", U'\u20AC', 0},          // the euro sign
      {"\xe4\xb8\xad", U'\u4E2D', 0},          // a CJK character
      {"\xcc\x81", U'\u0301', 0},              // a combining acute accent alone
      {"\xf0\x9f\x98\x80", U'\U0001F600', 0},  // an emoji
  };
  for (const Case& test : cases) {
    const std::vector<KeyEvent> keys = decodeAll(test.bytes);
    ASSERT_EQ(keys.size(), 1u) << shown(test.bytes);
    EXPECT_EQ(keys[0].codePoint, test.codePoint) << shown(test.bytes);
    EXPECT_EQ(keys[0].character, test.character) << shown(test.bytes);
  }
  // ASCII is a character alone; Alt comes with a character too.
  EXPECT_EQ(decodeAll("a")[0].codePoint, 0u);
  const std::vector<KeyEvent> alt = decodeAll("\x1b\xc3\xa9");
  ASSERT_EQ(alt.size(), 1u);
  EXPECT_EQ(alt[0].codePoint, U'\u00E9');
  EXPECT_EQ(alt[0].modifiers & keyState::leftAlt, keyState::leftAlt);
}

TEST(VtKeyDecoder, ABrokenSequenceGivesWayToWhatFollows) {
  // A control byte or a new ESC ends a sequence; they are read afresh.
  EXPECT_EQ(codesOf(decodeAll("\x1b[1\r")), (std::vector<uint32_t>{13}));
  EXPECT_EQ(codesOf(decodeAll("\x1b[1;\x1b[D")), (std::vector<uint32_t>{0x4BFF}));
  EXPECT_EQ(codesOf(decodeAll("\xc3"
                              "a")),
            (std::vector<uint32_t>{'a'}));
}

TEST(VtKeyDecoder, SequencesSplitAcrossReadsAreJoined) {
  const std::string bytes = "1\x1b[1;5D\x1bOP\xc3\xa9\x1b[3~x";
  const std::vector<uint32_t> whole = codesOf(decodeAll(bytes));
  ASSERT_EQ(whole, (std::vector<uint32_t>{'1', 0x73FF, 0x3BFF, 0x82, 0x53FF, 'x'}));
  for (size_t cut = 1; cut < bytes.size(); ++cut) {
    VtKeyDecoder decoder;
    std::vector<KeyEvent> keys;
    decoder.decode(bytes.substr(0, cut), keys);
    decoder.decode(bytes.substr(cut), keys);
    EXPECT_FALSE(decoder.waiting());
    EXPECT_EQ(codesOf(keys), whole) << "cut at " << cut;
  }
}

TEST(VtKeyDecoder, TheCallersTimeoutDecidesAboutALoneEscape) {
  VtKeyDecoder decoder;
  std::vector<KeyEvent> keys;
  decoder.decode("\x1b", keys);
  EXPECT_TRUE(keys.empty());
  EXPECT_TRUE(decoder.waiting());
  decoder.timeOut(keys);
  EXPECT_FALSE(decoder.waiting());
  EXPECT_EQ(codesOf(keys), (std::vector<uint32_t>{27}));

  struct Case {
    std::string bytes;
    std::vector<uint32_t> codes;
  };
  const Case cases[] = {
      {"\x1b[", {0x1AFF}},  // Alt+[
      {"\x1bO", {0x18FF}},  // Alt+O
      {"\x1b[1;5", {}},     // half a key: dropped
      {"\xe2\x96", {}},
  };
  for (const Case& test : cases) {
    VtKeyDecoder waiting;
    std::vector<KeyEvent> timedOut;
    waiting.decode(test.bytes, timedOut);
    EXPECT_TRUE(timedOut.empty()) << shown(test.bytes);
    waiting.timeOut(timedOut);
    EXPECT_EQ(codesOf(timedOut), test.codes) << shown(test.bytes);
    // The decoder is ready for the next key.
    timedOut.clear();
    waiting.decode("7", timedOut);
    EXPECT_EQ(codesOf(timedOut), (std::vector<uint32_t>{'7'}));
  }
}

// The answer to where the cursor is comes among the keys typed before and
// after it; it is taken once, and is no key.
TEST(VtKeyDecoder, AnAnswerAboutTheCursorIsTakenApartFromTheKeys) {
  const std::vector<uint32_t> shiftF3 = codesOf(decodeAll("\x1bO2R"));
  ASSERT_FALSE(shiftF3.empty());
  // Unasked, the bytes of an answer from the top row spell a key.
  EXPECT_EQ(codesOf(decodeAll("\x1b[1;2R")), shiftF3);
  struct Case {
    std::string bytes;
    CellPosition cell;
    std::vector<uint32_t> codes;
  };
  const Case cases[] = {
      {"\x1b[5;1R", {0, 4}, {}},
      {"\x1b[1;2R", {1, 0}, {}},
      {"12\x1b[24;80R", {79, 23}, {'1', '2'}},
      {"\x1b[A\x1b[3;7R\r", {6, 2}, {0x48FF, 13}},
      // Only the first answer was asked for.
      {"\x1b[3;7Rx\x1b[1;2R", {6, 2}, {'x', shiftF3.front()}},
  };
  for (const Case& test : cases) {
    // Read whole, and cut at every byte.
    for (size_t cut = test.bytes.size(); cut > 0; --cut) {
      VtKeyDecoder decoder;
      std::vector<KeyEvent> keys;
      decoder.expectCursorReport();
      decoder.decode(test.bytes.substr(0, cut), keys);
      decoder.decode(test.bytes.substr(cut), keys);
      const std::optional<CellPosition> report = decoder.takeCursorReport();
      ASSERT_TRUE(report.has_value()) << shown(test.bytes) << " cut at " << cut;
      EXPECT_EQ(*report, test.cell) << shown(test.bytes);
      EXPECT_EQ(codesOf(keys), test.codes) << shown(test.bytes) << " cut at " << cut;
      EXPECT_FALSE(decoder.takeCursorReport().has_value());
    }
  }
  // Before it comes there is none, and the keys go on.
  VtKeyDecoder waiting;
  std::vector<KeyEvent> keys;
  waiting.expectCursorReport();
  waiting.decode("7\x1b[12;", keys);
  EXPECT_FALSE(waiting.takeCursorReport().has_value());
  EXPECT_EQ(codesOf(keys), (std::vector<uint32_t>{'7'}));
}

TEST(VtKeyDecoder, AnAsciiTerminalTypesNothingBeyondAscii) {
  EXPECT_TRUE(decodeAll("\xc3\xa9\xe9", TerminalCharset::ascii).empty());
  EXPECT_EQ(codesOf(decodeAll("a\xe9"
                              "b",
                              TerminalCharset::ascii)),
            (std::vector<uint32_t>{'a', 'b'}));
}

// Bad input never crashes or hangs and leaves the decoder usable.
TEST(VtKeyDecoder, RandomBytesDecodeToKeysOrNothing) {
  std::mt19937 random(7);
  VtKeyDecoder decoder;
  for (int round = 0; round < 2000; ++round) {
    std::string bytes(random() % 12, '\0');
    for (char& byte : bytes) {
      const uint32_t pick = random() % 4;
      byte = static_cast<char>(pick == 0 ? 0x1B : pick == 1 ? '[' : random() % 256);
    }
    std::vector<KeyEvent> keys;
    decoder.decode(bytes, keys);
    EXPECT_LE(keys.size(), bytes.size() + 1);
    for (const KeyEvent& key : keys) EXPECT_TRUE(key.keyDown);
  }
  std::vector<KeyEvent> keys;
  decoder.timeOut(keys);
  keys.clear();
  decoder.decode("\x1b[A", keys);
  EXPECT_EQ(codesOf(keys), (std::vector<uint32_t>{0x48FF}));
}

}  // namespace
}  // namespace zopl
