// The HEX writers: a run of buffer bytes as the text records of the Intel and Motorola
// formats (and Tektronix), the inverse of the decoders in hex_records.h. Pure: bytes
// in, text out; no I/O, no messages, no buffer.
//
// What each format writes (16 data bytes a record, upper-case digits, "\n" line ends):
//   FormatIntellec8   :LLAAAA00..CC data, a type 04 base record wherever the data
//                     cross into another 64 KB (the loader reads those files as
//                     FormatMcs86), :00000001FF at the end
//   FormatMcs86       the same with type 02 segment bases (base = segment * 16)
//   FormatMotorolaS1  S0 header, S1 data (addresses below 64 KB only), S9 end
//   FormatExormax     S0 header, S2 data (24-bit addresses), S8 end
//   FormatMotorolaS3  S0 header, S3 data (32-bit addresses), S7 end
//   FormatTektronix   /AAAALLC1..C2 data (addresses below 64 KB only), /AAAA00C1 end
// A record never crosses a 64 KB boundary, so the 16-bit address of a record with a
// base always names its first byte.
#pragma once

#include <cstdint>
#include <string>

namespace viradav {

// True for the formats a HexWriter writes (2 to 7).
bool HexWritable(uint8_t format);
// The highest file address the format can hold.
int64_t HexLastAddress(uint8_t format);

class HexWriter {
 public:
  // Pre: HexWritable(format).
  explicit HexWriter(uint8_t format) : Format_(format) {}

  // The header record, when the format has one. Call once before the data.
  void Begin(std::string& out);
  // Appends the records of count bytes at file addresses address .. address + count - 1.
  // Pre: the last of them is at most HexLastAddress(format), and each run starts above
  // the one before it (other readers warn about records out of order).
  void Write(int64_t address, const uint8_t* data, size_t count, std::string& out);
  // The end record.
  void Finish(std::string& out);

  static constexpr size_t RecordBytes = 16;

 private:
  void Record(int64_t address, const uint8_t* data, size_t count, std::string& out);
  void IntelBase(int64_t address, std::string& out);

  uint8_t Format_;
  int64_t IntelBase_ = 0;  // the base the last Intel base record set
};

}  // namespace viradav
