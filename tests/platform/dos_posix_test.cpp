// What only the host folder has: host names and their aliases, case, links leading
// out of the drive, special files, dates, and PATH directories outside the drive.
#include "platform/files/dos_posix.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dos_test_drive.h"

namespace viradav {
namespace {

namespace fs = std::filesystem;

class DosPosixTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Root = Temp.Path / "drive";
    Outside = Temp.Path / "outside";
    fs::create_directories(Root);
    fs::create_directories(Outside);
  }
  DosPosix& Drive(DosPosixOptions options = {.HostPath = ""}) {
    DrivePtr = std::make_unique<DosPosix>(Root.string(), options);
    return *DrivePtr;
  }
  std::vector<std::string> Find(Dos& dos, const std::string& mask,
                                uint8_t attr = DosAttr::AnyFile) {
    std::vector<std::string> names;
    SearchRec s;
    for (uint16_t code = dos.FindFirst(mask, attr, s); code == 0; code = dos.FindNext(s)) {
      names.push_back(s.Name);
    }
    return names;
  }
  std::string ReadAll(Dos& dos, const std::string& name) {
    DosFile f = dos.Reset(name, 1, DosOpenMode::ReadOnly);
    uint16_t code = dos.IOResult();
    if (code) return "error " + std::to_string(code);
    std::string bytes(dos.FileSize(f), '\0');
    dos.BlockRead(f, bytes.data(), uint32_t(bytes.size()));
    dos.Close(f);
    return bytes;
  }
  TempFolder Temp;
  fs::path Root;
  fs::path Outside;
  std::unique_ptr<DosPosix> DrivePtr;
};

TEST_F(DosPosixTest, HostNamesThatDoNotFit83GetStableAliases) {
  WriteHostFile(Root / "firmware_v2.hex", "v2");
  WriteHostFile(Root / "firmware_v3.hex", "v3");
  WriteHostFile(Root / "Readme.TXT", "readme");
  WriteHostFile(Root / "a.b.c", "abc");
  WriteHostFile(Root / "two words.bin", "tw");
  DosPosix& dos = Drive();
  std::vector<std::string> expected = {"AB~1.C", "FIRMWA~1.HEX", "FIRMWA~2.HEX", "README.TXT",
                                       "TWOWOR~1.BIN"};
  EXPECT_EQ(Find(dos, "*.*"), expected);
  EXPECT_EQ(Find(dos, "*.*"), expected) << "the same folder gives the same aliases";
  EXPECT_EQ(ReadAll(dos, "FIRMWA~2.HEX"), "v3");
  EXPECT_EQ(ReadAll(dos, "firmwa~1.hex"), "v2");
  EXPECT_EQ(ReadAll(dos, "README.TXT"), "readme");
  EXPECT_EQ(ReadAll(dos, "readme.txt"), "readme");
  EXPECT_EQ(ReadAll(dos, "TWOWOR~1.BIN"), "tw");
  // The long host name is not a DOS name: DOS cuts it to FIRMWARE.HEX, which is not there.
  EXPECT_EQ(ReadAll(dos, "firmware_v2.hex"), "error 2");
}

TEST_F(DosPosixTest, AliasesNeverHideARealName) {
  WriteHostFile(Root / "FIRMWA~1.HEX", "real");
  WriteHostFile(Root / "firmware_long.hex", "long");
  WriteHostFile(Root / "A.HEX", "upper");
  WriteHostFile(Root / "a.hex", "lower");
  DosPosix& dos = Drive();
  EXPECT_EQ(Find(dos, "*.*"),
            (std::vector<std::string>{"A.HEX", "A~1.HEX", "FIRMWA~1.HEX", "FIRMWA~2.HEX"}));
  EXPECT_EQ(ReadAll(dos, "FIRMWA~1.HEX"), "real");
  EXPECT_EQ(ReadAll(dos, "FIRMWA~2.HEX"), "long");
  EXPECT_EQ(ReadAll(dos, "A.HEX"), "upper");  // the first in byte order keeps the name
  EXPECT_EQ(ReadAll(dos, "A~1.HEX"), "lower");
}

TEST_F(DosPosixTest, DirectoriesAreLookedUpCaseInsensitivelyAndByAlias) {
  WriteHostFile(Root / "Projects" / "very long folder" / "rom.bin", "rom");
  DosPosix& dos = Drive();
  EXPECT_EQ(Find(dos, "PROJECTS\\*.*"), (std::vector<std::string>{".", "..", "VERYLO~1"}));
  EXPECT_EQ(ReadAll(dos, "C:\\PROJECTS\\VERYLO~1\\ROM.BIN"), "rom");
  EXPECT_EQ(dos.ChDir("projects\\verylo~1"), 0);
  EXPECT_EQ(dos.GetDir(0), "C:\\PROJECTS\\VERYLO~1");
  EXPECT_EQ(ReadAll(dos, "ROM.BIN"), "rom");
}

TEST_F(DosPosixTest, CreatedAndRenamedFilesGetLowerCaseHostNames) {
  fs::create_directories(Root / "Data");
  WriteHostFile(Root / "Data" / "Old.Bin", "old");
  DosPosix& dos = Drive();
  DosFile f = dos.Rewrite("C:\\DATA\\NEW.BIN", 1);
  ASSERT_TRUE(f.IsOpen());
  dos.BlockWrite(f, "new", 3);
  dos.Close(f);
  EXPECT_EQ(ReadHostFile(Root / "Data" / "new.bin"), "new");
  // An existing file is truncated under its own host name, not doubled.
  f = dos.Rewrite("C:\\DATA\\OLD.BIN", 1);
  dos.BlockWrite(f, "redone", 6);
  dos.Close(f);
  EXPECT_EQ(ReadHostFile(Root / "Data" / "Old.Bin"), "redone");
  EXPECT_FALSE(fs::exists(Root / "Data" / "old.bin"));
  EXPECT_EQ(dos.Rename("C:\\DATA\\OLD.BIN", "C:\\MOVED.BIN"), 0);
  EXPECT_EQ(ReadHostFile(Root / "moved.bin"), "redone");
  EXPECT_EQ(fs::directory_iterator(Root / "Data")->path().filename(), "new.bin");
}

