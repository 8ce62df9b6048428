// The program's views of a key. A key arrives as a BiosKey (platform/interfaces/
// keyboard.h), whose 16-bit form is its KeyCode, scan code x 256 + character
// (character 0 for extended keys). From it come:
// - the line editor's one-byte code (FieldKeyOf, the InputKey names): a character as
//   it is, the cursor keys folded onto their Ctrl-letter twins, F1..F10 and the page
//   keys as 128 + scan code;
// - the menu engine's KeyCode (MenuKeyCodeOf), with a typed character's scan code taken
//   from the table, and its KeyNumber: the index of the code in the KeyCodeTable, the
//   one fixed list of every key the program can bind. The table is laid out so that a
//   printable ASCII character's KeyNumber is its own character code, and a menu's hot
//   letters match the typed character whatever the keyboard layout.
// Owns nothing but constant tables; reads no keys itself.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/interfaces/keyboard.h"

namespace viradav {

using KeyNumber = uint16_t;

// Codes GetKey returns. Cursor keys share their code with their Ctrl-letter twin.
namespace InputKey {
constexpr uint8_t None = 0;       // an extended key without a code of its own
constexpr uint8_t CtrlLeft = 1;   // Ctrl-A
constexpr uint8_t Right = 4;      // Ctrl-D
constexpr uint8_t Up = 5;         // Ctrl-E
constexpr uint8_t CtrlRight = 6;  // Ctrl-F
constexpr uint8_t Del = 7;        // Ctrl-G
constexpr uint8_t Backspace = 8;
constexpr uint8_t Tab = 9;
constexpr uint8_t Enter = 13;
constexpr uint8_t CtrlR = 18;
constexpr uint8_t Left = 19;  // Ctrl-S
constexpr uint8_t CtrlT = 20;
constexpr uint8_t Ins = 22;   // Ctrl-V
constexpr uint8_t Down = 24;  // Ctrl-X
constexpr uint8_t CtrlY = 25;
constexpr uint8_t Esc = 27;
constexpr uint8_t F1 = 187;  // F1..F10 are 187..196 (128 + scan code)
constexpr uint8_t F10 = 196;
constexpr uint8_t Home = 199;
constexpr uint8_t PgUp = 201;
constexpr uint8_t End = 207;
constexpr uint8_t PgDn = 209;
constexpr uint8_t F(int n) { return static_cast<uint8_t>(F1 + n - 1); }
}  // namespace InputKey

// The line editor's code of a key: a non-zero character unchanged; for an extended key
// the code of the table in InputKey, InputKey::None for the extended keys without one.
uint8_t FieldKeyOf(BiosKey key);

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

// The menu engine's code of a key: an extended key as scan code x 256; a typed
// character with the scan code the table gives it (TableScanCodeOf), not the keyboard's,
// so the same letter matches on any layout.
KeyCode MenuKeyCodeOf(BiosKey key);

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
