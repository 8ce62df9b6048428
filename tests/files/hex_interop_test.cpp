// Files made by common HEX converters load byte for byte: a binary of random bytes is
// turned into each format by srec_cat (Debian package srecord) and objcopy (binutils),
// loaded through File / Load on a host folder, saved back with File / Save as binary,
// and compared with the original. A case whose tool is not installed is skipped.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <random>
#include <string>

#include "files/hex_records.h"
#include "platform/files/dos_posix.h"
#include "support/file_program.h"
#include "support/temp_folder.h"

namespace viradav {
namespace {

using testing::FileProgram;

struct Converter {
  const char* note;
  const char* tool;     // the program that must be installed
  const char* command;  // run in the folder: makes `out` from in.bin
  size_t size;          // bytes of random data
  const char* out;      // host name of the HEX file
  uint8_t format;       // the " HEX-Files " entry to load it with
};

const Converter Converters[] = {
    {"srec_cat Intel 16-bit", "srec_cat",
     "srec_cat in.bin -binary -o i8.hex -intel -address-length=2", 40000, "i8.hex",
     FormatIntellec8},
    {"srec_cat Intel 32-bit below 64K", "srec_cat", "srec_cat in.bin -binary -o i32.hex -intel",
     40000, "i32.hex", FormatMcs86},
    {"srec_cat Intel segmented", "srec_cat",
     "srec_cat in.bin -binary -o i16.hex -intel -address-length=3", 200000, "i16.hex", FormatMcs86},
    {"objcopy Intel below 64K", "objcopy", "objcopy -I binary -O ihex in.bin oc8.hex", 40000,
     "oc8.hex", FormatIntellec8},
    {"objcopy Intel segmented", "objcopy", "objcopy -I binary -O ihex in.bin oc16.hex", 200000,
     "oc16.hex", FormatMcs86},
    {"srec_cat S19", "srec_cat",
     "srec_cat in.bin -binary -o s19.s19 -motorola -address-length=2 "
     "-execution-start-address=0",
     40000, "s19.s19", FormatMotorolaS1},
    {"srec_cat S28", "srec_cat",
     "srec_cat in.bin -binary -o s28.s28 -motorola -address-length=3 "
     "-execution-start-address=0",
     200000, "s28.s28", FormatExormax},
    {"objcopy S28", "objcopy", "objcopy -I binary -O srec in.bin ocs28.s28", 200000, "ocs28.s28",
     FormatExormax},
    {"srec_cat S37", "srec_cat",
     "srec_cat in.bin -binary -o s37.s37 -motorola -address-length=4 "
     "-execution-start-address=0",
     200000, "s37.s37", FormatMotorolaS3},
    {"objcopy S37", "objcopy", "objcopy -I binary -O srec --srec-forceS3 in.bin ocs37.s37", 200000,
     "ocs37.s37", FormatMotorolaS3},
    {"srec_cat Tektronix", "srec_cat",
     "srec_cat in.bin -binary -o tek.tek -tektronix -execution-start-address=0", 40000, "tek.tek",
     FormatTektronix},
};

void PrintTo(const Converter& c, std::ostream* os) { *os << c.note; }

// A test name from a case's note: its letters and digits.
template <typename Case>
std::string NoteName(const ::testing::TestParamInfo<Case>& info) {
  std::string n;
  for (const char* s = info.param.note; *s; ++s) {
    if (std::isalnum(static_cast<unsigned char>(*s))) n += *s;
  }
  return n;
}

bool Installed(const std::string& tool) {
  return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

std::string ReadHostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

struct HexInterop : ::testing::TestWithParam<Converter> {
  std::string folder;
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "viradav-hex-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
};

TEST_P(HexInterop, ConvertedFileLoadsAndSavesBackToTheSameBytes) {
  const Converter& c = GetParam();
  if (!Installed(c.tool)) {
    GTEST_SKIP() << c.tool << " is not installed (srec_cat: Debian package srecord; objcopy: "
                 << "binutils)";
  }
  std::mt19937 random(static_cast<unsigned>(c.size) ^ 0x5EED);
  std::string original(c.size, '\0');
  for (char& b : original) b = static_cast<char>(random() & 0xFF);
  {
    std::ofstream out(folder + "/in.bin", std::ios::binary);
    out << original;
  }
  const std::string command = "cd '" + folder + "' && " + c.command + " 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;

  DosPosix drive(folder);
  ASSERT_TRUE(drive.IsReady());
  FileProgram p(drive);
  ASSERT_TRUE(p.Start());
  const std::string name = "C:\\" + Upper(c.out);
  p.Load(name, c.format);
  EXPECT_TRUE(p.Boxes.empty()) << p.AllBoxes();
  EXPECT_EQ(p.Current().End, int32_t(c.size) - 1);

  // Save the proposed range, the whole file, as binary.
  p.Type("C:\\OUT.BIN\r");
  p.AnswerRange();
  p.App->FileSaver.SaveFile();
  EXPECT_TRUE(p.Boxes.empty()) << p.AllBoxes();
  EXPECT_EQ(p.Keyboard.ReadsPastEnd, 0u);
  const std::string saved = ReadHostFile(folder + "/out.bin");
  const size_t records = (c.size + 255) / 256 * 256;
  ASSERT_EQ(saved.size(), records);
  EXPECT_TRUE(saved.compare(0, c.size, original) == 0) << "the data differ";
  EXPECT_EQ(saved.substr(c.size), std::string(records - c.size, '\xFF'));
}

INSTANTIATE_TEST_SUITE_P(Converters, HexInterop, ::testing::ValuesIn(Converters),
                         NoteName<Converter>);

// Intel files above 64 KB as today's tools write them: srec_cat gives type 04 (linear
// address) records only, objcopy type 02 (segment) records below 1 MB and type 04 above.
// Read as Intel MCS86 the data must land where srec_cat itself puts them: the saved
// binary equals srec_cat's own conversion of the same file back to binary, FFh filled.
struct LargeIntel {
  const char* note;
  const char* tool;
  const char* command;  // makes big.hex from in.bin
  size_t size;          // bytes of random data
  int32_t first;        // the address the tool puts the first byte at
};

const LargeIntel LargeIntelFiles[] = {
    {"srec_cat 64 KB", "srec_cat", "srec_cat in.bin -binary -o big.hex -intel", 0x10000, 0},
    {"srec_cat 70000 bytes at 10000h", "srec_cat",
     "srec_cat in.bin -binary -offset 0x10000 -o big.hex -intel", 70000, 0x10000},
    {"srec_cat 1 MB at 345678h", "srec_cat",
     "srec_cat in.bin -binary -offset 0x345678 -o big.hex -intel", 0x100000, 0x345678},
    {"objcopy across 1 MB", "objcopy",
     "objcopy -I binary -O ihex --change-addresses 0xF8000 in.bin big.hex", 0x20003, 0xF8000},
    {"objcopy 3 MB", "objcopy", "objcopy -I binary -O ihex in.bin big.hex", 0x300000, 0},
    {"srec_cat 16 MB", "srec_cat", "srec_cat in.bin -binary -o big.hex -intel", 0x1000000, 0},
};

void PrintTo(const LargeIntel& c, std::ostream* os) { *os << c.note; }

struct LargeIntelInterop : ::testing::TestWithParam<LargeIntel> {
  testing::TempFolder folder{"viradav-hex"};
};

TEST_P(LargeIntelInterop, LandsWhereSrecCatPutsIt) {
  const LargeIntel& c = GetParam();
  for (const char* tool : {c.tool, "srec_cat"}) {
    if (!Installed(tool)) GTEST_SKIP() << tool << " is not installed";
  }
  ASSERT_FALSE(folder.Path.empty());
  const std::string dir = folder.Path.string();
  std::mt19937 random(static_cast<unsigned>(c.size) ^ 0xB16);
  {
    std::string original(c.size, '\0');
    for (char& b : original) b = static_cast<char>(random() & 0xFF);
    std::ofstream out(dir + "/in.bin", std::ios::binary);
    out << original;
  }
  const uint32_t records = (uint32_t(c.first) + uint32_t(c.size) + 255) / 256 * 256;
  const std::string command = "cd '" + dir + "' && " + c.command +
                              " && srec_cat big.hex -intel -fill 0xFF 0 " +
                              std::to_string(records) + " -o ref.bin -binary 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  if (c.size > 0x10000) {
    ASSERT_NE(ReadHostFile(dir + "/big.hex").find(":02000004"), std::string::npos)
        << "the tool wrote no linear address records";
  }

  DosPosix drive(dir);
  ASSERT_TRUE(drive.IsReady());
  FileProgram p(drive);
  ASSERT_TRUE(p.Start());
  p.Load("C:\\BIG.HEX", FormatMcs86);
  EXPECT_TRUE(p.Boxes.empty()) << p.AllBoxes();
  EXPECT_EQ(p.Current().End, c.first + int32_t(c.size) - 1);

  p.Type("C:\\OUT.BIN\r");
  p.AnswerRange("000000");
  p.App->FileSaver.SaveFile();
  EXPECT_TRUE(p.Boxes.empty()) << p.AllBoxes();
  EXPECT_EQ(p.Keyboard.ReadsPastEnd, 0u);
  const std::string saved = ReadHostFile(dir + "/out.bin");
  const std::string reference = ReadHostFile(dir + "/ref.bin");
  ASSERT_EQ(reference.size(), records);
  ASSERT_EQ(saved.size(), records);
  EXPECT_TRUE(saved == reference) << "the data differ from srec_cat's";
}

INSTANTIATE_TEST_SUITE_P(Tools, LargeIntelInterop, ::testing::ValuesIn(LargeIntelFiles),
                         NoteName<LargeIntel>);

}  // namespace
}  // namespace viradav