TEST_F(DosPosixTest, NamesOutsideAsciiAreNotCreated) {
  DosPosix& dos = Drive();
  EXPECT_FALSE(dos.Rewrite("C:\\M\x9ALL.BIN", 1).IsOpen());  // Ü in code page 437
  EXPECT_EQ(dos.IOResult(), DosCode::PathNotFound);
  EXPECT_TRUE(fs::is_empty(Root));
}

TEST_F(DosPosixTest, ParentOfTheRootIsTheRoot) {
  WriteHostFile(Temp.Path / "secret.hex", "outside");
  WriteHostFile(Root / "secret.hex", "inside");
  DosPosix& dos = Drive();
  EXPECT_EQ(ReadAll(dos, "C:\\..\\SECRET.HEX"), "inside");
  EXPECT_EQ(ReadAll(dos, "..\\..\\..\\SECRET.HEX"), "inside");
  EXPECT_EQ(dos.ChDir("..\\OUTSIDE"), DosCode::PathNotFound);
  EXPECT_EQ(dos.GetDir(0), "C:\\");
}

TEST_F(DosPosixTest, LinksLeadingOutOfTheDriveAreNotFollowed) {
  WriteHostFile(Outside / "secret.hex", "secret");
  fs::create_symlink(Outside / "secret.hex", Root / "out.hex");
  fs::create_directory_symlink(Outside, Root / "outdir");
  fs::create_directory_symlink("..", Root / "up");
  fs::create_symlink(Root / "nowhere.hex", Root / "dangle.hex");
  DosPosix& dos = Drive();
  EXPECT_EQ(Find(dos, "*.*"), std::vector<std::string>{});
  EXPECT_EQ(ReadAll(dos, "OUT.HEX"), "error 2");
  EXPECT_EQ(ReadAll(dos, "OUTDIR\\SECRET.HEX"), "error 3");
  EXPECT_EQ(ReadAll(dos, "UP\\OUTSIDE\\SECRET.HEX"), "error 3");
  EXPECT_EQ(ReadAll(dos, "DANGLE.HEX"), "error 2");
  SearchRec s;
  EXPECT_EQ(dos.FindFirst("OUTDIR\\*.*", DosAttr::AnyFile, s), DosCode::PathNotFound);
  EXPECT_EQ(dos.ChDir("OUTDIR"), DosCode::PathNotFound);
  // Writing through the link's name neither follows it nor replaces it.
  EXPECT_FALSE(dos.Rewrite("OUT.HEX", 1).IsOpen());
  EXPECT_EQ(dos.IOResult(), DosCode::AccessDenied);
  EXPECT_FALSE(dos.Rewrite("DANGLE.HEX", 1).IsOpen());
  EXPECT_EQ(dos.IOResult(), DosCode::AccessDenied);
  EXPECT_FALSE(fs::exists(Root / "nowhere.hex"));
  EXPECT_EQ(dos.Erase("OUT.HEX"), DosCode::FileNotFound);
  EXPECT_EQ(dos.Rename("OUT.HEX", "IN.HEX"), DosCode::FileNotFound);
  EXPECT_EQ(ReadHostFile(Outside / "secret.hex"), "secret");
  EXPECT_TRUE(fs::is_symlink(Root / "out.hex"));
}

TEST_F(DosPosixTest, LinksThatStayInsideAreFollowed) {
  WriteHostFile(Root / "data" / "a.hex", "target");
  fs::create_symlink("data/a.hex", Root / "link.hex");
  fs::create_directory_symlink(Root / "data", Root / "alias");
  DosPosix& dos = Drive();
  EXPECT_EQ(Find(dos, "*.*"), (std::vector<std::string>{"ALIAS", "DATA", "LINK.HEX"}));
  EXPECT_EQ(ReadAll(dos, "LINK.HEX"), "target");
  EXPECT_EQ(ReadAll(dos, "ALIAS\\A.HEX"), "target");
  DosFile f = dos.Rewrite("LINK.HEX", 1);
  ASSERT_TRUE(f.IsOpen());
  dos.BlockWrite(f, "via link", 8);
  dos.Close(f);
  EXPECT_EQ(ReadHostFile(Root / "data" / "a.hex"), "via link");
  // Erasing the link's name takes the link, not its target.
  EXPECT_EQ(dos.Erase("LINK.HEX"), 0);
  EXPECT_FALSE(fs::is_symlink(Root / "link.hex"));
  EXPECT_EQ(ReadHostFile(Root / "data" / "a.hex"), "via link");
}

TEST_F(DosPosixTest, SpecialFilesAreNotPartOfTheDrive) {
  ASSERT_EQ(::mkfifo((Root / "pipe.hex").c_str(), 0600), 0);
  WriteHostFile(Root / "real.hex", "r");
  DosPosix& dos = Drive();
  EXPECT_EQ(Find(dos, "*.*"), std::vector<std::string>{"REAL.HEX"});
  // Opening a FIFO would block the program; it is simply not there.
  EXPECT_EQ(ReadAll(dos, "PIPE.HEX"), "error 2");
  EXPECT_FALSE(dos.TextReset("PIPE.HEX").IsOpen());
  EXPECT_FALSE(dos.Rewrite("PIPE.HEX", 1).IsOpen());
  EXPECT_EQ(dos.IOResult(), DosCode::AccessDenied);
}

