// The PC keyboard as the program reads it: keys as the classic BIOS keyboard read
// delivers them (character and scan code, character 0 for an extended key), a test
// for a waiting key, and the BIOS keyboard status byte at 0040:0017 (only its Insert
// bit, 0x80, is used). The key stays this one value from the terminal's decoder to the
// menu engine; the program's views of it (the line editor's one-byte codes, the menu
// engine's key numbers) are made from it in tui/key_codes.h.
#pragma once

#include <cstdint>

namespace viradav {

// A key in its 16-bit form, scan code x 256 + character, as the BIOS returns it in AX.
using KeyCode = uint16_t;

// One key as the BIOS reports it: character and scan code (character 0 for extended keys).
struct BiosKey {
  uint8_t Char = 0;
  uint8_t Scan = 0;
  static constexpr BiosKey Ext(uint8_t scan) { return {0, scan}; }
  static constexpr BiosKey FromCode(KeyCode code) {
    return {static_cast<uint8_t>(code & 0xFF), static_cast<uint8_t>(code >> 8)};
  }
  constexpr KeyCode Code() const { return static_cast<KeyCode>(Scan << 8 | Char); }
  friend bool operator==(const BiosKey&, const BiosKey&) = default;
};

constexpr uint8_t InsertStatusBit = 0x80;

class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // Blocks until a key is there and returns it.
  virtual BiosKey ReadKey() = 0;
  // True when ReadKey would return at once.
  virtual bool KeyPressed() = 0;
  // The keyboard status byte (0040:0017).
  virtual uint8_t StatusByte() const = 0;
  virtual void SetStatusByte(uint8_t value) = 0;
};

}  // namespace viradav
