/*
 * Checks the code page 437 table and the conversions around it, from code to Unicode, from code to
 * UTF-8 and from Unicode back to a code. The first two tests read Cp437Unicode directly, and the
 * reverse test takes its inputs from that table, so a wrong entry there shows up only in the tests
 * of the table itself.
 */
#include "platform/terminal/cp437.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace viradav {
namespace {

TEST(Cp437, GlyphsOfTheControlCodesAndTheEnds) {
  struct Row {
    uint8_t Code;
    char32_t Unicode;
  };
  const Row rows[] = {
      {0x00, U' '}, {0x01, U'☺'}, {0x02, U'☻'}, {0x03, U'♥'},      {0x07, U'•'}, {0x0A, U'◙'},
      {0x0D, U'♪'}, {0x10, U'►'}, {0x11, U'◄'}, {0x14, U'¶'},      {0x15, U'§'}, {0x18, U'↑'},
      {0x19, U'↓'}, {0x1A, U'→'}, {0x1B, U'←'}, {0x1E, U'▲'},      {0x1F, U'▼'}, {0x20, U' '},
      {0x41, U'A'}, {0x7E, U'~'}, {0x7F, U'⌂'}, {0x81, U'ü'},      {0x84, U'ä'}, {0x8E, U'Ä'},
      {0x94, U'ö'}, {0x99, U'Ö'}, {0x9A, U'Ü'}, {0xE1, U'ß'},      {0xB3, U'│'}, {0xBA, U'║'},
      {0xC4, U'─'}, {0xC9, U'╔'}, {0xCD, U'═'}, {0xDA, U'┌'},      {0xDB, U'█'}, {0xE6, U'µ'},
      {0xF9, U'∙'}, {0xFA, U'·'}, {0xFE, U'■'}, {0xFF, U'\u00A0'},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(Cp437Unicode[row.Code], row.Unicode) << "code " << int{row.Code};
  }
}

TEST(Cp437, EveryCodeHasItsOwnGlyphExceptTheTwoBlanks) {
  std::set<char32_t> seen;
  // Code 0 is left out because it shares the blank with 0x20, and inserting both would fail the
  // uniqueness check.
  for (int code = 1; code < 256; ++code) {
    EXPECT_TRUE(seen.insert(Cp437Unicode[code]).second) << "code " << code;
    // Nothing the terminal would take as a control character.
    EXPECT_GE(Cp437Unicode[code], U' ') << "code " << code;
    // DEL and the C1 controls fill 0x7F to 0x9F. Code 0xFF maps to U+00A0, the first value past
    // them, and passes.
    EXPECT_FALSE(Cp437Unicode[code] >= 0x7F && Cp437Unicode[code] < 0xA0) << "code " << code;
  }
  EXPECT_EQ(Cp437Unicode[0], U' ');
}

TEST(Cp437, Utf8Bytes) {
  EXPECT_EQ(Cp437Utf8('A'), "A");
  EXPECT_EQ(Cp437Utf8(0x00), " ");
  EXPECT_EQ(Cp437Utf8(0x84), "\xC3\xA4");      // ä
  EXPECT_EQ(Cp437Utf8(0xE1), "\xC3\x9F");      // ß
  EXPECT_EQ(Cp437Utf8(0xC9), "\xE2\x95\x94");  // ╔
  EXPECT_EQ(Cp437Utf8(0x01), "\xE2\x98\xBA");  // ☺
  EXPECT_EQ(Cp437Utf8(0x7F), "\xE2\x8C\x82");  // ⌂
  EXPECT_EQ(Cp437Utf8(0xFF), "\xC2\xA0");      // no-break space
  std::string four;
  // The table's glyphs need three bytes at most, so the four-byte form is checked through
  // AppendUtf8 directly.
  AppendUtf8(four, U'\U0001F600');
  EXPECT_EQ(four, "\xF0\x9F\x98\x80");
}

TEST(Cp437, ReverseLookupCoversTheUpperHalfOnly) {
  for (int code = 0x80; code < 256; ++code) {
    EXPECT_EQ(Cp437FromUnicode(Cp437Unicode[code]), std::optional<uint8_t>(code)) << code;
  }
  EXPECT_EQ(Cp437FromUnicode(U'ä'), std::optional<uint8_t>(132));
  EXPECT_EQ(Cp437FromUnicode(U'Ü'), std::optional<uint8_t>(154));
  EXPECT_FALSE(Cp437FromUnicode(U'€').has_value());
  EXPECT_FALSE(Cp437FromUnicode(U'§').has_value());  // code 0x15, a control code when typed
  EXPECT_FALSE(Cp437FromUnicode(U'a').has_value());
}

}  // namespace
}  // namespace viradav
