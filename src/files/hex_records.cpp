#include "files/hex_records.h"

#include <algorithm>
#include <array>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace viradav {

namespace {

// A hex digit of either case as the high and as the low half of a byte: its value
// shifted (or not), 100h for any other character. A pair of characters reads as the or
// of both, which is above FFh when either is no hex digit.
constexpr std::array<uint16_t, 256> MakeDigitTable(unsigned shift) {
  std::array<uint16_t, 256> t{};
  for (auto& v : t) v = 0x100;
  for (int c = '0'; c <= '9'; ++c) t[c] = static_cast<uint16_t>((c - '0') << shift);
  for (int c = 'A'; c <= 'F'; ++c) t[c] = static_cast<uint16_t>((c - 'A' + 10) << shift);
  for (int c = 'a'; c <= 'f'; ++c) t[c] = static_cast<uint16_t>((c - 'a' + 10) << shift);
  return t;
}
constexpr std::array<uint16_t, 256> HighDigit = MakeDigitTable(4);
constexpr std::array<uint16_t, 256> LowDigit = MakeDigitTable(0);

// The two characters at p as a byte, above FFh when they are not both hex digits.
[[gnu::always_inline]] inline unsigned Pair(const char* p) {
  return unsigned{HighDigit[static_cast<uint8_t>(p[0])]} | LowDigit[static_cast<uint8_t>(p[1])];
}

// HexByteAt and HexWordAt, inlined into the decoders (as calls they were a tenth of a
// record's time). A pair at a time: digit by digit, the compiler kept a digit on the
// stack and read it back wider, which stalled every record.
[[gnu::always_inline]] inline uint8_t ByteAt(std::string_view line, size_t pos) {
  if (pos < 1 || pos + 1 > line.size()) return 0xFF;
  const unsigned b = Pair(line.data() + pos - 1);
  return b > 0xFF ? 0xFF : static_cast<uint8_t>(b);
}

[[gnu::always_inline]] inline uint16_t WordAt(std::string_view line, size_t pos) {
  if (pos < 1 || pos + 3 > line.size()) return 0;
  const unsigned hi = Pair(line.data() + pos - 1), lo = Pair(line.data() + pos + 1);
  if ((hi | lo) > 0xFF) return 0;
  return static_cast<uint16_t>(hi << 8 | lo);
}

uint8_t High(uint16_t w) { return static_cast<uint8_t>(w >> 8); }
uint8_t Low(uint16_t w) { return static_cast<uint8_t>(w & 0xFF); }

#if defined(__SSE2__)
// Sixteen hex digits of either case at p as eight 16-bit lanes of one byte value each;
// a pair that is not two hex digits gives FFh, as ByteAt does. Always inlined: as a
// call of its own it took a third of a record's time.
[[gnu::always_inline]] inline __m128i DecodePairs(const char* p) {
  const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  // Digits are 0 to 9 below '0', letters of either case 0 to 5 below 'a' once made lower
  // case; any other byte lies above those ranges as an unsigned byte.
  const __m128i d = _mm_sub_epi8(w, _mm_set1_epi8('0'));
  const __m128i l = _mm_sub_epi8(_mm_or_si128(w, _mm_set1_epi8(0x20)), _mm_set1_epi8('a'));
  const __m128i isDigit = _mm_cmpeq_epi8(_mm_min_epu8(d, _mm_set1_epi8(9)), d);
  const __m128i isLetter = _mm_cmpeq_epi8(_mm_min_epu8(l, _mm_set1_epi8(5)), l);
  const __m128i digit = _mm_and_si128(isDigit, d);
  const __m128i letter = _mm_and_si128(isLetter, _mm_add_epi8(l, _mm_set1_epi8(10)));
  // 0 to 15 where the character is a digit, 0 where it is none.
  const __m128i value = _mm_or_si128(digit, letter);
  // Each 16-bit lane holds a pair: the high digit in its low byte, the low in its high.
  const __m128i pair = _mm_or_si128(_mm_slli_epi16(_mm_and_si128(value, _mm_set1_epi16(0x00FF)), 4),
                                    _mm_srli_epi16(value, 8));
  const __m128i valid = _mm_cmpeq_epi16(_mm_or_si128(isDigit, isLetter), _mm_set1_epi16(-1));
  // A pair is at most FFh, so or-ing FFh into the lanes of the invalid pairs gives FFh.
  return _mm_or_si128(pair, _mm_andnot_si128(valid, _mm_set1_epi16(0xFF)));
}

// Decodes count >= 8 pairs from p into out[0 .. count - 1], sixteen or eight a step;
// where count is no multiple of 8 the last step ends at the last pair and overlaps the
// one before, so nothing is read or written past the field. Returns the sum of the bytes.
unsigned DecodeWide(const char* p, size_t count, uint8_t* out) {
  const __m128i zero = _mm_setzero_si128();
  __m128i sums = zero;
  size_t i = 0;
  for (; i + 16 <= count; i += 16) {
    const __m128i bytes = _mm_packus_epi16(DecodePairs(p + 2 * i), DecodePairs(p + 2 * i + 16));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), bytes);
    sums = _mm_add_epi64(sums, _mm_sad_epu8(bytes, zero));
  }
  if (i + 8 <= count) {
    const __m128i bytes = _mm_packus_epi16(DecodePairs(p + 2 * i), zero);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), bytes);
    sums = _mm_add_epi64(sums, _mm_sad_epu8(bytes, zero));
    i += 8;
  }
  if (i < count) {
    const size_t last = count - 8;
    const __m128i bytes = _mm_packus_epi16(DecodePairs(p + 2 * last), zero);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + last), bytes);
    // Only the bytes the steps before did not count: the last count - i of the eight.
    static constexpr uint8_t Tail[16] = {0,    0,    0,    0,    0,    0,    0,    0,
                                         0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    const __m128i keep = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(Tail + (count - i)));
    sums = _mm_add_epi64(sums, _mm_sad_epu8(_mm_and_si128(bytes, keep), zero));
  }
  return static_cast<unsigned>(_mm_cvtsi128_si32(sums) +
                               _mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
}
#endif

