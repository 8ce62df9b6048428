/*
 * Feeds hand-written record lines to HexDecoder, one Decode call per line, and checks the returned
 * record, the bytes put in the caller's buffer and the decoder's counters. RecordBase,
 * BadCheckCount, IgnoredDataRecords and EndRecordSeen live on in the decoder between calls, so the
 * one-line tables take a fresh decoder for each row, while the sequence tests push several lines
 * through one decoder in file order. The field readers HexByteAt and HexWordAt are tested first
 * and later serve as the reference for long data fields. The last tests cover the arithmetic that
 * clips data to the 16 MB address range and plans binary files in blocks of 256 bytes.
 */
#include "files/hex_records.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "support/hex_lines.h"

namespace viradav {

// Lets a failed EXPECT_EQ print the name of a kind instead of a number. It stands outside the
// unnamed namespace so that gtest's templates find it by argument-dependent lookup.
std::ostream& operator<<(std::ostream& os, RecordKind k) {
  switch (k) {
    case RecordKind::Skipped:
      return os << "Skipped";
    case RecordKind::Data:
      return os << "Data";
    case RecordKind::End:
      return os << "End";
    case RecordKind::Base:
      return os << "Base";
    case RecordKind::BaseTooLarge:
      return os << "BaseTooLarge";
  }
  // Reached only by a value that matches no case. The switch has no default, so a compiler that
  // checks enum switches can warn when a new kind is not listed.
  return os << "?";
}

namespace {

// Free memory handed to most decoders here. It is enough for the highest 64 KB base below 16 MB:
// FF0000h needs FF3FD0h, which is less than 1000000h.
constexpr int64_t Mem16M = 0x01000000;

using testing::Hex;
using testing::IntelRecord;

// The two readers fail in different ways: a bad or missing digit gives FFh for a byte but 0000h
// for a word. In "123" at position 2 the byte is 23h, while the word would need a digit 5 and
// falls back to 0000h.
TEST(HexFields, ReadTwoAndFourDigitsWithTheirFallbacks) {
  struct Case {
    const char* line;
    // Counts from 1, as the rows show: in ":10A0" position 2 is the digit 1 behind the colon.
    size_t pos;
    uint8_t byte;
    uint16_t word;
  } cases[] = {
      {":10A0", 2, 0x10, 0x10A0},  // both fields valid
      {"abCD", 1, 0xAB, 0xABCD},   // either case
      {"1G34", 1, 0xFF, 0x0000},   // not a hex digit
      {" 134", 1, 0xFF, 0x0000},   // a blank is no digit
      {"1", 1, 0xFF, 0x0000},      // line too short for either
      {"123", 2, 0x23, 0x0000},    // too short for four
      {"12", 3, 0xFF, 0x0000},     // position past the line
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HexByteAt(c.line, c.pos), c.byte) << c.line << " @" << c.pos;
    EXPECT_EQ(HexWordAt(c.line, c.pos), c.word) << c.line << " @" << c.pos;
  }
  // Adds the two hex digits of a byte, not the byte itself: FFh gives 15 + 15 = 30 and 41h gives 4
  // + 1 = 5. The Tektronix checksums in the records below are sums of this kind.
  EXPECT_EQ(NibbleSum(0xFF), 30);
  EXPECT_EQ(NibbleSum(0x41), 5);
}

// One line given to a fresh decoder: what it yields and how many checks failed.
struct LineCase {
  const char* note;
  uint8_t format;
  const char* line;
  RecordKind kind;
  int64_t address;  // for Data and Base (RecordBase)
  // Count and first are compared only when kind is Data; in rows of other kinds the two values are
  // not looked at.
  uint16_t count;   // data bytes
  uint8_t first;    // first data byte
  // A failed check does not always mean a refused record: many rows expect Data, Base or End
  // together with a count of 1 or more here.
  uint32_t bad;     // failed checks
  bool end;         // EndRecordSeen afterwards
};

void RunLineCases(const std::vector<LineCase>& cases) {
  for (const LineCase& c : cases) {
    SCOPED_TRACE(std::string(c.note) + ": \"" + c.line + "\" format " + std::to_string(c.format));
    // A new decoder for each row, so the base and the counters start afresh and BadCheckCount is
    // the number of checks that failed in this line alone.
    HexDecoder d(c.format, Mem16M);
    std::array<uint8_t, RecordBufferSize> buf;
    // Marks the whole buffer so that a write behind the data shows. After a record with the one
    // byte 41h, buf[0] must be 41h and buf[1] must still be EEh.
    buf.fill(0xEE);
    const HexRecord r = d.Decode(c.line, buf.data());
    EXPECT_EQ(r.Kind, c.kind);
    EXPECT_EQ(d.BadCheckCount, c.bad);
    EXPECT_EQ(d.EndRecordSeen, c.end);
    if (c.kind == RecordKind::Data) {
      EXPECT_EQ(r.Address, c.address);
      EXPECT_EQ(r.Count, c.count);
      EXPECT_EQ(buf[0], c.first);
      EXPECT_EQ(buf[r.Count], 0xEE) << "a byte past the data was written";
    }
    // A base record is judged by the decoder's own state, because RecordBase is what the data
    // records that follow are added to.
    if (c.kind == RecordKind::Base) {
      EXPECT_EQ(d.RecordBase, c.address);
    }
  }
}

// The same byte under three checksum rules. Intel: 01 + 00 + 00 + 00 + 41 = 42h, and BEh brings
// the sum to 0 modulo 256. Motorola S1: 04 + 00 + 00 + 41 = 45h, whose complement is BAh.
// Tektronix adds hex digits: 01 for address and count, 4 + 1 = 05 for the data. S1 records count
// in all three Motorola formats.
TEST(HexRecords, PutTheByte41hAtAddressZeroInEveryFormat) {
  RunLineCases({
      {"Intel", FormatIntellec8, ":0100000041BE", RecordKind::Data, 0, 1, 0x41, 0, false},
      {"Intel", FormatMcs86, ":0100000041BE", RecordKind::Data, 0, 1, 0x41, 0, false},
      {"S1", FormatMotorolaS1, "S104000041BA", RecordKind::Data, 0, 1, 0x41, 0, false},
      {"S1", FormatExormax, "S104000041BA", RecordKind::Data, 0, 1, 0x41, 0, false},
      {"S1", FormatMotorolaS3, "S104000041BA", RecordKind::Data, 0, 1, 0x41, 0, false},
      {"Tektronix", FormatTektronix, "/000001014105", RecordKind::Data, 0, 1, 0x41, 0, false},
  });
}

// A wrong checksum is counted, yet the record still takes effect: data is stored, the base is set,
// the end is seen. A data record with count 00 fails a check although its sum is right, since
// :0000000000 adds up to 0. In Intellec 8 a base record fails a check only when its base is not 0.
// Type digits that are not hex make the line an ignored one, without an error.
TEST(IntelRecords, FollowTheirTypeTable) {
  RunLineCases({
      {"data at 1234h", FormatIntellec8, ":03123400010203B1", RecordKind::Data, 0x1234, 3, 0x01, 0,
       false},
      {"wrong checksum still stores", FormatIntellec8, ":0100000041BF", RecordKind::Data, 0, 1,
       0x41, 1, false},
      {"lower-case digits", FormatMcs86, ":0100000041be", RecordKind::Data, 0, 1, 0x41, 0, false},
      {"count 00 is one bad check", FormatIntellec8, ":0000000000", RecordKind::Skipped, 0, 0, 0, 1,
       false},
      {"end record", FormatIntellec8, ":00000001FF", RecordKind::End, 0, 0, 0, 0, true},
      {"end record, bad sum", FormatMcs86, ":00000001FE", RecordKind::End, 0, 0, 0, 1, true},
      {"segment in MCS86", FormatMcs86, ":020000021000EC", RecordKind::Base, 0x10000, 0, 0, 0,
       false},
      {"segment, bad sum", FormatMcs86, ":020000021000ED", RecordKind::Base, 0x10000, 0, 0, 1,
       false},
      {"segment counted in Intellec 8", FormatIntellec8, ":020000021000EC", RecordKind::Skipped, 0,
       0, 0, 1, false},
      {"segment 0 ignored in Intellec 8", FormatIntellec8, ":020000020000FC", RecordKind::Skipped,
       0, 0, 0, 0, false},
      {"type 03 ignored", FormatMcs86, ":0400000300001234B3", RecordKind::Skipped, 0, 0, 0, 0,
       false},
      {"linear address 0 in MCS86", FormatMcs86, ":020000040000FA", RecordKind::Base, 0, 0, 0, 0,
       false},
      {"linear address 1 in MCS86", FormatMcs86, ":020000040001F9", RecordKind::Base, 0x10000, 0, 0,
       0, false},
      {"linear address FFh in MCS86", FormatMcs86, ":0200000400FFFB", RecordKind::Base, 0xFF0000, 0,
       0, 0, false},
      {"linear address, bad sum", FormatMcs86, ":020000040001F8", RecordKind::Base, 0x10000, 0, 0,
       1, false},
      {"type 04 counted in Intellec 8", FormatIntellec8, ":020000040001F9", RecordKind::Skipped, 0,
       0, 0, 1, false},
      {"type 05 ignored", FormatMcs86, ":0400000500001234B1", RecordKind::Skipped, 0, 0, 0, 0,
       false},
      {"bad type digits ignored", FormatMcs86, ":0100000Z41BE", RecordKind::Skipped, 0, 0, 0, 0,
       false},
      {"not a record: empty", FormatMcs86, "", RecordKind::Skipped, 0, 0, 0, 0, false},
      {"not a record: leading blank", FormatMcs86, " :0100000041BE", RecordKind::Skipped, 0, 0, 0,
       0, false},
      {"not a record: Motorola line", FormatIntellec8, "S104000041BA", RecordKind::Skipped, 0, 0, 0,
       0, false},
      {"a bare mark", FormatIntellec8, ":", RecordKind::Skipped, 0, 0, 0, 0, false},
  });
}

// The count byte covers address, data and checksum, so S2 with count 05 has 5 - 3 - 1 = 1 data
// byte. A record without data is treated by type: S1 with count 03 is passed over in silence,
// while S2 with count 04 and S3 with count 05 fail a check and still set the base. From 012345h
// the base becomes 010000h. S8 ends the file in the S1 format too.
TEST(MotorolaRecords, FollowTheirTypeTable) {
  RunLineCases({
      {"S2 in Exormax", FormatExormax, "S2050123454150", RecordKind::Data, 0x12345, 1, 0x41, 0,
       false},
      {"S2 ignored in S1 format", FormatMotorolaS1, "S2050123454150", RecordKind::Skipped, 0, 0, 0,
       0, false},
      {"S2 ignored in S3 format", FormatMotorolaS3, "S2050123454150", RecordKind::Skipped, 0, 0, 0,
       0, false},
      {"S3 in S3 format", FormatMotorolaS3, "S30600012345414F", RecordKind::Data, 0x12345, 1, 0x41,
       0, false},
      {"S3 ignored in Exormax", FormatExormax, "S30600012345414F", RecordKind::Skipped, 0, 0, 0, 0,
       false},
      {"S1 bad sum still stores", FormatMotorolaS1, "S104000041BB", RecordKind::Data, 0, 1, 0x41, 1,
       false},
      {"S1 count 03 ignored", FormatMotorolaS1, "S1030000FC", RecordKind::Skipped, 0, 0, 0, 0,
       false},
      {"S1 count 02 bad", FormatMotorolaS1, "S1020000FD", RecordKind::Skipped, 0, 0, 0, 1, false},
      {"S2 count 04 bad, base set", FormatExormax, "S20401234592", RecordKind::Base, 0x10000, 0, 0,
       1, false},
      {"S3 count 05 bad, base set", FormatMotorolaS3, "S3050001234591", RecordKind::Base, 0x10000,
       0, 0, 1, false},
      {"S9", FormatMotorolaS1, "S9030000FC", RecordKind::End, 0, 0, 0, 0, true},
      {"S9 bad sum", FormatMotorolaS1, "S9030000FB", RecordKind::End, 0, 0, 0, 1, true},
      {"S8", FormatExormax, "S804000000FB", RecordKind::End, 0, 0, 0, 0, true},
      {"S8 in S1 format", FormatMotorolaS1, "S804000000FB", RecordKind::End, 0, 0, 0, 0, true},
      {"S7", FormatMotorolaS3, "S70500000000FA", RecordKind::End, 0, 0, 0, 0, true},
      {"S7 bad sum", FormatMotorolaS3, "S70500000000F0", RecordKind::End, 0, 0, 0, 1, true},
      {"S0 header ignored", FormatMotorolaS1, "S00600004844521B", RecordKind::Skipped, 0, 0, 0, 0,
       false},
      {"S5 count ignored", FormatMotorolaS3, "S5030001FB", RecordKind::Skipped, 0, 0, 0, 0, false},
      {"S alone", FormatMotorolaS3, "S", RecordKind::Skipped, 0, 0, 0, 0, false},
      {"Intel line in S1 file", FormatMotorolaS1, ":0100000041BE", RecordKind::Skipped, 0, 0, 0, 0,
       false},
      {"comment", FormatExormax, "; S1 data follows", RecordKind::Skipped, 0, 0, 0, 0, false},
  });
}

// Two checksums are tested separately, so one line can add 2 to the count. In /1234020CAABB2A the
// first is 1+2+3+4+0+2 = 12 = 0Ch, the second A+A+B+B = 42 = 2Ah. Data digits must be upper case:
// a lower-case one makes the line an End record. Count 0 ends the file only when no data follow
// it; with data behind it the line is skipped and one check fails.
TEST(TektronixRecords, FollowTheirCheckRules) {
  RunLineCases({
      {"data at 1234h", FormatTektronix, "/1234020CAABB2A", RecordKind::Data, 0x1234, 2, 0xAA, 0,
       false},
      {"bad first checksum", FormatTektronix, "/000001024105", RecordKind::Data, 0, 1, 0x41, 1,
       false},
      {"bad data checksum", FormatTektronix, "/000001014106", RecordKind::Data, 0, 1, 0x41, 1,
       false},
      {"both checksums bad", FormatTektronix, "/000001024106", RecordKind::Data, 0, 1, 0x41, 2,
       false},
      {"termination record", FormatTektronix, "/00000000", RecordKind::End, 0, 0, 0, 0, true},
      {"termination, bad C1", FormatTektronix, "/00000001", RecordKind::End, 0, 0, 0, 1, true},
      {"lower-case data digit ends", FormatTektronix,
       "/000001"
       "01"
       "a105",
       RecordKind::End, 0, 0, 0, 0, true},
      {"count 0 with data", FormatTektronix, "/000000004100", RecordKind::Skipped, 0, 0, 0, 1,
       false},
      {"not a record", FormatTektronix, ":0100000041BE", RecordKind::Skipped, 0, 0, 0, 0, false},
  });
}

// The base must outlive the call that set it. Segment 1000h times 16 is 10000h, so the byte at
// 0000h of the next record lands at 10000h in MCS86 and stays at 0 in Intellec 8.
TEST(IntelRecords, SegmentRecordMovesTheFollowingDataInMcs86Only) {
  for (uint8_t format : {FormatMcs86, FormatIntellec8}) {
    HexDecoder d(format, Mem16M);
    std::array<uint8_t, RecordBufferSize> buf{};
    d.Decode(":020000021000EC", buf.data());
    const HexRecord r = d.Decode(":0100000041BE", buf.data());
    EXPECT_EQ(r.Address, format == FormatMcs86 ? 0x10000 : 0) << int(format);
    // Intellec 8 cannot place it and says so.
    EXPECT_EQ(d.BadCheckCount, format == FormatMcs86 ? 0u : 1u) << int(format);
  }
}

TEST(IntelRecords, LinearAndSegmentRecordsSetTheBaseInTurnInMcs86) {
  // objcopy writes segment records below 1 MB and linear ones above; the last base
  // record of either type places the data that follow.
  struct Step {
    // A later base record replaces the base and does not add to it: segment 2000h after segment
    // 1000h gives 20000h, not 30000h.
    const char* line;
    // A segment is multiplied by 16 and a linear address by 10000h, so FFFFh as a segment gives
    // FFFF0h and 0012h as a linear address gives 120000h.
    int64_t address;  // of the data byte 41h at 0000h behind it
  } steps[] = {
      {":020000040001F9", 0x10000},   // linear 0001h
      {":020000021000EC", 0x10000},   // segment 1000h, the same base
      {":020000022000DC", 0x20000},   // segment 2000h
      {":020000040012E8", 0x120000},  // linear 0012h: 1 MB and above
      {":02000002FFFFFE", 0xFFFF0},   // segment FFFFh
      {":020000040000FA", 0},         // linear 0 takes the base back to 0
  };
  for (uint8_t format : {FormatMcs86, FormatIntellec8}) {
    // One decoder runs through all the steps, so each base record meets the base left by the one
    // before it. The order of the table therefore matters.
    HexDecoder d(format, Mem16M);
    std::array<uint8_t, RecordBufferSize> buf{};
    for (const Step& s : steps) {
      d.Decode(s.line, buf.data());
      const HexRecord r = d.Decode(":0100000041BE", buf.data());
      EXPECT_EQ(r.Kind, RecordKind::Data) << s.line;
      EXPECT_EQ(r.Address, format == FormatMcs86 ? s.address : 0) << s.line << " " << int(format);
    }
    // Intellec 8 cannot place data behind a base other than 0 and counts every such record.
    EXPECT_EQ(d.BadCheckCount, format == FormatMcs86 ? 0u : 5u) << int(format);
    // Data were decoded here, so ConversionErrors has no ignored records to add and equals the
    // failed checks.
    EXPECT_EQ(d.ConversionErrors(), d.BadCheckCount);
  }
}

// Choosing the wrong format must not look like a good load of nothing. ConversionErrors adds the
// ignored data records to the failed checks only when no record yielded data: one ignored S2 plus
// one bad S9 gives 2, while one ignored S2 beside a good S1 gives 0. Header, count, start address
// and end records are not data records and do not enter the count.
TEST(HexRecords, DataRecordsTheFormatIgnoresAreCountedWhenNothingYieldsData) {
  struct Case {
    const char* note;
    uint8_t format;
    std::vector<const char*> lines;
    // IgnoredDataRecords itself, which goes up even when other lines yield data. Lower-case
    // Tektronix data records are counted here as well, and the decoder goes on with the lines
    // behind them.
    uint32_t ignored;
    uint32_t errors;  // ConversionErrors
  } cases[] = {
      {"S2 file read as S1",
       FormatMotorolaS1,
       {"S00600004844521B", "S2050123454150", "S205012346414F", "S804000000FB"},
       2,
       2},
      {"S3 file read as Exormax", FormatExormax, {"S30600012345414F", "S70500000000FA"}, 1, 1},
      {"S2 file read as S3", FormatMotorolaS3, {"S2050123454150", "S804000000FB"}, 1, 1},
      {"S3 file read as S1", FormatMotorolaS1, {"S30600012345414F", "S70500000000FA"}, 1, 1},
      {"ignored records plus a failed check",
       FormatMotorolaS1,
       {"S2050123454150", "S9030000FB"},
       1,
       2},
      {"mixed file that yields data",
       FormatMotorolaS1,
       {"S2050123454150", "S104000041BA", "S9030000FC"},
       1,
       0},
      {"S0, S5 and S1 without data are no data records",
       FormatMotorolaS1,
       {"S00600004844521B", "S5030001FB", "S1030000FC", "S9030000FC"},
       0,
       0},
      {"Tektronix in lower case",
       FormatTektronix,
       {"/00000202"
        "abcd"
        "00",
        "/00100203"
        "cdef"
        "00",
        "/00000000"},
       2,
       2},
      {"Tektronix termination with a blank behind", FormatTektronix, {"/00000000 "}, 0, 0},
      {"Tektronix lower case among upper case",
       FormatTektronix,
       {"/000001014105",
        "/00100102"
        "a1"
        "0b",
        "/00000000"},
       1,
       0},
      {"Intel: start addresses are no data",
       FormatMcs86,
       {":0400000300001234B3", ":0400000500001234B1", ":00000001FF"},
       0,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.note);
    HexDecoder d(c.format, Mem16M);
    std::array<uint8_t, RecordBufferSize> buf{};
    // All lines go through, also those behind an End record: the decoder does not stop by itself.
    for (const char* line : c.lines) d.Decode(line, buf.data());
    EXPECT_EQ(d.IgnoredDataRecords, c.ignored);
    EXPECT_EQ(d.ConversionErrors(), c.errors);
  }
}

// An S2 or S3 data record leaves its address rounded down to 64 KB as the base for later S1
// records. After 02345678h an S1 record at 0000h lands at 02340000h.
TEST(MotorolaRecords, S1AfterAnExtendedAddressKeepsItsBase) {
  struct Case {
    uint8_t format;
    const char* extended;
    int64_t base;
  } cases[] = {
      {FormatExormax, "S2050123454150", 0x010000},
      {FormatMotorolaS3, "S3060234567841B4" /* 02340000h + 5678h */, 0x02340000},
      {FormatMotorolaS1, "S2050123454150", 0},  // S2 ignored: base stays 0
  };
  for (const Case& c : cases) {
    // The limit is raised far above 16 MB because the S3 row uses address 02345678h, which Mem16M
    // would refuse before the base could be tested.
    HexDecoder d(c.format, int64_t{1} << 40);
    std::array<uint8_t, RecordBufferSize> buf{};
    d.Decode(c.extended, buf.data());
    const HexRecord r = d.Decode("S104000041BA", buf.data());
    EXPECT_EQ(r.Kind, RecordKind::Data);
    EXPECT_EQ(r.Address, c.base) << c.extended;
    EXPECT_EQ(d.BadCheckCount, 0u) << c.extended;
  }
}

TEST(HexRecords, TektronixIgnoresAnyRecordBase) {
  HexDecoder d(FormatTektronix, Mem16M);
  // Set by hand, as no Tektronix line in these tests sets a base. The byte must still land at 0
  // and not at 50000h.
  d.RecordBase = 0x50000;
  std::array<uint8_t, RecordBufferSize> buf{};
  EXPECT_EQ(d.Decode("/000001014105", buf.data()).Address, 0);
}

// The needs in this test fit base + 16 * (base / 4000h + 1). For 20000h that is 8 + 1 = 9 pages,
// 90h bytes, hence 20090h; for 1000000h it is 1025 pages, 4010h bytes.
TEST(HexRecords, ExtendedAddressIsMeasuredAgainstFreeMemory) {
  EXPECT_EQ(MemoryNeed(0xFF0000), 0xFF3FD0);  // 1021 pages of 16 bytes
  EXPECT_EQ(MemoryNeed(0x1000000), 0x1004010);
  struct Case {
    uint8_t format;
    const char* line;
    // A need equal to the free memory passes and one byte less refuses: 20090h against 2008Fh in
    // the two rows for segment 2000h.
    int64_t memAvail;
    RecordKind kind;
  } cases[] = {
      {FormatExormax, "S205FF000041BA" /* FF0000h */, Mem16M, RecordKind::Data},
      {FormatMotorolaS3, "S30600FF000041B9", Mem16M, RecordKind::Data},
      {FormatMotorolaS3, "S3060100000041B7" /* 16 MiB */, Mem16M, RecordKind::BaseTooLarge},
      // 2 GiB and above: in 32-bit arithmetic the need would wrap negative and pass.
      {FormatMotorolaS3, "S306800000004138", Mem16M, RecordKind::BaseTooLarge},
      {FormatMotorolaS3, "S306FFFF000041BA", Mem16M, RecordKind::BaseTooLarge},
      // A small heap, as under DOS: segment 2000h is base 20000h, need 20090h.
      {FormatMcs86, ":020000022000DC", 0x20090, RecordKind::Base},
      {FormatMcs86, ":020000022000DC", 0x2008F, RecordKind::BaseTooLarge},
      {FormatMcs86, ":0200000400FFFB" /* FF0000h */, Mem16M, RecordKind::Base},
      {FormatMcs86, ":020000040100F9" /* 16 MiB */, Mem16M, RecordKind::BaseTooLarge},
      {FormatMcs86, ":02000004FFFFFC" /* FFFF0000h */, Mem16M, RecordKind::BaseTooLarge},
  };
  for (const Case& c : cases) {
    HexDecoder d(c.format, c.memAvail);
    std::array<uint8_t, RecordBufferSize> buf{};
    // The mark shows that a refused record is turned away before its data are decoded, not after.
    buf.fill(0xEE);
    const HexRecord r = d.Decode(c.line, buf.data());
    EXPECT_EQ(r.Kind, c.kind) << c.line;
    if (c.kind == RecordKind::BaseTooLarge) {
      EXPECT_EQ(buf[0], 0xEE) << "refused record decoded data: " << c.line;
      EXPECT_EQ(r.Count, 0) << c.line;
    }
  }
}

TEST(HexRecords, LineCutAt255LosesItsChecksumAndCountsIt) {
  std::vector<uint8_t> payload(127);
  // Each byte holds its own index, so a value in the buffer tells which pair of digits it came
  // from.
  for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<uint8_t>(i);
  const std::string whole = IntelRecord(0x00, 0x0100, payload);
  ASSERT_GT(whole.size(), 255u);
  {
    // The decoder sets no limit of 255 characters itself: given the whole line of 1 + 8 + 254 + 2
    // = 265 characters it decodes all of it. The cut is made by the substr below.
    HexDecoder d(FormatIntellec8, Mem16M);
    std::array<uint8_t, RecordBufferSize> buf{};
    const HexRecord r = d.Decode(whole, buf.data());
    EXPECT_EQ(r.Count, 127);
    EXPECT_EQ(d.BadCheckCount, 0u) << "the uncut record must pass";
  }
  HexDecoder d(FormatIntellec8, Mem16M);
  std::array<uint8_t, RecordBufferSize> buf{};
  // Data byte i takes characters 10 + 2i and 11 + 2i, counted from 1, so byte 122 is the last one
  // inside 255 characters. The count still says 127, so bytes 123 to 126 and the checksum have no
  // digits and read as FFh.
  const HexRecord r = d.Decode(std::string_view(whole).substr(0, 255), buf.data());
  EXPECT_EQ(r.Kind, RecordKind::Data);
  EXPECT_EQ(r.Address, 0x100);
  EXPECT_EQ(r.Count, 127);
  // One failed check for the whole line, however many digits are missing.
  EXPECT_EQ(d.BadCheckCount, 1u);
  EXPECT_EQ(buf[122], 122);   // characters 254-255 still hold the last whole byte
  EXPECT_EQ(buf[123], 0xFF);  // the cut byte and those after it read as 255
  EXPECT_EQ(buf[126], 0xFF);
}

TEST(HexRecords, MaximumCountFillsTheRecordBufferWithoutOverrun) {
  // LL = FF in every format reads 255 (or 250 and more) digits from a short line.
  const char* lines[] = {":FF000000", "S1FF0000", "S2FF000000", "S3FF00000000", "/0000FF1E00"};
  const uint8_t formats[] = {FormatMcs86, FormatMotorolaS1, FormatExormax, FormatMotorolaS3,
                             FormatTektronix};
  // Line i belongs to format i, so the 5 must follow the length of both arrays when a format is
  // added.
  for (size_t i = 0; i < 5; ++i) {
    HexDecoder d(formats[i], Mem16M);
    // One byte more than the decoder may use; the last one is a guard that must keep 5Ah.
    std::array<uint8_t, RecordBufferSize + 1> buf{};
    buf.back() = 0x5A;
    const HexRecord r = d.Decode(lines[i], buf.data());
    EXPECT_EQ(r.Kind, RecordKind::Data) << lines[i];
    EXPECT_LE(r.Count, RecordBufferSize - 1) << lines[i];
    EXPECT_EQ(buf.back(), 0x5A) << lines[i];
    // The missing digits read as FFh and the final checksum fails once. The Tektronix line passes
    // its first check, F + F = 30 = 1Eh, so only the one over the data fails.
    EXPECT_EQ(d.BadCheckCount, 1u) << lines[i];
  }
}

TEST(HexRecords, LongDataFieldsDecodeEveryPairAsASingleDigitPairWould) {
  // Data fields of 8 bytes and more are decoded several pairs at a time, in steps of 16
  // and 8 pairs and a last step that overlaps the one before; every pair must come out
  // as HexByteAt reads it (FFh for anything but two hex digits of either case), the
  // checksum must see those values, and no byte past the field may be written.
  const std::string digits = "0123456789ABCDEFabcdef";
  struct Case {
    std::string note;
    // A field has an even number of digits, so the modulo keeps a high digit high and a low digit
    // low. Index 13 in a field of 8 bytes stays 13; in a field of 1 byte it becomes 1, still the
    // low digit.
    size_t at;  // digit index in the data field to replace, taken modulo its length
    std::string with;
  };
  // The named characters lie next to the ranges 0-9, A-F and a-f, where a comparison that is off
  // by one would take them for digits. 80h and FFh would show a mix-up of signed and unsigned
  // bytes.
  std::vector<Case> cases = {
      {"all digits", 0, ""},
      {"G in a high digit", 4, "G"},
      {"blank in a low digit", 9, " "},
      {"byte 80h", 15, "\x80"},
      {"byte FFh", 16, "\xFF"},
      {"slash before 0", 30, "/"},
      {"colon after 9", 31, ":"},
      {"at sign before A", 2, "@"},
      {"G after F", 12, "G"},
      {"backquote before a", 21, "`"},
      {"g after f", 38, "g"},
      {"the last digit", 2 * 255 - 1, "Z"},
  };
  // Bytes that happen to be valid digits are included on purpose: the expected value comes from
  // HexByteAt, so no row has to say whether its character is valid.
  for (int b = 0; b < 256; ++b) {  // every byte in a high and in a low digit
    cases.push_back({"byte " + std::to_string(b) + " high", 6, std::string(1, char(b))});
    cases.push_back({"byte " + std::to_string(b) + " low", 13, std::string(1, char(b))});
  }
  static const char hex[] = "0123456789ABCDEF";
  // The lengths lie on and beside the multiples of 8 where the decoding steps change, for example
  // 15, 16 and 17, and go up to 250.
  for (size_t count : {1, 7, 8, 9, 15, 16, 17, 20, 23, 24, 25, 31, 32, 33, 47, 100, 250}) {
    std::string good;
    // Steps of 5 through 22 digits meet all of them before repeating, since 5 and 22 have no
    // common factor. From 11 bytes up a field holds every digit in both cases.
    for (size_t i = 0; i < 2 * count; ++i) good += digits[i * 5 % digits.size()];
    for (const Case& c : cases) {
      SCOPED_TRACE(c.note + ", " + std::to_string(count) + " bytes");
      std::string data = good;
      if (!c.with.empty()) data[c.at % data.size()] = c.with[0];
      unsigned sum = unsigned(count);  // count; address 0000, type 00
      std::vector<uint8_t> expected;
      const std::string field = "x" + data;  // HexByteAt(s, p) reads s[p - 1] and s[p]
      for (size_t i = 0; i < count; ++i) {
        // The x in front puts pair 0 at position 2, where HexByteAt reads field[1] and field[2],
        // the first two digits of the data.
        expected.push_back(HexByteAt(field, 2 + 2 * i));
        sum += expected.back();
      }
      // The first value brings the sum to 0 modulo 256, the second to 1. With a sum of 42h they
      // are BEh and BFh. A pair that is not hex enters the sum as FFh, so even a damaged field
      // must pass with the first and fail once with the second.
      for (uint8_t check : {uint8_t(-sum), uint8_t(1 - sum)}) {
        const std::string line = std::string(":") + hex[count >> 4] + hex[count & 15] + "000000" +
                                 data + hex[check >> 4] + hex[check & 15];
        HexDecoder d(FormatMcs86, Mem16M);
        std::array<uint8_t, RecordBufferSize + 1> buf;
        buf.fill(0xEE);
        const HexRecord r = d.Decode(line, buf.data());
        ASSERT_EQ(r.Kind, RecordKind::Data);
        ASSERT_EQ(r.Count, count);
        EXPECT_EQ(std::vector<uint8_t>(buf.begin(), buf.begin() + long(count)), expected);
        EXPECT_EQ(buf[count], 0xEE) << "a byte past the field was written";
        EXPECT_EQ(d.BadCheckCount, check == uint8_t(-sum) ? 0u : 1u);
      }
    }
  }
}

// PlaceBytes cuts a run of bytes to the addresses 0 to FFFFFFh. Stored and dropped bytes add up to
// the count given: 8 bytes from -4 skip 4, store 4 at address 0 and drop 4. The start is 64 bits
// wide, so 7FFFFFFFh + 5 is past the end and does not wrap to a negative address.
TEST(Placement, KeepsOnlyTheBytesInsideTheBuffer) {
  struct Case {
    int64_t first;
    uint32_t count;
    int32_t storeFirst;
    uint32_t skip, n, dropped;
  } cases[] = {
      {0x1000, 16, 0x1000, 0, 16, 0},
      {0xFFFFF0, 16, 0xFFFFF0, 0, 16, 0},   // ends on the last address
      {0xFFFFF0, 32, 0xFFFFF0, 0, 16, 16},  // runs past it
      {0x1000000, 8, 0, 0, 0, 8},           // wholly past it
      {int64_t{0x7FFFFFFF} + 5, 8, 0, 0, 0, 8},
      {-4, 8, 0, 4, 4, 4},  // starts below address 0
      {0, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const Placement p = PlaceBytes(c.first, c.count);
    EXPECT_EQ(p.Count, c.n) << c.first;
    EXPECT_EQ(p.Dropped, c.dropped) << c.first;
    // First and Skip are compared only when something is stored; with a count of 0 the test asks
    // nothing of them.
    if (c.n > 0) {
      EXPECT_EQ(p.First, c.storeFirst) << c.first;
      EXPECT_EQ(p.Skip, c.skip) << c.first;
    }
  }
}

TEST(BinaryReader, PlansBlocksByTheFileSize) {
  struct Case {
    const char* note;
    int64_t block;
    int64_t left;
    // False when the read brought less than a full block. That makes the block the last one even
    // if 1000 bytes were still expected.
    bool whole;
    // Decides what follows the data in a short block: true fills up to 256 bytes, false stores
    // only the bytes read, so the 44 left of 300 count as 256 or as 44.
    bool wholeBlocks;
    uint32_t store;
    // Concerns bytes of the file, not padding. At FFFF80h there is room for 128 bytes: 100 bytes
    // of data fit and only padding is lost, so this is false; a full block loses data and it is
    // true.
    bool dropped;
    bool last;
  } cases[] = {
      {"first of 300 bytes", 0, 300, true, true, 256, false, false},
      {"rest of 300, padded", 256, 44, false, true, 256, false, true},
      {"rest of 300, merging", 256, 44, false, false, 44, false, true},
      {"exactly one block", 0, 256, true, true, 256, false, true},
      {"empty file, fresh", 0, 0, false, true, 256, false, true},
      {"empty file, merging", 0, 0, false, false, 0, false, true},
      {"padding past the end is dropped", 0xFFFF80, 100, false, true, 128, false, true},
      {"data past the end", 0xFFFF80, 300, true, true, 128, true, true},
      {"file shorter than its size said", 0, 1000, false, true, 256, false, true},
  };
  for (const Case& c : cases) {
    const BinaryBlockPlan p = PlanBinaryBlock(c.block, c.left, c.whole, c.wholeBlocks);
    EXPECT_EQ(p.Store.Count, c.store) << c.note;
    EXPECT_EQ(p.DataDropped, c.dropped) << c.note;
    EXPECT_EQ(p.Last, c.last) << c.note;
  }
  // The end is start + size - 1, held within 0 to FFFFFFh. An empty file at 0 gives 0 and not -1,
  // while one at 100h gives FFh, just below its start. FFFF00h + 200h - 1 would be 10000FFh and is
  // held at FFFFFFh.
  EXPECT_EQ(BinaryEnd(0, 300), 299);
  EXPECT_EQ(BinaryEnd(0, 1), 0);
  EXPECT_EQ(BinaryEnd(0, 0), 0);
  EXPECT_EQ(BinaryEnd(0x100, 0), 0xFF);
  EXPECT_EQ(BinaryEnd(0xFFFF00, 0x200), 0xFFFFFF);
}

}  // namespace
}  // namespace viradav
