// Host failures beneath the host folder drive: errors injected into its host calls
// come out as the DOS codes the program knows, an interrupted call is made again, and
// a write the host refused is never reported as done.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>

#include "dos_test_drive.h"
#include "platform/files/dos_posix.h"

namespace viradav {
namespace {

namespace fs = std::filesystem;

class DosHostFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    Root = Temp.Path / "drive";
    fs::create_directories(Root / "data");
    WriteHostFile(Root / "in.bin", std::string(3 * 256, 'i'));
    WriteHostFile(Root / "lines.hex", ":00000001FF\r\n:00000001FF\r\n");
    WriteHostFile(Root / "old.bin", "old contents");
    WriteHostFile(Root / "data" / "a.bin", "a");
    Drive = std::make_unique<DosPosix>(Root.string(), DosPosixOptions{.HostPath = ""});
  }
  DosPosix& dos() { return *Drive; }
  PosixFiles& host() { return Drive->Files(); }

  TempFolder Temp;
  fs::path Root;
  std::unique_ptr<DosPosix> Drive;
};

// One DOS operation on the drive, its IOResult (or returned code) afterwards.
using Operation = std::function<uint16_t(Dos&)>;

uint16_t ReadRecords(Dos& dos) {
  DosFile f = dos.Reset("C:\\IN.BIN", 256, DosOpenMode::ReadOnly);
  char records[3 * 256];
  const uint32_t got = dos.BlockRead(f, records, 3);
  const uint16_t code = dos.IOResult();
  dos.Close(f);
  return got == 3 ? code : (code ? code : 999);
}

uint16_t ReadRecordsOfAWritableFile(Dos& dos) {
  DosFile f = dos.Reset("C:\\IN.BIN", 256, DosOpenMode::ReadWrite);
  char records[3 * 256];
  const uint32_t got = dos.BlockRead(f, records, 3);
  const uint16_t code = dos.IOResult();
  dos.Close(f);
  return got == 3 ? code : (code ? code : 999);
}

uint16_t ReadALine(Dos& dos) {
  DosFile f = dos.TextReset("C:\\LINES.HEX");
  std::string line;
  const bool ok = dos.ReadLn(f, line);
  const uint16_t code = dos.IOResult();
  dos.Close(f);
  return ok && line == ":00000001FF" ? code : (code ? code : 999);
}

// A page (a write large enough to go to the host at once).
uint16_t WriteAPage(Dos& dos) {
  DosFile f = dos.Rewrite("C:\\PAGE.BIN", 16384);
  const std::string page(16384, 'p');
  const uint32_t put = dos.BlockWrite(f, page.data(), 1);
  const uint16_t code = dos.IOResult();
  dos.Close(f);
  if (code == 0 && put != 1) return 999;
  if (code != 0 && put != 0) return 998;  // a failed write moved no record
  return code;
}

// Small records, held back and sent out by Commit.
uint16_t CommitRecords(Dos& dos) {
  DosFile f = dos.Rewrite("C:\\OUT.BIN", 256);
  const std::string record(256, 'r');
  for (int n = 0; n < 4; ++n) {
    if (dos.BlockWrite(f, record.data(), 1) != 1 || dos.IOResult() != 0) return 997;
  }
  dos.Commit(f);
  const uint16_t code = dos.IOResult();
  dos.Close(f);
  dos.IOResult();
  return code;
}

uint16_t TruncateAFile(Dos& dos) {
  DosFile f = dos.Reset("C:\\IN.BIN", 256, DosOpenMode::ReadWrite);
  dos.Seek(f, 1);
  dos.Truncate(f);
  const uint16_t code = dos.IOResult();
  dos.Close(f);
  return code;
}

uint16_t CloseAFile(Dos& dos) {
  DosFile f = dos.Reset("C:\\IN.BIN", 256, DosOpenMode::ReadOnly);
  dos.Close(f);
  return dos.IOResult();
}

uint16_t OpenAFile(Dos& dos) {
  DosFile f = dos.Reset("C:\\IN.BIN", 256, DosOpenMode::ReadOnly);
  const uint16_t code = dos.IOResult();
  if (f.IsOpen() == (code != 0)) return 999;
  dos.Close(f);
  return code;
}

uint16_t FindFiles(Dos& dos) {
  SearchRec s;
  return dos.FindFirst("C:\\DATA\\*.*", DosAttr::AnyFile, s);
}

uint16_t EraseAFile(Dos& dos) { return dos.Erase("C:\\OLD.BIN"); }

uint16_t ReplaceAFile(Dos& dos) {
  DosFile f = dos.Rewrite("C:\\NEW.BIN", 1);
  dos.BlockWrite(f, "new", 3);
  dos.Close(f);
  dos.IOResult();
  return dos.Replace("C:\\NEW.BIN", "C:\\OLD.BIN");
}