TEST_F(DosPosixTest, HiddenDotFilesNeedTheHiddenAttribute) {
  WriteHostFile(Root / ".hidden", "h");
  WriteHostFile(Root / "shown.txt", "s");
  DosPosix& dos = Drive();
  EXPECT_EQ(Find(dos, "*.*", 0), std::vector<std::string>{"SHOWN.TXT"});
  EXPECT_EQ(Find(dos, "*.*", DosAttr::Hidden), (std::vector<std::string>{"HIDDEN~1", "SHOWN.TXT"}));
  uint8_t attr = 0;
  ASSERT_EQ(dos.GetFAttr("HIDDEN~1", attr), 0);
  EXPECT_EQ(attr & DosAttr::Hidden, DosAttr::Hidden);
}

TEST_F(DosPosixTest, SearchRecordCarriesSizeAndPackedLocalTime) {
  WriteHostFile(Root / "dated.bin", std::string(1234, 'd'));
  struct tm local {};
  local.tm_year = 2021 - 1900;
  local.tm_mon = 2;
  local.tm_mday = 4;
  local.tm_hour = 5;
  local.tm_min = 6;
  local.tm_sec = 9;
  local.tm_isdst = -1;
  struct timespec times[2] = {{mktime(&local), 0}, {mktime(&local), 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (Root / "dated.bin").c_str(), times, 0), 0);
  DosPosix& dos = Drive();
  SearchRec s;
  ASSERT_EQ(dos.FindFirst("DATED.BIN", 0, s), 0);
  EXPECT_EQ(s.Size, 1234u);
  EXPECT_EQ(s.Time, PackDosTime(2021, 3, 4, 5, 6, 8));
  EXPECT_EQ(s.Attr, DosAttr::Archive);
}

TEST_F(DosPosixTest, PathEntriesInsideTheDriveBecomeDosDirectories) {
  fs::create_directories(Root / "Bin Tools");
  fs::create_directories(Root / "etc");
  std::string hostPath = (Root / "Bin Tools").string() + ":" + Outside.string() +
                         "::" + (Temp.Path / "missing").string() + ":" + (Root / "etc").string() +
                         ":" + Root.string();
  DosPosix& dos = Drive({.HostPath = hostPath});
  std::string outside = fs::canonical(Outside).string();
  EXPECT_EQ(dos.GetEnv("PATH"), "C:\\BINTOO~1;" + outside + ";C:\\ETC;C:\\");
  EXPECT_EQ(dos.GetEnv("path"), dos.GetEnv("PATH"));
  EXPECT_EQ(dos.GetEnv("HOME"), "");
}

TEST_F(DosPosixTest, ASettingsFileInAnOutsidePathDirectoryCanBeReadAndSavedBack) {
  WriteHostFile(Outside / "viradav.cfg", "settings");
  WriteHostFile(Outside / "other.bin", "other");
  DosPosix& dos = Drive({.HostPath = Outside.string()});
  std::string dir = dos.GetEnv("PATH");
  ASSERT_EQ(dir, fs::canonical(Outside).string());
  std::string name = dir + "\\VIRADAV.CFG";
  uint8_t attr = 0;
  EXPECT_EQ(dos.GetFAttr(name, attr), 0);
  SearchRec s;
  ASSERT_EQ(dos.FindFirst(name, DosAttr::AnyFile, s), 0);
  EXPECT_EQ(s.Name, "VIRADAV.CFG");
  EXPECT_EQ(ReadAll(dos, name), "settings");
  DosFile f = dos.Rewrite(name, 8);
  ASSERT_TRUE(f.IsOpen()) << dos.IOResult();
  EXPECT_EQ(dos.BlockWrite(f, "newvalue", 1), 1u);
  dos.Close(f);
  EXPECT_EQ(ReadHostFile(Outside / "viradav.cfg"), "newvalue");

  // Nothing new is made there, and nothing goes.
  EXPECT_FALSE(dos.Rewrite(dir + "\\NEW.CFG", 1).IsOpen());
  EXPECT_EQ(dos.IOResult(), DosCode::AccessDenied);
  EXPECT_FALSE(fs::exists(Outside / "new.cfg"));
  EXPECT_EQ(dos.Erase(dir + "\\OTHER.BIN"), DosCode::AccessDenied);
  EXPECT_EQ(dos.Rename(dir + "\\OTHER.BIN", "C:\\OTHER.BIN"), DosCode::AccessDenied);
  EXPECT_EQ(dos.Rename("C:\\X.BIN", dir + "\\X.BIN"), DosCode::FileNotFound);
  EXPECT_EQ(dos.ChDir(dir + "\\"), DosCode::PathNotFound);
  EXPECT_FALSE(dos.OpenExclusive(dir + "\\VIRADAV.$$N", 1, true).IsOpen());
  EXPECT_EQ(dos.IOResult(), DosCode::AccessDenied);
  WriteHostFile(Root / "x.bin", "x");
  EXPECT_EQ(dos.Replace("C:\\X.BIN", dir + "\\OTHER.BIN"), DosCode::AccessDenied);
  EXPECT_EQ(ReadHostFile(Outside / "other.bin"), "other");
}

