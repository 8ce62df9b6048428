#include "app/settings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "app/run_values.h"
#include "platform/dos.h"
#include "platform/headless.h"
#include "platform/pc_video.h"
#include "support/screen_text.h"
#include "tui/input.h"
#include "tui/messages.h"
#include "tui/video.h"
#include "tui/windows.h"

namespace viradav {
namespace {

using ::testing::HasSubstr;

// A drive of whole files keyed by the exact name the program uses, with the PATH
// variable and one-shot faults for the calls Save Options makes.
class FakeDos : public Dos {
 public:
  struct Entry {
    std::vector<uint8_t> Bytes;
    uint8_t Attr = DosAttr::Archive;
  };
  std::map<std::string, Entry> Files;
  std::string Path;
  uint16_t FailReset = 0;    // DOS code the next Reset fails with, 0 none
  uint16_t FailRewrite = 0;
  uint16_t FailWrite = 0;
  uint16_t FailClose = 0;
  int OpenFiles = 0;

  DosFile Rewrite(const std::string& name, uint16_t recordSize) override {
    if (Take(FailRewrite)) return {};
    Files[name] = Entry{};
    return Open(name, recordSize);
  }
  DosFile Reset(const std::string& name, uint16_t recordSize, DosOpenMode) override {
    if (Take(FailReset)) return {};
    auto it = Files.find(name);
    if (it == Files.end() || (it->second.Attr & DosAttr::Directory)) {
      SetIOResult(DosCode::FileNotFound);
      return {};
    }
    return Open(name, recordSize);
  }
  void Seek(DosFile, uint32_t) override { SetIOResult(DosCode::InvalidFunction); }
  uint32_t BlockRead(DosFile f, void* buffer, uint32_t count) override {
    Handle* h = Find(f);
    if (h == nullptr) return 0;
    const std::vector<uint8_t>& bytes = Files[h->Name].Bytes;
    size_t n = std::min<size_t>(size_t{count} * h->RecordSize, bytes.size() - h->Pos);
    std::copy_n(bytes.begin() + h->Pos, n, static_cast<uint8_t*>(buffer));
    h->Pos += n;
    SetIOResult(DosCode::Ok);
    return static_cast<uint32_t>(n / h->RecordSize);
  }
  uint32_t BlockWrite(DosFile f, const void* buffer, uint32_t count) override {
    Handle* h = Find(f);
    if (h == nullptr || Take(FailWrite)) return 0;
    const auto* p = static_cast<const uint8_t*>(buffer);
    std::vector<uint8_t>& bytes = Files[h->Name].Bytes;
    bytes.insert(bytes.end(), p, p + size_t{count} * h->RecordSize);
    SetIOResult(DosCode::Ok);
    return count;
  }
  uint32_t FileSize(DosFile) override { return 0; }
  uint32_t FilePos(DosFile) override { return 0; }
  void Close(DosFile& f) override {
    if (Handles_.erase(f.Id) == 0) {
      SetIOResult(DosCode::FileNotOpen);
      return;
    }
    f.Id = 0;
    --OpenFiles;
    if (!Take(FailClose)) SetIOResult(DosCode::Ok);
  }
  DosFile TextReset(const std::string&) override { return Fail(); }
  bool ReadLn(DosFile, std::string&) override { return false; }
  bool TextEof(DosFile) override { return true; }
  uint16_t FindFirst(const std::string&, uint8_t, SearchRec&) override {
    return SetDosError(DosCode::NoMoreFiles);
  }
  uint16_t GetFAttr(const std::string& name, uint8_t& attr) override {
    auto it = Files.find(name);
    if (it == Files.end()) return SetDosError(DosCode::FileNotFound);
    attr = it->second.Attr;
    return SetDosError(DosCode::Ok);
  }
  uint16_t Erase(const std::string&) override { return DosCode::AccessDenied; }
  uint16_t Rename(const std::string&, const std::string&) override { return DosCode::AccessDenied; }
  uint16_t ChDir(const std::string&) override { return DosCode::PathNotFound; }
  std::string GetDir(uint8_t) override { return "C:\\"; }
  int64_t DiskFree(uint8_t) override { return 1 << 20; }
  int32_t MemAvail() override { return 1 << 20; }
  std::string GetEnv(const std::string& name) override { return name == "PATH" ? Path : ""; }

