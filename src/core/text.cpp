/*
 * Converts numbers to and from text and pads, trims and upper-cases strings, keeping no state
 * between calls. The fixed-width hex writers share one digit loop; the hex readers share one
 * strict parser and turn its failure into their own fallback values. Widths given for padding and
 * filling are clamped to 0..PStringMax before they size a string, so a negative int cannot become
 * a huge size_t. Character tests work on unsigned bytes, since codes from 0x80 up may be negative
 * as plain char.
 */
#include "core/text.h"

#include <algorithm>

namespace viradav {

namespace {

constexpr char HexDigits[] = "0123456789ABCDEF";

int ClampLength(int n) { return std::clamp(n, 0, PStringMax); }

// Fills from the right, lowest nibble first, so short values keep their leading zeros and digits
// beyond the width are lost: 0x1A2 in 2 digits gives "A2".
std::string Hex(uint32_t value, int digits) {
  std::string text(static_cast<size_t>(digits), '0');
  for (int i = digits - 1; i >= 0; --i) {
    text[static_cast<size_t>(i)] = HexDigits[value & 0xF];
    value >>= 4;
  }
  return text;
}

// At least two decimal digits, with a leading zero below 10.
std::string TwoDigits(unsigned value) {
  std::string text = std::to_string(value);
  return text.size() < 2 ? "0" + text : text;
}

// Returns -1 for a non-digit; ParseHex and HexChars both test for that, so they accept the same
// characters.
int DigitValue(uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::string HexByte(uint8_t b) { return Hex(b, 2); }
std::string HexWord(uint16_t w) { return Hex(w, 4); }
// The mask works on the unsigned bit pattern, so a negative address still prints six digits: -1
// gives "FFFFFF".
std::string HexAddress(int32_t a) { return Hex(static_cast<uint32_t>(a) & 0xFFFFFF, 6); }

// Writes value only on success; after a failure the caller's variable keeps what it held.
bool ParseHex(const std::string& text, uint32_t& value) {
  if (text.empty()) return false;
  uint64_t v = 0;
  for (char ch : text) {
    const int digit = DigitValue(static_cast<uint8_t>(ch));
    if (digit < 0) return false;
    v = v * 16 + static_cast<uint64_t>(digit);
    // Checked per digit so a long run of digits cannot overflow the accumulator.
    if (v > 0xFFFFFFFFu) return false;
  }
  value = static_cast<uint32_t>(v);
  return true;
}

uint8_t HexByteValue(const std::string& text) {
  uint32_t v = 0;
  // Larger numbers are cut, not refused: "1FF" gives 0xFF, the same result as invalid text. Only
  // ParseHex tells the two apart.
  return ParseHex(text, v) ? static_cast<uint8_t>(v & 0xFF) : 0xFF;
}

uint16_t HexWordValue(const std::string& text) {
  uint32_t v = 0;
  return ParseHex(text, v) ? static_cast<uint16_t>(v & 0xFFFF) : 0;
}

int32_t HexAddressValue(const std::string& text) {
  uint32_t v = 0;
  return ParseHex(text, v) ? static_cast<int32_t>(v & 0xFFFFFF) : 0;
}

std::string DecimalText(int32_t value, int width) { return PadLeft(std::to_string(value), width); }

std::string TimeText(unsigned hours, unsigned minutes, unsigned seconds) {
  return TwoDigits(hours) + ":" + TwoDigits(minutes) + ":" + TwoDigits(seconds);
}

std::string DateText(unsigned day, unsigned month, unsigned year) {
  return TwoDigits(day) + "." + TwoDigits(month) + "." + TwoDigits(year % 100);
}

std::string Replicate(uint8_t ch, int n) {
  return std::string(static_cast<size_t>(ClampLength(n)), static_cast<char>(ch));
}

std::string Blanks(int n) { return Replicate(' ', n); }

std::string FitText(const std::string& text, int n) {
  std::string fitted = text;
  PadToWidth(fitted, n);
  return fitted;
}

void PadToWidth(std::string& text, int n) { text.resize(static_cast<size_t>(ClampLength(n)), ' '); }

// The cut comes before the search: "AB  C" with n = 4 becomes "AB  " and gives 2. The caller's
// text stays changed.
int LastNonBlank(std::string& text, int n) {
  PadToWidth(text, n);
  const size_t last = text.find_last_not_of(' ');
  return last == std::string::npos ? 0 : static_cast<int>(last) + 1;
}

std::string PadLeft(const std::string& text, int n) {
  const int length = static_cast<int>(text.size());
  const int target = ClampLength(n);
  // Text already wide enough comes back whole, even above PStringMax, so a long number loses no
  // digits.
  if (length >= target) return text;
  return std::string(static_cast<size_t>(target - length), ' ') + text;
}

std::string TrimLeft(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : text.substr(first);
}

std::string Trim(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return std::string();
  const size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

uint8_t UpcaseChar(uint8_t c) {
  if (c >= 'a' && c <= 'z') return static_cast<uint8_t>(c - 'a' + 'A');
  switch (c) {
    case 0x84:
      return 0x8E;  // ä -> Ä
    case 0x94:
      return 0x99;  // ö -> Ö
    case 0x81:
      return 0x9A;  // ü -> Ü
    default:
      return c;
  }
}

// Each byte maps to one byte, so the length and all positions stay the same.
std::string UpcaseText(const std::string& text) {
  std::string upper = text;
  for (char& ch : upper) ch = static_cast<char>(UpcaseChar(static_cast<uint8_t>(ch)));
  return upper;
}

bool TextChars(uint8_t c) {
  if ((c >= 32 && c <= 63) || (c >= 65 && c <= 94) || (c >= 97 && c <= 122)) return true;
  switch (c) {
    case 0x81:  // ü
    case 0x84:  // ä
    case 0x8E:  // Ä
    case 0x94:  // ö
    case 0x99:  // Ö
    case 0x9A:  // Ü
    case 0xE1:  // ß
      return true;
    default:
      return false;
  }
}

bool FileNameChars(uint8_t c) { return c == '_' || c == '~' || TextChars(c); }

bool HexChars(uint8_t c) { return DigitValue(c) >= 0; }

}  // namespace viradav