TEST_F(DosPosixTest, AnExclusiveOpenHoldsAgainstAnotherProgramInTheFolder) {
  DosPosix& first = Drive();
  DosPosix second(Root.string(), {.HostPath = ""});
  DosFile held = first.OpenExclusive("VIRADAV.$$$", 16, true);
  ASSERT_TRUE(held.IsOpen());
  EXPECT_EQ(first.BlockWrite(held, "0123456789abcdef", 1), 1u);
  EXPECT_FALSE(second.OpenExclusive("VIRADAV.$$$", 16, true).IsOpen());
  EXPECT_EQ(second.IOResult(), DosCode::SharingViolation);
  first.Commit(held);  // small records may be held back until then
  EXPECT_EQ(ReadHostFile(Root / "viradav.$$$"), "0123456789abcdef");
  // The other program's lock is the host's own (flock), not only this process's idea.
  const int fd = ::open((Root / "viradav.$$$").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  EXPECT_NE(::flock(fd, LOCK_EX | LOCK_NB), 0);
  // Erased and closed by its holder, the name is free for the other one, which makes
  // a file of its own.
  EXPECT_EQ(first.Erase("VIRADAV.$$$"), 0);
  first.Close(held);
  DosFile own = second.OpenExclusive("VIRADAV.$$$", 16, true);
  ASSERT_TRUE(own.IsOpen());
  struct stat was {
  }, now{};
  ASSERT_EQ(::fstat(fd, &was), 0);
  ASSERT_EQ(::stat((Root / "viradav.$$$").c_str(), &now), 0);
  EXPECT_NE(was.st_ino, now.st_ino);
  ::close(fd);
  second.Close(own);
}

TEST_F(DosPosixTest, AFileLockedByNobodyIsTakenOver) {
  // What a program killed outright leaves: the file, but no lock.
  WriteHostFile(Root / "viradav.$$$", std::string(40000, 'x'));
  DosPosix& dos = Drive();
  DosFile f = dos.OpenExclusive("VIRADAV.$$$", 16384, true);
  ASSERT_TRUE(f.IsOpen());
  EXPECT_EQ(fs::file_size(Root / "viradav.$$$"), 0u);
  dos.Close(f);
}

TEST_F(DosPosixTest, ReplaceKeepsTheHostNameOfTheFileItReplaces) {
  WriteHostFile(Root / "Firmware_Long.bin", "old");
  WriteHostFile(Root / "viradav.$$n", "new");
  DosPosix& dos = Drive();
  const std::vector<std::string> before = Find(dos, "*.BIN");
  ASSERT_EQ(before.size(), 1u);
  EXPECT_EQ(dos.Replace("VIRADAV.$$N", before[0]), 0);
  EXPECT_EQ(ReadHostFile(Root / "Firmware_Long.bin"), "new");
  EXPECT_FALSE(fs::exists(Root / "viradav.$$n"));
  // A link in the target's place is replaced itself; what it points to stays.
  WriteHostFile(Root / "real.bin", "real");
  fs::create_symlink("real.bin", Root / "link.bin");
  WriteHostFile(Root / "viradav.$$n", "newer");
  EXPECT_EQ(dos.Replace("VIRADAV.$$N", "LINK.BIN"), 0);
  EXPECT_FALSE(fs::is_symlink(Root / "link.bin"));
  EXPECT_EQ(ReadHostFile(Root / "link.bin"), "newer");
  EXPECT_EQ(ReadHostFile(Root / "real.bin"), "real");
}

TEST_F(DosPosixTest, ReplaceKeepsThePermissionsOfTheFileItReplaces) {
  // The new file is made with the default mode; a private file must stay private.
  for (const fs::perms mode : {fs::perms::owner_read | fs::perms::owner_write,
                               fs::perms::owner_read | fs::perms::owner_write |
                                   fs::perms::group_read | fs::perms::group_write}) {
    WriteHostFile(Root / "private.bin", "old");
    fs::permissions(Root / "private.bin", mode);
    WriteHostFile(Root / "viradav.$$n", "new");
    fs::permissions(Root / "viradav.$$n", fs::perms::owner_all | fs::perms::others_read);
    DosPosix& dos = Drive();
    EXPECT_EQ(dos.Replace("VIRADAV.$$N", "PRIVATE.BIN"), 0);
    EXPECT_EQ(ReadHostFile(Root / "private.bin"), "new");
    EXPECT_EQ(fs::status(Root / "private.bin").permissions(), mode);
  }
}

TEST_F(DosPosixTest, HostPathsNotOnThePathAreDrivePaths) {
  WriteHostFile(Outside / "viradav.cfg", "settings");
  DosPosix& dos = Drive({.HostPath = ""});
  std::string name = fs::canonical(Outside).string() + "\\VIRADAV.CFG";
  // Read as a DOS path with "/" separators: a directory of drive C: that is not there.
  EXPECT_EQ(ReadAll(dos, name), "error 3");
  uint8_t attr = 0;
  EXPECT_EQ(dos.GetFAttr(name, attr), DosCode::PathNotFound);
}

TEST_F(DosPosixTest, ARootThatCannotBeOpenedFailsEveryCall) {
  DosPosix dos((Temp.Path / "absent").string(), {.HostPath = ""});
  EXPECT_FALSE(dos.IsReady());
  EXPECT_FALSE(dos.Rewrite("A.BIN", 1).IsOpen());
  EXPECT_EQ(dos.IOResult(), DosCode::PathNotFound);
  SearchRec s;
  EXPECT_EQ(dos.FindFirst("*.*", DosAttr::AnyFile, s), DosCode::PathNotFound);
  EXPECT_EQ(dos.DiskFree(3), -1);
}

}  // namespace
}  // namespace viradav