// Decodes `count` data bytes from position `pos` on into out[0 ..], adding each to the
// sum (Intel and Motorola) or its nibble sum (Tektronix) as asked.
unsigned DecodeData(std::string_view line, size_t pos, uint16_t count, uint8_t* out, bool nibbles) {
  unsigned sum = 0;
  if (!nibbles && pos >= 1 && pos - 1 + 2 * size_t{count} <= line.size()) {
    // The whole field is on the line: no length test per byte. A pair that is not two
    // hex digits still reads as 255.
    const char* p = line.data() + (pos - 1);
#if defined(__SSE2__)
    if (count >= 8) return DecodeWide(p, count, out);
#endif
    for (uint16_t i = 0; i < count; ++i, p += 2) {
      const unsigned pair = Pair(p);
      const uint8_t b = pair > 0xFF ? 0xFF : static_cast<uint8_t>(pair);
      out[i] = b;
      sum += b;
    }
    return sum;
  }
  for (uint16_t i = 0; i < count; ++i) {
    const uint8_t b = ByteAt(line, pos + 2 * size_t{i});
    out[i] = b;
    sum += nibbles ? NibbleSum(b) : b;
  }
  return sum;
}

// Tektronix tells a termination record by a data field that does not start with an
// upper-case hex digit (a lower-case one counts as not).
bool UpperHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

}  // namespace

char RecordMark(uint8_t format) {
  switch (format) {
    case FormatIntellec8:
    case FormatMcs86:
      return ':';
    case FormatMotorolaS1:
    case FormatExormax:
    case FormatMotorolaS3:
      return 'S';
    case FormatTektronix:
      return '/';
    default:
      return 0;
  }
}

uint8_t HexByteAt(std::string_view line, size_t pos) { return ByteAt(line, pos); }

uint16_t HexWordAt(std::string_view line, size_t pos) { return WordAt(line, pos); }

int64_t MemoryNeed(int64_t recordBase) { return recordBase + 16 * (recordBase / 16384 + 1); }

HexRecord HexDecoder::Decode(std::string_view line, uint8_t* recordBuffer) {
  const char mark = RecordMark(Format_);
  if (mark == 0 || line.empty() || line[0] != mark) return {};
  // Each decoder's record is the result as it is: a copy of it here went through the
  // stack in pieces, a stall that cost as much as decoding the record's digits.
  switch (mark) {
    case ':':
      return DecodeIntel(line, recordBuffer);
    case '/':
      return DecodeTektronix(line, recordBuffer);
    default:
      return DecodeMotorola(line, recordBuffer);
  }
}

HexRecord HexDecoder::Data(int64_t address, uint16_t count) {
  DataSeen = true;
  return {RecordKind::Data, address, count};
}

bool HexDecoder::SetBase(int64_t base) {
  RecordBase = base;
  return MemoryNeed(base) <= MemAvail_;
}

