// Correct HEX-file lines built from their fields, for tests of the decoders and the
// loader: the hex text of bytes and an Intel record with its checksum.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace viradav::testing {

// Hex text of bytes, upper case.
inline std::string Hex(const std::vector<uint8_t>& bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string s;
  for (uint8_t b : bytes) {
    s += digits[b >> 4];
    s += digits[b & 15];
  }
  return s;
}

// A correct Intel record of the given type, address and payload, without a line end.
inline std::string IntelRecord(uint8_t type, uint16_t address,
                               const std::vector<uint8_t>& payload) {
  std::vector<uint8_t> rec = {static_cast<uint8_t>(payload.size()),
                              static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address),
                              type};
  rec.insert(rec.end(), payload.begin(), payload.end());
  unsigned sum = 0;
  for (uint8_t b : rec) sum += b;
  rec.push_back(static_cast<uint8_t>(-sum));
  return ":" + Hex(rec);
}

}  // namespace viradav::testing
