/*
 * Tests the text helpers in groups: hex and decimal formatting, hex parsing, padding and trimming,
 * capitals, and character classes. The formatting and parsing tests meet in a round trip, while
 * the character tests run through all 256 codes so that a wrongly accepted code shows as well as a
 * missing one.
 */
#include "core/text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace viradav {
namespace {

TEST(HexFormatting, ByteWordAndAddressAreUpperCaseFixedWidth) {
  EXPECT_EQ(HexByte(0x00), "00");
  EXPECT_EQ(HexByte(0x0A), "0A");
  EXPECT_EQ(HexByte(0xFF), "FF");
  EXPECT_EQ(HexWord(0x0000), "0000");
  EXPECT_EQ(HexWord(0x12AB), "12AB");  // high byte first
  EXPECT_EQ(HexWord(0xFFFF), "FFFF");
  EXPECT_EQ(HexAddress(0), "000000");
  EXPECT_EQ(HexAddress(0x3FFFF), "03FFFF");
  EXPECT_EQ(HexAddress(0x00ABCDEF), "ABCDEF");
}

// The low 24 bits are shown, whatever the sign. INT32_MIN is 80000000 in hex, so its six low
// digits are all zero.
TEST(HexFormatting, AddressNeverShowsTheTopByte) {
  EXPECT_EQ(HexAddress(0x12345678), "345678");
  EXPECT_EQ(HexAddress(-1), "FFFFFF");
  EXPECT_EQ(HexAddress(INT32_MIN), "000000");
}

// One text and what the three parsers make of it: the low 8, 16 and 24 bits of the same number.
struct HexCase {
  const char* Text;
  uint8_t Byte;
  uint16_t Word;
  int32_t Address;
};

// An invalid text gives byte 0xFF, which "FF" gives too, and word and address 0, which "0" gives
// too. The value alone therefore does not tell bad input from good; ParseHex does.
TEST(HexParsing, ValidAndInvalidTexts) {
  const HexCase cases[] = {
      // text          byte  word    address
      {"0", 0x00, 0x0000, 0x000000},
      {"7", 0x07, 0x0007, 0x000007},
      {"3f", 0x3F, 0x003F, 0x00003F},  // lower case accepted
      {"3F", 0x3F, 0x003F, 0x00003F},
      {"123", 0x23, 0x0123, 0x000123},  // byte keeps the low 8 bits
      {"ABCDE", 0xDE, 0xBCDE, 0x0ABCDE},
      {"1234567", 0x67, 0x4567, 0x234567},    // a seventh digit is cut off the address
      {"FFFFFFFF", 0xFF, 0xFFFF, 0xFFFFFF},   // 32 bits: still valid
      {"000000001", 0x01, 0x0001, 0x000001},  // leading zeros do not widen it
      // invalid: byte 0xFF, word and address 0
      {"", 0xFF, 0x0000, 0},
      {"12 34", 0xFF, 0x0000, 0},  // blank inside
      {" 12", 0xFF, 0x0000, 0},
      {"12 ", 0xFF, 0x0000, 0},
      {"$12", 0xFF, 0x0000, 0},  // no prefix
      {"0x12", 0xFF, 0x0000, 0},
      {"-1", 0xFF, 0x0000, 0},  // no sign
      {"+1", 0xFF, 0x0000, 0},
      {"G1", 0xFF, 0x0000, 0},
      {"100000000", 0xFF, 0x0000, 0},             // 33 bits
      {"FFFFFFFFFFFFFFFFFFFF", 0xFF, 0x0000, 0},  // far beyond 64 bits
  };
  for (const HexCase& c : cases) {
    // Names the text in a failure, since the three checks below do not print it.
    SCOPED_TRACE(std::string("text \"") + c.Text + "\"");
    EXPECT_EQ(HexByteValue(c.Text), c.Byte);
    EXPECT_EQ(HexWordValue(c.Text), c.Word);
    EXPECT_EQ(HexAddressValue(c.Text), c.Address);
  }
}

// The variable starts with a value of its own, so that a failed parse writing to it would be
// noticed.
TEST(HexParsing, ParseHexReportsValidity) {
  uint32_t v = 0xDEAD;
  EXPECT_FALSE(ParseHex("x", v));
  EXPECT_EQ(v, 0xDEADu);  // untouched on failure
  ASSERT_TRUE(ParseHex("80000000", v));
  EXPECT_EQ(v, 0x80000000u);
}

TEST(HexParsing, RoundTripsFormattedValues) {
  // Addresses stay within 24 bits; a larger one would lose its top byte in HexAddress and not come
  // back.
  for (uint32_t a : {0u, 1u, 0xFFu, 0x1000u, 0x7FFFFu, 0xFFFFFFu}) {
    EXPECT_EQ(HexAddressValue(HexAddress(static_cast<int32_t>(a))), static_cast<int32_t>(a));
  }
  for (unsigned b = 0; b < 256; ++b) {
    EXPECT_EQ(HexByteValue(HexByte(static_cast<uint8_t>(b))), b);
  }
}

// The width is a minimum and the minus sign counts towards it: -7 in width 4 gets two blanks. The
// smallest value is written as a subtraction because 2147483648 does not fit a 32-bit int.
TEST(DecimalFormatting, RightAlignedInAtLeastWidth) {
  struct {
    int32_t Value;
    int Width;
    const char* Text;
  } const cases[] = {
      {0, 1, "0"},      {42, 1, "42"},  // wider than width: not cut
      {42, 5, "   42"}, {-7, 4, "  -7"}, {-2147483647 - 1, 0, "-2147483648"}, {123456, 3, "123456"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DecimalText(c.Value, c.Width), c.Text) << c.Value << " width " << c.Width;
  }
}

// The year is cut to its last two digits, so 2000 becomes "00".
TEST(DecimalFormatting, TimeAndDateHaveLeadingZeros) {
  EXPECT_EQ(TimeText(9, 5, 0), "09:05:00");
  EXPECT_EQ(TimeText(23, 59, 59), "23:59:59");
  EXPECT_EQ(DateText(7, 3, 1994), "07.03.94");
  EXPECT_EQ(DateText(31, 12, 2000), "31.12.00");
  EXPECT_EQ(DateText(1, 1, 2007), "01.01.07");
}

// A negative count gives an empty text, as zero does.
TEST(StringHelpers, ReplicateAndBlanksStopAt255) {
  EXPECT_EQ(Replicate('x', 3), "xxx");
  EXPECT_EQ(Replicate('x', 0), "");
  EXPECT_EQ(Replicate('x', -4), "");
  EXPECT_EQ(Replicate('x', 1000).size(), 255u);
  EXPECT_EQ(Blanks(4), "    ");
}

// FitText returns a new text, while PadToWidth and LastNonBlank change the one they are given. All
// of them both pad and cut. LastNonBlank returns a position counted from 1, with 0 for an
// all-blank text: "ab   x" in width 4 first becomes "ab  ", so the x is gone and the answer is 2.
TEST(StringHelpers, FitPadAndLastNonBlank) {
  EXPECT_EQ(FitText("abc", 5), "abc  ");
  EXPECT_EQ(FitText("abcdef", 3), "abc");
  EXPECT_EQ(FitText("abc", 0), "");
  EXPECT_EQ(FitText("a", 400).size(), 255u);

  std::string text = "ab";
  PadToWidth(text, 4);
  EXPECT_EQ(text, "ab  ");
  PadToWidth(text, 1);
  EXPECT_EQ(text, "a");

  struct {
    const char* Text;
    int Width;
    int Last;
    const char* After;
  } const cases[] = {
      {"", 5, 0, "     "},      {"     ", 5, 0, "     "}, {"ab c", 6, 4, "ab c  "},
      {" a", 2, 2, " a"},       {"abcdef", 3, 3, "abc"},  // cut first, then measured
      {"ab   x", 4, 2, "ab  "},
  };
  for (const auto& c : cases) {
    // A copy, because the call below brings the text itself to the width.
    std::string t = c.Text;
    EXPECT_EQ(LastNonBlank(t, c.Width), c.Last) << '"' << c.Text << "\" width " << c.Width;
    EXPECT_EQ(t, c.After);
  }
}

// Unlike FitText, PadLeft leaves a text longer than the width whole. Both trims keep the blanks
// between words.
TEST(StringHelpers, PadLeftAndTrims) {
  EXPECT_EQ(PadLeft("ab", 5), "   ab");
  EXPECT_EQ(PadLeft("abcdef", 3), "abcdef");
  EXPECT_EQ(PadLeft("ab", 300).size(), 255u);
  EXPECT_EQ(TrimLeft("  a b  "), "a b  ");
  EXPECT_EQ(Trim("  a b  "), "a b");
  EXPECT_EQ(Trim("    "), "");
  EXPECT_EQ(TrimLeft(""), "");
  EXPECT_EQ(Trim("x"), "x");
}

TEST(StringHelpers, UpcaseIncludesTheUmlauts) {
  // äöü abc -> ÄÖÜ ABC (code page 437)
  EXPECT_EQ(UpcaseText("\x84\x94\x81 abc"), "\x8E\x99\x9A ABC");
  EXPECT_EQ(UpcaseChar(0xE1), 0xE1);  // ß has no capital here
  // The brace and the backquote sit directly beside a to z, where a range check that is off by one
  // would change them.
  EXPECT_EQ(UpcaseChar('{'), '{');
  EXPECT_EQ(UpcaseChar('`'), '`');
  EXPECT_EQ(UpcaseChar('A'), 'A');
  // Every code other than a to z and the three small umlauts must come back unchanged.
  for (unsigned c = 0; c < 256; ++c) {
    const bool lower = c >= 'a' && c <= 'z';
    const bool umlaut = c == 0x84 || c == 0x94 || c == 0x81;
    if (!lower && !umlaut) {
      EXPECT_EQ(UpcaseChar(static_cast<uint8_t>(c)), c) << c;
    }
  }
}

// The ranges leave out 64, 95, 96 and 123 to 128; from 129 up just seven single codes are
// accepted.
TEST(CharacterClasses, TextCharsMatchTheirTable) {
  for (unsigned c = 0; c < 256; ++c) {
    const bool expected = (c >= 32 && c <= 63) || (c >= 65 && c <= 94) || (c >= 97 && c <= 122) ||
                          c == 129 || c == 132 || c == 142 || c == 148 || c == 153 || c == 154 ||
                          c == 225;
    EXPECT_EQ(TextChars(static_cast<uint8_t>(c)), expected) << "code " << c;
  }
  // The notable exclusions.
  for (uint8_t c : {uint8_t{'@'}, uint8_t{'_'}, uint8_t{'`'}, uint8_t{'{'}, uint8_t{'~'}}) {
    EXPECT_FALSE(TextChars(c)) << c;
  }
}

TEST(CharacterClasses, FileNameCharsAddUnderscoreAndTilde) {
  for (unsigned c = 0; c < 256; ++c) {
    // Built on TextChars itself, so a change to that set moves this expectation along with it. The
    // fixed exclusions below do not move.
    const bool expected = TextChars(static_cast<uint8_t>(c)) || c == '_' || c == '~';
    EXPECT_EQ(FileNameChars(static_cast<uint8_t>(c)), expected) << "code " << c;
  }
  for (uint8_t c : {uint8_t{'@'}, uint8_t{'`'}, uint8_t{'{'}, uint8_t{'}'}}) {
    EXPECT_FALSE(FileNameChars(c)) << c;
  }
}

// Collecting the accepted codes in ascending order makes one comparison catch both missing and
// surplus characters.
TEST(CharacterClasses, HexChars) {
  std::string accepted;
  for (unsigned c = 0; c < 256; ++c) {
    if (HexChars(static_cast<uint8_t>(c))) accepted += static_cast<char>(c);
  }
  EXPECT_EQ(accepted, "0123456789ABCDEFabcdef");
}

}  // namespace
}  // namespace viradav
