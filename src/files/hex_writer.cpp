#include "files/hex_writer.h"

#include <algorithm>

#include "files/hex_records.h"

namespace viradav {

namespace {

constexpr char Digits[] = "0123456789ABCDEF";

void PutByte(std::string& out, uint8_t b) {
  out += Digits[b >> 4];
  out += Digits[b & 0x0F];
}

// The bytes of an address, high byte first, `bytes` of them.
void PutAddress(std::string& out, int64_t address, int bytes, unsigned& sum) {
  for (int i = bytes - 1; i >= 0; --i) {
    const auto b = static_cast<uint8_t>(address >> (8 * i));
    PutByte(out, b);
    sum += b;
  }
}

// :LLAAAATT<data>CC   CC makes the sum of all bytes 0 modulo 256.
void IntelRecord(std::string& out, uint8_t type, uint16_t address, const uint8_t* data,
                 size_t count) {
  unsigned sum = static_cast<unsigned>(count) + type;
  out += ':';
  PutByte(out, static_cast<uint8_t>(count));
  PutAddress(out, address, 2, sum);
  PutByte(out, type);
  for (size_t i = 0; i < count; ++i) {
    PutByte(out, data[i]);
    sum += data[i];
  }
  PutByte(out, static_cast<uint8_t>(-sum & 0xFF));
  out += '\n';
}

// S<t>LL<address><data>CC   LL counts address, data and CC; CC is the ones' complement
// of the low byte of the sum of LL, address and data.
void MotorolaRecord(std::string& out, char type, int addressBytes, int64_t address,
                    const uint8_t* data, size_t count) {
  const auto ll = static_cast<uint8_t>(addressBytes + count + 1);
  unsigned sum = ll;
  out += 'S';
  out += type;
  PutByte(out, ll);
  PutAddress(out, address, addressBytes, sum);
  for (size_t i = 0; i < count; ++i) {
    PutByte(out, data[i]);
    sum += data[i];
  }
  PutByte(out, static_cast<uint8_t>(~sum & 0xFF));
  out += '\n';
}

// /AAAALLC1<data>C2   C1: nibble sum of the address and count digits; C2: nibble sum of
// the data, modulo 256. With no data (the termination record) the line ends after C1.
void TektronixRecord(std::string& out, uint16_t address, const uint8_t* data, size_t count) {
  const auto ll = static_cast<uint8_t>(count);
  unsigned ignored = 0;
  out += '/';
  PutAddress(out, address, 2, ignored);
  PutByte(out, ll);
  PutByte(out, static_cast<uint8_t>(NibbleSum(ll) + NibbleSum(static_cast<uint8_t>(address >> 8)) +
                                    NibbleSum(static_cast<uint8_t>(address & 0xFF))));
  if (count > 0) {
    unsigned c2 = 0;
    for (size_t i = 0; i < count; ++i) {
      PutByte(out, data[i]);
      c2 += NibbleSum(data[i]);
    }
    PutByte(out, static_cast<uint8_t>(c2 & 0xFF));
  }
  out += '\n';
}

}  // namespace

bool HexWritable(uint8_t format) { return IsHexFormat(format); }

int64_t HexLastAddress(uint8_t format) {
  switch (format) {
    case FormatIntellec8:
    case FormatMotorolaS3:
      return 0xFFFFFFFF;
    case FormatMcs86:
      return 0xFFFFF;  // segment bases at 64 KB steps: the last one is F000h
    case FormatExormax:
      return 0xFFFFFF;
    default:
      return 0xFFFF;  // S1, Tektronix
  }
}

void HexWriter::Begin(std::string& out) {
  if (RecordMark(Format_) == 'S') out += "S0030000FC\n";  // a header with no name
}

void HexWriter::Write(int64_t address, const uint8_t* data, size_t count, std::string& out) {
  while (count > 0) {
    // A record stops at the next 64 KB boundary.
    const auto toBoundary = static_cast<size_t>(0x10000 - (address & 0xFFFF));
    const size_t n = std::min({count, RecordBytes, toBoundary});
    Record(address, data, n, out);
    address += static_cast<int64_t>(n);
    data += n;
    count -= n;
  }
}

void HexWriter::Finish(std::string& out) {
  switch (Format_) {
    case FormatIntellec8:
    case FormatMcs86:
      IntelRecord(out, 0x01, 0, nullptr, 0);
      break;
    case FormatMotorolaS1:
      MotorolaRecord(out, '9', 2, 0, nullptr, 0);
      break;
    case FormatExormax:
      MotorolaRecord(out, '8', 3, 0, nullptr, 0);
      break;
    case FormatMotorolaS3:
      MotorolaRecord(out, '7', 4, 0, nullptr, 0);
      break;
    default:
      TektronixRecord(out, 0, nullptr, 0);
      break;
  }
}

void HexWriter::IntelBase(int64_t address, std::string& out) {
  const int64_t base = address & ~int64_t{0xFFFF};
  if (base == IntelBase_) return;
  IntelBase_ = base;
  // Type 04 holds the upper 16 address bits; type 02 a segment, base / 16.
  const auto value = static_cast<uint16_t>(Format_ == FormatMcs86 ? base >> 4 : base >> 16);
  const uint8_t bytes[2] = {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value & 0xFF)};
  IntelRecord(out, Format_ == FormatMcs86 ? 0x02 : 0x04, 0, bytes, 2);
}

void HexWriter::Record(int64_t address, const uint8_t* data, size_t count, std::string& out) {
  switch (Format_) {
    case FormatIntellec8:
    case FormatMcs86:
      IntelBase(address, out);
      IntelRecord(out, 0x00, static_cast<uint16_t>(address & 0xFFFF), data, count);
      break;
    case FormatMotorolaS1:
      MotorolaRecord(out, '1', 2, address, data, count);
      break;
    case FormatExormax:
      MotorolaRecord(out, '2', 3, address, data, count);
      break;
    case FormatMotorolaS3:
      MotorolaRecord(out, '3', 4, address, data, count);
      break;
    default:
      TektronixRecord(out, static_cast<uint16_t>(address), data, count);
      break;
  }
}

}  // namespace viradav
