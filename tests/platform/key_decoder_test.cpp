#include "platform/terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

namespace viradav {

void PrintTo(const BiosKey& key, std::ostream* os) {
  char text[16];
  std::snprintf(text, sizeof text, "%02X %02X", key.Char, key.Scan);
  *os << text;
}

namespace {

// Test vocabulary: Key::Ext(scan) an extended key, Key::Char('a') a plain character with
// its US scan code, Key::Code(ch, scan) anything else.
namespace Key {
constexpr BiosKey Ext(uint8_t scan) { return BiosKey::Ext(scan); }
constexpr BiosKey Code(uint8_t ch, uint8_t scan) { return {ch, scan}; }
}  // namespace Key

constexpr BiosKey Esc{27, 0x01};

std::string Show(std::string_view bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    char hex[8];
    if (c == 0x1B) {
      out += "ESC ";
    } else if (c >= 0x21 && c < 0x7F) {
      out += static_cast<char>(c);
      out += ' ';
    } else {
      std::snprintf(hex, sizeof hex, "%02X ", c);
      out += hex;
    }
  }
  return out;
}

// Feeds the bytes in one piece, then lets the Esc time run out.
std::vector<BiosKey> DecodeAll(KeyDecoder& decoder, std::string_view bytes) {
  decoder.Feed(bytes, 1000);
  decoder.Expire(1000 + KeyDecoder::EscTimeoutMicros);
  std::vector<BiosKey> keys;
  while (decoder.HasKey()) keys.push_back(decoder.TakeKey());
  return keys;
}

std::vector<BiosKey> DecodeAll(std::string_view bytes) {
  KeyDecoder decoder;
  return DecodeAll(decoder, bytes);
}

struct OneKey {
  const char* Bytes;
  BiosKey Expected;
};

void CheckAll(const std::vector<OneKey>& cases, KeyDecoder (*make)() = nullptr) {
  for (const OneKey& c : cases) {
    KeyDecoder decoder = make ? make() : KeyDecoder();
    const std::vector<BiosKey> keys = DecodeAll(decoder, c.Bytes);
    ASSERT_EQ(keys.size(), 1u) << "bytes " << Show(c.Bytes);
    EXPECT_EQ(keys[0], c.Expected) << "bytes " << Show(c.Bytes);
  }
}

TEST(KeyDecoder, FunctionKeysAloneAndWithModifiers) {
  CheckAll({
      {"\x1BOP", Key::Ext(0x3B)},        // F1, xterm
      {"\x1BOQ", Key::Ext(0x3C)},        // F2
      {"\x1BOR", Key::Ext(0x3D)},        // F3
      {"\x1BOS", Key::Ext(0x3E)},        // F4
      {"\x1B[15~", Key::Ext(0x3F)},      // F5
      {"\x1B[17~", Key::Ext(0x40)},      // F6
      {"\x1B[18~", Key::Ext(0x41)},      // F7
      {"\x1B[19~", Key::Ext(0x42)},      // F8
      {"\x1B[20~", Key::Ext(0x43)},      // F9
      {"\x1B[21~", Key::Ext(0x44)},      // F10
      {"\x1B[23~", Key::Ext(0x85)},      // F11
      {"\x1B[24~", Key::Ext(0x86)},      // F12
      {"\x1B[1;2P", Key::Ext(0x54)},     // Shift-F1, xterm modifiers
      {"\x1B[1;2S", Key::Ext(0x57)},     // Shift-F4
      {"\x1B[15;2~", Key::Ext(0x58)},    // Shift-F5
      {"\x1B[21;2~", Key::Ext(0x5D)},    // Shift-F10
      {"\x1B[23;2~", Key::Ext(0x87)},    // Shift-F11
      {"\x1B[24;2~", Key::Ext(0x88)},    // Shift-F12
      {"\x1B[1;5P", Key::Ext(0x5E)},     // Ctrl-F1
      {"\x1B[21;5~", Key::Ext(0x67)},    // Ctrl-F10
      {"\x1B[23;5~", Key::Ext(0x89)},    // Ctrl-F11
      {"\x1B[24;5~", Key::Ext(0x8A)},    // Ctrl-F12
      {"\x1B[1;3P", Key::Ext(0x68)},     // Alt-F1
      {"\x1B[1;3Q", Key::Ext(0x69)},     // Alt-F2
      {"\x1B[21;3~", Key::Ext(0x71)},    // Alt-F10
      {"\x1B[23;3~", Key::Ext(0x8B)},    // Alt-F11
      {"\x1B[24;3~", Key::Ext(0x8C)},    // Alt-F12
      {"\x1B[15;9~", Key::Ext(0x6C)},    // Meta-F5 counts as Alt
      {"\x1B[15;7~", Key::Ext(0x6C)},    // Ctrl-Alt-F5: Alt wins, as in the BIOS
      {"\x1B[15;6~", Key::Ext(0x62)},    // Ctrl-Shift-F5: Ctrl wins
      {"\x1BO2P", Key::Ext(0x54)},       // Shift-F1, old xterm SS3 form
      {"\x1BO5R", Key::Ext(0x60)},       // Ctrl-F3, old xterm SS3 form
      {"\x1B[11~", Key::Ext(0x3B)},      // F1, rxvt and PuTTY
      {"\x1B[14~", Key::Ext(0x3E)},      // F4, rxvt
      {"\x1B[25~", Key::Ext(0x56)},      // Shift-F3, rxvt and the Linux console (F13)
      {"\x1B[34~", Key::Ext(0x5D)},      // Shift-F10 (F20)
      {"\x1B[23$", Key::Ext(0x87)},      // Shift-F11, rxvt
      {"\x1B[24$", Key::Ext(0x88)},      // Shift-F12, rxvt
      {"\x1B[11^", Key::Ext(0x5E)},      // Ctrl-F1, rxvt
      {"\x1B[24^", Key::Ext(0x8A)},      // Ctrl-F12, rxvt
      {"\x1B[25^", Key::Ext(0x60)},      // Ctrl-Shift-F3, rxvt: Ctrl wins
      {"\x1B[24@", Key::Ext(0x8A)},      // Ctrl-Shift-F12, rxvt
      {"\x1B[[A", Key::Ext(0x3B)},       // F1, Linux console
      {"\x1B[[E", Key::Ext(0x3F)},       // F5, Linux console
      {"\x1B\x1B[11~", Key::Ext(0x68)},  // Alt-F1, rxvt (ESC before the sequence)
  });
}

TEST(KeyDecoder, CursorBlockAloneAndWithModifiers) {
  CheckAll({
      {"\x1B[A", Key::Ext(0x48)},      // Up, normal cursor mode
      {"\x1BOA", Key::Ext(0x48)},      // Up, application cursor mode
      {"\x1BOB", Key::Ext(0x50)},      // Down
      {"\x1BOC", Key::Ext(0x4D)},      // Right
      {"\x1BOD", Key::Ext(0x4B)},      // Left
      {"\x1BOH", Key::Ext(0x47)},      // Home, xterm
      {"\x1BOF", Key::Ext(0x4F)},      // End, xterm
      {"\x1B[H", Key::Ext(0x47)},      // Home
      {"\x1B[F", Key::Ext(0x4F)},      // End
      {"\x1B[1~", Key::Ext(0x47)},     // Home, tmux and the Linux console
      {"\x1B[4~", Key::Ext(0x4F)},     // End, tmux and the Linux console
      {"\x1B[7~", Key::Ext(0x47)},     // Home, rxvt
      {"\x1B[8~", Key::Ext(0x4F)},     // End, rxvt
      {"\x1B[5~", Key::Ext(0x49)},     // PgUp
      {"\x1B[6~", Key::Ext(0x51)},     // PgDn
      {"\x1B[2~", Key::Ext(0x52)},     // Ins
      {"\x1B[3~", Key::Ext(0x53)},     // Del
      {"\x1B[E", Key::Ext(0x4C)},      // keypad 5 without NumLock, xterm
      {"\x1B[G", Key::Ext(0x4C)},      // keypad 5 without NumLock, Linux console
      {"\x1B[1;5H", Key::Ext(0x77)},   // Ctrl-Home
      {"\x1B[1;5A", Key::Ext(0x8D)},   // Ctrl-Up
      {"\x1B[5;5~", Key::Ext(0x84)},   // Ctrl-PgUp
      {"\x1B[1;5D", Key::Ext(0x73)},   // Ctrl-Left, xterm modifiers
      {"\x1B[1;5C", Key::Ext(0x74)},   // Ctrl-Right
      {"\x1B[1;5F", Key::Ext(0x75)},   // Ctrl-End
      {"\x1B[1;5B", Key::Ext(0x91)},   // Ctrl-Down
      {"\x1B[6;5~", Key::Ext(0x76)},   // Ctrl-PgDn
      {"\x1B[2;5~", Key::Ext(0x92)},   // Ctrl-Ins
      {"\x1B[3;5~", Key::Ext(0x93)},   // Ctrl-Del
      {"\x1B[1;3H", Key::Ext(0x97)},   // Alt-Home
      {"\x1B[1;3A", Key::Ext(0x98)},   // Alt-Up
      {"\x1B[5;3~", Key::Ext(0x99)},   // Alt-PgUp
      {"\x1B[1;3D", Key::Ext(0x9B)},   // Alt-Left
      {"\x1B[1;3C", Key::Ext(0x9D)},   // Alt-Right
      {"\x1B[1;3F", Key::Ext(0x9F)},   // Alt-End
      {"\x1B[1;3B", Key::Ext(0xA0)},   // Alt-Down
      {"\x1B[6;3~", Key::Ext(0xA1)},   // Alt-PgDn
      {"\x1B[2;3~", Key::Ext(0xA2)},   // Alt-Ins
      {"\x1B[3;3~", Key::Ext(0xA3)},   // Alt-Del
      {"\x1B[1;2A", Key::Ext(0x48)},   // Shift-Up is Up, as the BIOS reads it
      {"\x1B[1;6D", Key::Ext(0x73)},   // Ctrl-Shift-Left is Ctrl-Left
      {"\x1B[5D", Key::Ext(0x73)},     // Ctrl-Left, old xterm (modifier as only parameter)
      {"\x1BO5D", Key::Ext(0x73)},     // Ctrl-Left, old xterm SS3 form
      {"\x1B[2^", Key::Ext(0x92)},     // Ctrl-Ins, rxvt
      {"\x1B[3$", Key::Ext(0x53)},     // Shift-Del, rxvt
      {"\x1BOa", Key::Ext(0x8D)},      // Ctrl-Up, rxvt
      {"\x1BOd", Key::Ext(0x73)},      // Ctrl-Left, rxvt
      {"\x1B[a", Key::Ext(0x48)},      // Shift-Up, rxvt
      {"\x1B[c", Key::Ext(0x4D)},      // Shift-Right, rxvt
      {"\x1B\x1B[A", Key::Ext(0x98)},  // Alt-Up, rxvt (ESC before the sequence)
      {"\x1B\x1BOD", Key::Ext(0x9B)},  // Alt-Left, rxvt in application mode
  });
}

TEST(KeyDecoder, KeypadInApplicationMode) {
  CheckAll({
      {"\x1BOp", Key::Code('0', 0x52)},  // keypad 0
      {"\x1BOq", Key::Code('1', 0x4F)},  // keypad 1
      {"\x1BOr", Key::Code('2', 0x50)},  // keypad 2
      {"\x1BOs", Key::Code('3', 0x51)},  // keypad 3
      {"\x1BOt", Key::Code('4', 0x4B)},  // keypad 4
      {"\x1BOu", Key::Code('5', 0x4C)},  // keypad 5
      {"\x1BOv", Key::Code('6', 0x4D)},  // keypad 6
      {"\x1BOw", Key::Code('7', 0x47)},  // keypad 7
      {"\x1BOx", Key::Code('8', 0x48)},  // keypad 8
      {"\x1BOy", Key::Code('9', 0x49)},  // keypad 9
      {"\x1BOn", Key::Code('.', 0x53)},  // keypad point
      {"\x1BOM", Key::Code(13, 0xE0)},   // keypad Enter
      {"\x1BOk", Key::Code('+', 0x4E)},  // keypad +
      {"\x1BOl", Key::Code('+', 0x4E)},  // keypad + on the Linux console
      {"\x1BOm", Key::Code('-', 0x4A)},  // keypad -
      {"\x1BOj", Key::Code('*', 0x37)},  // keypad *
      {"\x1BOo", Key::Code('/', 0xE0)},  // keypad /
      {"\x1BOX", Key::Code('=', 0x0D)},  // keypad = of VT keypads
      {"\x1BO5M", Key::Code(10, 0xE0)},  // Ctrl-keypad Enter
      {"\x1BO3M", Key::Ext(0xA6)},       // Alt-keypad Enter
      {"\x1BO5j", Key::Ext(0x96)},       // Ctrl-keypad *
      {"\x1BO3o", Key::Ext(0xA4)},       // Alt-keypad /
  });
}

TEST(KeyDecoder, SingleBytes) {
  CheckAll({
      {"\r", Key::Code(13, 0x1C)},      // Enter
      {"\t", Key::Code(9, 0x0F)},       // Tab
      {"\x7F", Key::Code(8, 0x0E)},     // Backspace as most terminals send it
      {"\x08", Key::Code(8, 0x0E)},     // Backspace as some send it
      {"\x01", Key::Code(1, 0x1E)},     // Ctrl-A
      {"\x03", Key::Code(3, 0x2E)},     // Ctrl-C (a key, not a signal, in raw mode)
      {"\x04", Key::Code(4, 0x20)},     // Ctrl-D
      {"\x0A", Key::Code(10, 0x24)},    // Ctrl-J
      {"\x12", Key::Code(18, 0x13)},    // Ctrl-R
      {"\x13", Key::Code(19, 0x1F)},    // Ctrl-S (flow control is off)
      {"\x14", Key::Code(20, 0x14)},    // Ctrl-T
      {"\x19", Key::Code(25, 0x15)},    // Ctrl-Y
      {"\x1A", Key::Code(26, 0x2C)},    // Ctrl-Z
      {"\x1C", Key::Code(0x1C, 0x2B)},  // Ctrl-backslash
      {"\x1D", Key::Code(0x1D, 0x1B)},  // Ctrl-]
      {"\x1E", Key::Code(0x1E, 0x07)},  // Ctrl-6
      {"\x1F", Key::Code(0x1F, 0x0C)},  // Ctrl-minus
      {"a", Key::Code('a', 0x1E)},      // plain letters with US-layout scan codes
      {"A", Key::Code('A', 0x1E)},     {"z", Key::Code('z', 0x2C)}, {"1", Key::Code('1', 0x02)},
      {"0", Key::Code('0', 0x0B)},     {" ", Key::Code(' ', 0x39)}, {"~", Key::Code('~', 0x29)},
      {"@", Key::Code('@', 0x03)},     {"$", Key::Code('$', 0x05)}, {"/", Key::Code('/', 0x35)},
  });
}

TEST(KeyDecoder, NulByteIsCtrlTwo) {
  const std::vector<BiosKey> keys = DecodeAll(std::string_view("\0", 1));
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0], Key::Ext(0x03));
}

