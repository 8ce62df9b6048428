// Number formatting and parsing and the small string helpers every dialog uses.
// Pure functions without state. Texts are std::string of code page 437 bytes standing
// for the old length-prefixed strings: whatever builds a text stops at PStringMax
// characters. Hexadecimal output is upper case without a prefix; addresses are 32-bit
// values of which bits 23 to 0 are shown and entered. Parsing never fails: invalid
// text gives a fixed fallback value.
#pragma once

#include <cstdint>
#include <string>

namespace viradav {

constexpr int PStringMax = 255;

// Two hex digits.
std::string HexByte(uint8_t b);
// Four hex digits, high byte first.
std::string HexWord(uint16_t w);
// Six hex digits of bits 23 to 0; the top byte is never shown.
std::string HexAddress(int32_t a);

// A valid hexadecimal number is non-empty, holds hex digits only (no blank, sign or
// prefix) and fits in 32 bits (leading zeros do not count).
bool ParseHex(const std::string& text, uint32_t& value);
// Low 8 bits of the number; 0xFF for invalid text.
uint8_t HexByteValue(const std::string& text);
// Low 16 bits of the number; 0 for invalid text.
uint16_t HexWordValue(const std::string& text);
// Low 24 bits of the number; 0 for invalid text.
int32_t HexAddressValue(const std::string& text);

// Signed decimal, right-aligned with blanks in at least width characters.
std::string DecimalText(int32_t value, int width);
// "hh:mm:ss", each part at least two digits with a leading zero.
std::string TimeText(unsigned hours, unsigned minutes, unsigned seconds);
// "dd.mm.yy": day, month and the last two digits of the year.
std::string DateText(unsigned day, unsigned month, unsigned year);

// n copies of ch (n below 0 counts as 0, above PStringMax as PStringMax).
std::string Replicate(uint8_t ch, int n);
std::string Blanks(int n);
// Exactly n characters: the text over n blanks, cut at n.
std::string FitText(const std::string& text, int n);
// FitText in place.
void PadToWidth(std::string& text, int n);
// Pads or cuts the text to n characters (in place), then gives the 1-based position of
// its last non-blank character, 0 if there is none.
int LastNonBlank(std::string& text, int n);
// Blanks put in front until the text is at least n long.
std::string PadLeft(const std::string& text, int n);
// Leading blanks removed.
std::string TrimLeft(const std::string& text);
// Leading and trailing blanks removed.
std::string Trim(const std::string& text);
// a-z to A-Z and the code page 437 umlauts ä ö ü to Ä Ö Ü; anything else unchanged.
uint8_t UpcaseChar(uint8_t c);
std::string UpcaseText(const std::string& text);

// Characters a text field accepts: 32-63, 65-94, 97-122 and ü ä Ä ö Ö Ü ß. Not "@",
// "_", "`" or 123-126.
bool TextChars(uint8_t c);
// TextChars and the "_" and "~" of DOS file names (8.3 aliases such as FIRMWA~1.HEX).
bool FileNameChars(uint8_t c);
// 0-9, A-F, a-f.
bool HexChars(uint8_t c);

}  // namespace viradav
