#include "tui/key_codes.h"

namespace viradav {

// Each row: the codes, then the KeyNumbers they occupy and the keys.
// Printable characters carry the scan code of their key on the US layout.
constexpr std::array<KeyCode, KeyCodeCount> KeyCodeTable = {
    // 0-31: control characters as typed with Ctrl
    0x0300,  //   0      Ctrl-2
    0x1E01, 0x3002, 0x2E03, 0x2004, 0x1205, 0x2106, 0x2207, 0x2308,
    0x1709,  //   1-  9  Ctrl-A..Ctrl-I
    0x240A, 0x250B, 0x260C, 0x320D, 0x310E, 0x180F, 0x1910, 0x1011,
    0x1312,                                                          //  10- 18  Ctrl-J..Ctrl-R
    0x1F13, 0x1414, 0x1615, 0x2F16, 0x1117, 0x2D18, 0x1519, 0x2C1A,  //  19- 26  Ctrl-S..Ctrl-Z
    0x1A1B, 0x2B1C, 0x1B1D, 0x071E, 0x0C1F,                          //  27- 31  Ctrl-[ \ ] 6 minus

    // 32-126: printable ASCII
    0x3920, 0x0221, 0x2822, 0x0423, 0x0524, 0x0625, 0x0826, 0x2827,  //  32- 39  blank ! " # $ % & '
    0x0A28, 0x0B29, 0x092A, 0x0D2B, 0x332C, 0x0C2D, 0x342E, 0x352F,  //  40- 47  ( ) * + , - . /
    0x0B30, 0x0231, 0x0332, 0x0433, 0x0534, 0x0635, 0x0736, 0x0837,  //  48- 55  0 1 2 3 4 5 6 7
    0x0938, 0x0A39, 0x273A, 0x273B, 0x333C, 0x0D3D, 0x343E, 0x353F,  //  56- 63  8 9 : ; < = > ?
    0x0340, 0x1E41, 0x3042, 0x2E43, 0x2044, 0x1245, 0x2146, 0x2247,  //  64- 71  @ A B C D E F G
    0x2348, 0x1749, 0x244A, 0x254B, 0x264C, 0x324D, 0x314E, 0x184F,  //  72- 79  H I J K L M N O
    0x1950, 0x1051, 0x1352, 0x1F53, 0x1454, 0x1655, 0x2F56, 0x1157,  //  80- 87  P Q R S T U V W
    0x2D58, 0x1559, 0x2C5A, 0x1A5B, 0x2B5C, 0x1B5D, 0x075E, 0x0C5F,  //  88- 95  X Y Z [ \ ] ^ _
    0x2960, 0x1E61, 0x3062, 0x2E63, 0x2064, 0x1265, 0x2166, 0x2267,  //  96-103  ` a b c d e f g
    0x2368, 0x1769, 0x246A, 0x256B, 0x266C, 0x326D, 0x316E, 0x186F,  // 104-111  h i j k l m n o
    0x1970, 0x1071, 0x1372, 0x1F73, 0x1474, 0x1675, 0x2F76, 0x1177,  // 112-119  p q r s t u v w
    0x2D78, 0x1579, 0x2C7A, 0x1A7B, 0x2B7C, 0x1B7D, 0x297E,          // 120-126  x y z { | } ~

    // 127-143
    0x0E7F,                          // 127      Ctrl-Backspace
    0x1C0D, 0x011B, 0x0E08, 0x0F09,  // 128-131  Enter Esc Backspace Tab
    0x3B00, 0x3C00, 0x3D00, 0x3E00, 0x3F00, 0x4000, 0x4100, 0x4200, 0x4300,  // 132-140  F1..F9
    0x4400, 0x8500, 0x8600,                                                  // 141-143  F10 F11 F12

    // 144-160: keypad and cursor keys
    0x372A, 0x4700, 0x4800, 0x4900, 0x4A2D,  // 144-148  kp* Home Up PgUp kp-
    0x4B00, 0x4C00, 0x4D00, 0x4E2B, 0x4F00,  // 149-153  Left kp5 Right kp+ End
    0x5000, 0x5100, 0x5200, 0x5300,          // 154-157  Down PgDn Ins Del
    0x565C, 0xE00D, 0xE02F,                  // 158-160  key 102 \, kpEnter, kp/

    // 161-170: the separate cursor block
    0x47E0, 0x48E0, 0x49E0, 0x4BE0, 0x4DE0,  // 161-165  Home Up PgUp Left Right
    0x4FE0, 0x50E0, 0x51E0, 0x52E0, 0x53E0,  // 166-170  End Down PgDn Ins Del

    // 171-183: Shift
    0x0F00,                                                                  // 171      Shift-Tab
    0x5400, 0x5500, 0x5600, 0x5700, 0x5800, 0x5900, 0x5A00, 0x5B00, 0x5C00,  // 172-180 Shift-F1..F9
    0x5D00, 0x8700, 0x8800,  // 181-183  Shift-F10 F11 F12

    // 184-195: keypad with NumLock, shifted key 102
    0x4737, 0x4838, 0x4939, 0x4B34, 0x4C35, 0x4D36,  // 184-189  kp7 kp8 kp9 kp4 kp5 kp6
    0x4F31, 0x5032, 0x5133, 0x5230, 0x532E,          // 190-194  kp1 kp2 kp3 kp0 kp.
    0x567C,                                          // 195      key 102 shifted

    // 196-237: Ctrl
    0x1C0A, 0x9400,  // 196-197  Ctrl-Enter Ctrl-Tab
    0x5E00, 0x5F00, 0x6000, 0x6100, 0x6200, 0x6300, 0x6400, 0x6500, 0x6600,  // 198-206  Ctrl-F1..F9
    0x6700, 0x8900, 0x8A00,                  // 207-209  Ctrl-F10 F11 F12
    0x9600, 0x7700, 0x8D00, 0x8400, 0x8E00,  // 210-214  Ctrl- kp* Home Up PgUp kp-
    0x7300, 0x8F00, 0x7400, 0x9000, 0x7500,  // 215-219  Ctrl- Left kp5 Right kp+ End
    0x9100, 0x7600, 0x9200, 0x9300,          // 220-223  Ctrl- Down PgDn Ins Del
    0xE00A, 0x9500, 0x7200, 0x0000,          // 224-227  Ctrl- kpEnter kp/ PrtSc, code 0
    0x77E0, 0x8DE0, 0x84E0, 0x73E0, 0x74E0,  // 228-232  Ctrl-block Home Up PgUp Left Right
    0x75E0, 0x91E0, 0x76E0, 0x92E0, 0x93E0,  // 233-237  Ctrl-block End Down PgDn Ins Del

    // 238-315: Alt
    0x8100,                                                                  // 238      Alt-0
    0x7800, 0x7900, 0x7A00, 0x7B00, 0x7C00, 0x7D00, 0x7E00, 0x7F00, 0x8000,  // 239-247 Alt-1..Alt-9
    0x1E00, 0x3000, 0x2E00, 0x2000, 0x1200, 0x2100, 0x2200, 0x2300, 0x1700,  // 248-256 Alt-A..Alt-I
    0x2400, 0x2500, 0x2600, 0x3200, 0x3100, 0x1800, 0x1900, 0x1000, 0x1300,  // 257-265 Alt-J..Alt-R
    0x1F00, 0x1400, 0x1600, 0x2F00, 0x1100, 0x2D00, 0x1500, 0x2C00,  // 266-273  Alt-S..Alt-Z
    0x0100, 0x8200, 0x8300, 0x0E00, 0xA500,  // 274-278  Alt- Esc minus = Backspace Tab
    0x1A00, 0x1B00, 0x1C00, 0x2700, 0x2800,  // 279-283  Alt- [ ] Enter ; '
    0x2900, 0x2B00, 0x3300, 0x3400, 0x3500,  // 284-288  Alt- ` \ , . /
    0x3700,                                  // 289      Alt-kp*
    0x6800, 0x6900, 0x6A00, 0x6B00, 0x6C00, 0x6D00, 0x6E00, 0x6F00, 0x7000,  // 290-298  Alt-F1..F9
    0x7100, 0x8B00, 0x8C00,                  // 299-301  Alt-F10 F11 F12
    0x4A00, 0x4E00, 0xA600, 0xA400,          // 302-305  Alt- kp- kp+ kpEnter kp/
    0x9700, 0x9800, 0x9900, 0x9B00, 0x9D00,  // 306-310  Alt-block Home Up PgUp Left Right
    0x9F00, 0xA000, 0xA100, 0xA200, 0xA300,  // 311-315  Alt-block End Down PgDn Ins Del
};

namespace {

constexpr uint8_t ScanOf(KeyCode code) { return static_cast<uint8_t>(code >> 8); }
constexpr uint8_t CharOf(KeyCode code) { return static_cast<uint8_t>(code & 0xFF); }

// The consequences callers rely on, checked while compiling.
constexpr bool TableKeepsItsPromises() {
  for (unsigned c = 32; c <= 126; ++c) {
    if (CharOf(KeyCodeTable[c]) != c) return false;
  }
  for (unsigned c = 'A'; c <= 'Z'; ++c) {
    // Lower case at c + 32 on the same key; Alt-letter at l + 151 on the same key.
    if (ScanOf(KeyCodeTable[c + 32]) != ScanOf(KeyCodeTable[c])) return false;
    if (KeyCodeTable[c + 32 + 151] != (ScanOf(KeyCodeTable[c]) << 8)) return false;
  }
  for (unsigned d = '1'; d <= '9'; ++d) {
    if (KeyCodeTable[d + 190] != 0x7800 + (d - '1') * 0x100) return false;
  }
  return KeyCodeTable['0' + 190] == 0x8100;
}
static_assert(TableKeepsItsPromises());
static_assert(KeyCodeTable[1] == 0x1E01 && KeyCodeTable[126] == 0x297E);
static_assert(KeyCodeTable[128] == 0x1C0D && KeyCodeTable[171] == 0x0F00);
static_assert(KeyCodeTable[227] == 0x0000 && KeyCodeTable[315] == 0xA300);

// Character -> scan code, by the first entry from 32 on that carries the character.
constexpr std::array<uint8_t, 256> BuildCharScans() {
  std::array<uint8_t, 256> scans{};
  for (auto& s : scans) s = UnknownCharScan;
  for (std::size_t i = KeyCodeCount; i-- > 32;) {  // backwards, so the first entry wins
    const KeyCode code = KeyCodeTable[i];
    if (CharOf(code) != 0) scans[CharOf(code)] = ScanOf(code);
  }
  return scans;
}
constexpr std::array<uint8_t, 256> CharScans = BuildCharScans();

// Extended keys (character 0) by BIOS scan code. Every other scan code gives 0.
struct ExtendedKey {
  uint8_t Scan;
  uint8_t Code;
};
constexpr ExtendedKey ExtendedKeys[] = {
    {0x48, InputKey::Up},         // same code as Ctrl-E
    {0x50, InputKey::Down},       // Ctrl-X
    {0x4B, InputKey::Left},       // Ctrl-S
    {0x4D, InputKey::Right},      // Ctrl-D
    {0x73, InputKey::CtrlLeft},   // Ctrl-A
    {0x74, InputKey::CtrlRight},  // Ctrl-F
    {0x52, InputKey::Ins},        // Ctrl-V
    {0x53, InputKey::Del},        // Ctrl-G
    {0x47, InputKey::Home},       // 128 + 71
    {0x49, InputKey::PgUp},       // 128 + 73
    {0x4F, InputKey::End},        // 128 + 79
    {0x51, InputKey::PgDn},       // 128 + 81
};

}  // namespace

KeyNumber KeyNumberOf(KeyCode code) {
  // 0xA300 (Alt with the cursor block's Del) carries the stand-in scan code of unknown
  // characters; it is reported as 0 like a code the table lacks.
  if (code == 0xA300) return 0;
  for (std::size_t i = 0; i < KeyCodeCount; ++i) {
    if (KeyCodeTable[i] == code) return static_cast<KeyNumber>(i);
  }
  return 0;
}

uint8_t TableScanCodeOf(uint8_t ch) { return CharScans[ch]; }

uint8_t FieldKeyOf(BiosKey key) {
  if (key.Char != 0) return key.Char;
  if (key.Scan >= 59 && key.Scan <= 68) return static_cast<uint8_t>(128 + key.Scan);  // F1..F10
  for (const ExtendedKey& k : ExtendedKeys) {
    if (k.Scan == key.Scan) return k.Code;
  }
  return InputKey::None;
}

KeyCode MenuKeyCodeOf(BiosKey key) {
  if (key.Char == 0) return static_cast<KeyCode>(key.Scan << 8);
  return BiosKey{key.Char, TableScanCodeOf(key.Char)}.Code();
}

}  // namespace viradav