TEST(KeyDecoder, AltWithLettersDigitsAndOthers) {
  CheckAll({
      {"\x1B"
       "d",
       Key::Ext(0x20)},  // Alt-D
      {"\x1B"
       "D",
       Key::Ext(0x20)},  // Alt-Shift-D is Alt-D
      {"\x1B"
       "a",
       Key::Ext(0x1E)},  // Alt-A
      {"\x1B"
       "z",
       Key::Ext(0x2C)},  // Alt-Z
      {"\x1B"
       "1",
       Key::Ext(0x78)},  // Alt-1
      {"\x1B"
       "9",
       Key::Ext(0x80)},  // Alt-9
      {"\x1B"
       "0",
       Key::Ext(0x81)},                 // Alt-0
      {"\x1B-", Key::Ext(0x82)},        // Alt-minus
      {"\x1B=", Key::Ext(0x83)},        // Alt-=
      {"\x1B\x7F", Key::Ext(0x0E)},     // Alt-Backspace
      {"\x1B\t", Key::Ext(0xA5)},       // Alt-Tab
      {"\x1B\r", Key::Ext(0x1C)},       // Alt-Enter
      {"\x1B]", Key::Ext(0x1B)},        // Alt-]
      {"\x1B;", Key::Ext(0x27)},        // Alt-;
      {"\x1B'", Key::Ext(0x28)},        // Alt-apostrophe
      {"\x1B`", Key::Ext(0x29)},        // Alt-backquote
      {"\x1B\\", Key::Ext(0x2B)},       // Alt-backslash
      {"\x1B,", Key::Ext(0x33)},        // Alt-comma
      {"\x1B.", Key::Ext(0x34)},        // Alt-point
      {"\x1B/", Key::Ext(0x35)},        // Alt-/
      {"\x1B!", Key::Ext(0x78)},        // Alt-Shift-1 is Alt-1
      {"\x1B[", Key::Ext(0x1A)},        // Alt-[ (nothing follows within the timeout)
      {"\x1BO", Key::Ext(0x18)},        // Alt-Shift-O (nothing follows)
      {"\x1B\x04", Key::Ext(0x20)},     // Ctrl-Alt-D is Alt-D
      {"\x1B ", Key::Code(' ', 0x39)},  // Alt-blank, as the BIOS gives it
  });
}