namespace viradav {
namespace {

TEST_F(DosPosixTest, HostPathOfNamesTheRealEntry) {
  fs::create_directories(Root / "Data");
  WriteHostFile(Root / "Data" / "MixedCase.$$$", "x");
  DosPosix& dos = Drive();
  const std::string real = fs::canonical(Root).string();
  EXPECT_EQ(dos.HostPathOf("C:\\DATA\\MIXEDCASE.$$$"), "");  // not 8.3: only its alias reaches it
  SearchRec s;
  ASSERT_EQ(dos.FindFirst("C:\\DATA\\*.$$$", DosAttr::AnyFile, s), 0);
  EXPECT_EQ(dos.HostPathOf("C:\\DATA\\" + s.Name), real + "/Data/MixedCase.$$$");
  DosFile f = dos.Rewrite("C:\\VIRADAV.$$$", 1);
  dos.Close(f);
  EXPECT_EQ(dos.HostPathOf("C:\\VIRADAV.$$$"), real + "/viradav.$$$");
  EXPECT_EQ(dos.HostPathOf("C:\\NOSUCH.BIN"), "");
}

TEST_F(DosPosixTest, TheWorkHookRunsAtEvery16thOperationOnAnOpenFile) {
  // Long file work (a 16 MB save, a HEX load) passes here; the terminal catches up.
  // Record files and text files count alike, and so do reads, writes and seeks.
  unsigned calls = 0;
  DosPosixOptions options{.HostPath = ""};
  options.Working = [&calls] { ++calls; };
  DosPosix& dos = Drive(options);
  std::string lines;
  for (int n = 0; n < 8; ++n) lines += ":00000001FF\n";
  WriteHostFile(Root / "lines.hex", lines);
  DosFile f = dos.Rewrite("C:\\DATA.BIN", 1);
  DosFile text = dos.TextReset("C:\\LINES.HEX");
  ASSERT_TRUE(f.IsOpen() && text.IsOpen());
  const unsigned atOpen = calls;
  auto operations = [&](int count) {
    const char bytes[] = "0123456789";
    char back[10];
    std::string line;
    for (int n = 0; n < count; ++n) {
      switch (n % 4) {
        case 0:
          dos.BlockWrite(f, bytes, 10);
          break;
        case 1:
          dos.Seek(f, 0);
          break;
        case 2:
          dos.BlockRead(f, back, 10);
          break;
        default:
          dos.ReadLn(text, line);
          break;
      }
    }
  };
  operations(15);
  const unsigned after15 = calls - atOpen;
  operations(17);
  EXPECT_LE(after15, 1u);
  EXPECT_EQ(calls - atOpen, 2u);  // 32 operations
  dos.Close(f);
  dos.Close(text);
}

// The host is read and written in blocks beneath the records; every query and Seek
// must see the records as if each had gone to the host on its own.
TEST_F(DosPosixTest, SmallRecordWritesReachTheHostInOrderAcrossQueriesAndSeeks) {
  DosPosix& dos = Drive();
  DosFile f = dos.Rewrite("C:\\OUT.BIN", 256);
  ASSERT_TRUE(f.IsOpen());
  std::string expected;
  uint8_t record[256];
  // 700 records: more than one host block (128 KiB) of them.
  for (uint32_t n = 0; n < 700; ++n) {
    for (size_t i = 0; i < sizeof record; ++i) record[i] = uint8_t(n * 7 + i);
    ASSERT_EQ(dos.BlockWrite(f, record, 1), 1u);
    ASSERT_EQ(dos.IOResult(), 0);
    expected.append(reinterpret_cast<const char*>(record), sizeof record);
    if (n == 10 || n == 600) {
      EXPECT_EQ(dos.FileSize(f), n + 1);
      EXPECT_EQ(dos.FilePos(f), n + 1);
    }
  }
  // Back to record 3, overwrite it, read record 4 behind it, then append at the end.
  dos.Seek(f, 3);
  std::memset(record, 0xA5, sizeof record);
  ASSERT_EQ(dos.BlockWrite(f, record, 1), 1u);
  expected.replace(3 * 256, 256, std::string(256, '\xA5'));
  uint8_t back[256];
  ASSERT_EQ(dos.BlockRead(f, back, 1), 1u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(back), 256), expected.substr(4 * 256, 256));
  dos.Seek(f, 700);
  ASSERT_EQ(dos.BlockWrite(f, record, 1), 1u);
  expected.append(256, '\xA5');
  dos.Close(f);
  EXPECT_EQ(dos.IOResult(), 0);
  EXPECT_TRUE(ReadHostFile(Root / "out.bin") == expected) << "the file differs";
}

// Bytes this process has read from files so far (the kernel's count).
int64_t HostBytesRead() {
  std::ifstream io("/proc/self/io");
  std::string key;
  int64_t value = 0;
  while (io >> key >> value) {
    if (key == "rchar:") return value;
  }
  return -1;
}

// A swap file read back page by page in order is read from the host a block at a
// time; pages written meanwhile, ahead of the reading or behind it, read back as
// written, and a truncation leaves nothing of the block to be read.
TEST_F(DosPosixTest, AWritableFileReadInOrderIsReadAheadAndSeesEveryWrite) {
  constexpr uint32_t Page = 16384;
  constexpr uint32_t Pages = 24;  // three host blocks
  DosPosix& dos = Drive();
  DosFile f = dos.Rewrite("C:\\SWAP.BIN", Page);
  ASSERT_TRUE(f.IsOpen());
  std::vector<std::string> pages;
  for (uint32_t n = 0; n < Pages; ++n) {
    pages.push_back(std::string(Page, char('a' + n)));
    ASSERT_EQ(dos.BlockWrite(f, pages[n].data(), 1), 1u);
  }
  PosixFiles& host = dos.Files();
  const unsigned readsBefore = host.Calls(HostCall::Read);
  std::string back(Page, '\0');
  for (uint32_t n = 0; n < Pages; ++n) {
    dos.Seek(f, n);
    ASSERT_EQ(dos.BlockRead(f, back.data(), 1), 1u);
    ASSERT_EQ(dos.IOResult(), 0);
    ASSERT_TRUE(back == pages[n]) << "page " << n;
    // The next page changes while it lies in the block read ahead; the one just read
    // changes behind the reading, and is read again at once.
    if (n + 1 < Pages) {
      pages[n + 1] = std::string(Page, char('A' + n));
      dos.Seek(f, n + 1);
      ASSERT_EQ(dos.BlockWrite(f, pages[n + 1].data(), 1), 1u);
    }
    pages[n].replace(100, 5, "again");
    dos.Seek(f, n);
    ASSERT_EQ(dos.BlockWrite(f, pages[n].data(), 1), 1u);
    dos.Seek(f, n);
    ASSERT_EQ(dos.BlockRead(f, back.data(), 1), 1u);
    ASSERT_TRUE(back == pages[n]) << "page " << n << " read again";
  }
  // The first page is read as asked, the rest a host block (8 pages) at a time.
  EXPECT_LE(host.Calls(HostCall::Read) - readsBefore, 1 + Pages / 8 + 1);

  // Pages 0 and 1 read in order: the block holds pages 1 to 8 when the file is cut
  // behind page 1.
  for (uint32_t n = 0; n < 2; ++n) {
    dos.Seek(f, n);
    ASSERT_EQ(dos.BlockRead(f, back.data(), 1), 1u);
  }
  dos.Seek(f, 2);
  dos.Truncate(f);
  ASSERT_EQ(dos.IOResult(), 0);
  dos.Seek(f, 1);
  ASSERT_EQ(dos.BlockRead(f, back.data(), 1), 1u);
  EXPECT_TRUE(back == pages[1]);
  EXPECT_EQ(dos.BlockRead(f, back.data(), 1), 0u) << "page 2 is gone with the truncation";
  dos.Close(f);
  EXPECT_EQ(dos.IOResult(), 0);
}

// Pages read in two places in turn (a compare, a move) are read as asked: reading a
// block ahead there would read every page eight times over.
TEST_F(DosPosixTest, AWritableFileReadInTwoPlacesInTurnIsReadAsAsked) {
  constexpr uint32_t Page = 16384;
  DosPosix& dos = Drive();
  DosFile f = dos.Rewrite("C:\\SWAP.BIN", Page);
  ASSERT_TRUE(f.IsOpen());
  for (uint32_t n = 0; n < 32; ++n) {
    const std::string page(Page, char('a' + n));
    ASSERT_EQ(dos.BlockWrite(f, page.data(), 1), 1u);
  }
  PosixFiles& host = dos.Files();
  const unsigned readsBefore = host.Calls(HostCall::Read);
  const int64_t bytesBefore = HostBytesRead();
  std::string back(Page, '\0');
  for (uint32_t n = 0; n < 16; ++n) {
    for (const uint32_t page : {n, n + 16}) {
      dos.Seek(f, page);
      ASSERT_EQ(dos.BlockRead(f, back.data(), 1), 1u);
      ASSERT_EQ(back, std::string(Page, char('a' + page)));
    }
  }
  EXPECT_EQ(host.Calls(HostCall::Read) - readsBefore, 32u);
  EXPECT_LT(HostBytesRead() - bytesBefore, int64_t{2} * 32 * Page) << "pages read over";
  dos.Close(f);
}

// A file committed as written (a saved file) starts its write-back at every 1 MiB of
// data sent to the host, the rest left to the commit; any other file never.
TEST_F(DosPosixTest, AFileCommittedAsWrittenGoesToTheDiskInSteps) {
  struct Case {
    const char* note;
    bool asWritten;
    unsigned writeBacks;
  };
  const Case cases[] = {
      {"committed as written, 2.5 MiB", true, 2},
      {"an ordinary file", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.note);
    DosPosix& dos = Drive();
    DosFile f = dos.Rewrite("C:\\OUT.BIN", 256);
    ASSERT_TRUE(f.IsOpen());
    if (c.asWritten) {
      dos.CommitAsWritten(f);
      ASSERT_EQ(dos.IOResult(), 0);
    }
    std::string expected;
    uint8_t record[256];
    for (uint32_t n = 0; n < 10240; ++n) {
      for (size_t i = 0; i < sizeof record; ++i) record[i] = uint8_t(n + i * 3);
      ASSERT_EQ(dos.BlockWrite(f, record, 1), 1u);
      expected.append(reinterpret_cast<const char*>(record), sizeof record);
    }
    dos.Commit(f);
    EXPECT_EQ(dos.IOResult(), 0);
    EXPECT_EQ(dos.Files().Calls(HostCall::WriteBack), c.writeBacks);
    dos.Close(f);
    EXPECT_EQ(dos.IOResult(), 0);
    EXPECT_TRUE(ReadHostFile(Root / "out.bin") == expected) << "the file differs";
  }
  DosFile closed;
  Drive().CommitAsWritten(closed);
  EXPECT_EQ(DrivePtr->IOResult(), DosCode::FileNotOpen);
}

// Room reserved for a file is taken on the disk at once; the file keeps its size.
TEST_F(DosPosixTest, ReservedRoomIsAllocatedWithoutChangingTheSize) {
  DosPosix& dos = Drive();
  DosFile f = dos.Rewrite("C:\\SWAP.BIN", 16384);
  ASSERT_TRUE(f.IsOpen());
  const int probe = ::open((Root / "swap.bin").c_str(), O_RDWR);
  ASSERT_GE(probe, 0);
  if (::fallocate(probe, FALLOC_FL_KEEP_SIZE, 0, 4096) != 0) {
    ::close(probe);
    GTEST_SKIP() << "the file system here allocates nothing ahead";
  }
  ::close(probe);
  dos.Reserve(f, 64);
  ASSERT_EQ(dos.IOResult(), 0);
  EXPECT_EQ(dos.FileSize(f), 0u);
  struct stat st {};
  ASSERT_EQ(::stat((Root / "swap.bin").c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 0);
  EXPECT_GE(int64_t(st.st_blocks) * 512, int64_t{64} * 16384);
  const std::string page(16384, 'p');
  dos.Seek(f, 3);
  ASSERT_EQ(dos.BlockWrite(f, page.data(), 1), 1u);
  EXPECT_EQ(dos.FileSize(f), 4u);
  dos.Close(f);
  EXPECT_EQ(dos.IOResult(), 0);
}

// Pages written one after another into room reserved for them (the swap file during a
// load) go to the host a block (8 pages) at a time; without the room each goes at once.
TEST_F(DosPosixTest, PagesWrittenInOrderIntoReservedRoomGoOutInHostBlocks) {
  constexpr uint32_t Page = 16384;
  struct Case {
    const char* note;
    uint32_t reserve;  // pages
    unsigned maxHostWrites;
  };
  const Case cases[] = {
      {"room for all of them", 32, 5},  // the first page alone, then 3 blocks
      {"room for the first 8", 8, 1 + 1 + 16},
      {"no room reserved", 0, 24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.note);
    DosPosix& dos = Drive();
    DosFile f = dos.Rewrite("C:\\SWAP.BIN", Page);
    ASSERT_TRUE(f.IsOpen());
    if (c.reserve) dos.Reserve(f, c.reserve);
    ASSERT_EQ(dos.IOResult(), 0);
    const unsigned writesBefore = dos.Files().Calls(HostCall::Write);
    std::string expected;
    for (uint32_t n = 0; n < 24; ++n) {
      const std::string page(Page, char('a' + n));
      dos.Seek(f, n);  // as the swap file is written: a Seek before every page
      ASSERT_EQ(dos.BlockWrite(f, page.data(), 1), 1u);
      ASSERT_EQ(dos.IOResult(), 0);
      expected += page;
    }
    dos.Flush(f);
    ASSERT_EQ(dos.IOResult(), 0);
    const unsigned writes = dos.Files().Calls(HostCall::Write) - writesBefore;
    EXPECT_LE(writes, c.maxHostWrites);
    if (c.reserve == 0) {
      EXPECT_EQ(writes, 24u);
    }
    EXPECT_TRUE(ReadHostFile(Root / "swap.bin") == expected) << "the file differs";
    // Read back through the same handle, the first page after the held-back ones.
    std::string back(Page, '\0');
    dos.Seek(f, 0);
    ASSERT_EQ(dos.BlockRead(f, back.data(), 1), 1u);
    EXPECT_TRUE(back == expected.substr(0, Page));
    dos.Close(f);
    EXPECT_EQ(dos.IOResult(), 0);
  }
}

// Pages held back that the host then refuses: the call that sends them out fails,
// and the file cannot be read as if it held them until a truncation cuts them off.
TEST_F(DosPosixTest, HeldBackPagesTheHostRefusesAreNeverReadAsWritten) {
  constexpr uint32_t Page = 16384;
  DosPosix& dos = Drive();
  DosFile f = dos.Rewrite("C:\\SWAP.BIN", Page);
  ASSERT_TRUE(f.IsOpen());
  dos.Reserve(f, 16);
  const std::string page(Page, 'p');
  for (uint32_t n = 0; n < 3; ++n) ASSERT_EQ(dos.BlockWrite(f, page.data(), 1), 1u);
  dos.Files().InjectFault({.Call = HostCall::Write, .Error = EIO, .Times = 0});
  dos.Flush(f);
  EXPECT_EQ(dos.IOResult(), DosCode::DiskWrite);
  dos.Files().ClearFaults();
  std::string back(Page, '\0');
  dos.Seek(f, 0);
  EXPECT_EQ(dos.BlockRead(f, back.data(), 1), 0u);
  EXPECT_EQ(dos.IOResult(), DosCode::DiskWrite);
  // Cut behind the first page, which went out alone: what was lost is gone, the rest
  // reads again.
  dos.Seek(f, 1);
  dos.Truncate(f);
  ASSERT_EQ(dos.IOResult(), 0);
  dos.Seek(f, 0);
  EXPECT_EQ(dos.BlockRead(f, back.data(), 1), 1u);
  EXPECT_EQ(dos.IOResult(), 0);
  EXPECT_TRUE(back == page);
  dos.Close(f);
  EXPECT_EQ(dos.IOResult(), 0);
}

// Room past the file size limit (ulimit -f) is not room: writes there would fail.
TEST_F(DosPosixTest, NoRoomIsReservedPastTheFileSizeLimit) {
  rlimit before{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
  rlimit lower = before;
  lower.rlim_cur = 1 << 20;
  if (before.rlim_max != RLIM_INFINITY && before.rlim_max < lower.rlim_cur) GTEST_SKIP();
  DosPosix& dos = Drive();
  DosFile f = dos.Rewrite("C:\\SWAP.BIN", 16384);
  ASSERT_TRUE(f.IsOpen());
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &lower), 0);
  const unsigned writesBefore = dos.Files().Calls(HostCall::Write);
  dos.Reserve(f, 128);  // 2 MiB
  const std::string page(16384, 'p');
  for (int n = 0; n < 3; ++n) dos.BlockWrite(f, page.data(), 1);
  const unsigned writes = dos.Files().Calls(HostCall::Write) - writesBefore;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &before), 0);
  EXPECT_EQ(writes, 3u) << "pages were held back in room that is not there";
  dos.Close(f);
}

