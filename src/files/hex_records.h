// The record decoders of the six HEX formats (Intellec 8/MDS, Intel MCS86, Motorola S1,
// Exormax, S3, Tektronix) and the arithmetic of the binary reader: pure functions from
// one text line (and the decoder's running state) to the bytes and the file address
// they belong to. No I/O, no messages, no buffer: the loader stores what they yield.
//
// Positions count from 1 at the first character of a line, as in the record tables.
// A record that fails a check still yields its data; the check only counts
// (BadCheckCount). Lines that are not records of the format are skipped uncounted.
// File addresses are 64-bit here so that no record can wrap into a small address.
#pragma once

#include <cstdint>
#include <string_view>

namespace viradav {

// FileFormat: how a file is read. 0 and 1 are binary; 2 to 7 are the HEX formats.
inline constexpr uint8_t FormatBinaryByName = 0;  // name ends in .COM or .BIN
inline constexpr uint8_t FormatBinary = 1;        // " nicht konvertieren "
inline constexpr uint8_t FormatIntellec8 = 2;     // Intel types 00, 01
inline constexpr uint8_t FormatMcs86 = 3;         // Intel types 00, 01, 02, 04
inline constexpr uint8_t FormatMotorolaS1 = 4;    // S1, S7, S8, S9
inline constexpr uint8_t FormatExormax = 5;       // S1, S2, S7, S8, S9
inline constexpr uint8_t FormatMotorolaS3 = 6;    // S1, S3, S7, S8, S9
inline constexpr uint8_t FormatTektronix = 7;     // Tektronix records

inline constexpr bool IsHexFormat(uint8_t format) {
  return format >= FormatIntellec8 && format <= FormatTektronix;
}
// ":" for Intel, "S" for Motorola, "/" for Tektronix; 0 for the binary formats.
char RecordMark(uint8_t format);

// The highest buffer address: addresses are entered as six hex digits.
inline constexpr int64_t LastBufferAddress = 0xFFFFFF;
// Decoded bytes of one record go here (the loader's line buffer).
inline constexpr uint16_t RecordBufferSize = 256;

// Two characters at `pos` as a hex number (either case); 255 when they are not both hex
// digits or the line is too short to hold them.
uint8_t HexByteAt(std::string_view line, size_t pos);
// Four characters at `pos`, high byte first; 0 when not valid or too short.
uint16_t HexWordAt(std::string_view line, size_t pos);
// High nibble plus low nibble (0 to 30): the Tektronix checksum unit.
constexpr uint8_t NibbleSum(uint8_t b) { return static_cast<uint8_t>((b >> 4) + (b & 0x0F)); }
// Memory an extended address base asks for: base + 16 * (base div 16384 + 1). Worked
// in 64 bits: a 32-bit sum wraps negative for bases of 2 GiB and above, which would let
// the largest addresses pass the test.
int64_t MemoryNeed(int64_t recordBase);

enum class RecordKind : uint8_t {
  Skipped,       // not a record of the format, an ignored type, or counted and dropped
  Data,          // Count bytes at Address are in the record buffer
  End,           // an end (termination) record; EndRecordSeen is set
  Base,          // an extended address set RecordBase and carried no data
  BaseTooLarge,  // an extended address whose memory need exceeds what is free: refused
};

struct HexRecord {
  RecordKind Kind = RecordKind::Skipped;
  int64_t Address = 0;  // file address of the first data byte: RecordBase + the record's
  uint16_t Count = 0;   // data bytes, 1 to 255, at record buffer indices 0 .. Count - 1
};

// The running state of one HEX load and the decoding of its lines.
class HexDecoder {
 public:
  // memAvail: free dynamic memory against which an extended address is measured.
  HexDecoder(uint8_t format, int64_t memAvail) : Format_(format), MemAvail_(memAvail) {}

  // Decodes one line (without its line end). Data bytes go to recordBuffer[0 ..], which
  // holds RecordBufferSize bytes; bytes past the data are left alone. Counts failed
  // checks. A BaseTooLarge record yields no data, and the base it named is kept as
  // RecordBase so that a caller can show it.
  HexRecord Decode(std::string_view line, uint8_t* recordBuffer);

  uint8_t Format() const { return Format_; }
  int64_t RecordBase = 0;      // added to the address of every following data record
  uint32_t BadCheckCount = 0;  // failed record checks; saturates, never wraps to 0
  bool EndRecordSeen = false;
  // Records that carry data the format does not read: S2 or S3 outside their format,
  // Tektronix data taken for the termination record (a lower-case first digit).
  uint32_t IgnoredDataRecords = 0;
  bool DataSeen = false;  // some record yielded data

  // The count that error 12 shows: the failed checks, and when no record yielded data,
  // the ignored data records too. A file read in the wrong format would otherwise load
  // nothing without a word; one that mixes formats and still yields data is not
  // blamed for its other records.
  uint32_t ConversionErrors() const;

 private:
  HexRecord DecodeIntel(std::string_view line, uint8_t* out);
  HexRecord DecodeMotorola(std::string_view line, uint8_t* out);
  HexRecord DecodeTektronix(std::string_view line, uint8_t* out);
  // A data record of `count` bytes at `address`; sets DataSeen.
  HexRecord Data(int64_t address, uint16_t count);
  // Sets RecordBase; false when its memory need exceeds MemAvail_.
  bool SetBase(int64_t base);
  void CountBadCheck();
  void CountIgnored();
  // Low 8 bits of sum + the byte at pos: 0 (Intel) or FFh (Motorola) passes.
  void CheckIntelSum(std::string_view line, size_t pos, unsigned sum);
  void CheckMotorolaSum(std::string_view line, size_t pos, unsigned sum);

  uint8_t Format_;
  int64_t MemAvail_;
};

// Where `count` bytes for buffer address `first` (file address + Offset) may go: the
// part inside 0 .. LastBufferAddress. Skip is how many leading bytes fall below 0,
// Dropped how many bytes in all lie outside the buffer.
struct Placement {
  int32_t First = 0;   // buffer address of the first byte stored
  uint32_t Skip = 0;   // source index of that byte
  uint32_t Count = 0;  // bytes to store
  uint32_t Dropped = 0;
};
Placement PlaceBytes(int64_t first, uint32_t count);

// The binary reader walks the file in 256-byte blocks from the buffer address Offset.
// Given the block's buffer address, the bytes of the file left before this block (by
// the file's size) and whether the block came back whole, it says what to store:
// wholeBlocks stores the block padded with FillByte (a fresh load), otherwise only the
// file's own bytes (a merge must not overwrite the buffer with padding). Padding past
// the buffer's end is dropped silently; file bytes past it are DataDropped.
struct BinaryBlockPlan {
  Placement Store;
  bool DataDropped = false;  // file bytes of this block lie past LastBufferAddress
  bool Last = false;         // stop after this block
};
inline constexpr uint32_t BinaryBlockSize = 256;
BinaryBlockPlan PlanBinaryBlock(int64_t blockAddress, int64_t bytesLeft, bool blockWhole,
                                bool wholeBlocks);
// The range end of a binary load: Offset + size, one less when above 0, never past the
// buffer's last address.
int64_t BinaryEnd(int64_t offset, int64_t fileSize);

}  // namespace viradav