TEST(KeyDecoder, TabAndBackTab) {
  CheckAll({
      {"\x1B[Z", Key::Ext(0x0F)},        // Shift-Tab (back tab)
      {"\x1B[27;5;9~", Key::Ext(0x94)},  // Ctrl-Tab, modifyOtherKeys
      {"\x1B[27;2;9~", Key::Ext(0x0F)},  // Shift-Tab, modifyOtherKeys
  });
}

TEST(KeyDecoder, ModifyOtherKeysAndCsiU) {
  CheckAll({
      {"\x1B[27;5;97~", Key::Code(1, 0x1E)},      // Ctrl-A
      {"\x1B[27;3;100~", Key::Ext(0x20)},         // Alt-D
      {"\x1B[27;2;97~", Key::Code('A', 0x1E)},    // Shift-A
      {"\x1B[27;5;13~", Key::Code(10, 0x1C)},     // Ctrl-Enter
      {"\x1B[27;3;13~", Key::Ext(0x1C)},          // Alt-Enter
      {"\x1B[27;5;127~", Key::Code(0x7F, 0x0E)},  // Ctrl-Backspace
      {"\x1B[27;5;50~", Key::Ext(0x03)},          // Ctrl-2
      {"\x1B[27;5;54~", Key::Code(0x1E, 0x07)},   // Ctrl-6
      {"\x1B[27;5;45~", Key::Code(0x1F, 0x0C)},   // Ctrl-minus
      {"\x1B[27;3;27~", Key::Ext(0x01)},          // Alt-Esc
      {"\x1B[27;3;49~", Key::Ext(0x78)},          // Alt-1
      {"\x1B[27;6;100~", Key::Code(4, 0x20)},     // Ctrl-Shift-D is Ctrl-D
      {"\x1B[97;5u", Key::Code(1, 0x1E)},         // Ctrl-A, CSI u
      {"\x1B[100;3u", Key::Ext(0x20)},            // Alt-D, CSI u
      {"\x1B[9;5u", Key::Ext(0x94)},              // Ctrl-Tab, CSI u
      {"\x1B[13;5u", Key::Code(10, 0x1C)},        // Ctrl-Enter, CSI u
      {"\x1B[27u", Esc},                          // Esc, CSI u
      {"\x1B[228u", Key::Code(132, 0)},           // ä, CSI u
      {"\x1B[97:65;2u", Key::Code('A', 0x1E)},    // Shift-A with kitty's shifted key
      {"\x1B[27;5;104~", Key::Code(8, 0x23)},     // Ctrl-H, not Backspace
      {"\x1B[104;5u", Key::Code(8, 0x23)},        // Ctrl-H, CSI u
      {"\x1B[127;5u", Key::Code(0x7F, 0x0E)},     // Ctrl-Backspace, CSI u
  });
}