 private:
  struct Handle {
    std::string Name;
    uint16_t RecordSize;
    size_t Pos = 0;
  };
  bool Take(uint16_t& fault) {
    if (fault == 0) return false;
    SetIOResult(fault);
    fault = 0;
    return true;
  }
  DosFile Fail() {
    SetIOResult(DosCode::FileNotFound);
    return {};
  }
  DosFile Open(const std::string& name, uint16_t recordSize) {
    Handles_[NextId_] = Handle{name, recordSize};
    ++OpenFiles;
    SetIOResult(DosCode::Ok);
    return DosFile{NextId_++};
  }
  Handle* Find(DosFile f) {
    auto it = Handles_.find(f.Id);
    if (it == Handles_.end()) {
      SetIOResult(DosCode::FileNotOpen);
      return nullptr;
    }
    return &it->second;
  }
  std::map<int32_t, Handle> Handles_;
  int32_t NextId_ = 1;
};

std::vector<uint8_t> Bytes(const SettingsRecord& r) { return {r.begin(), r.end()}; }

Settings Sample() {
  return Settings{.IoBase = 0x0318,
                  .DeviceIndex = 3,
                  .VppIndex = 1,
                  .MemoryKind = 1,
                  .ModeIndex = 2,
                  .DefaultFileName = "C:\\DATA\\*.HEX",
                  .ModifyAllowed = 1};
}

// ---- The record's bytes ----

TEST(SettingsRecordLayout, FieldsSitAtTheirOffsetsLittleEndian) {
  const SettingsRecord r = EncodeSettings(Sample());
  EXPECT_EQ(r[0], 0x18);  // IoBase low byte first
  EXPECT_EQ(r[1], 0x03);
  EXPECT_EQ(r[2], 3);     // DeviceIndex
  EXPECT_EQ(r[3], 1);     // VppIndex
  EXPECT_EQ(r[4], 1);     // MemoryKind
  EXPECT_EQ(r[5], 2);     // ModeIndex
  EXPECT_EQ(r[6], 13);    // length of "C:\DATA\*.HEX"
  EXPECT_EQ(std::string(r.begin() + 7, r.begin() + 20), "C:\\DATA\\*.HEX");
  for (size_t i = 20; i < 86; ++i) EXPECT_EQ(r[i], 0) << "byte " << i;
  EXPECT_EQ(r[86], 1);    // ModifyAllowed

  Settings back;
  EXPECT_TRUE(DecodeSettings(r, back));
  EXPECT_EQ(back, Sample());
}

TEST(SettingsRecordLayout, RoundTripsAtTheNameCapacityAndCutsBeyond) {
  Settings s = Sample();
  s.DefaultFileName = std::string(79, 'N');
  s.ModifyAllowed = 0;
  Settings back;
  ASSERT_TRUE(DecodeSettings(EncodeSettings(s), back));
  EXPECT_EQ(back, s);

  s.DefaultFileName = std::string(79, 'N') + "XYZ";
  const SettingsRecord r = EncodeSettings(s);
  EXPECT_EQ(r[6], 79);
  EXPECT_EQ(r[86], 0);  // the cut name did not spill into ModifyAllowed
  ASSERT_TRUE(DecodeSettings(r, back));
  EXPECT_EQ(back.DefaultFileName, std::string(79, 'N'));
}

TEST(SettingsRecordLayout, LengthByteAbove79IsClampedToTheField) {
  SettingsRecord r = EncodeSettings(Sample());
  r[6] = 200;
  for (size_t i = 7; i < 86; ++i) r[i] = 'A';
  r[86] = 0x5A;
  Settings back;
  EXPECT_FALSE(DecodeSettings(r, back));
  EXPECT_EQ(back.DefaultFileName, std::string(79, 'A'));
  EXPECT_EQ(back.ModifyAllowed, 0x5A);
  EXPECT_EQ(back.IoBase, 0x0318);
}

// ---- Loading and saving through the program's message boxes ----

struct SettingsFixture : ::testing::Test {
  PcVideo Screen;
  Video Vid{Screen};
  Windows Win{Vid};
  ScriptedKeyboard Keys;
  RecordingSpeaker Speaker;
  RunValues Run;
  Input In{Vid, Win, Keys, Speaker, Run};
  FakeDos Drive;
  Messages Msg{Win, In, Drive, Run};
  SettingsFile Cfg{Drive, Msg, Run};
  std::vector<std::string> Boxes;  // the box row each time a box waits for a key

