/*
 * Exercises the settings record on its way from an 87-byte file into the running program and back.
 * LoadSettings looks in the current directory and then along PATH, keeps the record as read, and
 * hands its values to the shared run values, replacing a target or IO base it does not accept.
 * SaveOptions puts the run's IO base and modify flag into that record and writes it under the name
 * the load found. Most tests use a drive in memory and a scripted keyboard, so keys must be queued
 * before the call that reads them; one test uses real host folders.
 */
#include "app/settings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/run_values.h"
#include "platform/files/dos_posix.h"
#include "platform/headless/dos_memory.h"
#include "platform/headless/headless.h"
#include "platform/interfaces/dos.h"
#include "platform/terminal/pc_video.h"
#include "support/screen_stack.h"
#include "support/screen_text.h"
#include "support/temp_folder.h"
#include "tui/messages.h"

namespace viradav {
namespace {

using ::testing::HasSubstr;

// Built from the whole range, so zero bytes in the record are kept and the result can serve as
// file content or be compared with it.
std::string Bytes(const SettingsRecord& r) { return {r.begin(), r.end()}; }

// Pads to at least three digits, so 0x60 becomes "060". The callers pass 16-bit values, at most
// four digits, which fit the buffer.
std::string HexText(unsigned v) {
  char text[8];
  std::snprintf(text, sizeof text, "%03X", v);
  return text;
}

// The IO base, target and file name differ from what a fresh run holds, so a value that was not
// taken over shows up. The target is one the catalogue accepts, which the load tests rely on.
Settings Sample() {
  return Settings{.IoBase = 0x0318,
                  .DeviceIndex = 3,
                  .VppIndex = 1,
                  .MemoryKind = 1,
                  .ModeIndex = 2,
                  .DefaultFileName = "C:\\DATA\\*.HEX",
                  .ModifyAllowed = 1};
}

// ---- Loading and saving through the program's message boxes ----

struct SettingsFixture : testing::ScreenStack<::testing::Test> {
  // Drive, Msg and Cfg must stay in this order: members are built as declared, and each later one
  // is handed the earlier ones.
  DosMemory Drive;
  Messages Msg{Win, In, Drive, Run};
  SettingsFile Cfg{Drive, Msg, Run};
  std::vector<std::string> Boxes;  // the box row each time a box waits for a key

