// The ASCII control bytes the console acts on, by name.
#pragma once

namespace zopl {

// The ASCII control bytes the console acts on: the writer moves by them, the
// key decoders read keys from them, a terminal is shown them as controls or as
// glyphs. Every one lies below 128, so it compares alike as a char and as a
// byte.
namespace controlByte {
inline constexpr char endOfTransmission = 0x04;  // Ctrl+D
inline constexpr char bell = 0x07;
inline constexpr char backspace = 0x08;
inline constexpr char tab = 0x09;
inline constexpr char lineFeed = 0x0A;
inline constexpr char carriageReturn = 0x0D;
inline constexpr char escape = 0x1B;
// The first byte that is no control; below it every byte is one.
inline constexpr char firstPrintable = 0x20;
inline constexpr char deleteByte = 0x7F;
}  // namespace controlByte

}  // namespace zopl