void HexDecoder::CountBadCheck() {
  if (BadCheckCount != UINT32_MAX) ++BadCheckCount;
}

void HexDecoder::CountIgnored() {
  if (IgnoredDataRecords != UINT32_MAX) ++IgnoredDataRecords;
}

uint32_t HexDecoder::ConversionErrors() const {
  if (DataSeen) return BadCheckCount;
  return BadCheckCount > UINT32_MAX - IgnoredDataRecords ? UINT32_MAX
                                                         : BadCheckCount + IgnoredDataRecords;
}

void HexDecoder::CheckIntelSum(std::string_view line, size_t pos, unsigned sum) {
  if (((sum + ByteAt(line, pos)) & 0xFF) != 0) CountBadCheck();
}

void HexDecoder::CheckMotorolaSum(std::string_view line, size_t pos, unsigned sum) {
  if (((sum + ByteAt(line, pos)) & 0xFF) != 0xFF) CountBadCheck();
}

// :LLAAAATT<data>CC   the sum of all bytes, CC included, is 0 modulo 256.
HexRecord HexDecoder::DecodeIntel(std::string_view line, uint8_t* out) {
  const uint8_t count = ByteAt(line, 2);
  const uint16_t address = WordAt(line, 4);
  const uint8_t type = ByteAt(line, 8);
  unsigned sum = unsigned{count} + High(address) + Low(address) + type;
  switch (type) {
    case 0x00: {  // data
      if (count == 0) {
        CountBadCheck();
        return {};
      }
      sum += DecodeData(line, 10, count, out, false);
      CheckIntelSum(line, 10 + 2 * size_t{count}, sum);
      return Data(RecordBase + address, count);
    }
    case 0x01:  // end
      CheckIntelSum(line, 10, sum);
      EndRecordSeen = true;
      return {RecordKind::End, 0, 0};
    case 0x02:    // extended segment address SSSS: base SSSS * 16
    case 0x04: {  // extended linear address UUUU: base UUUU * 65536
      const uint16_t value = WordAt(line, 10);
      if (Format_ != FormatMcs86) {
        // Intellec 8 has neither: the data behind a base other than 0 would land 64 KB
        // apart from where the file puts them. The user hears of it as a failed check
        // (error 12) instead of finding misplaced data. (Converters write a linear base
        // of 0 at the start of every file; that one changes nothing.)
        if (value != 0) CountBadCheck();
        return {};
      }
      // Files above 64 KB from today's tools carry type 04; the last base record of
      // either type sets the base.
      const int64_t base = type == 0x02 ? int64_t{value} * 16 : int64_t{value} << 16;
      if (!SetBase(base)) return {RecordKind::BaseTooLarge, RecordBase, 0};
      CheckIntelSum(line, 14, sum + High(value) + Low(value));
      return {RecordKind::Base, RecordBase, 0};
    }
    default:
      return {};
  }
}

// S<t>LL<address><data>CC   LL counts address, data and CC; the sum of LL, address and
// data plus CC is FFh modulo 256. S1/S9: 4 address digits, S2/S8: 6, S3/S7: 8.
HexRecord HexDecoder::DecodeMotorola(std::string_view line, uint8_t* out) {
  const char type = line.size() > 1 ? line[1] : '\0';
  const uint8_t count = ByteAt(line, 3);
  const size_t checkPos = 2 * size_t{count} + 3;
  unsigned sum = count;
  switch (type) {
    case '1': {
      const uint16_t address = WordAt(line, 5);
      if (count == 3) return {};  // an address and no data: nothing to say
      if (count < 3) {
        CountBadCheck();
        return {};
      }
      const uint16_t n = static_cast<uint16_t>(count - 3);
      sum += High(address) + Low(address) + DecodeData(line, 9, n, out, false);
      CheckMotorolaSum(line, checkPos, sum);
      return Data(RecordBase + address, n);
    }
    case '2': {
      if (Format_ != FormatExormax) {
        CountIgnored();
        return {};
      }
      const uint8_t top = ByteAt(line, 5);
      const uint16_t address = WordAt(line, 7);
      if (!SetBase(int64_t{top} << 16)) return {RecordKind::BaseTooLarge, RecordBase, 0};
      if (count < 5) {
        CountBadCheck();
        return {RecordKind::Base, RecordBase, 0};
      }
      const uint16_t n = static_cast<uint16_t>(count - 4);
      sum += top + High(address) + Low(address) + DecodeData(line, 11, n, out, false);
      CheckMotorolaSum(line, checkPos, sum);
      return Data(RecordBase + address, n);
    }
    case '3': {
      if (Format_ != FormatMotorolaS3) {
        CountIgnored();
        return {};
      }
      const uint16_t top = WordAt(line, 5);
      const uint16_t address = WordAt(line, 9);
      if (!SetBase(int64_t{top} << 16)) return {RecordKind::BaseTooLarge, RecordBase, 0};
      if (count < 6) {
        CountBadCheck();
        return {RecordKind::Base, RecordBase, 0};
      }
      const uint16_t n = static_cast<uint16_t>(count - 5);
      sum +=
          High(top) + Low(top) + High(address) + Low(address) + DecodeData(line, 13, n, out, false);
      CheckMotorolaSum(line, checkPos, sum);
      return Data(RecordBase + address, n);
    }
    case '7': {  // end, 8-digit address
      const uint16_t top = WordAt(line, 5);
      const uint16_t address = WordAt(line, 9);
      CheckMotorolaSum(line, 13, sum + High(top) + Low(top) + High(address) + Low(address));
      EndRecordSeen = true;
      return {RecordKind::End, 0, 0};
    }
    case '8': {  // end, 6-digit address
      const uint8_t top = ByteAt(line, 5);
      const uint16_t address = WordAt(line, 7);
      CheckMotorolaSum(line, 11, sum + top + High(address) + Low(address));
      EndRecordSeen = true;
      return {RecordKind::End, 0, 0};
    }
    case '9': {  // end, 4-digit address
      const uint16_t address = WordAt(line, 5);
      CheckMotorolaSum(line, 9, sum + High(address) + Low(address));
      EndRecordSeen = true;
      return {RecordKind::End, 0, 0};
    }
    default:
      return {};  // S0 header, S5 count and anything else
  }
}