TEST(KeyDecoder, KittyKeypadKeys) {
  CheckAll({
      {"\x1B[57399u", Key::Code('0', 0x52)},      // keypad 0 (with NumLock)
      {"\x1B[57406u", Key::Code('7', 0x47)},      // keypad 7
      {"\x1B[57409u", Key::Code('.', 0x53)},      // keypad point
      {"\x1B[57410u", Key::Code('/', 0xE0)},      // keypad /
      {"\x1B[57411u", Key::Code('*', 0x37)},      // keypad *
      {"\x1B[57412u", Key::Code('-', 0x4A)},      // keypad -
      {"\x1B[57413u", Key::Code('+', 0x4E)},      // keypad +
      {"\x1B[57414u", Key::Code(0x0D, 0xE0)},     // keypad Enter
      {"\x1B[57414;5u", Key::Code(0x0A, 0xE0)},   // Ctrl-keypad Enter
      {"\x1B[57414;3u", Key::Ext(0xA6)},          // Alt-keypad Enter
      {"\x1B[57417u", Key::Ext(0x4B)},            // keypad Left (NumLock off)
      {"\x1B[57423u", Key::Ext(0x47)},            // keypad Home
      {"\x1B[57423;5u", Key::Ext(0x77)},          // Ctrl-keypad Home
      {"\x1B[57426u", Key::Ext(0x53)},            // keypad Del
      {"\x1B[57427u", Key::Ext(0x4C)},            // keypad 5 without NumLock (Begin)
      {"\x1B[57406;129u", Key::Code('7', 0x47)},  // keypad 7 with NumLock reported
  });
}

