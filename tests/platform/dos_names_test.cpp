// DOS name rules: masks, 8.3 checks and aliases, path parsing, FExpand and FSplit.
#include "platform/files/dos_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/headless/dos_memory.h"
#include "platform/interfaces/dos.h"

namespace viradav {
namespace {

// Pins the rules that turn path text into DOS names, largely with tables of inputs and expected
// results. A mask or name is folded to upper case and cut to eight characters and three, a host
// name that does not fit gets a numbered alias, and a whole path is resolved against a current
// directory or split into its parts. Only the FExpand test needs a drive object, because it
// depends on that drive's current directory; the other functions work on their arguments alone.
// The last two tests fix the packed date layout and the default memory figure.
TEST(DosMask, MatchesAsDosFindFirstDoes) {
  struct Case {
    const char* Mask;
    const char* Name;
    bool Matches;
  } cases[] = {
      {"*.HEX", "TEST.HEX", true},
      {"*.hex", "TEST.HEX", true},
      {"*.HEX", "TEST.HE", false},
      {"*.HEX", "TEST.BIN", false},
      {"*.*", "NOEXT", true},
      {"*.*", "A.B", true},
      {"*", "NOEXT", true},
      {"*", "A.B", false},  // no dot in the mask: a blank extension
      {"?.BIN", "A.BIN", true},
      {"?.BIN", "AB.BIN", false},
      {"??.BIN", "A.BIN", true},  // "?" also matches the blank padding
      {"A*.*", "ABCDEFGH.X", true},
      {"A*B.*", "AXXX.X", true},  // whatever follows "*" in a field is ignored
      {"TEST.H*", "TEST.HEX", true},
      {"TEST.H*", "TEST", false},
      {"TEST", "TEST", true},
      {"TEST", "TEST.HEX", false},
      {"*.*", ".", true},
      {"*.*", "..", true},
      {"*.HEX", ".", false},
      {"ABCDEFGHIJ.HEX", "ABCDEFGH.HEX", true},  // a long mask field is cut to 8
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DosMaskMatches(c.Mask, c.Name), c.Matches) << c.Mask << " vs " << c.Name;
  }
}

// A part that is too long is cut and still accepted, while a wrong shape or character refuses the
// whole component. "NAME." loses its dot because the extension is blank.
TEST(DosNames, NormalizeCutsAndRefuses) {
  struct Case {
    const char* Component;
    const char* Dos;  // nullptr: refused
  } cases[] = {
      {"test.hex", "TEST.HEX"},
      {"ABCDEFGHIJ.HEXADECIMAL", "ABCDEFGH.HEX"},
      {"NAME.", "NAME"},
      {"VIRADAV.$$$", "VIRADAV.$$$"},
      {"A~1.B", "A~1.B"},
      {".HEX", nullptr},
      {"A.B.C", nullptr},
      {"*.HEX", nullptr},
      {"A?.HEX", nullptr},
      {"TWO WORDS", nullptr},
      {"M\x9ALL", nullptr},  // code page 437 letters do not round-trip through host names
      {"", nullptr},
  };
  for (const Case& c : cases) {
    std::string dos;
    bool ok = NormalizeDosComponent(c.Component, dos);
    EXPECT_EQ(ok, c.Dos != nullptr) << c.Component;
    // Both conditions matter: without the check of c.Dos, a name accepted by mistake would be
    // compared with a null pointer instead of just failing the check above.
    if (ok && c.Dos) {
      EXPECT_EQ(dos, c.Dos) << c.Component;
    }
  }
}

// The result keeps the order of the input, but the numbers follow the byte order of the host
// names: firmware_v2.hex comes first in the list and still gets ~2, since firmware_v1.hex sorts
// before it. A host name that already fits keeps its name, so an alias has to step past it, as in
// the third case.
TEST(DosNames, AliasesForHostNamesThatDoNotFit) {
  struct Case {
    std::vector<std::string> Hosts;
    std::vector<std::string> Dos;
  } cases[] = {
      {{"test.hex", "Read.Me"}, {"TEST.HEX", "READ.ME"}},
      {{"firmware_v2.hex", "firmware_v1.hex"}, {"FIRMWA~2.HEX", "FIRMWA~1.HEX"}},
      {{"FIRMWA~1.HEX", "firmware_v1.hex"}, {"FIRMWA~1.HEX", "FIRMWA~2.HEX"}},
      {{"x.hex", "X.HEX"}, {"X~1.HEX", "X.HEX"}},  // byte order: "X.HEX" keeps the name
      {{".profile"}, {"PROFIL~1"}},
      {{"archive.tar.gz"}, {"ARCHIV~1.GZ"}},
      {{"a."}, {"A~1"}},
      {{"\xC3\xA4\xC3\xB6.txt"}, {"_~1.TXT"}},  // nothing of the name is ASCII
      {{"a.html"}, {"A~1.HTM"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DosNamesOf(c.Hosts), c.Dos) << c.Hosts[0];
  }
  // Ten and more names with the same start: the tail grows into the name.
  std::vector<std::string> many;
  for (int i = 0; i < 11; ++i) many.push_back("longname_" + std::string(1, char('a' + i)) + ".bin");
  std::vector<std::string> dos = DosNamesOf(many);
  // "longname" is cut to six characters to leave room for "~1"; from the tenth name on the tail
  // takes three, so only "LONGN" stays and the name is still eight long.
  EXPECT_EQ(dos[0], "LONGNA~1.BIN");
  EXPECT_EQ(dos[9], "LONGN~10.BIN");
  EXPECT_EQ(dos[10], "LONGN~11.BIN");
}

// The directories come back without the drive, and the last component separately. It is empty when
// the path ends in a separator or "..", or names only the drive. In "..\..\X" from DATA the first
// ".." removes DATA, the second finds nothing left to remove, and X lies in the root.
TEST(DosNames, ParsePathResolvesDotsAndKeepsToTheRoot) {
  struct Case {
    const char* Name;
    std::vector<std::string> Current;
    std::vector<std::string> Dirs;
    const char* Last;
    uint16_t Code;
  } cases[] = {
      {"C:\\DATA\\TEST.HEX", {}, {"DATA"}, "TEST.HEX", 0},
      {"test.hex", {"DATA"}, {"DATA"}, "TEST.HEX", 0},
      {"..\\..\\X", {"DATA"}, {}, "X", 0},
      {"C:\\A\\.\\B\\..\\C", {}, {"A"}, "C", 0},
      {"c:/a/b", {}, {"A"}, "B", 0},
      {"C:\\DATA\\", {}, {"DATA"}, "", 0},
      {"C:\\DATA\\..", {}, {}, "", 0},
      {"C:", {"DATA"}, {"DATA"}, "", 0},
      {"D:\\X", {}, {}, "", DosCode::InvalidDrive},
  };
  for (const Case& c : cases) {
    std::vector<std::string> dirs;
    std::string last;
    EXPECT_EQ(ParseDosPath(c.Name, c.Current, dirs, last), c.Code) << c.Name;
    // On an error only the code is checked, so dirs and last are left open for a refused path.
    if (c.Code) continue;
    EXPECT_EQ(dirs, c.Dirs) << c.Name;
    EXPECT_EQ(last, c.Last) << c.Name;
  }
}

TEST(DosNames, FExpandGivesTheFullUpperCasePath) {
  DosMemory dos;
  dos.AddDir("C:\\DATA\\SUB");
  // Must follow AddDir, which makes the directory. The relative cases below expand against
  // C:\DATA, so "..\x.bin" becomes C:\X.BIN.
  ASSERT_EQ(dos.ChDir("C:\\DATA"), 0);
  struct Case {
    const char* Name;
    const char* Full;
  } cases[] = {
      {"test.hex", "C:\\DATA\\TEST.HEX"},
      {"*.hex", "C:\\DATA\\*.HEX"},
      {"..\\x.bin", "C:\\X.BIN"},
      {"\\..\\..\\x.bin", "C:\\X.BIN"},
      {"C:\\A\\.\\B\\..\\C", "C:\\A\\C"},
      {"sub/file", "C:\\DATA\\SUB\\FILE"},
      {"C:\\DATA\\", "C:\\DATA\\"},
      {"..", "C:\\"},
      {"", "C:\\DATA\\"},
      {"c:x.com", "C:\\DATA\\X.COM"},
      {"D:x.com", "D:\\X.COM"},  // another drive starts at its root; opening it gives 15
  };
  // Expansion works on the text: C:\A was never added to the drive, yet it expands, and wildcards
  // pass through.
  for (const Case& c : cases) EXPECT_EQ(dos.FExpand(c.Name), c.Full) << c.Name;
}

// The directory runs through the last backslash or colon, and the extension starts at the last dot
// after it, so the dot in "X.COM\" does not count. The name is cut to eight characters and the
// extension to four with its dot.
TEST(DosNames, FSplitAsTurboPascal) {
  struct Case {
    const char* Path;
    const char* Dir;
    const char* Name;
    const char* Ext;
  } cases[] = {
      {"C:\\DATA\\TEST.HEX", "C:\\DATA\\", "TEST", ".HEX"},
      {"TEST", "", "TEST", ""},
      {"C:TEST.BIN", "C:", "TEST", ".BIN"},
      {"C:\\X.COM\\DATA.HEX", "C:\\X.COM\\", "DATA", ".HEX"},
      {"C:\\DATA\\", "C:\\DATA\\", "", ""},
      {"C:\\DATA\\*.*", "C:\\DATA\\", "*", ".*"},
      {"LONGFILENAME.TEXT", "", "LONGFILE", ".TEX"},
      {"A.B.C", "", "A.B", ".C"},
  };
  for (const Case& c : cases) {
    std::string dir, name, ext;
    Dos::FSplit(c.Path, dir, name, ext);
    EXPECT_EQ(dir, c.Dir) << c.Path;
    EXPECT_EQ(name, c.Name) << c.Path;
    EXPECT_EQ(ext, c.Ext) << c.Path;
  }
}

TEST(DosNames, PackedTimeLayout) {
  // 1994-05-06 07:08:10: date 0001 1100 1010 0110, time 0011 1001 0000 0101.
  EXPECT_EQ(PackDosTime(1994, 5, 6, 7, 8, 10), (0x1CA6u << 16) | 0x3905u);
  // Years before 1980 cannot be stored, so such a date becomes the earliest one, with its time
  // dropped too.
  EXPECT_EQ(PackDosTime(1970, 6, 1, 12, 0, 0), PackDosTime(1980, 1, 1, 0, 0, 0));
  // Year offset 0, month 1 shifted left by 5 and day 1 give 0x21 in the upper word; midnight
  // leaves the lower word 0.
  EXPECT_EQ(PackDosTime(1980, 1, 1, 0, 0, 0), 0x00210000u);
}

TEST(DosNames, DefaultMemAvailLetsExactlyThe24BitRangeThrough) {
  // The HEX loader's memory need of an extended address base.
  auto need = [](int64_t base) { return base + 16 * (base / 16384 + 1); };
  // 0xFF0000 / 16384 is 1020, so the need is 16711680 + 16 * 1021 = 16728016. For 0x1000000 it is
  // 16777216 + 16 * 1025 = 16793616. DefaultMemAvail has to stay at or above the first and below
  // the second.
  EXPECT_LE(need(0xFF0000), DefaultMemAvail);
  EXPECT_GT(need(0x1000000), DefaultMemAvail);
}

}  // namespace
}  // namespace viradav