// /AAAALLC1<data>C2   C1: nibble sum of the six digits of AAAA and LL; C2: nibble sum
// of the data bytes modulo 256. A line whose data field does not begin with an
// upper-case hex digit is the termination record.
HexRecord HexDecoder::DecodeTektronix(std::string_view line, uint8_t* out) {
  const uint16_t address = WordAt(line, 2);
  const uint8_t count = ByteAt(line, 6);
  const unsigned c1 =
      unsigned{NibbleSum(count)} + NibbleSum(High(address)) + NibbleSum(Low(address));
  if (ByteAt(line, 8) != c1) CountBadCheck();
  if (line.size() < 10 || !UpperHexDigit(line[9])) {
    // A real termination record has a count of 0 and no data field.
    if (line.size() >= 10 && count != 0) CountIgnored();
    EndRecordSeen = true;
    return {RecordKind::End, 0, 0};
  }
  if (count == 0) {  // data follow a count of 0
    CountBadCheck();
    return {};
  }
  const unsigned c2 = DecodeData(line, 10, count, out, true) & 0xFF;
  if (ByteAt(line, 10 + 2 * size_t{count}) != c2) CountBadCheck();
  return Data(address, count);
}

Placement PlaceBytes(int64_t first, uint32_t count) {
  Placement p;
  const int64_t last = first + int64_t{count} - 1;
  const int64_t lo = std::max<int64_t>(first, 0);
  const int64_t hi = std::min<int64_t>(last, LastBufferAddress);
  if (count == 0 || hi < lo) {
    p.Dropped = count;
    return p;
  }
  p.First = static_cast<int32_t>(lo);
  p.Skip = static_cast<uint32_t>(lo - first);
  p.Count = static_cast<uint32_t>(hi - lo + 1);
  p.Dropped = count - p.Count;
  return p;
}

BinaryBlockPlan PlanBinaryBlock(int64_t blockAddress, int64_t bytesLeft, bool blockWhole,
                                bool wholeBlocks) {
  BinaryBlockPlan plan;
  const uint32_t fileBytes =
      static_cast<uint32_t>(std::clamp<int64_t>(bytesLeft, 0, BinaryBlockSize));
  plan.Store = PlaceBytes(blockAddress, wholeBlocks ? BinaryBlockSize : fileBytes);
  // File bytes of the block that the placement could not keep.
  const Placement data = PlaceBytes(blockAddress, fileBytes);
  plan.DataDropped = data.Dropped > 0;
  plan.Last = !blockWhole || bytesLeft <= BinaryBlockSize || plan.DataDropped;
  return plan;
}

int64_t BinaryEnd(int64_t offset, int64_t fileSize) {
  int64_t end = offset + fileSize;
  if (end > 0) --end;
  return std::clamp<int64_t>(end, 0, LastBufferAddress);
}

}  // namespace viradav