TEST(KeyDecoder, LoneBackspaceByteIsWhatTheTerminalMakesOfIt) {
  // By default BS and DEL are both Backspace (terminals send either).
  EXPECT_EQ(DecodeAll("\x08\x7F"), (std::vector<BiosKey>{Key::Code(8, 0x0E), Key::Code(8, 0x0E)}));
  KeyDecoder ctrlH({}, {}, Key::Code(8, 0x23));
  EXPECT_EQ(DecodeAll(ctrlH, "\x08\x7F\x1B\x08"),
            (std::vector<BiosKey>{Key::Code(8, 0x23), Key::Code(8, 0x0E), Key::Ext(0x0E)}));
  KeyDecoder ctrlBackspace({}, {}, Key::Code(0x7F, 0x0E));
  EXPECT_EQ(DecodeAll(ctrlBackspace, "\x08"), (std::vector<BiosKey>{Key::Code(0x7F, 0x0E)}));
}

TEST(KeyDecoder, Utf8IntoCodePage437) {
  CheckAll({
      {"\xC3\xA4", Key::Code(132, 0)},      // ä
      {"\xC3\xB6", Key::Code(148, 0)},      // ö
      {"\xC3\xBC", Key::Code(129, 0)},      // ü
      {"\xC3\x84", Key::Code(142, 0)},      // Ä
      {"\xC3\x96", Key::Code(153, 0)},      // Ö
      {"\xC3\x9C", Key::Code(154, 0)},      // Ü
      {"\xC3\x9F", Key::Code(225, 0)},      // ß
      {"\xC3\xA9", Key::Code(130, 0)},      // é
      {"\xC2\xB5", Key::Code(230, 0)},      // µ
      {"\xE2\x95\x94", Key::Code(201, 0)},  // ╔ (three bytes)
  });
}

// Each of these must give no key at all: no prefix of a sequence is read as keys.
TEST(KeyDecoder, DropsWhatIsNotAKey) {
  const char* const cases[] = {
      "\xE2\x82\xAC",      // € is not in code page 437
      "\xC2\xA7",          // § is, but only as 0x15 (Ctrl-U); not typed as a control
      "\xF0\x9F\x98\x80",  // an emoji
      "\x80",              // stray continuation byte
      "\xC0\xAF",          // overlong encoding
      "\xED\xA0\x80",      // UTF-16 surrogate
      "\xFF",              // never valid in UTF-8
      "\x1B[99~",          // unknown CSI number
      "\x1B[1;5X",         // unknown CSI final
      "\x1B[?1;2c",        // a device attributes answer
      "\x1B[<0;10;5M",     // an SGR mouse report
      "\x1B[200~",         // bracketed paste start
      "\x1BOz",            // unknown SS3 final
      "\x1B[27;5~",        // modifyOtherKeys without its character
      "\x1B[27;5;49~",     // Ctrl-1: no such key on the PC
      "\x1B[1;5",          // a CSI that never finished
      "\x1B[[",            // a Linux console F key that never finished
      "\x1B\xC3\xA4",      // Alt-ä
      "\x1BO3u",           // Alt-keypad 5 (NumLock): the BIOS has none
      "\x1B[123456789012345678901234567890123456789~",  // far too long
  };
  for (const char* bytes : cases) {
    KeyDecoder decoder;
    EXPECT_TRUE(DecodeAll(decoder, bytes).empty()) << "bytes " << Show(bytes);
    EXPECT_GE(decoder.Dropped(), 1u) << "bytes " << Show(bytes);
  }
}

