// Code page 437, the PC's character set, as the terminal shows it: every one of the 256
// codes has a Unicode character (the glyphs the PC's character ROM draws, so 0x01 is a
// smiling face and 0x7F a house; 0x00 is a blank, 0xFF a no-break space), and each has
// its UTF-8 bytes. The reverse lookup serves typed input. Owns only constant tables.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace viradav {

// Index = code page 437 code.
extern const std::array<char32_t, 256> Cp437Unicode;

// The UTF-8 bytes of a code's glyph (one to three bytes).
std::string_view Cp437Utf8(uint8_t code);

// Appends the UTF-8 bytes of a code's glyph.
inline void AppendCp437(std::string& out, uint8_t code) { out += Cp437Utf8(code); }

// The code of a typed character: only the upper half (0x80-0xFF: umlauts, accented
// letters, Greek, frames) is searched, because a code below 0x80 would arrive as a
// control character or as another ASCII key. Empty when code page 437 has no such glyph.
std::optional<uint8_t> Cp437FromUnicode(char32_t ch);

// UTF-8 of one code point (up to U+10FFFF), appended to out.
void AppendUtf8(std::string& out, char32_t ch);

}  // namespace viradav