  // The hook runs before a key is read and stores the middle screen row without looking for a
  // frame. An empty Boxes therefore means that no key was read at all, and one entry means one
  // wait for a key.
  void SetUp() override {
    StartScreen();
    Keys.BeforeRead = [this] {
      Boxes.push_back(testing::RowText(Screen, Screen.Visible().Rows / 2));
    };
  }
  // Sees only the drive as it is at the end. A table test that calls Restart has already replaced
  // the drives of its earlier cases, so it has to check their open files itself.
  void TearDown() override {
    EXPECT_EQ(Keys.ReadsPastEnd, 0u) << "a box waited for a key the test did not give";
    EXPECT_EQ(Drive.OpenFiles(), 0u) << "a file was left open";
  }
  // A fresh drive, run and record for the next case of a table.
  void Restart() {
    // Assigns into the existing objects, so Msg and Cfg, which were built on them, go on working
    // with the fresh state. The keyboard is not reset: a key left unread by one case would reach
    // the next.
    Drive = DosMemory();
    Run = RunValues{};
    Cfg.Record = Settings{};
    // A load changes this name to the place where it found the file; without the reset, a later
    // save could go to the previous case's path.
    Cfg.SettingsFileName = SettingsBaseName;
    Boxes.clear();
  }
  // Queues the keys ahead of the call under test, one Escape for each error box that is expected.
  void EscapeErrors(int n) {
    for (int i = 0; i < n; ++i) Keys.Type("\x1B");
  }
  // Also replaces a file already there, which the modify flag test relies on. A failed assertion
  // here leaves only this helper, not the calling test.
  void PutFile(const std::string& name, const std::string& bytes, uint8_t attr = DosAttr::Archive) {
    ASSERT_TRUE(Drive.AddFile(name, bytes, attr)) << name;
  }
  // The marker text keeps a missing file apart from an empty one, which gives an empty string.
  std::string FileBytes(const std::string& name) { return Drive.Contents(name).value_or("<none>"); }
  // AbortFlag and LastIOError are left out on purpose: an error box or a failed call may change
  // them although no setting was taken over. A further run value filled from the record would have
  // to be added here.
  static bool SameRun(const RunValues& a, const RunValues& b) {
    return a.IoBase == b.IoBase && a.ModifyAllowed == b.ModifyAllowed &&
           a.DefaultFileName == b.DefaultFileName && a.MemoryKind == b.MemoryKind &&
           a.DeviceIndex == b.DeviceIndex && a.VppIndex == b.VppIndex &&
           a.ModeIndex == b.ModeIndex && a.FillByte == b.FillByte;
  }
};

TEST_F(SettingsFixture, LoadTakesEveryValueOver) {
  PutFile("C:\\VIRADAV.CFG", Bytes(EncodeSettings(Sample())));
  // The record has no fill byte, so the value set here must survive the load.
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

// A default target is taken over only when the catalogue knows it as one: a row of the
// record's memory kind, a mode the row uses, a voltage of the table. Any other record
// starts the run with no target (the record itself stays as read).
TEST_F(SettingsFixture, LoadTakesOverOnlyATargetTheCatalogueKnows) {
  struct Case {
    const char* What;
    uint8_t Kind, Device, Vpp, Mode;
    bool Taken;
  };
  // The four numbers are judged together. Kind 2 and row 3 each occur in an accepted case, but row
  // 3 is an EPROM, so the pair is refused and voltage and mode are dropped with it.
  const Case cases[] = {
      {"EPROM 2764, Fast 25/3, 12,5 V", 1, 3, 1, 1, true},
      {"EEPROM 2864", 2, 15, 1, 1, true},
      {"Controller 8751, Intel Quick, 12,7 V", 3, 12, 2, 1, true},
      {"the 2764 row as an EEPROM", 2, 3, 1, 1, false},
      {"the 28C64 row as an EPROM", 1, 17, 1, 1, false},
      {"the 8751 row as an EPROM", 1, 12, 2, 1, false},
      {"the 2716 row as a controller", 3, 1, 5, 1, false},
      {"a kind outside the table", 9, 3, 1, 1, false},
      {"a row outside the catalogue", 1, 40, 1, 1, false},
      {"a mode the 2716 does not use", 1, 1, 5, 3, false},
      {"a voltage outside the table", 1, 3, 9, 1, false},
      {"no mode", 1, 3, 1, 0, false},
      {"nothing chosen", 0, 0, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    Restart();
    Settings s = Sample();
    s.MemoryKind = c.Kind;
    s.DeviceIndex = c.Device;
    s.VppIndex = c.Vpp;
    s.ModeIndex = c.Mode;
    PutFile("C:\\VIRADAV.CFG", Bytes(EncodeSettings(s)));
    Cfg.LoadSettings();
    EXPECT_TRUE(Boxes.empty());
    // The record keeps even a refused target; only the run values are set to zero.
    EXPECT_EQ(Cfg.Record, s);
    EXPECT_EQ(Run.MemoryKind, c.Taken ? c.Kind : 0);
    EXPECT_EQ(Run.DeviceIndex, c.Taken ? c.Device : 0);
    EXPECT_EQ(Run.VppIndex, c.Taken ? c.Vpp : 0);
    EXPECT_EQ(Run.ModeIndex, c.Taken ? c.Mode : 0);
    // The rest is taken over all the same.
    EXPECT_EQ(Run.IoBase, 0x0318);
    EXPECT_EQ(Run.DefaultFileName, "C:\\DATA\\*.HEX");
  }
}

// An IO base whose eight ports touch the PC's own (the ones IO - Adresse refuses) is
// never used: the run starts on 300h after the dialog's box, error 27. Every other base
// is taken over without a word, the named ones (COM, LPT) included.
TEST_F(SettingsFixture, LoadRefusesAnIoBaseOnThePcsOwnPorts) {
  struct Case {
    uint16_t Stored;
    bool Refused;
  };
  // A base is judged by all eight ports from it upwards. 3ACh covers 3ACh to 3B3h and is refused
  // for reaching 3B0h, while 1E8h ends at 1EFh, just below 1F0h, and is accepted. 3F0h ends at
  // 3F7h, so 3F8h is free to use.
  const Case cases[] = {
      {0x060, true},  {0x000, true},  {0x0F8, true},  {0x1F0, true},  {0x1F8, true},
      {0x210, true},  {0x3B0, true},  {0x3B8, true},  {0x3D0, true},  {0x3D8, true},
      {0x3F0, true},  {0x3AC, true},  {0x1EC, true},  // unaligned, reaching into 3B0 and 1F0
      {0x300, false}, {0x318, false}, {0x280, false}, {0x3F8, false}, {0x378, false},
      {0x2F8, false}, {0x200, false}, {0x218, false}, {0x1E8, false}, {0x100, false},
  };
  const std::string refused = "IO von System belegt. Abbruch mit <ESC>";
  for (const Case& c : cases) {
    SCOPED_TRACE(HexText(c.Stored));
    Restart();
    Settings s = Sample();
    s.IoBase = c.Stored;
    PutFile("C:\\VIRADAV.CFG", Bytes(EncodeSettings(s)));
    // Only a refused base opens a box. An Escape queued for an accepted one would stay in the
    // keyboard and answer a box of a later case.
    if (c.Refused) EscapeErrors(1);
    Cfg.LoadSettings();
    EXPECT_EQ(Run.IoBase, c.Refused ? 0x300 : c.Stored);
    // The replacement base goes to the run alone; the record still holds the stored one until a
    // save copies the run's base into it.
    EXPECT_EQ(Cfg.Record.IoBase, c.Stored);
    if (c.Refused) {
      ASSERT_EQ(Boxes.size(), 1u);
      EXPECT_THAT(Boxes[0], HasSubstr(refused));
    } else {
      EXPECT_TRUE(Boxes.empty());
    }
    EXPECT_EQ(Run.DeviceIndex, 3);  // the rest is taken over
  }
}

TEST_F(SettingsFixture, UnreadableFileGivesError32AndChangesNothing) {
  struct Case {
    const char* what;
    int size;  // bytes of the file; -1 none
    DosCall fault;
    uint16_t code;  // 0 no fault
  };
  // The sizes are cut from a valid record, so 86 bytes lack just the final modify flag and still
  // count as unreadable. Where the code is 0, no fault is set and the named call has no effect.
  const Case cases[] = {
      {"no file", -1, DosCall::Open, 0},
      {"empty file", 0, DosCall::Open, 0},
      {"one byte", 1, DosCall::Open, 0},
      {"86 bytes", 86, DosCall::Open, 0},
      {"open refused", 87, DosCall::Open, DosCode::AccessDenied},
      {"read failing", 87, DosCall::Read, DosCode::DiskRead},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Restart();
    if (c.size >= 0) PutFile("C:\\VIRADAV.CFG", Bytes(EncodeSettings(Sample())).substr(0, c.size));
    if (c.code != 0) Drive.FailCall(c.fault, 1, DosFailMode::Once, c.code);
    EscapeErrors(1);
    Cfg.LoadSettings();
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_THAT(Boxes[0], HasSubstr(" Konfiguration nicht geladen. Abbruch mit <ESC> "));
    EXPECT_TRUE(Run.AbortFlag);
    // Together with the next check this shows that a load is all or nothing: no value of a short
    // or failing file reaches the run or the record.
    EXPECT_TRUE(SameRun(Run, RunValues{}));
    EXPECT_EQ(Cfg.Record, Settings{});
  }
}

TEST_F(SettingsFixture, LongFileIsReadFromItsFirst87Bytes) {
  Settings second;
  second.IoBase = 0x0200;
  // The file has 87 + 87 + 1 = 175 bytes. The second record has another IO base, so reading from
  // the wrong end or offset would be noticed.
  PutFile("C:\\VIRADAV.CFG",
          Bytes(EncodeSettings(Sample())) + Bytes(EncodeSettings(second)) + "\x77");
  Cfg.LoadSettings();
  EXPECT_TRUE(Boxes.empty());
  EXPECT_EQ(Cfg.Record, Sample());
  EXPECT_EQ(Run.IoBase, 0x0318);
}

TEST_F(SettingsFixture, CurrentDirectoryWinsOverPathAndIsWrittenBack) {
  Drive.SetEnv("PATH", "C:\\BIN");
  Settings inPath = Sample();
  inPath.IoBase = 0x0280;
  const std::string pathBytes = Bytes(EncodeSettings(inPath));
  PutFile("C:\\BIN\\VIRADAV.CFG", pathBytes);
  PutFile("C:\\WORK\\VIRADAV.CFG", Bytes(EncodeSettings(Sample())));
  // Both files exist by now, so the load has a real choice between the current directory and the
  // PATH entry.
  ASSERT_EQ(Drive.ChDir("C:\\WORK"), 0);

  Cfg.LoadSettings();
  // A file in the current directory is kept under its bare name, without a folder, and the save
  // below resolves that name again.
  EXPECT_EQ(Cfg.SettingsFileName, "VIRADAV.CFG");
  EXPECT_EQ(Run.IoBase, 0x0318);

  // Changing only the run value shows that SaveOptions fetches the base from the run, while the
  // rest of the expected record is what was loaded.
  Run.IoBase = 0x0330;
  Cfg.SaveOptions();
  EXPECT_TRUE(Boxes.empty());
  Settings expected = Sample();
  expected.IoBase = 0x0330;
  EXPECT_EQ(FileBytes("C:\\WORK\\VIRADAV.CFG"), Bytes(EncodeSettings(expected)));
  EXPECT_EQ(FileBytes("C:\\BIN\\VIRADAV.CFG"), pathBytes);
}

TEST_F(SettingsFixture, PathEntriesAreSearchedInOrder) {
  struct Case {
    const char* what;
    std::string path;
    std::vector<std::string> files;   // settings files on the drive
    std::vector<std::string> others;  // directories, or a volume label where noted
    std::string found;                // "" for none
  };
  // The expected name also fixes how folder and file are joined: an entry with a final backslash
  // must not get a second one. The "C:" case finds nothing because the current directory is
  // C:\WORK while the file is in the root.
  const Case cases[] = {
      {"second entry", "C:\\NONE;C:\\CFG", {"C:\\CFG\\VIRADAV.CFG"}, {}, "C:\\CFG\\VIRADAV.CFG"},
      {"first of two",
       "C:\\A;C:\\B",
       {"C:\\A\\VIRADAV.CFG", "C:\\B\\VIRADAV.CFG"},
       {},
       "C:\\A\\VIRADAV.CFG"},
      {"entry ending in a backslash",
       "C:\\CFG\\",
       {"C:\\CFG\\VIRADAV.CFG"},
       {},
       "C:\\CFG\\VIRADAV.CFG"},
      {"root entry", "C:\\", {"C:\\VIRADAV.CFG"}, {}, "C:\\VIRADAV.CFG"},
      // "C:" names the current directory of C:, not the root.
      {"entry ending in a colon", "C:", {"C:\\VIRADAV.CFG"}, {}, ""},
      {"empty entries and other drives skipped",
       ";D:\\CFG;;C:\\CFG;",
       {"C:\\CFG\\VIRADAV.CFG"},
       {},
       "C:\\CFG\\VIRADAV.CFG"},
      {"a directory of that name is no file",
       "C:\\D;C:\\CFG",
       {"C:\\CFG\\VIRADAV.CFG"},
       {"C:\\WORK\\VIRADAV.CFG", "C:\\D\\VIRADAV.CFG"},
       "C:\\CFG\\VIRADAV.CFG"},
      {"no PATH", "", {"C:\\CFG\\VIRADAV.CFG"}, {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Restart();
    ASSERT_TRUE(Drive.AddDir("C:\\WORK"));
    // Unless a case puts something there, the current directory is empty, so the search has to go
    // on to PATH.
    ASSERT_EQ(Drive.ChDir("C:\\WORK"), 0);
    Drive.SetEnv("PATH", c.path);
    for (const std::string& name : c.files) PutFile(name, Bytes(EncodeSettings(Sample())));
    for (const std::string& name : c.others) ASSERT_TRUE(Drive.AddDir(name));
    if (c.found.empty()) EscapeErrors(1);
    Cfg.LoadSettings();
    if (c.found.empty()) {
      EXPECT_EQ(Boxes.size(), 1u);
      // With nothing found, the base is still the one a fresh run starts with.
      EXPECT_EQ(Run.IoBase, 0x300);
      continue;
    }
    EXPECT_TRUE(Boxes.empty());
    EXPECT_EQ(Cfg.SettingsFileName, c.found);
    EXPECT_EQ(Run.IoBase, 0x0318);

    Run.IoBase = 0x0338;
    Cfg.SaveOptions();
    // 0x0338 is stored low byte first, as 38 03, at the start of the record.
    EXPECT_EQ(FileBytes(c.found).substr(0, 2), "\x38\x03");  // written back where found
  }
}

TEST_F(SettingsFixture, VolumeLabelOfThatNameIsNoFile) {
  // Name and content are those of a good file; only the attribute makes the search pass it over.
  PutFile("C:\\VIRADAV.CFG", Bytes(EncodeSettings(Sample())), DosAttr::VolumeId);
  EscapeErrors(1);
  Cfg.LoadSettings();
  EXPECT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Run.IoBase, 0x300);
}

TEST_F(SettingsFixture, WithoutAFileSaveCreatesOneInTheCurrentDirectory) {
  ASSERT_TRUE(Drive.AddDir("C:\\WORK"));
  ASSERT_EQ(Drive.ChDir("C:\\WORK"), 0);
  EscapeErrors(1);
  Cfg.LoadSettings();
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Run.IoBase, 0x300);
  EXPECT_TRUE(Run.ModifyAllowed);
  EXPECT_EQ(Run.DefaultFileName, "*.COM");

  // Saves the record in memory, not a full copy of the run. The run's name is "*.COM", yet the
  // file gets an empty name, because only the IO base and the modify flag are fetched from the
  // run.
  Cfg.SaveOptions();
  // The count still includes the box of the failed load, so the save itself showed none.
  ASSERT_EQ(Boxes.size(), 1u);
  SettingsRecord expected{};
  expected[0] = 0x00;
  expected[1] = 0x03;  // 0x300
  expected[86] = 1;    // target 0, empty default name: the record in memory began at 0
  EXPECT_EQ(FileBytes("C:\\WORK\\VIRADAV.CFG"), Bytes(expected));

  // The next start takes the empty default name over.
  Run = RunValues{};
  Cfg.LoadSettings();
  EXPECT_EQ(Run.DefaultFileName, "");
}

TEST_F(SettingsFixture, ModifyAllowedIsTakenOverAndOnlyOneAllows) {
  for (uint8_t stored : {0, 1, 2, 255}) {
    SCOPED_TRACE(int(stored));
    Settings s = Sample();
    s.ModifyAllowed = stored;
    PutFile("C:\\VIRADAV.CFG", Bytes(EncodeSettings(s)));
    // Starting from the opposite value proves that the load sets the flag both ways: for 2 it
    // starts as true and must become false, for 1 it starts as false and must become true.
    Run.ModifyAllowed = stored != 1;  // the opposite of the expected value
    Cfg.LoadSettings();
    EXPECT_EQ(Run.ModifyAllowed, stored == 1);
  }
}

TEST_F(SettingsFixture, LengthByteOf200LoadsAClampedName) {
  SettingsRecord r = EncodeSettings(Sample());
  // Byte 6 is the length of the name and bytes 7 to 85 are its 79 characters. A length of 200 must
  // be cut to 79, and byte 86 must still be read as the modify flag.
  r[6] = 200;
  for (size_t i = 7; i < 86; ++i) r[i] = 'Q';
  r[86] = 1;
  // What lies beyond the record must not be reached.
  PutFile("C:\\VIRADAV.CFG", Bytes(r) + std::string(200, 'Z'));
  Cfg.LoadSettings();
  EXPECT_TRUE(Boxes.empty());
  EXPECT_EQ(Run.DefaultFileName, std::string(79, 'Q'));
  EXPECT_TRUE(Run.ModifyAllowed);
}

TEST_F(SettingsFixture, SaveFailuresAreReportedAndKeepTheOldFile) {
  // The old file holds other settings; every failure up to the replace leaves it whole.
  Settings old = Sample();
  old.DefaultFileName = "OLD.BIN";
  const std::string oldBytes = Bytes(EncodeSettings(old));
  struct Case {
    const char* what;
    DosCall call;
    unsigned nth;
    uint16_t code;
    std::string box;
    bool replaced;  // the new record is under the name
  };
  // The cases follow the order of a save: open a new file, write, close it, rename it over the old
  // one, close again. The number in the box is the code of the failing call. Some texts are split
  // because a hex escape takes in all hex digits after it, so "\x99" followed directly by "ff"
  // would be read as one longer escape.
  const Case cases[] = {
      {"create", DosCall::Open, 1, DosCode::TooManyOpenFiles,
       " Fehler beim \x99"
       "ffnen von  VIRADAV.CFG (4). Abbruch mit <ESC> ",
       false},
      {"write", DosCall::Write, 1, DosCode::DiskWrite,
       " Schreibfehler  VIRADAV.CFG (101). Abbruch mit <ESC> ", false},
      {"commit", DosCall::Close, 1, DosCode::DiskWrite,
       " Fehler beim Schlie\xE1"
       "en von  VIRADAV.CFG (101). Abbruch mit <ESC> ",
       false},
      {"replace", DosCall::Rename, 1, DosCode::AccessDenied,
       " Fehler beim \x99"
       "ffnen von  VIRADAV.CFG (5). Abbruch mit <ESC> ",
       false},
      // Once the new file is in place, a failing close is still reported.
      {"close", DosCall::Close, 2, DosCode::InvalidHandle,
       " Fehler beim Schlie\xE1"
       "en von  VIRADAV.CFG (6). Abbruch mit <ESC> ",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Restart();
    PutFile("C:\\VIRADAV.CFG", oldBytes);
    // The record is set without a load, so the save uses the plain default name.
    Cfg.Record = Sample();
    Run.IoBase = 0x0348;
    Run.ModifyAllowed = false;
    Drive.FailCall(c.call, c.nth, DosFailMode::Once, c.code);
    EscapeErrors(1);
    Cfg.SaveOptions();
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_THAT(Boxes[0], HasSubstr(c.box));
    EXPECT_TRUE(Run.AbortFlag);
    EXPECT_EQ(Run.LastIOError, c.code);
    Settings expected = Sample();
    expected.IoBase = 0x0348;
    expected.ModifyAllowed = 0;
    // The record in memory takes the run's values even when the file could not be written.
    EXPECT_EQ(Cfg.Record, expected);
    EXPECT_EQ(FileBytes("C:\\VIRADAV.CFG"),
              c.replaced ? Bytes(EncodeSettings(expected)) : oldBytes);
    EXPECT_EQ(Drive.OpenFiles(), 0u);
    // A failed save must also clear up after itself: none of the spare names from $$N to $$Z may
    // remain.
    for (char letter = 'N'; letter <= 'Z'; ++letter) {
      EXPECT_FALSE(Drive.Exists(std::string("C:\\VIRADAV.$$") + letter)) << letter;
    }
  }
}

TEST_F(SettingsFixture, SaveReplacesTheFileInOneStep) {
  PutFile("C:\\VIRADAV.CFG", Bytes(EncodeSettings(Settings{})));
  // A spare left by a program killed while saving is removed; one that a running
  // program holds stays.
  PutFile("C:\\VIRADAV.$$N", "left over");
  PutFile("C:\\VIRADAV.$$O", "held");
  // Keeping the file open marks it as in use, so the save must leave it alone and work under
  // another spare name.
  DosFile held = Drive.OpenExclusive("C:\\VIRADAV.$$O", 1, false);
  ASSERT_EQ(Drive.IOResult(), 0);
  Cfg.Record = Sample();
  Run.IoBase = 0x0318;
  Run.ModifyAllowed = true;
  // Taken just before the save, so that the later comparison counts only the renames the save
  // makes.
  const unsigned renames = Drive.Calls(DosCall::Rename);
  Cfg.SaveOptions();
  EXPECT_TRUE(Boxes.empty());
  EXPECT_EQ(FileBytes("C:\\VIRADAV.CFG"), Bytes(EncodeSettings(Sample())));
  EXPECT_EQ(Drive.Calls(DosCall::Rename), renames + 1);  // the one Replace
  EXPECT_EQ(FileBytes("C:\\VIRADAV.$$O"), "held");
  // Covers both the old leftover under $$N and whichever spare name the save used for its new
  // file.
  for (char letter = 'N'; letter <= 'Z'; ++letter) {
    if (letter == 'O') continue;
    EXPECT_FALSE(Drive.Exists(std::string("C:\\VIRADAV.$$") + letter)) << letter;
  }
  // Must come before TearDown, which reports a file that is still open.
  Drive.Close(held);
}

TEST_F(SettingsFixture, WhereNoNewFileCanBeMadeTheFileIsRewrittenInPlace) {
  PutFile("C:\\VIRADAV.CFG", Bytes(EncodeSettings(Settings{})));
  Cfg.Record = Sample();
  Run.IoBase = 0x0318;
  Run.ModifyAllowed = true;
  // The code decides what happens next: access denied on the first open makes the save fall back
  // to rewriting the old file, whereas too many open files, in the failure table, is reported and
  // leaves it alone.
  Drive.FailCall(DosCall::Open, 1, DosFailMode::Once, DosCode::AccessDenied);
  const unsigned renames = Drive.Calls(DosCall::Rename);
  Cfg.SaveOptions();
  EXPECT_TRUE(Boxes.empty());
  EXPECT_EQ(FileBytes("C:\\VIRADAV.CFG"), Bytes(EncodeSettings(Sample())));
  // No rename means the record went straight into the existing file rather than through a spare
  // one.
  EXPECT_EQ(Drive.Calls(DosCall::Rename), renames);
}

// Builds its own screen, input and message objects because the fixture's are tied to the drive in
// memory.
TEST(SettingsOnTheHost, AFileOnThePathOutsideTheFolderIsSavedBackInPlace) {
  // There the drive makes no new files, so the record is rewritten where it is.
  testing::TempFolder temp;
  // The two folders are siblings, so the settings file lies outside the drive's root and can be
  // reached only through the host path given to the drive.
  const std::filesystem::path root = temp.Path / "drive", outside = temp.Path / "etc";
  std::filesystem::create_directories(root);
  std::filesystem::create_directories(outside);
  Settings record = Sample();
  const std::string oldBytes = Bytes(EncodeSettings(record));
  std::ofstream(outside / "viradav.cfg", std::ios::binary) << oldBytes;
  DosPosix drive(root.string(), {.HostPath = outside.string()});
  PcVideo screen;
  Video vid{screen};
  Windows win{vid};
  ScriptedKeyboard keys;
  RecordingSpeaker speaker;
  RunValues run;
  Input in{vid, win, keys, speaker, run};
  Messages msg{win, in, drive, run};
  SettingsFile cfg{drive, msg, run};
  // The screen and then the windows are set up before the load, which may need to show a message
  // box.
  vid.InitScreen();
  win.InitWindows();
  cfg.LoadSettings();
  // The expected folder is in canonical form, so a temporary folder reached through a symbolic
  // link still compares equal. The file is lower case on the host but appears under its upper-case
  // DOS name.
  ASSERT_EQ(cfg.SettingsFileName, std::filesystem::canonical(outside).string() + "\\VIRADAV.CFG");
  run.IoBase = 0x318;
  cfg.SaveOptions();
  EXPECT_EQ(keys.ReadsPastEnd, 0u);  // no box
  std::ifstream file(outside / "viradav.cfg", std::ios::binary);
  const std::string now(std::istreambuf_iterator<char>(file), {});
  record.IoBase = 0x318;
  EXPECT_EQ(now, Bytes(EncodeSettings(record)));
  // A single entry in the folder shows that no spare file was left beside the settings file.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(outside), {}), 1);
}

TEST_F(SettingsFixture, DataModifyAsksAndToggles) {
  struct Case {
    bool allowed;
    const char* key;
    std::string question;
    bool after;
    bool abort;
  };
  // No split is needed after "\x94" here, because the g that follows is not a hex digit and ends
  // the escape.
  const std::string lock = " Modify m\x94glich. SPERREN?  Ja/Nein ";
  const std::string unlock = " Modify gesperrt. ERLAUBEN?  Ja/Nein ";
  // J flips the flag and N keeps it, both without an abort; Escape keeps it too but sets the abort
  // flag. Capital and small letters are both tried.
  const Case cases[] = {
      {true, "J", lock, false, false},    {true, "N", lock, true, false},
      {true, "\x1B", lock, true, true},   {false, "j", unlock, true, false},
      {false, "n", unlock, false, false}, {false, "\x1B", unlock, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.allowed ? "allowed, " : "locked, ") + "key " + c.key);
    Boxes.clear();
    Run.ModifyAllowed = c.allowed;
    // Starting from true makes the cases that expect false meaningful: they pass only if the
    // command resets the flag before asking.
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
