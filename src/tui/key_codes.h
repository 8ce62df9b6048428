// Key codes and key numbers. A KeyCode is a key as the PC keyboard BIOS reports it,
// scan code x 256 + character (character 0 for extended keys). A KeyNumber is the
// index of a code in the KeyCodeTable, the one fixed list of every key the program can
// bind. The table is laid out so that a printable ASCII character's KeyNumber is its own
// character code, and a menu's hot letters match the typed character whatever the
// keyboard layout. Owns nothing but the constant table; reads no keys itself.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace viradav {

using KeyCode = uint16_t;
using KeyNumber = uint16_t;

inline constexpr std::size_t KeyCodeCount = 316;

// Index = KeyNumber. Defined in key_codes.cpp, where it is checked at compile time.
extern const std::array<KeyCode, KeyCodeCount> KeyCodeTable;

// Scan code that stands in for a typed character no table entry from 32 on carries
// (a German umlaut, for example); no code with it is in the table.
inline constexpr uint8_t UnknownCharScan = 0xA3;

// The index of the first table entry equal to `code`. Returns 0 for 0xA300 and for a
// code that is not in the table (0 is also Ctrl-2, code 0x0300).
KeyNumber KeyNumberOf(KeyCode code);

// The scan code the table gives a typed character: the high byte of the first entry
// from index 32 to 315 whose low byte is `ch`, UnknownCharScan when there is none.
// Pre: ch is not 0 (0 introduces an extended key).
uint8_t TableScanCodeOf(uint8_t ch);

// The KeyNumbers the program binds or looks for.
namespace KeyNumbers {
inline constexpr KeyNumber CtrlTwo = 0;  // code 0x0300, also "no key" for MenuSelect
inline constexpr KeyNumber Enter = 128;
inline constexpr KeyNumber Esc = 129;
inline constexpr KeyNumber Backspace = 130;
inline constexpr KeyNumber Tab = 131;
inline constexpr KeyNumber F1 = 132;  // F1..F10 are 132..141
inline constexpr KeyNumber F2 = 133;
inline constexpr KeyNumber F3 = 134;
inline constexpr KeyNumber F4 = 135;
inline constexpr KeyNumber F5 = 136;
inline constexpr KeyNumber F6 = 137;
inline constexpr KeyNumber F7 = 138;
inline constexpr KeyNumber F8 = 139;
inline constexpr KeyNumber F9 = 140;
inline constexpr KeyNumber F10 = 141;
inline constexpr KeyNumber Home = 145;
inline constexpr KeyNumber Up = 146;
inline constexpr KeyNumber PgUp = 147;
inline constexpr KeyNumber Left = 149;
inline constexpr KeyNumber Right = 151;
inline constexpr KeyNumber End = 153;
inline constexpr KeyNumber Down = 154;
inline constexpr KeyNumber PgDn = 155;
inline constexpr KeyNumber Ins = 156;
inline constexpr KeyNumber Del = 157;
inline constexpr KeyNumber KeypadEnter = 159;
// The separate cursor block (character 0xE0 on an enhanced keyboard).
inline constexpr KeyNumber BlockHome = 161;
inline constexpr KeyNumber BlockUp = 162;
inline constexpr KeyNumber BlockPgUp = 163;
inline constexpr KeyNumber BlockLeft = 164;
inline constexpr KeyNumber BlockRight = 165;
inline constexpr KeyNumber BlockEnd = 166;
inline constexpr KeyNumber BlockDown = 167;
inline constexpr KeyNumber BlockPgDn = 168;
inline constexpr KeyNumber BlockIns = 169;
inline constexpr KeyNumber BlockDel = 170;
inline constexpr KeyNumber ShiftTab = 171;
inline constexpr KeyNumber AltZero = 238;  // Alt-1..Alt-9 are 239..247
inline constexpr KeyNumber AltA = 248;     // Alt-A..Alt-Z are 248..273
}  // namespace KeyNumbers

// Alt with a letter (either case) and Alt with a digit; 0 for any other character.
constexpr KeyNumber AltKeyNumber(uint8_t ch) {
  if (ch >= 'A' && ch <= 'Z') ch = static_cast<uint8_t>(ch + 32);
  if (ch >= 'a' && ch <= 'z') return static_cast<KeyNumber>(ch + 151);
  if (ch >= '0' && ch <= '9') return static_cast<KeyNumber>(ch + 190);
  return 0;
}

}  // namespace viradav