TEST(KeyDecoder, DropsGarbageWholeAndGoesOn) {
  // An unknown sequence between two keys costs nothing but itself.
  EXPECT_EQ(DecodeAll("a\x1B[99;9~b"),
            (std::vector<BiosKey>{Key::Code('a', 0x1E), Key::Code('b', 0x30)}));
  // A sequence cut short by a control byte: the part before is dropped, the byte counts.
  EXPECT_EQ(DecodeAll("\x1B[1;\r"), (std::vector<BiosKey>{Key::Code(13, 0x1C)}));
  // A UTF-8 character cut short: the next key is still read.
  EXPECT_EQ(DecodeAll("\xC3x"), (std::vector<BiosKey>{Key::Code('x', 0x2D)}));
  // A CSI broken by a new ESC: the new sequence is read on its own.
  EXPECT_EQ(DecodeAll("\x1B[1\x1BOP"), (std::vector<BiosKey>{Key::Ext(0x3B)}));
}

TEST(KeyDecoder, SeveralKeysInOneRead) {
  EXPECT_EQ(DecodeAll("\x1BOP\x1B[1;5Dab\xC3\xBC\r"),
            (std::vector<BiosKey>{Key::Ext(0x3B), Key::Ext(0x73), Key::Code('a', 0x1E),
                                  Key::Code('b', 0x30), Key::Code(129, 0), Key::Code(13, 0x1C)}));
}

TEST(KeyDecoder, LoneEscComesAfterTheTimeout) {
  KeyDecoder decoder;
  decoder.Feed("\x1B", 5000);
  EXPECT_FALSE(decoder.HasKey());
  ASSERT_TRUE(decoder.Deadline().has_value());
  EXPECT_EQ(*decoder.Deadline(), 5000 + KeyDecoder::EscTimeoutMicros);
  decoder.Expire(5000 + KeyDecoder::EscTimeoutMicros - 1);
  EXPECT_FALSE(decoder.HasKey());
  decoder.Expire(5000 + KeyDecoder::EscTimeoutMicros);
  ASSERT_TRUE(decoder.HasKey());
  EXPECT_EQ(decoder.TakeKey(), Esc);
  EXPECT_FALSE(decoder.HasKey());
  EXPECT_FALSE(decoder.Deadline().has_value());
}

TEST(KeyDecoder, EscThenLateByteIsTwoKeysNotAlt) {
  // The d came after the timeout although nobody called Expire in between.
  KeyDecoder decoder;
  decoder.Feed("\x1B", 0);
  decoder.Feed("d", KeyDecoder::EscTimeoutMicros + 1);
  ASSERT_TRUE(decoder.HasKey());
  EXPECT_EQ(decoder.TakeKey(), Esc);
  ASSERT_TRUE(decoder.HasKey());
  EXPECT_EQ(decoder.TakeKey(), Key::Code('d', 0x20));
}

TEST(KeyDecoder, SequenceSplitAcrossReadsWithinTheTimeout) {
  KeyDecoder decoder;
  decoder.Feed("\x1B", 0);
  decoder.Feed("[1;", 1000);
  EXPECT_FALSE(decoder.HasKey());
  decoder.Feed("5D", 2000);
  ASSERT_TRUE(decoder.HasKey());
  EXPECT_EQ(decoder.TakeKey(), Key::Ext(0x73));
  EXPECT_FALSE(decoder.Deadline().has_value());
}

TEST(KeyDecoder, Utf8SplitAcrossReads) {
  KeyDecoder decoder;
  decoder.Feed("\xC3", 0);
  EXPECT_FALSE(decoder.HasKey());
  decoder.Feed("\xA4", 100);
  ASSERT_TRUE(decoder.HasKey());
  EXPECT_EQ(decoder.TakeKey(), Key::Code(132, 0));
}

TEST(KeyDecoder, EscEscIsTwoEscPresses) {
  EXPECT_EQ(DecodeAll("\x1B\x1B"), (std::vector<BiosKey>{Esc, Esc}));
  EXPECT_EQ(DecodeAll("\x1B\x1B\x1B"), (std::vector<BiosKey>{Esc, Esc, Esc}));
  // Esc, then Alt-D: the second ESC starts a new key.
  EXPECT_EQ(DecodeAll("\x1B\x1B"
                      "d"),
            (std::vector<BiosKey>{Esc, Key::Ext(0x20)}));
  // Two presses that arrived together are still settled at once, without the timeout.
  KeyDecoder decoder;
  decoder.Feed(
      "\x1B\x1B"
      "x",
      0);
  ASSERT_TRUE(decoder.HasKey());
  EXPECT_EQ(decoder.TakeKey(), Esc);
  ASSERT_TRUE(decoder.HasKey());
  EXPECT_EQ(decoder.TakeKey(), Key::Ext(0x2D));  // Alt-X
}