TEST_F(DosPosixTest, PagesGoToTheRecordSeekNamedAndPositionsFollow) {
  // Whole pages after a Seek go to the host at that record without moving its offset
  // first; every later call must still find the file where the records left it.
  DosPosix& dos = Drive();
  DosFile f = dos.Rewrite("C:\\SWAP.BIN", 16384);
  ASSERT_TRUE(f.IsOpen());
  const std::string a(16384, 'a'), b(16384, 'b'), c(16384, 'c');
  dos.Seek(f, 2);
  EXPECT_EQ(dos.FilePos(f), 2u);
  ASSERT_EQ(dos.BlockWrite(f, a.data(), 1), 1u);
  EXPECT_EQ(dos.FilePos(f), 3u);
  ASSERT_EQ(dos.BlockWrite(f, b.data(), 1), 1u);  // record 3, right behind
  dos.Seek(f, 0);
  ASSERT_EQ(dos.BlockWrite(f, c.data(), 1), 1u);
  EXPECT_EQ(dos.FileSize(f), 4u);
  std::string back(16384, '\0');
  dos.Seek(f, 2);
  ASSERT_EQ(dos.BlockRead(f, back.data(), 1), 1u);
  EXPECT_TRUE(back == a);
  ASSERT_EQ(dos.BlockRead(f, back.data(), 1), 1u);
  EXPECT_TRUE(back == b);
  EXPECT_EQ(dos.BlockRead(f, back.data(), 1), 0u);  // the end
  // Truncate at the record Seek named.
  dos.Seek(f, 2);
  dos.Truncate(f);
  EXPECT_EQ(dos.IOResult(), 0);
  dos.Close(f);
  const std::string host = *ReadHostFile(Root / "swap.bin");
  ASSERT_EQ(host.size(), 2u * 16384);
  EXPECT_TRUE(host.substr(0, 16384) == c);
  EXPECT_EQ(host.substr(16384), std::string(16384, '\0'));  // record 1 was never written
}

