// A save onto a host folder whose host calls fail: the old file stays as it was, the
// failure is told, no spare file is left; an interrupted host call does not stop it.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/files/dos_posix.h"
#include "support/file_program.h"
#include "support/temp_folder.h"

namespace viradav {
namespace {

using testing::EscKey;
using testing::TempFolder;

constexpr char ErrorWrite[] = " Schreibfehler  C:\\OUT.BIN (";
constexpr char ErrorOpen[] =
    " Fehler beim \x99"
    "ffnen von  C:\\OUT.BIN (";
constexpr char ErrorClose[] =
    " Fehler beim Schlie\xE1"
    "en von  C:\\OUT.BIN (";

std::string ReadHost(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteHost(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

struct SaveHostFaults : ::testing::Test {
  // More than one host block (128 KiB) of records, so that some go out while the
  // records are written and the rest when the file is committed.
  static constexpr size_t Size = 0x30000;
  TempFolder folder;
  std::string data = std::string(Size, '\0');
  const std::string old = "the old file";
  std::unique_ptr<DosPosix> dos;
  std::unique_ptr<testing::FileProgram> p;

  void SetUp() override {
    ASSERT_FALSE(folder.Path.empty());
    for (size_t i = 0; i < Size; ++i) data[i] = char((i * 7 + i / 251) & 0xFF);
    WriteHost(folder.Path / "data.bin", data);
    dos = std::make_unique<DosPosix>(folder.Path.string(), DosPosixOptions{.HostPath = ""});
    p = std::make_unique<testing::FileProgram>(*dos);
    ASSERT_TRUE(p->Start());
    p->Load("C:\\DATA.BIN");
    ASSERT_EQ(p->Current().End, int32_t(Size - 1)) << p->AllBoxes();
  }
  void TearDown() override {
    EXPECT_EQ(p->Keyboard.ReadsPastEnd, 0u) << p->AllBoxes();
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path)) {
      const std::string name = entry.path().filename().string();
      EXPECT_FALSE(name.starts_with("viradav.$$") && name != "viradav.$$$") << name << " left";
    }
  }
  // File / Save of the whole buffer over C:\OUT.BIN, answered J; `after` answers
  // the box that follows.
  void SaveOverOld(const std::string& after) {
    WriteHost(folder.Path / "out.bin", old);
    p->Run().BufferModified = true;
    p->Boxes.clear();
    p->Type("C:\\OUT.BIN\r");
    p->Type("J");
    p->AnswerRange("0", "2FFFF");
    p->Type(after);
    p->App->FileSaver.SaveFile();
  }
};

TEST_F(SaveHostFaults, AFailingHostLeavesTheOldFileAsItWas) {
  struct Case {
    const char* note;
    HostFault fault;
    const char* box;
  } cases[] = {
      {"the disk is full from the first block on", {HostCall::Write, ENOSPC, 1, 0}, ErrorWrite},
      {"the disk is full for the last records", {HostCall::Write, ENOSPC, 2, 0}, ErrorClose},
      {"the last records cannot be written", {HostCall::Write, EIO, 2, 1}, ErrorClose},
      {"the data do not reach the disk", {HostCall::Sync, EIO, 1, 1}, ErrorClose},
      {"the new file cannot take the name", {HostCall::Rename, EIO, 1, 1}, ErrorOpen},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.note);
    dos->Files().InjectFault(c.fault);
    SaveOverOld(EscKey);
    dos->Files().ClearFaults();
    ASSERT_EQ(p->Boxes.size(), 2u) << p->AllBoxes();  // question 9, then the failure
    EXPECT_NE(p->Boxes[1].find(c.box), std::string::npos) << p->Boxes[1];
    EXPECT_EQ(ReadHost(folder.Path / "out.bin"), old);
    EXPECT_TRUE(p->Run().BufferModified);
    EXPECT_EQ(dos->OpenFiles(), 1u);  // the swap file only
  }
}

TEST_F(SaveHostFaults, InterruptedHostCallsAreMadeAgain) {
  for (const HostCall call : {HostCall::Write, HostCall::Sync, HostCall::SyncDir}) {
    SCOPED_TRACE(int(call));
    dos->Files().InjectFault({.Call = call, .Error = EINTR, .Times = 2});
    SaveOverOld("");
    dos->Files().ClearFaults();
    EXPECT_EQ(p->Boxes.size(), 1u) << p->AllBoxes();  // question 9 only
    EXPECT_TRUE(ReadHost(folder.Path / "out.bin") == data);
    EXPECT_FALSE(p->Run().BufferModified);
  }
}

// The saved file goes on to the disk while it is written, its room taken at once; the
// swap file, never committed, starts no write-back and gets its room a step ahead.
TEST(SaveWriteBack, TheSavedFileGoesToTheDiskWhileItIsWritten) {
  constexpr size_t Size = 0x280000;  // 2.5 MiB: 160 swap pages
  TempFolder folder;
  ASSERT_FALSE(folder.Path.empty());
  std::string data(Size, '\0');
  for (size_t i = 0; i < Size; ++i) data[i] = char((i * 13 + i / 509) & 0xFF);
  WriteHost(folder.Path / "data.bin", data);
  DosPosix dos(folder.Path.string(), DosPosixOptions{.HostPath = ""});
  testing::FileProgram p(dos);
  ASSERT_TRUE(p.Start());
  p.Load("C:\\DATA.BIN");
  ASSERT_EQ(p.Current().End, int32_t(Size - 1)) << p.AllBoxes();
  PosixFiles& host = dos.Files();
  EXPECT_EQ(host.Calls(HostCall::WriteBack), 0u);
  EXPECT_EQ(host.Calls(HostCall::Reserve), 3u);  // at pages 0, 64 and 128, 64 pages each
  // The 160 pages went to the host 8 at a time, into the room reserved for them.
  EXPECT_LT(host.Calls(HostCall::Write), 30u);
  p.Boxes.clear();
  p.Type("C:\\OUT.BIN\r");
  p.AnswerRange();
  p.App->FileSaver.SaveFile();
  EXPECT_TRUE(p.Boxes.empty()) << p.AllBoxes();
  EXPECT_TRUE(ReadHost(folder.Path / "out.bin") == data) << "the saved file differs";
  EXPECT_EQ(host.Calls(HostCall::WriteBack), 2u);  // at 1 and 2 MiB; the commit does the rest
  EXPECT_EQ(host.Calls(HostCall::Reserve), 4u);    // and the new file's room, at once
  EXPECT_EQ(p.Keyboard.ReadsPastEnd, 0u);
}

}  // namespace
}  // namespace viradav