TEST(KeyDecoder, PendingPrefixWaitsInsteadOfGuessing) {
  const char* const prefixes[] = {"\x1B",   "\x1B[",    "\x1B[1",    "\x1B[1;", "\x1BO",
                                  "\x1B[[", "\x1B\x1B", "\x1B\x1B[", "\xE2\x95"};
  for (const char* bytes : prefixes) {
    KeyDecoder decoder;
    decoder.Feed(bytes, 0);
    EXPECT_FALSE(decoder.HasKey()) << "bytes " << Show(bytes);
    EXPECT_TRUE(decoder.Deadline().has_value()) << "bytes " << Show(bytes);
  }
}

KeyDecoder XtermTerminfo() {
  // What TerminfoKeyStrings gives for TERM=xterm (a few of its strings).
  return KeyDecoder(TerminfoKeyStrings([](const char* cap) -> const char* {
    const std::string name = cap;
    if (name == "kf1") return "\x1BOP";
    if (name == "khome") return "\x1BOH";
    if (name == "kLFT5") return "\x1B[1;5D";
    if (name == "kcbt") return "\x1B[Z";
    return nullptr;
  }));
}

KeyDecoder LinuxTerminfo() {
  return KeyDecoder(TerminfoKeyStrings([](const char* cap) -> const char* {
    const std::string name = cap;
    if (name == "kf1") return "\x1B[[A";
    if (name == "kcbt") return "\x1B\t";  // the console sends ESC Tab for Shift-Tab
    if (name == "khome") return "\x1B[1~";
    return nullptr;
  }));
}

TEST(KeyDecoder, TerminfoStringsOfTheRunningTerminal) {
  CheckAll(
      {
          {"\x1BOP", Key::Ext(0x3B)},     // F1
          {"\x1BOH", Key::Ext(0x47)},     // Home
          {"\x1B[1;5D", Key::Ext(0x73)},  // Ctrl-Left
          {"\x1B[Z", Key::Ext(0x0F)},     // Shift-Tab
      },
      XtermTerminfo);
  CheckAll(
      {
          {"\x1B\t", Key::Ext(0x0F)},   // the terminal's Shift-Tab wins over Alt-Tab
          {"\x1B[[A", Key::Ext(0x3B)},  // F1
          {"\x1B"
           "d",
           Key::Ext(0x20)},  // Alt-D is still known
      },
      LinuxTerminfo);
}

TEST(KeyDecoder, TerminfoStringsTakeTheirKeyFromTheTable) {
  // A made-up terminal that sends ESC [ 99 ~ for F1 and ESC O z for Ctrl-Del.
  KeyDecoder decoder({{"\x1B[99~", NamedKey::F1, 0}, {"\x1BOz", NamedKey::Del, ModCtrl}});
  EXPECT_EQ(DecodeAll(decoder, "\x1B[99~\x1BOz"),
            (std::vector<BiosKey>{Key::Ext(0x3B), Key::Ext(0x93)}));
}

TEST(KeyDecoder, TerminfoStringsOutsideTheGrammarAreIgnored) {
  // Not an escape sequence, or not one sequence: such a string could never be matched
  // whole, and taking it would shadow the keys of its bytes.
  KeyDecoder decoder({{"\x7F", NamedKey::Del, 0},
                      {"\x1B[1~\x1B[2~", NamedKey::F1, 0},
                      {"\x1B\x1B", NamedKey::F2, 0}});
  EXPECT_EQ(DecodeAll(decoder, "\x7F\x1B[1~"),
            (std::vector<BiosKey>{Key::Code(8, 0x0E), Key::Ext(0x47)}));
}

TEST(KeyDecoder, TerminfoKeyStringsNames) {
  std::vector<std::string> asked;
  const std::vector<TerminalKeyString> keys =
      TerminfoKeyStrings([&](const char* cap) -> const char* {
        asked.emplace_back(cap);
        const std::string name = cap;
        if (name == "kf12") return "\x1B[24~";
        if (name == "kDC3") return "\x1B[3;3~";
        if (name == "kHOM") return "\x1B[1;2H";
        if (name == "kent") return "\x1BOM";
        if (name == "kf13") return "\x1B[1;2P";  // must not be taken: its meaning differs
        if (name == "ka1") return "\x1BOw";
        return nullptr;
      });
  ASSERT_EQ(keys.size(), 4u);
  EXPECT_EQ(keys[0].Key, NamedKey::F12);
  EXPECT_EQ(keys[1].Key, NamedKey::Home);
  EXPECT_EQ(keys[1].Modifiers, unsigned{ModShift});
  EXPECT_EQ(keys[2].Key, NamedKey::Del);
  EXPECT_EQ(keys[2].Modifiers, unsigned{ModAlt});
  EXPECT_EQ(keys[3].Key, NamedKey::KpEnter);
  for (const std::string& name : asked) {
    EXPECT_NE(name, "kf13");
    EXPECT_NE(name, "ka1");
  }
}