TEST_F(DosPosixTest, ReadAheadKeepsRecordPositionsSeeksAndTheShortLastRecord) {
  std::string bytes(300 * 1024 + 100, '\0');  // more than two host blocks, a short tail
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char(i * 31 + i / 256);
  WriteHostFile(Root / "in.bin", bytes);
  DosPosix& dos = Drive();
  DosFile f = dos.Reset("C:\\IN.BIN", 256, DosOpenMode::ReadOnly);
  ASSERT_TRUE(f.IsOpen());
  std::vector<uint8_t> buffer(1024 * 256);
  auto got = [&](size_t records) {
    return std::string(reinterpret_cast<char*>(buffer.data()), records * 256);
  };
  ASSERT_EQ(dos.BlockRead(f, buffer.data(), 2), 2u);
  EXPECT_EQ(got(2), bytes.substr(0, 512));
  EXPECT_EQ(dos.FilePos(f), 2u);
  dos.Seek(f, 1000);
  ASSERT_EQ(dos.BlockRead(f, buffer.data(), 1), 1u);
  EXPECT_EQ(got(1), bytes.substr(1000 * 256, 256));
  EXPECT_EQ(dos.FilePos(f), 1001u);
  dos.Seek(f, 5);
  // A request larger than a host block, then the rest with its partial record.
  ASSERT_EQ(dos.BlockRead(f, buffer.data(), 600), 600u);
  EXPECT_EQ(got(600), bytes.substr(5 * 256, 600 * 256));
  ASSERT_EQ(dos.BlockRead(f, buffer.data(), 1024), 1200u - 605u);
  EXPECT_EQ(dos.IOResult(), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer.data()), bytes.size() - 605 * 256),
            bytes.substr(605 * 256));
  EXPECT_EQ(dos.FilePos(f), 1200u);
  EXPECT_EQ(dos.BlockRead(f, buffer.data(), 1), 0u);
  EXPECT_EQ(dos.IOResult(), 0);
  dos.Close(f);
}

