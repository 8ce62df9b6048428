// The HEX writers: what they write reads back byte for byte through our own strict
// reader (and so through the loader's record decoders) and through srec_cat (Debian
// package srecord; those cases are skipped where it is not installed).
#include "files/hex_writer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "files/hex_records.h"
#include "files/hex_text.h"
#include "support/temp_folder.h"

namespace viradav {
namespace {

// A stretch of Count consecutive addresses from Address on. The runs of one case must not overlap,
// since the round trip fails on an address that comes back twice.
struct Run {
  int64_t Address;
  size_t Count;
};

// One row drives both parameterised tests. The note does double duty: it is printed when a case
// fails and, stripped to letters and digits, becomes the test's name.
struct WriterCase {
  const char* note;
  uint8_t format;
  std::vector<Run> runs;
  const char* srecFormat;  // srec_cat's name for the format
};

// The runs sit on the places where a format has to change something. From FFF5h, 40 bytes put 11
// below the 64K line and 29 above it, up to 1001Ch; 16 bytes from FFF0h end exactly at FFFFh, the
// last address two address bytes can hold.
const WriterCase Cases[] = {
    {"Intel small", FormatIntellec8, {{0, 37}}, "-intel"},
    {"Intel across 64K with linear bases", FormatIntellec8, {{0xFFF5, 40}, {0x30000, 3}}, "-intel"},
    {"Intel runs with a gap", FormatIntellec8, {{0x100, 5}, {0x20010, 20}}, "-intel"},
    {"MCS86 across 64K with segments", FormatMcs86, {{0x1FFF0, 0x30}, {0xF0000, 16}}, "-intel"},
    {"S19", FormatMotorolaS1, {{0, 0x2000}}, "-motorola"},
    {"S19 at its last address", FormatMotorolaS1, {{0xFFF0, 16}}, "-motorola"},
    {"S28 across 64K", FormatExormax, {{0xFFF8, 20}, {0xFFFFF0, 16}}, "-motorola"},
    {"S37 across 64K", FormatMotorolaS3, {{0x2FFF0, 0x40}}, "-motorola"},
    {"Tektronix", FormatTektronix, {{0x10, 100}}, "-tektronix"},
};

// GoogleTest finds this overload by argument-dependent lookup and prints the note instead of a raw
// dump of the struct, so it has to stay in the namespace of WriterCase.
void PrintTo(const WriterCase& c, std::ostream* os) { *os << c.note; }

// The runs of a case filled with random bytes, as address -> byte.
std::map<int64_t, uint8_t> Image(const WriterCase& c) {
  // The seed depends on the case alone, so each run of the tests and both tests of a case see the
  // same bytes, and a failure can be repeated.
  std::mt19937 random(c.format * 7919u + static_cast<unsigned>(c.runs.size()));
  std::map<int64_t, uint8_t> image;
  for (const Run& run : c.runs) {
    for (size_t i = 0; i < run.Count; ++i) {
      image[run.Address + static_cast<int64_t>(i)] = static_cast<uint8_t>(random());
    }
  }
  return image;
}

// Takes the writer through its whole order of calls, Begin, one Write per run, then Finish, all
// appending to the same string. The gaps between runs are never passed on, so the writer has to
// express them through its record addresses.
std::string Written(const WriterCase& c, const std::map<int64_t, uint8_t>& image) {
  HexWriter writer(c.format);
  std::string text;
  writer.Begin(text);
  for (const Run& run : c.runs) {
    std::vector<uint8_t> bytes;
    // at() throws if the image lacks an address, so a run that does not match the image cannot
    // slip in as a zero byte.
    for (size_t i = 0; i < run.Count; ++i) bytes.push_back(image.at(run.Address + int64_t(i)));
    writer.Write(run.Address, bytes.data(), bytes.size(), text);
  }
  writer.Finish(text);
  return text;
}

struct HexWriterRoundTrip : ::testing::TestWithParam<WriterCase> {};

// The lambda rebuilds an address map from what the reader delivers, which makes the check
// independent of how the writer cut the data into records.
TEST_P(HexWriterRoundTrip, ReadsBackThroughOurDecoderAsTheFormatItRecognises) {
  const WriterCase& c = GetParam();
  const auto image = Image(c);
  const std::string text = Written(c, image);
  // Files with base records are read as MCS86 by the loader; the others as written.
  const uint8_t expected =
      c.format == FormatIntellec8 && text.find(":02000004") != std::string::npos ? FormatMcs86
                                                                                 : c.format;
  EXPECT_EQ(RecogniseFormat(text), expected);
  std::map<int64_t, uint8_t> read;
  const HexTextResult r =
      ReadHexText(text, expected, [&](int64_t address, const uint8_t* data, uint16_t count) {
        for (uint16_t i = 0; i < count; ++i) {
          // Checked before the store because the map alone would hide a repeat: the second write
          // of the same value leaves it equal to the image.
          EXPECT_FALSE(read.count(address + i)) << "written twice: " << address + i;
          read[address + i] = data[i];
        }
        return true;
      });
  ASSERT_TRUE(r.Ok) << "line " << r.Line << ": " << r.Error << "\n" << text;
  // Comparing whole maps catches missing and surplus addresses as well as wrong values.
  EXPECT_EQ(read, image);
}

// Asks the shell's own lookup, whose exit status is 0 when the command is found; its output is
// thrown away.
bool Installed(const std::string& tool) {
  return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

TEST_P(HexWriterRoundTrip, SrecCatReadsTheSameBytes) {
  if (!Installed("srec_cat")) GTEST_SKIP() << "srec_cat is not installed (Debian package srecord)";
  const WriterCase& c = GetParam();
  const auto image = Image(c);
  testing::TempFolder folder;
  ASSERT_FALSE(folder.Path.empty());
  const std::string in = (folder.Path / "in.hex").string();
  const std::string out = (folder.Path / "out.txt").string();
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // srec_cat opens the file. Binary mode keeps the line ends as the writer made them.
  std::ofstream(in, std::ios::binary) << Written(c, image);
  // srec_cat's own ASCII hex dump lists every byte it read with its address.
  const std::string command = "srec_cat '" + in + "' " + c.srecFormat + " -o '" + out +
                              "' -ascii-hex > '" + out + ".err' 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  std::ifstream err(out + ".err");
  const std::string warnings((std::istreambuf_iterator<char>(err)), {});
  // A warning need not change the exit status, so the captured output has to be empty too.
  EXPECT_EQ(warnings, "");
  // Turn the file into binary at its lowest address and compare byte for byte.
  const int64_t low = image.begin()->first;
  const std::string bin = (folder.Path / "out.bin").string();
  // Shifting down by the lowest address makes offset 0 of the binary file the first byte written;
  // otherwise the file would start with filler up to that address.
  const std::string toBinary = "srec_cat '" + in + "' " + c.srecFormat + " -offset -" +
                               std::to_string(low) + " -o '" + bin + "' -binary";
  ASSERT_EQ(std::system(toBinary.c_str()), 0) << toBinary;
  std::ifstream binFile(bin, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(binFile)), {});
  // Both ends count, hence the + 1. The case with a gap runs from 100h to 20023h, so its file has
  // 1FF24h bytes. Being fatal, the check also keeps the indexing below within the string.
  ASSERT_EQ(static_cast<int64_t>(bytes.size()), image.rbegin()->first - low + 1);
  // Walks the image and not the file, so whatever srec_cat put into the gaps between runs is not
  // compared.
  for (const auto& [address, value] : image) {
    ASSERT_EQ(static_cast<uint8_t>(bytes[static_cast<size_t>(address - low)]), value)
        << "address " << std::hex << address;
  }
}

// GoogleTest accepts letters, digits and underscores in these names and wants them unique, so "S19
// at its last address" turns into S19atitslastaddress. Two notes that differ in punctuation or
// spaces alone would collide.
INSTANTIATE_TEST_SUITE_P(Formats, HexWriterRoundTrip, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<WriterCase>& p) {
                           std::string n;
                           for (const char* s = p.param.note; *s; ++s) {
                             if (std::isalnum(static_cast<unsigned char>(*s))) n += *s;
                           }
                           return n;
                         });

// Records pinned by hand: the checksums and the layout of each format.
TEST(HexWriterRecords, WriteTheKnownRecordsOfOneByte) {
  // The checksums can be followed by hand. Intel: 01+41 = 42h, negated BEh. S1: 04+41 = 45h,
  // inverted BAh. S2: 05+01+23+45+41 = AFh, inverted 50h. Tektronix adds hex digits: 0+1 = 01 for
  // the header, 4+1 = 05 for the data.
  const struct {
    uint8_t format;
    const char* text;
  } rows[] = {
      {FormatIntellec8, ":0100000041BE\n:00000001FF\n"},
      {FormatMotorolaS1, "S0030000FC\nS104000041BA\nS9030000FC\n"},
      {FormatExormax, "S0030000FC\nS20501234541\x35\x30\nS804000000FB\n"},
      {FormatTektronix, "/00000101410\x35\n/00000000\n"},
  };
  const uint8_t a = 0x41;
  for (const auto& row : rows) {
    HexWriter writer(row.format);
    std::string text;
    writer.Begin(text);
    // The S2 row takes an address above FFFFh so that its third address byte is not zero.
    writer.Write(row.format == FormatExormax ? 0x12345 : 0, &a, 1, text);
    writer.Finish(text);
    EXPECT_EQ(text, row.text) << "format " << int(row.format);
  }
}

TEST(HexWriterRecords, ARecordStopsAtA64KBoundaryAndTheBaseFollows) {
  HexWriter writer(FormatIntellec8);
  const std::vector<uint8_t> data(4, 0xAA);
  std::string text;
  // Begin and Finish are left out, so the text holds just what Write produces. The address field
  // restarts at 0000 after the base record, and each checksum covers its own record:
  // 02+FF+FE+AA+AA ends in 53h, negated ADh.
  writer.Write(0xFFFE, data.data(), data.size(), text);
  EXPECT_EQ(text,
            ":02FFFE00AAAAAD\n"  // two bytes up to FFFFh ...
            ":020000040001F9\n"  // ... then the base of the next 64 KB
            ":02000000AAAAAA\n");
}

// Lines count from 1, and 0 stands for an error that belongs to no single line, such as an end
// record that never came.
TEST(HexTextReader, NamesTheLineOfABadRecordAndWhatIsMissing) {
  const struct {
    const char* note;
    uint8_t format;
    const char* text;
    size_t line;
    const char* error;
  } rows[] = {
      {"bad checksum", FormatIntellec8, ":0100000041BE\n:0100010042BF\n:00000001FF\n", 2,
       "bad record (checksum or length)"},
      {"no end record", FormatMotorolaS1, "S104000041BA\n", 0, "no end record"},
      {"record after the end", FormatIntellec8, ":00000001FF\n:0100000041BE\n", 2,
       "a record after the end record"},
      {"S3 in an S19 file", FormatMotorolaS1, "S30600000000F9\nS9030000FC\n", 1,
       "a record the S19 format does not hold"},
  };
  for (const auto& row : rows) {
    const HexTextResult r =
        ReadHexText(row.text, row.format, [](int64_t, const uint8_t*, uint16_t) { return true; });
    EXPECT_FALSE(r.Ok) << row.note;
    EXPECT_EQ(r.Line, row.line) << row.note;
    EXPECT_EQ(r.Error, row.error) << row.note;
  }
}

TEST(HexTextReader, SkipsCommentsAndStopsAtCtrlZ) {
  std::vector<int64_t> addresses;
  // The text after Ctrl-Z is no record and would be an error if it were read. The escape \x1A
  // stops before the g, which is no hex digit.
  const HexTextResult r =
      ReadHexText("; made by hand\r\n:0100000041BE\r\n:00000001FF\r\n\x1Agarbage", FormatIntellec8,
                  [&](int64_t address, const uint8_t*, uint16_t) {
                    addresses.push_back(address);
                    return true;
                  });
  EXPECT_TRUE(r.Ok) << r.Error;
  // A vector with the one element 0, not an empty one: exactly one record arrived, at address 0.
  EXPECT_EQ(addresses, std::vector<int64_t>{0});
}

// Several rows lack an end record and still get their format, so recognition does not ask for a
// complete file. The ELF row is split after \x7F because E is a hex digit and would be drawn into
// the escape.
TEST(HexTextReader, RecognisesTheFormatFromTheContent) {
  const struct {
    const char* text;
    uint8_t format;
  } rows[] = {
      {":0100000041BE\n:00000001FF\n", FormatIntellec8},
      {":020000021000EC\n:0100000041BE\n", FormatMcs86},
      {"S0030000FC\nS104000041BA\n", FormatMotorolaS1},
      {"S2050123454150\nS804000000FB\n", FormatExormax},
      {"S1040000\nS30600000000F9\n", FormatMotorolaS3},
      {"/000001014105\n", FormatTektronix},
      {"\x7F"
       "ELF\x02\x01",
       FormatBinary},
      {"plain words", FormatBinary},
      {"", FormatBinary},
  };
  for (const auto& row : rows) EXPECT_EQ(RecogniseFormat(row.text), row.format) << row.text;
}

}  // namespace
}  // namespace viradav
