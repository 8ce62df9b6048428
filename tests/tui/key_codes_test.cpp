/*
 * Checks the fixed table that maps key numbers to 16-bit key codes, the lookups built on it, and
 * the path from terminal bytes to those lookups. A code holds the scan code in its high byte and
 * the character in its low byte, and the row index is the key number. The first tests check
 * arithmetic between rows, a literal list then pins single rows, and the later ones search the
 * table backwards by code or by character. The last test decodes byte sequences and compares both
 * views of the resulting key. The tests share no state, so they can run in any order.
 */
#include "tui/key_codes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/terminal/key_decoder.h"

namespace viradav {
namespace {

// Eight bytes hold "0x", four digits and the terminator with one to spare; a value above 0xFFFFF
// would be cut short by snprintf, not overrun the buffer.
std::string Hex(unsigned v) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%04X", v);
  return text;
}

// For 0x1E41 this gives 0x1E, and CharOf gives 0x41, the letter A.
uint8_t ScanOf(KeyCode code) { return static_cast<uint8_t>(code >> 8); }
uint8_t CharOf(KeyCode code) { return static_cast<uint8_t>(code & 0xFF); }

// Walks the rows and checks what callers rely on, naming the row that fails.
TEST(KeyCodeTable, PrintableCharactersAreTheirOwnKeyNumber) {
  for (unsigned c = 32; c <= 126; ++c) {
    EXPECT_EQ(CharOf(KeyCodeTable[c]), c) << "row " << c;
    EXPECT_NE(ScanOf(KeyCodeTable[c]), 0) << "row " << c << " has no scan code";
  }
}

// Four rows per letter are tied together by fixed offsets. For A (65, scan 0x1E) they are row 65 =
// 0x1E41, row 97 = 0x1E61, row 1 = 0x1E01 and row 248 = 0x1E00, since 65 + 32 + 151 = 248. Alt
// rows carry no character, so their low byte is 0.
TEST(KeyCodeTable, LettersShareTheirKeyWithLowerCaseCtrlAndAlt) {
  for (unsigned c = 'A'; c <= 'Z'; ++c) {
    // The upper-case row serves as the reference, so a scan code wrong in all four rows would pass
    // here; only the literal rows further down can catch that.
    const uint8_t scan = ScanOf(KeyCodeTable[c]);
    EXPECT_EQ(KeyCodeTable[c + 32], (scan << 8) | (c + 32)) << "lower case of " << char(c);
    EXPECT_EQ(KeyCodeTable[c - 64], (scan << 8) | (c - 64)) << "Ctrl-" << char(c);
    EXPECT_EQ(KeyCodeTable[c + 32 + 151], scan << 8) << "Alt-" << char(c);
    // AltKeyNumber has to ignore case: 'A' and 'a' both give 248.
    EXPECT_EQ(AltKeyNumber(static_cast<uint8_t>(c)), c + 32 + 151) << char(c);
    EXPECT_EQ(AltKeyNumber(static_cast<uint8_t>(c + 32)), c + 32 + 151) << char(c + 32);
  }
}

TEST(KeyCodeTable, AltDigitsSitAtDigitPlus190) {
  for (unsigned d = '0'; d <= '9'; ++d) {
    // Alt-1..Alt-9 are scan codes 0x78..0x80, Alt-0 is 0x81: the digit row order.
    const KeyCode expected = d == '0' ? 0x8100 : static_cast<KeyCode>((0x78 + d - '1') << 8);
    EXPECT_EQ(KeyCodeTable[d + 190], expected) << "Alt-" << char(d);
    EXPECT_EQ(AltKeyNumber(static_cast<uint8_t>(d)), d + 190);
  }
  // Characters that are neither letters nor digits get 0, even though '-' has a key of its own.
  EXPECT_EQ(AltKeyNumber('-'), 0);
  EXPECT_EQ(AltKeyNumber(0x84), 0);
}

// Every code appears once, so KeyNumberOf finds each row back; only Alt-Del (0xA300)
// is reported as 0 on purpose.
TEST(KeyCodeTable, EveryRowIsFoundBackByItsCode) {
  for (unsigned i = 0; i < KeyCodeCount; ++i) {
    // Row 0 also expects 0, so a result of 0 may mean either Ctrl-2 or no match. Two rows with the
    // same code would fail here, because one lookup can return only one number.
    const KeyNumber expected = i == 315 ? 0 : static_cast<KeyNumber>(i);
    EXPECT_EQ(KeyNumberOf(KeyCodeTable[i]), expected) << "row " << i << " " << Hex(KeyCodeTable[i]);
  }
}

// Literal pairs that don't depend on the offsets used above, so a shifted block of rows shows up.
// Note the twins: Home is 0x4700, while block Home is 0x47E0 and keypad 7 is 0x4737, one scan code
// with three low bytes.
TEST(KeyCodeTable, SpotValuesOfTheNamedKeys) {
  struct Row {
    KeyNumber Number;
    KeyCode Code;
    const char* Key;
  };
  const Row rows[] = {
      {0, 0x0300, "Ctrl-2"},
      {1, 0x1E01, "Ctrl-A"},
      {27, 0x1A1B, "Ctrl-["},
      {28, 0x2B1C, "Ctrl-\\"},
      {29, 0x1B1D, "Ctrl-]"},
      {30, 0x071E, "Ctrl-6"},
      {31, 0x0C1F, "Ctrl-minus"},
      {32, 0x3920, "blank"},
      {65, 0x1E41, "A"},
      {97, 0x1E61, "a"},
      {126, 0x297E, "~"},
      {127, 0x0E7F, "Ctrl-Backspace"},
      {128, 0x1C0D, "Enter"},
      {129, 0x011B, "Esc"},
      {130, 0x0E08, "Backspace"},
      {131, 0x0F09, "Tab"},
      {132, 0x3B00, "F1"},
      {141, 0x4400, "F10"},
      {142, 0x8500, "F11"},
      {143, 0x8600, "F12"},
      {144, 0x372A, "keypad *"},
      {145, 0x4700, "Home"},
      {146, 0x4800, "Up"},
      {149, 0x4B00, "Left"},
      {150, 0x4C00, "keypad 5"},
      {151, 0x4D00, "Right"},
      {153, 0x4F00, "End"},
      {154, 0x5000, "Down"},
      {157, 0x5300, "Del"},
      {158, 0x565C, "key 102"},
      {159, 0xE00D, "keypad Enter"},
      {160, 0xE02F, "keypad /"},
      {161, 0x47E0, "block Home"},
      {165, 0x4DE0, "block Right"},
      {170, 0x53E0, "block Del"},
      {171, 0x0F00, "Shift-Tab"},
      {172, 0x5400, "Shift-F1"},
      {181, 0x5D00, "Shift-F10"},
      {182, 0x8700, "Shift-F11"},
      {183, 0x8800, "Shift-F12"},
      {184, 0x4737, "keypad 7"},
      {193, 0x5230, "keypad 0"},
      {194, 0x532E, "keypad point"},
      {195, 0x567C, "key 102 shifted"},
      {196, 0x1C0A, "Ctrl-Enter"},
      {197, 0x9400, "Ctrl-Tab"},
      {198, 0x5E00, "Ctrl-F1"},
      {207, 0x6700, "Ctrl-F10"},
      {208, 0x8900, "Ctrl-F11"},
      {209, 0x8A00, "Ctrl-F12"},
      {210, 0x9600, "Ctrl-keypad *"},
      {211, 0x7700, "Ctrl-Home"},
      {216, 0x8F00, "Ctrl-keypad 5"},
      {223, 0x9300, "Ctrl-Del"},
      {224, 0xE00A, "Ctrl-kp Enter"},
      {225, 0x9500, "Ctrl-keypad /"},
      {226, 0x7200, "Ctrl-PrtSc"},
      {227, 0x0000, "code 0"},
      {228, 0x77E0, "Ctrl-block Home"},
      {237, 0x93E0, "Ctrl-block Del"},
      {238, 0x8100, "Alt-0"},
      {239, 0x7800, "Alt-1"},
      {247, 0x8000, "Alt-9"},
      {248, 0x1E00, "Alt-A"},
      {249, 0x3000, "Alt-B"},
      {273, 0x2C00, "Alt-Z"},
      {274, 0x0100, "Alt-Esc"},
      {278, 0xA500, "Alt-Tab"},
      {281, 0x1C00, "Alt-Enter"},
      {289, 0x3700, "Alt-keypad *"},
      {290, 0x6800, "Alt-F1"},
      {299, 0x7100, "Alt-F10"},
      {300, 0x8B00, "Alt-F11"},
      {301, 0x8C00, "Alt-F12"},
      {302, 0x4A00, "Alt-keypad -"},
      {305, 0xA400, "Alt-keypad /"},
      {306, 0x9700, "Alt-block Home"},
      {315, 0xA300, "Alt-block Del"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(Hex(KeyCodeTable[row.Number]), Hex(row.Code)) << row.Number << " " << row.Key;
  }
}

TEST(KeyNumberOf, CodesOutsideTheTableGiveZero) {
  EXPECT_EQ(KeyNumberOf(0xA384), 0);  // an umlaut with the stand-in scan code
  EXPECT_EQ(KeyNumberOf(0xA300), 0);
  EXPECT_EQ(KeyNumberOf(0xFFFF), 0);
  EXPECT_EQ(KeyNumberOf(0x0300), 0);  // Ctrl-2 really is 0
  // Code 0 is a real row, not a miss, so callers can't use it as a "no key" code and expect 0
  // back.
  EXPECT_EQ(KeyNumberOf(0x0000), 227);
  EXPECT_EQ(KeyNumberOf(0x2064), 'd');
}

// Control characters occur twice in the table, and starting at row 32 picks the named key. For 13
// the search passes over Ctrl-M in row 13 and stops at row 128, 0x1C0D, giving 0x1C. Character 1
// occurs only in row 1, so it yields UnknownCharScan.
TEST(TableScanCodeOf, TakesTheFirstEntryFrom32On) {
  struct Case {
    uint8_t Char;
    uint8_t Scan;
    const char* Why;
  };
  const Case cases[] = {
      {'A', 0x1E, "letter key"},
      {'d', 0x20, "lower case on the same key"},
      {'*', 0x09, "main-row * comes before keypad *"},
      {'-', 0x0C, "main-row minus comes before keypad minus"},
      {'7', 0x08, "digit row before the NumLock keypad"},
      {13, 0x1C, "Enter, not Ctrl-M"},
      {27, 0x01, "Esc, not Ctrl-["},
      {8, 0x0E, "Backspace, not Ctrl-H"},
      {9, 0x0F, "Tab, not Ctrl-I"},
      {10, 0x1C, "Ctrl-Enter is the first entry with character 10"},
      {0x7F, 0x0E, "Ctrl-Backspace"},
      {1, UnknownCharScan, "Ctrl-A lies below 32"},
      {0x84, UnknownCharScan, "umlaut a"},
      {0xE1, UnknownCharScan, "sharp s"},
  };
  for (const Case& c : cases) {
    // Compared as hex text because gtest would print uint8_t values as characters.
    EXPECT_EQ(Hex(TableScanCodeOf(c.Char)), Hex(c.Scan)) << c.Why;
  }
}

// A key keeps its one value from the terminal's bytes to the line editor and the menu
// engine: each row is decoded as a terminal would send it, then viewed both ways.
TEST(KeyViews, FromTerminalBytesToFieldCodeAndKeyNumber) {
  struct Case {
    const char* Bytes;
    uint8_t FieldCode;
    KeyNumber Number;
  };
  // The two views can disagree: F11 has a key number but no field code, while ä has a field code
  // but number 0. The Alt-D literal is split because a hex escape takes in every following hex
  // digit, so "\x1Bd" would be read as one oversized escape.
  const Case cases[] = {
      {"a", 'a', 'a'},
      {"\r", InputKey::Enter, KeyNumbers::Enter},
      {"\x1B[A", InputKey::Up, KeyNumbers::Up},  // Up folds onto Ctrl-E ...
      {"\x05", InputKey::Up, 0},               // ... but as a character it is looked up from 32 on
      {"\x1B[1;5D", InputKey::CtrlLeft, 215},  // Ctrl-Left
      {"\x1B[3~", InputKey::Del, KeyNumbers::Del},    // Del, folded onto Ctrl-G
      {"\x1BOP", InputKey::F1, KeyNumbers::F1},       // F1
      {"\x1B[21~", InputKey::F10, KeyNumbers::F10},   // F10
      {"\x1B[5~", InputKey::PgUp, KeyNumbers::PgUp},  // PgUp
      {"\x1B[23~", InputKey::None, 142},              // F11: no field code
      {"\x1B[1;2P", InputKey::None, 172},             // Shift-F1
      {"\x1B"
       "d",
       InputKey::None, KeyNumbers::AltA + 3},  // Alt-D
      {"\xC3\xA4", 0x84, 0},                   // ä: a character, no key number
  };
  for (const Case& c : cases) {
    // The trace names the failing row for each check in this pass; printing a std::string shows
    // the control bytes escaped.
    SCOPED_TRACE(testing::PrintToString(std::string(c.Bytes)));
    KeyDecoder decoder;
    decoder.Feed(c.Bytes, 0);
    // The largest possible value leaves nothing pending before the key is read.
    decoder.Expire(UINT64_MAX);
    // A failed ASSERT leaves the whole test, so TakeKey is not called without a key, and the
    // remaining rows are not run.
    ASSERT_TRUE(decoder.HasKey());
    const BiosKey key = decoder.TakeKey();
    // One sequence must give exactly one key; leftover bytes decoded as characters would fail
    // here.
    EXPECT_FALSE(decoder.HasKey());
    EXPECT_EQ(FieldKeyOf(key), c.FieldCode);
    EXPECT_EQ(KeyNumberOf(MenuKeyCodeOf(key)), c.Number);
    // Code() must keep everything that equality looks at, so that a key survives being stored as a
    // plain number.
    EXPECT_EQ(BiosKey::FromCode(key.Code()), key);
  }
}

}  // namespace
}  // namespace viradav