TEST_F(DosHostFaults, HostErrorsBecomeTheirDosCodes) {
  struct Case {
    const char* note;
    HostCall call;
    int error;
    Operation op;
    uint16_t code;
  } cases[] = {
      {"read-ahead fails", HostCall::Read, EIO, ReadRecords, DosCode::DiskRead},
      {"a read of a writable file fails", HostCall::Read, EIO, ReadRecordsOfAWritableFile,
       DosCode::DiskRead},
      {"a text refill fails", HostCall::Read, EIO, ReadALine, DosCode::DiskRead},
      {"the disk is full for a page", HostCall::Write, ENOSPC, WriteAPage, DosCode::DiskWrite},
      {"a page cannot be written", HostCall::Write, EIO, WriteAPage, DosCode::DiskWrite},
      {"held-back records find the disk full", HostCall::Write, ENOSPC, CommitRecords,
       DosCode::DiskWrite},
      {"the data do not reach the disk", HostCall::Sync, EIO, CommitRecords, DosCode::DiskWrite},
      {"a truncation fails", HostCall::Truncate, EIO, TruncateAFile, DosCode::DiskWrite},
      {"the close cannot write back", HostCall::Close, EIO, CloseAFile, DosCode::DiskWrite},
      {"no handle is left", HostCall::Open, EMFILE, OpenAFile, DosCode::TooManyOpenFiles},
      {"the file system is read-only", HostCall::Open, EROFS, OpenAFile, DosCode::WriteProtected},
      {"the host fails otherwise", HostCall::Open, ENXIO, OpenAFile, DosCode::DeviceFault},
      {"a folder cannot be listed", HostCall::List, EIO, FindFiles, DosCode::PathNotFound},
      {"a folder may not be read", HostCall::List, EACCES, FindFiles, DosCode::AccessDenied},
      {"the erase is refused", HostCall::Remove, EROFS, EraseAFile, DosCode::WriteProtected},
      {"the folders lie on two file systems", HostCall::Rename, EXDEV, ReplaceAFile,
       DosCode::NotSameDevice},
      {"the names do not reach the disk", HostCall::SyncDir, EIO, ReplaceAFile, DosCode::DiskWrite},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.note);
    SetUp();
    host().InjectFault({.Call = c.call, .Error = c.error, .Times = 0});
    EXPECT_EQ(c.op(dos()), c.code);
    host().ClearFaults();
    EXPECT_EQ(dos().OpenFiles(), 0u);
    // The same operation goes through once the host works again.
    EXPECT_EQ(c.op(dos()), 0);
  }
}

TEST_F(DosHostFaults, AnInterruptedCallIsMadeAgain) {
  struct Case {
    const char* note;
    HostCall call;
    Operation op;
  } cases[] = {
      {"read-ahead", HostCall::Read, ReadRecords},
      {"a read of a writable file", HostCall::Read, ReadRecordsOfAWritableFile},
      {"a text refill", HostCall::Read, ReadALine},
      {"a page", HostCall::Write, WriteAPage},
      {"held-back records", HostCall::Write, CommitRecords},
      {"the data to the disk", HostCall::Sync, CommitRecords},
      {"a truncation", HostCall::Truncate, TruncateAFile},
      {"the names to the disk", HostCall::SyncDir, ReplaceAFile},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.note);
    SetUp();
    const unsigned before = host().Calls(c.call);
    host().InjectFault({.Call = c.call, .Error = EINTR, .Times = 3});
    EXPECT_EQ(c.op(dos()), 0);
    EXPECT_GE(host().Calls(c.call) - before, 4u) << "three interrupted tries, then the call";
  }
  // The results are those of calls that went through.
  EXPECT_EQ(ReadHostFile(Root / "old.bin"), "new");
  // A close is not made again (the descriptor is gone after it), and it counts as done.
  const unsigned closes = host().Calls(HostCall::Close);
  host().InjectFault({.Call = HostCall::Close, .Error = EINTR});
  EXPECT_EQ(CloseAFile(dos()), 0);
  EXPECT_EQ(host().Calls(HostCall::Close) - closes, 1u);
  EXPECT_EQ(dos().OpenFiles(), 0u);
}

TEST_F(DosHostFaults, AWriteTheHostRefusedIsNeverReportedAsDone) {
  // Records held back go out when the position moves; the failure is that call's, and
  // Commit and Close report it again, so a caller that missed it cannot take the file
  // for complete.
  DosFile f = dos().Rewrite("C:\\OUT.BIN", 256);
  const std::string record(256, 'r');
  ASSERT_EQ(dos().BlockWrite(f, record.data(), 1), 1u);
  ASSERT_EQ(dos().IOResult(), 0);
  host().InjectFault({.Call = HostCall::Write, .Error = ENOSPC});
  dos().Seek(f, 0);
  EXPECT_EQ(dos().IOResult(), DosCode::DiskWrite);
  EXPECT_EQ(dos().FileSize(f), 0u) << "nothing reached the host";
  EXPECT_EQ(dos().IOResult(), 0);
  dos().Commit(f);
  EXPECT_EQ(dos().IOResult(), DosCode::DiskWrite);
  dos().Close(f);
  EXPECT_EQ(dos().IOResult(), DosCode::DiskWrite);
  EXPECT_EQ(ReadHostFile(Root / "out.bin"), "");
}

}  // namespace
}  // namespace viradav