TEST(KeyDecoder, LinuxConsoleModifiersComeFromTheConsole) {
  unsigned held = 0;
  KeyDecoder decoder({}, [&] { return held; });
  auto one = [&](const char* bytes) {
    std::vector<BiosKey> keys = DecodeAll(decoder, bytes);
    return keys.size() == 1 ? keys[0] : BiosKey{0xEE, 0xEE};
  };
  EXPECT_EQ(one("\x1B[[A"), Key::Ext(0x3B));  // F1
  held = ModCtrl;
  EXPECT_EQ(one("\x1B[[A"), Key::Ext(0x5E));    // Ctrl-F1
  EXPECT_EQ(one("\x1B[D"), Key::Ext(0x73));     // Ctrl-Left
  EXPECT_EQ(one("\x1B[1;3D"), Key::Ext(0x9B));  // the sequence's own modifiers win
  EXPECT_EQ(one("a"), Key::Code('a', 0x1E));    // characters carry their own meaning
  held = ModShift;
  EXPECT_EQ(one("\x1B[23~"), Key::Ext(0x54));  // the console's Shift-F1 is its F11
  EXPECT_EQ(one("\x1B[24~"), Key::Ext(0x55));  // and Shift-F2 its F12
  EXPECT_EQ(one("\x1B[25~"), Key::Ext(0x56));  // Shift-F3
  held = ModAlt;
  EXPECT_EQ(one("\x1B[A"), Key::Ext(0x98));  // Alt-Up
  // Esc itself is never modified by what the console reports.
  EXPECT_EQ(one("\x1B"), Esc);
}

TEST(KeyDecoder, NamedAndCharCodesMatchTheBiosTable) {
  // A few rows checked through the public mapping functions.
  EXPECT_EQ(NamedBiosKey(NamedKey::Enter, 0), Key::Code(13, 0x1C));
  EXPECT_EQ(NamedBiosKey(NamedKey::KpEnter, 0), Key::Code(13, 0xE0));
  EXPECT_EQ(NamedBiosKey(NamedKey::Esc, 0), Esc);
  EXPECT_EQ(NamedBiosKey(NamedKey::Tab, ModShift), Key::Ext(0x0F));
  EXPECT_EQ(NamedBiosKey(NamedKey::Backspace, ModAlt), Key::Ext(0x0E));
  EXPECT_FALSE(NamedBiosKey(NamedKey::KpCentre, ModAlt).has_value());
  EXPECT_FALSE(NamedBiosKey(NamedKey::Kp1, ModCtrl).has_value());
  EXPECT_EQ(CharBiosKey(U'ä', 0), Key::Code(132, 0));
  EXPECT_FALSE(CharBiosKey(U'ä', ModCtrl).has_value());
  EXPECT_FALSE(CharBiosKey(U'1', ModCtrl).has_value());
  // Every letter: Alt gives its scan code, Ctrl its control character.
  for (char c = 'a'; c <= 'z'; ++c) {
    const std::optional<BiosKey> plain = CharBiosKey(static_cast<char32_t>(c), 0);
    ASSERT_TRUE(plain.has_value());
    EXPECT_EQ(CharBiosKey(static_cast<char32_t>(c), ModAlt), Key::Ext(plain->Scan)) << c;
    EXPECT_EQ(CharBiosKey(static_cast<char32_t>(c), ModCtrl),
              Key::Code(static_cast<uint8_t>(c - 'a' + 1), plain->Scan))
        << c;
  }
}

TEST(KeyDecoder, NeverThrowsOnAnyByteString) {
  // Every pair of bytes and a deterministic stream of noise: the decoder must neither
  // throw nor hang, and must settle everything once the time is up.
  for (int a = 0; a < 256; ++a) {
    for (int b = 0; b < 256; b += 3) {
      KeyDecoder decoder;
      const char bytes[] = {static_cast<char>(a), static_cast<char>(b), '\x1B'};
      decoder.Feed(std::string_view(bytes, 3), 0);
      decoder.Expire(KeyDecoder::EscTimeoutMicros);
      EXPECT_FALSE(decoder.Deadline().has_value());
      while (decoder.HasKey()) decoder.TakeKey();
    }
  }
  KeyDecoder decoder;
  uint32_t seed = 12345;
  uint64_t now = 0;
  for (int round = 0; round < 2000; ++round) {
    std::string chunk;
    for (int i = 0; i < 8; ++i) {
      seed = seed * 1103515245 + 12345;
      const auto pick = static_cast<uint8_t>(seed >> 16);
      chunk += static_cast<char>(pick % 5 == 0 ? 0x1B : pick % 7 == 0 ? '[' : pick);
    }
    now += 1000;
    decoder.Feed(chunk, now);
    while (decoder.HasKey()) decoder.TakeKey();
  }
  decoder.Expire(now + KeyDecoder::EscTimeoutMicros);
  EXPECT_FALSE(decoder.Deadline().has_value());
}

}  // namespace
}  // namespace viradav
