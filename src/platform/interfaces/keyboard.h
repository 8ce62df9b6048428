// The PC keyboard as the program reads it: keys as the classic BIOS keyboard read
// delivers them, one byte per call (a character, or 0 followed by the scan code for
// an extended key), a test for a waiting key, and the BIOS keyboard status byte at
// 0040:0017 (only its Insert bit, 0x80, is used).
#pragma once

#include <cstdint>

namespace viradav {

// One key as the BIOS reports it: character and scan code (character 0 for extended keys).
struct BiosKey {
  uint8_t Char = 0;
  uint8_t Scan = 0;
  static constexpr BiosKey Ext(uint8_t scan) { return {0, scan}; }
  friend bool operator==(const BiosKey&, const BiosKey&) = default;
};

constexpr uint8_t InsertStatusBit = 0x80;

class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // Blocks until a key is there. Returns its character; for an extended key 0, and the
  // next call returns its scan code without waiting.
  virtual uint8_t ReadKey() = 0;
  // True when ReadKey would return at once (also while a scan code is pending).
  virtual bool KeyPressed() = 0;
  // The keyboard status byte (0040:0017).
  virtual uint8_t StatusByte() const = 0;
  virtual void SetStatusByte(uint8_t value) = 0;
};

}  // namespace viradav