TEST_F(DosPosixTest, TextLinesAreWholeAcrossHostBlocks) {
  // Lines of every length up to 300 with all three line ends, so that ends and CR LF
  // pairs fall on the 4096-byte and the host block boundaries; a Ctrl-Z ends it.
  std::string text;
  std::vector<std::string> lines;
  const char* ends[] = {"\r\n", "\n", "\r"};
  for (size_t n = 0; text.size() < 400 * 1024; ++n) {
    std::string line(n % 301, char('0' + n % 43));
    text += line;
    text += ends[n % 3];
    lines.push_back(line.substr(0, 255));
  }
  text += "\x1A:ignored\r\n";
  WriteHostFile(Root / "lines.hex", text);
  DosPosix& dos = Drive();
  DosFile f = dos.TextReset("C:\\LINES.HEX");
  ASSERT_TRUE(f.IsOpen());
  std::string line;
  for (size_t i = 0; i < lines.size(); ++i) {
    ASSERT_FALSE(dos.TextEof(f)) << "line " << i;
    ASSERT_TRUE(dos.ReadLn(f, line));
    ASSERT_EQ(line, lines[i]) << "line " << i;
  }
  EXPECT_TRUE(dos.TextEof(f));
  EXPECT_EQ(dos.IOResult(), 0);
  dos.Close(f);
}

TEST_F(DosPosixTest, AWriteTheHostRefusesLaterIsReportedByClose) {
  // Records held back and refused when they go out (here: beyond the file size limit)
  // make Close fail: a save never looks complete when its data did not reach the host.
  struct rlimit before {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
  struct sigaction ignore {
  }, old{};
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(::sigaction(SIGXFSZ, &ignore, &old), 0);
  struct rlimit small = before;
  small.rlim_cur = 16 * 1024;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  DosPosix& dos = Drive();
  DosFile f = dos.Rewrite("C:\\BIG.BIN", 256);
  const std::string record(256, 'x');
  uint32_t written = 0;
  for (int n = 0; n < 200; ++n) written += dos.BlockWrite(f, record.data(), 1);
  const uint16_t writeCode = dos.IOResult();
  dos.Close(f);
  const uint16_t closeCode = dos.IOResult();
  ::setrlimit(RLIMIT_FSIZE, &before);
  ::sigaction(SIGXFSZ, &old, nullptr);
  EXPECT_EQ(writeCode, 0);  // the last writes were only collected
  EXPECT_EQ(written, 200u);
  EXPECT_EQ(closeCode, DosCode::DiskWrite);
}

}  // namespace
}  // namespace viradav