  void SetUp() override {
    Vid.InitScreen();
    Win.InitWindows();
    Keys.BeforeRead = [this] { Boxes.push_back(testing::RowText(Screen, Screen.Visible().Rows / 2)); };
  }
  void TearDown() override {
    EXPECT_EQ(Keys.ReadsPastEnd, 0u) << "a box waited for a key the test did not give";
    EXPECT_EQ(Drive.OpenFiles, 0) << "a file was left open";
  }
  void EscapeErrors(int n) {
    for (int i = 0; i < n; ++i) Keys.Type("\x1B");
  }
  void PutFile(const std::string& name, std::vector<uint8_t> bytes) {
    Drive.Files[name].Bytes = std::move(bytes);
  }
  static bool SameRun(const RunValues& a, const RunValues& b) {
    return a.IoBase == b.IoBase && a.ModifyAllowed == b.ModifyAllowed &&
           a.DefaultFileName == b.DefaultFileName && a.MemoryKind == b.MemoryKind &&
           a.DeviceIndex == b.DeviceIndex && a.VppIndex == b.VppIndex &&
           a.ModeIndex == b.ModeIndex && a.FillByte == b.FillByte;
  }
};

TEST_F(SettingsFixture, LoadTakesEveryValueOver) {
  PutFile("VIRADAV.CFG", Bytes(EncodeSettings(Sample())));
  Run.FillByte = 0x00;
  Cfg.LoadSettings();
  EXPECT_TRUE(Boxes.empty());
  EXPECT_EQ(Cfg.SettingsFileName, "VIRADAV.CFG");
  EXPECT_EQ(Cfg.Record, Sample());
  EXPECT_EQ(Run.IoBase, 0x0318);
  EXPECT_EQ(Run.DeviceIndex, 3);
  EXPECT_EQ(Run.VppIndex, 1);
  EXPECT_EQ(Run.MemoryKind, 1);
  EXPECT_EQ(Run.ModeIndex, 2);
  EXPECT_EQ(Run.DefaultFileName, "C:\\DATA\\*.HEX");
  EXPECT_TRUE(Run.ModifyAllowed);
  EXPECT_EQ(Run.FillByte, 0x00);  // left to the target selection
  EXPECT_EQ(Run.LastIOError, 0);
}

TEST_F(SettingsFixture, UnreadableFileGivesError32AndChangesNothing) {
  struct Case {
    const char* what;
    size_t size;         // bytes of the file, if present
    bool present;
    uint16_t resetFault;
  };
  const Case cases[] = {
      {"no file", 0, false, 0},
      {"empty file", 0, true, 0},
      {"one byte", 1, true, 0},
      {"86 bytes", 86, true, 0},
      {"open refused", 87, true, DosCode::AccessDenied},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Drive.Files.clear();
    Boxes.clear();
    Run = RunValues{};
    Cfg.Record = Settings{};
    if (c.present) {
      std::vector<uint8_t> bytes = Bytes(EncodeSettings(Sample()));
      bytes.resize(c.size);
      PutFile("VIRADAV.CFG", bytes);
    }
    Drive.FailReset = c.resetFault;
    EscapeErrors(1);
    Cfg.LoadSettings();
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_THAT(Boxes[0], HasSubstr(" Konfiguration nicht geladen. Abbruch mit <ESC> "));
    EXPECT_TRUE(Run.AbortFlag);
    EXPECT_TRUE(SameRun(Run, RunValues{}));
    EXPECT_EQ(Cfg.Record, Settings{});
  }
}

TEST_F(SettingsFixture, LongFileIsReadFromItsFirst87Bytes) {
  std::vector<uint8_t> bytes = Bytes(EncodeSettings(Sample()));
  Settings second;
  second.IoBase = 0x0200;
  const SettingsRecord other = EncodeSettings(second);
  bytes.insert(bytes.end(), other.begin(), other.end());
  bytes.push_back(0x77);
  PutFile("VIRADAV.CFG", bytes);
  Cfg.LoadSettings();
  EXPECT_TRUE(Boxes.empty());
  EXPECT_EQ(Cfg.Record, Sample());
  EXPECT_EQ(Run.IoBase, 0x0318);
}

TEST_F(SettingsFixture, CurrentDirectoryWinsOverPathAndIsWrittenBack) {
  Drive.Path = "C:\\BIN";
  Settings inPath = Sample();
  inPath.IoBase = 0x0280;
  const std::vector<uint8_t> pathBytes = Bytes(EncodeSettings(inPath));
  PutFile("C:\\BIN\\VIRADAV.CFG", pathBytes);
  PutFile("VIRADAV.CFG", Bytes(EncodeSettings(Sample())));

  Cfg.LoadSettings();
  EXPECT_EQ(Cfg.SettingsFileName, "VIRADAV.CFG");
  EXPECT_EQ(Run.IoBase, 0x0318);

  Run.IoBase = 0x0330;
  Cfg.SaveOptions();
  EXPECT_TRUE(Boxes.empty());
  Settings written;
  SettingsRecord r{};
  ASSERT_EQ(Drive.Files["VIRADAV.CFG"].Bytes.size(), SettingsRecordSize);
  std::copy_n(Drive.Files["VIRADAV.CFG"].Bytes.begin(), SettingsRecordSize, r.begin());
  ASSERT_TRUE(DecodeSettings(r, written));
  EXPECT_EQ(written.IoBase, 0x0330);
  EXPECT_EQ(Drive.Files["C:\\BIN\\VIRADAV.CFG"].Bytes, pathBytes);
}

TEST_F(SettingsFixture, PathEntriesAreSearchedInOrder) {
  struct Case {
    const char* what;
    std::string path;
    std::vector<std::string> files;  // names holding a settings file
    std::vector<std::string> dirs;   // names that are directories
    std::string found;
  };
  const Case cases[] = {
      {"second entry", "C:\\NONE;C:\\CFG", {"C:\\CFG\\VIRADAV.CFG"}, {}, "C:\\CFG\\VIRADAV.CFG"},
      {"first of two", "C:\\A;C:\\B", {"C:\\A\\VIRADAV.CFG", "C:\\B\\VIRADAV.CFG"}, {},
       "C:\\A\\VIRADAV.CFG"},
      {"entry ending in a backslash", "C:\\CFG\\", {"C:\\CFG\\VIRADAV.CFG"}, {},
       "C:\\CFG\\VIRADAV.CFG"},
      {"entry ending in a colon", "C:", {"C:VIRADAV.CFG"}, {}, "C:VIRADAV.CFG"},
      {"empty entries skipped", ";;C:\\CFG;", {"C:\\CFG\\VIRADAV.CFG"}, {}, "C:\\CFG\\VIRADAV.CFG"},
      {"a directory of that name is no file", "C:\\D;C:\\CFG",
       {"C:\\CFG\\VIRADAV.CFG"}, {"VIRADAV.CFG", "C:\\D\\VIRADAV.CFG"}, "C:\\CFG\\VIRADAV.CFG"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Drive.Files.clear();
    Boxes.clear();
    Cfg.SettingsFileName = SettingsBaseName;
    Run = RunValues{};
    Drive.Path = c.path;
    for (const std::string& name : c.files) PutFile(name, Bytes(EncodeSettings(Sample())));
    for (const std::string& name : c.dirs) Drive.Files[name].Attr = DosAttr::Directory;
    Cfg.LoadSettings();
    EXPECT_TRUE(Boxes.empty());
    EXPECT_EQ(Cfg.SettingsFileName, c.found);
    EXPECT_EQ(Run.IoBase, 0x0318);

    Run.IoBase = 0x0338;
    Cfg.SaveOptions();
    EXPECT_EQ(Drive.Files[c.found].Bytes[0], 0x38);  // written back where it was found
  }
}

TEST_F(SettingsFixture, WithoutAFileSaveCreatesOneInTheCurrentDirectory) {
  EscapeErrors(1);
  Cfg.LoadSettings();
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Run.IoBase, 0x300);
  EXPECT_TRUE(Run.ModifyAllowed);
  EXPECT_EQ(Run.DefaultFileName, "*.COM");

  Cfg.SaveOptions();
  ASSERT_EQ(Boxes.size(), 1u);
  SettingsRecord expected{};
  expected[0] = 0x00;
  expected[1] = 0x03;  // 0x300
  expected[86] = 1;    // target 0, empty default name: the record in memory began at 0
  EXPECT_EQ(Drive.Files["VIRADAV.CFG"].Bytes, Bytes(expected));
}

TEST_F(SettingsFixture, ModifyAllowedIsTakenOverAndOnlyOneAllows) {
  for (uint8_t stored : {0, 1, 2, 255}) {
    SCOPED_TRACE(int(stored));
    Settings s = Sample();
    s.ModifyAllowed = stored;
    PutFile("VIRADAV.CFG", Bytes(EncodeSettings(s)));
    Run.ModifyAllowed = stored == 0 || stored > 1;  // the opposite of the expected value
    Cfg.LoadSettings();
    EXPECT_EQ(Run.ModifyAllowed, stored == 1);
  }
}

TEST_F(SettingsFixture, LengthByteOf200LoadsAClampedName) {
  SettingsRecord r = EncodeSettings(Sample());
  r[6] = 200;
  for (size_t i = 7; i < 86; ++i) r[i] = 'Q';
  r[86] = 1;
  std::vector<uint8_t> bytes = Bytes(r);
  bytes.resize(300, 'Z');  // what lies beyond the record must not be reached
  PutFile("VIRADAV.CFG", bytes);
  Cfg.LoadSettings();
  EXPECT_TRUE(Boxes.empty());
  EXPECT_EQ(Run.DefaultFileName, std::string(79, 'Q'));
  EXPECT_TRUE(Run.ModifyAllowed);
}

TEST_F(SettingsFixture, SaveFailuresAreReportedAndTheRecordKeepsItsValues) {
  struct Case {
    const char* what;
    uint16_t FakeDos::*fault;
    uint16_t code;
    std::string box;
    bool fileWritten;
  };
  const Case cases[] = {
      {"create", &FakeDos::FailRewrite, DosCode::AccessDenied,
       " Fehler beim \x99" "ffnen von  VIRADAV.CFG (5). Abbruch mit <ESC> ", false},
      {"write", &FakeDos::FailWrite, DosCode::DiskWrite,
       " Schreibfehler  VIRADAV.CFG (101). Abbruch mit <ESC> ", false},
      {"close", &FakeDos::FailClose, DosCode::DeviceFault,
       " Fehler beim Schlie\xE1" "en von  VIRADAV.CFG (162). Abbruch mit <ESC> ", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Drive.Files.clear();
    Boxes.clear();
    Cfg.Record = Sample();
    Run.IoBase = 0x0348;
    Run.ModifyAllowed = false;
    Drive.*c.fault = c.code;
    EscapeErrors(1);
    Cfg.SaveOptions();
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_THAT(Boxes[0], HasSubstr(c.box));
    EXPECT_TRUE(Run.AbortFlag);
    EXPECT_EQ(Run.LastIOError, c.code);
    Settings expected = Sample();
    expected.IoBase = 0x0348;
    expected.ModifyAllowed = 0;
    EXPECT_EQ(Cfg.Record, expected);
    const auto it = Drive.Files.find("VIRADAV.CFG");
    EXPECT_EQ(it != Drive.Files.end() && it->second.Bytes == Bytes(EncodeSettings(expected)),
              c.fileWritten);
  }
}

TEST_F(SettingsFixture, DataModifyAsksAndToggles) {
  struct Case {
    bool allowed;
    const char* key;
    std::string question;
    bool after;
    bool abort;
  };
  const std::string lock = " Modify m\x94glich. SPERREN?  Ja/Nein ";
  const std::string unlock = " Modify gesperrt. ERLAUBEN?  Ja/Nein ";
  const Case cases[] = {
      {true, "J", lock, false, false},
      {true, "N", lock, true, false},
      {true, "\x1B", lock, true, true},
      {false, "j", unlock, true, false},
      {false, "n", unlock, false, false},
      {false, "\x1B", unlock, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.allowed ? "allowed, " : "locked, ") + "key " + c.key);
    Boxes.clear();
    Run.ModifyAllowed = c.allowed;
    Run.AbortFlag = true;  // cleared by the command itself
    Keys.Type(c.key);
    ToggleDataModify(Run, Msg);
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_THAT(Boxes[0], HasSubstr(c.question));
    EXPECT_EQ(Run.ModifyAllowed, c.after);
    EXPECT_EQ(Run.AbortFlag, c.abort);
  }
}

}  // namespace
}  // namespace viradav
