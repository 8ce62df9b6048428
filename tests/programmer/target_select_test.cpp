#include "programmer/screen/target_select.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/settings.h"
#include "platform/headless/dos_memory.h"
#include "platform/headless/headless.h"
#include "platform/terminal/pc_video.h"
#include "sim/sim_card.h"
#include "support/key_script.h"
#include "support/screen_text.h"
#include "support/settings_file.h"

namespace viradav {
namespace {

using testing::RowText;
using testing::Snapshot;

constexpr uint8_t ScanUp = 0x48, ScanDown = 0x50, ScanF4 = 0x3E;

// Code page 437 texts the tests look for.
const std::string BadVppQuestion = "Wahl unzul\x84ssig. VERWENDEN?";
const std::string NoTarget = "kein Target ausgew\x84hlt";

std::string ModeLine(const std::string& name, const std::string& pulse) {
  return name + "  " + pulse + " ";
}

// A whole program on headless backends, started with a settings file holding the
// given default target, and a record of the screen at every key read.
struct TargetTest : ::testing::Test {
  PcVideo screen;
  ScriptedKeyboard keyboard;
  RecordingSpeaker speaker;
  VirtualClock clock;
  SimCard card{clock};  // the card a start without a hardware description finds
  DosMemory dos;
  std::unique_ptr<Application> app;
  std::vector<std::vector<std::string>> frames;  // the 25 rows, one entry per key read

  void SetUp() override {
    keyboard.BeforeRead = [this] {
      testing::StopAtScriptEnd(keyboard);
      std::vector<std::string> rows;
      for (int r = 1; r <= 25; ++r) rows.push_back(RowText(screen, r));
      frames.push_back(rows);
    };
  }

  void Start(uint8_t kind, uint8_t device, uint8_t vpp, uint8_t mode) {
    dos.AddFile("C:\\VIRADAV.CFG",
                testing::SettingsFileBytes(testing::StartSettings(kind, device, vpp, mode)));
    app = std::make_unique<Application>(Platform{screen, keyboard, speaker, clock, dos, card});
    ASSERT_TRUE(app->StartUp());
    frames.clear();
  }
  void StartWithoutTarget() { Start(0, 0, 0, 0); }
  // A target in the run that the settings would not give (start-up takes over only
  // targets the catalogue knows): the selection must still cope with it.
  void StartWithRunTarget(uint8_t kind, uint8_t device, uint8_t vpp, uint8_t mode) {
    StartWithoutTarget();
    app->Shared.MemoryKind = kind;
    app->Shared.DeviceIndex = device;
    app->Shared.VppIndex = vpp;
    app->Shared.ModeIndex = mode;
    app->Targets.ShowTarget();
  }

  void Enter() { keyboard.Type("\r"); }
  void Esc() { keyboard.Type("\x1B"); }
  void Down(int n = 1) {
    for (int k = 0; k < n; ++k) keyboard.PressExt(ScanDown);
  }
  void Up(int n = 1) {
    for (int k = 0; k < n; ++k) keyboard.PressExt(ScanUp);
  }

  // Runs a command on the scripted keys; every key must be used, and no more.
  template <typename F>
  void Run(F command) {
    testing::RunOnScript(keyboard, command);
  }
  void DeviceSelect() {
    Run([this] { app->Targets.DeviceSelect(); });
  }
  void DeviceList() {
    Run([this] { app->Targets.DeviceList(); });
  }

  Target Chosen() const { return TargetOf(app->Shared); }

  // Key reads at which `text` stood at (col, row).
  int ReadsShowing(int row, int col, const std::string& text) const {
    int n = 0;
    for (const auto& rows : frames) n += rows[row - 1].substr(col - 1, text.size()) == text;
    return n;
  }
  // How often `text` came up at (col, row): reads showing it after a read that did not.
  int Appearances(int row, int col, const std::string& text) const {
    int n = 0;
    bool before = false;
    for (const auto& rows : frames) {
      const bool now = rows[row - 1].substr(col - 1, text.size()) == text;
      n += now && !before;
      before = now;
    }
    return n;
  }
  // How often a box with `text` came up on row 12.
  int BoxCount(const std::string& text) const {
    int n = 0;
    bool before = false;
    for (const auto& rows : frames) {
      const bool now = rows[11].find(text) != std::string::npos;
      n += now && !before;
      before = now;
    }
    return n;
  }

  std::string TargetLine() const { return RowText(screen, 22, 40, 38); }
  // The buffer byte at an address, as the store reads it back (-1 when it cannot).
  int BufferByte(int32_t address) {
    uint8_t value = 0;
    return app->Store.ReadByte(address, value) ? value : -1;
  }
  std::string RangeLine() const { return RowText(screen, 23, 3, 30); }
};

std::string Padded(const std::string& text, size_t width = 38) {
  return text + std::string(width - text.size(), ' ');
}

TEST_F(TargetTest, DeviceSelectOfA2764ShowsEachDialogAndTheTargetLines) {
  StartWithoutTarget();
  const std::string before = Snapshot(screen);
  Enter();  // Memory-Typ: EPROM
  Down(2);  // device list: 2716 -> 2764
  Enter();
  Enter();  // Vpp: the 2764's own 12,5 V
  Enter();  // Modes: the first, Fast 25/3
  DeviceSelect();

  const Target t = Chosen();
  EXPECT_EQ(t.MemoryKind, 1);
  EXPECT_EQ(t.DeviceIndex, 3);
  EXPECT_EQ(t.VppIndex, 1);
  EXPECT_EQ(t.ModeIndex, 1);
  EXPECT_EQ(TargetLine(), Padded("EPROM  2764  Fast 25/3  12,5 V"));
  EXPECT_EQ(RowText(screen, 23, 3, 26), "EPROM\xFA\xFA $000000 .. $001FFF");
  // LoadTarget ran: the working parameters of the choice, the device range on the
  // empty buffer.
  EXPECT_TRUE(app->Targets.Params.Valid);
  EXPECT_EQ(app->Targets.Params.Algorithm, 3);
  EXPECT_EQ(app->Targets.Params.Port4Code, 0x26);
  EXPECT_EQ(app->Store.CurrentBuffer.Start, 0);
  EXPECT_EQ(app->Store.CurrentBuffer.End, 0x1FFF);
  EXPECT_EQ(app->Store.SecondBuffer.End, 0x1FFF);
  EXPECT_EQ(app->Shared.FillByte, 0xFF);

  // The chooser: title centred over its interior at column 8, the three kinds below.
  ASSERT_EQ(frames.size(), 6u);
  EXPECT_EQ(frames[0][3].substr(7, 12), " Memory-Typ ");
  EXPECT_EQ(frames[0][4].substr(7, 12), " EPROM      ");
  EXPECT_EQ(frames[0][5].substr(7, 12), " EEPROM     ");
  EXPECT_EQ(frames[0][6].substr(7, 11), " Controller");
  // The device list beside it, which stays open.
  EXPECT_NE(frames[1][3].find("EPROM-Typ "), std::string::npos);
  EXPECT_EQ(frames[1][4].substr(7, 12), " EPROM      ");
  // Vpp and Modes at column 55, titles at the left; the chooser is still open.
  const std::vector<std::string>& f = frames[4];
  EXPECT_EQ(f[3].substr(54, 5), " Vpp ");
  for (int v = 0; v < 5; ++v) {
    static const char* const levels[] = {" 12,5 V ", " 12,7 V ", " 21,0 V ", " 23,0 V ",
                                         " 25,0 V "};
    EXPECT_EQ(f[4 + v].substr(54, 8), levels[v]);
  }
  EXPECT_EQ(f[13].substr(54, 7), " Modes ");
  EXPECT_EQ(f[14].substr(54, 21), ModeLine(" Fast 25/3  ", "  1 ms"));
  EXPECT_EQ(f[15].substr(54, 21), ModeLine(" Fast 15/4  ", "  1 ms"));
  EXPECT_EQ(f[16].substr(54, 21), ModeLine(" Intel Quick", "100 \xE6s"));
  EXPECT_EQ(f[17].substr(54, 21), ModeLine(" Standard   ", " 50 ms"));
  EXPECT_EQ(f[18].substr(54, 21), ModeLine(" AMD CMos   ", "  1 ms"));
  EXPECT_EQ(f[4].substr(7, 12), " EPROM      ");

  // Every dialog is gone again: only the target rows changed, and the Buffer line,
  // which follows the device range the empty buffer took.
  const std::string after = Snapshot(screen);
  EXPECT_NE(RowText(screen, 21).find("001FFF"), std::string::npos) << RowText(screen, 21);
  for (int row = 1; row <= 25; ++row) {
    if (row == 21 || row == 22 || row == 23) continue;
    EXPECT_EQ(after.substr((row - 1) * 160, 160), before.substr((row - 1) * 160, 160))
        << "row " << row;
  }
  // The menu style of the choosers is put back.
  EXPECT_EQ(app->Fields.AppMenuStyle.TitlePos, 0);
}

// Choosing each memory kind: the device's own voltage and first mode are proposed, the
// FillByte is its erased value, and only an EEPROM goes without the Modes window.
struct KindCase {
  const char* what;
  int kindDowns, deviceDowns;
  uint8_t kind, device, vpp, mode, fill;
  const char* line;
  bool modesShown;
};

TEST_F(TargetTest, EachMemoryKindChoosesItsDevicesWithTheirDefaults) {
  const KindCase cases[] = {
      {"EPROM 27020", 0, 7, 1, 8, 2, 1, 0xFF, "EPROM 27020  Intel Quick  12,7 V", true},
      {"EEPROM 2864", 1, 1, 2, 15, 1, 1, 0x00, "EEPROM  2864", false},
      {"EEPROM 28C256", 1, 4, 2, 18, 1, 1, 0x00, "EEPROM  28C256", false},
      {"Controller 8748", 2, 1, 3, 10, 3, 1, 0x00, "Controller 8748  Standard  21,0 V", true},
      {"Controller 8751", 2, 3, 3, 12, 2, 1, 0xFF, "Controller 8751  Intel Quick  12,7 V", true},
  };
  for (const KindCase& c : cases) {
    SCOPED_TRACE(c.what);
    StartWithoutTarget();
    Down(c.kindDowns);
    Enter();
    Down(c.deviceDowns);
    Enter();
    if (c.modesShown) {
      Enter();  // Vpp as proposed
      Enter();  // first mode
    }
    DeviceSelect();
    const Target t = Chosen();
    EXPECT_EQ(t.MemoryKind, c.kind);
    EXPECT_EQ(t.DeviceIndex, c.device);
    EXPECT_EQ(t.VppIndex, c.vpp);
    EXPECT_EQ(t.ModeIndex, c.mode);
    EXPECT_EQ(app->Shared.FillByte, c.fill);
    EXPECT_EQ(TargetLine(), Padded(c.line));
    EXPECT_EQ(ReadsShowing(14, 55, " Modes ") > 0, c.modesShown);
    app.reset();
  }
}

TEST_F(TargetTest, VoltageAndModeArePickedInTheirChoosers) {
  StartWithoutTarget();
  Enter();
  Down(2);
  Enter();  // 2764
  Down(2);
  Enter();  // 21,0 V
  Down(3);
  Enter();  // mode 4, Standard: permitted at 21,0 V
  DeviceSelect();
  const Target t = Chosen();
  EXPECT_EQ(t.VppIndex, 3);
  EXPECT_EQ(t.ModeIndex, 4);
  EXPECT_EQ(BoxCount(BadVppQuestion), 0);
  EXPECT_EQ(TargetLine(), Padded("EPROM  2764  Standard  21,0 V"));
  EXPECT_EQ(app->Targets.Params.Algorithm, 1);
  EXPECT_EQ(app->Targets.Params.Port4Code, 0x62);
}

TEST_F(TargetTest, A2716OffersOneModeAndAsksBeforeAVoltageItDoesNotPermit) {
  StartWithoutTarget();
  Enter();
  Enter();  // 2716, proposed at its own 25,0 V
  Down();   // wraps to 12,5 V
  Enter();
  Enter();             // Standard
  keyboard.Type("J");  // use it anyway
  DeviceSelect();
  // The single mode line, nothing below it.
  ASSERT_GE(frames.size(), 4u);
  EXPECT_EQ(frames[3][14].substr(54, 21), ModeLine(" Standard   ", " 50 ms"));
  EXPECT_EQ(frames[3][15].substr(54, 21), std::string(21, '\xC4'));  // the bottom frame
  EXPECT_EQ(frames[3][4].substr(54, 8), " 12,5 V ");
  EXPECT_EQ(BoxCount(BadVppQuestion), 1);
  const Target t = Chosen();
  EXPECT_EQ(t.DeviceIndex, 1);
  EXPECT_EQ(t.VppIndex, 1);  // yes keeps the voltage
  EXPECT_EQ(t.ModeIndex, 1);
  EXPECT_EQ(TargetLine(), Padded("EPROM  2716  Standard  12,5 V"));
}

TEST_F(TargetTest, RefusingQuestion6GoesBackToTheVoltage) {
  for (const char* refusal : {"N", "\x1B"}) {
    SCOPED_TRACE(refusal[0] == 'N' ? "no" : "Esc");
    StartWithoutTarget();
    Enter();
    Enter();  // 2716, at 25,0 V
    Down();   // 12,5 V
    Enter();
    Enter();  // Standard
    keyboard.Type(refusal);
    Up();  // back in Vpp, on 12,5 V: up wraps to 25,0 V
    Enter();
    Enter();  // Standard, permitted at 25,0 V
    DeviceSelect();
    EXPECT_EQ(BoxCount(BadVppQuestion), 1);
    // The Modes window was hidden after the refused pass and shown again.
    EXPECT_EQ(Appearances(14, 55, " Modes "), 2);
    const Target t = Chosen();
    EXPECT_EQ(t.VppIndex, 5);
    EXPECT_EQ(t.ModeIndex, 1);
    app.reset();
  }
}

// Before any choice the target holds row 1 as a stand-in; choosing the 2716 then is a
// first choice like any other and proposes its own 25,0 V. Chosen once, it keeps its
// voltage like any device chosen again.
TEST_F(TargetTest, TheFirstChoiceOfThe2716ProposesItsOwnVoltage) {
  struct Case {
    const char* what;
    Target start;
    bool escFirst;  // a Device Select ended by Esc in the kind chooser comes first
    uint8_t proposedVpp;
    int questions;  // "Wahl unzulässig. VERWENDEN?", answered yes
  } cases[] = {
      {"no target before", {0, 0, 0, 0}, false, 5, 0},
      {"only the stand-in left by Esc", {0, 0, 0, 0}, true, 5, 0},
      {"the 2716 chosen before, at 12,5 V", {1, 1, 1, 1}, false, 1, 1},
      {"another device before", {1, 3, 3, 4}, false, 5, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Start(c.start.MemoryKind, c.start.DeviceIndex, c.start.VppIndex, c.start.ModeIndex);
    if (c.escFirst) {
      Esc();
      DeviceSelect();
    }
    Enter();
    Up(8);  // the list, wherever it opened, to its first line: the 2716
    Enter();
    Enter();  // Vpp as proposed
    Enter();  // Standard
    if (c.questions > 0) keyboard.Type("J");
    DeviceSelect();
    const Target t = Chosen();
    EXPECT_EQ(t.DeviceIndex, 1);
    EXPECT_EQ(t.VppIndex, c.proposedVpp);
    EXPECT_EQ(t.ModeIndex, 1);
    EXPECT_EQ(BoxCount(BadVppQuestion), c.questions);
    app.reset();
  }
}

TEST_F(TargetTest, EscInTheKindChooserWhenNothingWasChosenLeavesThe2716) {
  StartWithoutTarget();
  EXPECT_EQ(TargetLine(), Padded(NoTarget));
  Esc();
  DeviceSelect();
  const Target t = Chosen();
  EXPECT_EQ(t.MemoryKind, 1);
  EXPECT_EQ(t.DeviceIndex, 1);
  EXPECT_EQ(t.VppIndex, 1);
  EXPECT_EQ(t.ModeIndex, 1);
  EXPECT_EQ(TargetLine(), Padded("EPROM  2716  Standard  12,5 V"));
  EXPECT_EQ(RowText(screen, 23, 3, 26), "EPROM\xFA\xFA $000000 .. $0007FF");
  EXPECT_EQ(app->Store.CurrentBuffer.End, 0x7FF);
}

// A complete target from the settings (2764, mode 4 Standard, 21,0 V) and Esc at one
// step of Device Select: what each step would have set stays as it was.
struct EscCase {
  const char* what;
  void (*keys)(TargetTest&);
  Target expected;
};

TEST_F(TargetTest, EscAtEachStepKeepsWhatThatStepWouldSet) {
  const EscCase cases[] = {
      {"kind chooser", [](TargetTest& t) { t.Esc(); }, {1, 3, 3, 4}},
      {"device list",
       [](TargetTest& t) {
         t.Enter();
         t.Esc();
       },
       {1, 3, 3, 4}},
      // Another device: its first mode and own voltage are set before the Modes window.
      {"Vpp, another device",
       [](TargetTest& t) {
         t.Enter();
         t.Up(2);
         t.Enter();
         t.Esc();
       },
       {1, 1, 5, 1}},
      // The same device: a voltage picked before Esc in Modes is not taken.
      {"Modes, same device",
       [](TargetTest& t) {
         t.Enter();
         t.Enter();
         t.Down();
         t.Enter();
         t.Esc();
       },
       {1, 3, 3, 4}},
  };
  for (const EscCase& c : cases) {
    SCOPED_TRACE(c.what);
    Start(1, 3, 3, 4);
    c.keys(*this);
    DeviceSelect();
    const Target t = Chosen();
    EXPECT_EQ(t.MemoryKind, c.expected.MemoryKind);
    EXPECT_EQ(t.DeviceIndex, c.expected.DeviceIndex);
    EXPECT_EQ(t.VppIndex, c.expected.VppIndex);
    EXPECT_EQ(t.ModeIndex, c.expected.ModeIndex);
    app.reset();
  }
}

TEST_F(TargetTest, ChoosingTheSameDeviceOffersItsModeAndVoltageAgain) {
  Start(1, 3, 3, 4);  // 2764, Standard, 21,0 V
  Enter();            // EPROM
  Enter();            // the list opens on the 2764
  Enter();            // Vpp opens on 21,0 V
  Enter();            // Modes opens on Standard
  DeviceSelect();
  const Target t = Chosen();
  EXPECT_EQ(t.DeviceIndex, 3);
  EXPECT_EQ(t.VppIndex, 3);
  EXPECT_EQ(t.ModeIndex, 4);
}

// The Modes window opens with the mode in force highlighted, before the user moves into
// it, while the voltage is still being picked.
TEST_F(TargetTest, ModesWindowOpensWithTheModeHighlighted) {
  struct Case {
    const char* what;
    Target start;
    int deviceDowns;
    int highlightedLine;
  } cases[] = {
      {"the same device keeps its mode 4", {1, 3, 3, 4}, 0, 4},
      {"another device proposes mode 1", {1, 3, 3, 4}, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Start(c.start.MemoryKind, c.start.DeviceIndex, c.start.VppIndex, c.start.ModeIndex);
    const MenuStyle& style = app->Fields.AppMenuStyle;
    const uint8_t highlight = static_cast<uint8_t>(style.HighlightBg * 16 + style.HighlightFg);
    const uint8_t normal = static_cast<uint8_t>(style.TextBg * 16 + style.TextFg);
    std::vector<uint8_t> modeAttrs;  // the mode lines at the first key read in Vpp
    const auto record = keyboard.BeforeRead;
    keyboard.BeforeRead = [&] {
      record();
      if (modeAttrs.empty() && frames.back()[3].substr(54, 5) == " Vpp ") {
        for (int row = 15; row <= 19; ++row) {
          modeAttrs.push_back(testing::CellAttr(screen, 74, row));
        }
      }
    };
    Enter();
    Down(c.deviceDowns);
    Enter();
    Enter();  // Vpp
    Enter();  // Modes
    DeviceSelect();
    ASSERT_EQ(modeAttrs.size(), 5u);
    for (int line = 1; line <= 5; ++line) {
      EXPECT_EQ(modeAttrs[line - 1], line == c.highlightedLine ? highlight : normal)
          << "mode line " << line;
    }
    keyboard.BeforeRead = record;
    app.reset();
  }
}

TEST_F(TargetTest, DeviceListSkipsTheKindChooserUnlessNoKindIsSet) {
  Start(1, 3, 1, 1);
  Down();
  Enter();  // 27128
  Enter();
  Enter();
  DeviceList();
  EXPECT_EQ(ReadsShowing(4, 8, " Memory-Typ "), 0);
  EXPECT_EQ(Chosen().DeviceIndex, 4);
  EXPECT_EQ(TargetLine(), Padded("EPROM 27128  Fast 25/3  12,5 V"));
  EXPECT_EQ(app->Store.CurrentBuffer.End, 0x3FFF);
  app.reset();

  StartWithoutTarget();
  Down();
  Enter();  // the chooser comes first: EEPROM
  Enter();  // 2816
  DeviceList();
  EXPECT_GT(ReadsShowing(4, 8, " Memory-Typ "), 0);
  EXPECT_EQ(Chosen().DeviceIndex, 14);
}

TEST_F(TargetTest, DeviceListShowsTheListAgainUntilATargetIsComplete) {
  StartWithRunTarget(2, 0, 0, 0);  // a kind but no device
  Esc();                           // the list comes back
  Down();
  Enter();       // 2864
  DeviceList();  // every key read: the list stood there after the Esc
  const Target t = Chosen();
  EXPECT_EQ(t.DeviceIndex, 15);
  EXPECT_EQ(t.ModeIndex, 1);
  EXPECT_EQ(app->Shared.FillByte, 0x00);
}

TEST_F(TargetTest, AnErrorInTheDeviceListEndsTheSelection) {
  StartWithRunTarget(1, 0, 0, 0);
  dos.SetMemAvail(16384);  // room for no entry: error 3
  Esc();                   // the error box, once
  DeviceList();
  EXPECT_EQ(BoxCount("Fehler mit VIRADAV.$$$"), 1);
  EXPECT_EQ(Chosen().DeviceIndex, 0);
  EXPECT_EQ(TargetLine(), Padded(NoTarget));
}

TEST_F(TargetTest, TheStoreGuardSelectsATargetBeforeThePageIsFilled) {
  StartWithRunTarget(2, 0, 0, 0);
  Down();
  Enter();  // 2864: erased 00
  Run([this] { app->Store.RequireTarget(); });
  EXPECT_EQ(ReadsShowing(4, 8, " Memory-Typ "), 0);
  EXPECT_EQ(Chosen().DeviceIndex, 15);
  EXPECT_EQ(app->Shared.FillByte, 0x00);
  EXPECT_EQ(BufferByte(0), 0x00);
  EXPECT_EQ(BufferByte(SwapPageSize - 1), 0x00);
  EXPECT_EQ(TargetLine(), Padded("EEPROM  2864"));

  // With a device chosen the guard asks nothing.
  frames.clear();
  Run([this] { app->Store.RequireTarget(); });
  EXPECT_TRUE(frames.empty());
}

TEST_F(TargetTest, AnEmptyBufferTakesTheNewFillByteAndALoadedOneKeepsItsRange) {
  StartWithoutTarget();
  Down();
  Enter();
  Enter();  // 2816: erased 00, 2k
  DeviceSelect();
  EXPECT_EQ(app->Shared.FillByte, 0x00);
  EXPECT_EQ(BufferByte(100), 0x00);
  EXPECT_EQ(app->Store.CurrentBuffer.End, 0x7FF);

  // Data in the buffer: its range and its page stay, the device range goes to the
  // EPROM-action range only.
  app->Shared.BufferLoaded = true;
  app->Store.CurrentBuffer.End = 0x123;
  ASSERT_TRUE(app->Store.WriteByte(100, 0x5A));
  Up();
  Enter();  // EPROM
  Down(7);
  Enter();  // 27020
  Enter();
  Enter();
  DeviceSelect();
  EXPECT_EQ(app->Shared.FillByte, 0xFF);
  EXPECT_EQ(app->Store.CurrentBuffer.End, 0x123);
  EXPECT_EQ(BufferByte(100), 0x5A);
  EXPECT_EQ(app->Store.SecondBuffer.End, 0x3FFFF);
  EXPECT_EQ(RowText(screen, 23, 3, 26), "EPROM\xFA\xFA $000000 .. $03FFFF");
}

TEST_F(TargetTest, DefaultPromStoresACompleteChoiceInTheSettingsRecord) {
  StartWithoutTarget();
  Enter();
  Down(2);
  Enter();
  Enter();
  Enter();  // 2764, Fast 25/3, 12,5 V
  Run([this] { app->Targets.DefaultProm(); });
  const Settings& r = app->Config.Record;
  EXPECT_EQ(r.MemoryKind, 1);
  EXPECT_EQ(r.DeviceIndex, 3);
  EXPECT_EQ(r.VppIndex, 1);
  EXPECT_EQ(r.ModeIndex, 1);
  app.reset();

  // An incomplete target afterwards (Esc with a kind but no device) stores nothing.
  StartWithRunTarget(1, 0, 0, 0);
  app->Config.Record.MemoryKind = 9;
  app->Config.Record.DeviceIndex = 9;
  app->Config.Record.VppIndex = 9;
  app->Config.Record.ModeIndex = 9;
  Esc();
  Run([this] { app->Targets.DefaultProm(); });
  EXPECT_EQ(app->Config.Record.MemoryKind, 9);
  EXPECT_EQ(app->Config.Record.DeviceIndex, 9);
  EXPECT_EQ(app->Config.Record.VppIndex, 9);
  EXPECT_EQ(app->Config.Record.ModeIndex, 9);
}

TEST_F(TargetTest, TheMenusRunDeviceSelectDeviceListAndDefaultProm) {
  StartWithoutTarget();
  keyboard.PressExt(ScanF4);  // from the File pull-down: Device Select
  Down();
  Enter();  // EEPROM
  Down();
  Enter();  // 2864
  Down();
  Enter();  // Type pull-down reopened on Device Select: Device List
  Down(3);
  Enter();  // 28C256
  Esc();
  keyboard.Type("o");
  Enter();  // Options
  Down();
  Enter();  // Default Prom
  Enter();  // EEPROM
  Enter();  // 28C256
  Down(2);
  Enter();  // Save Options
  Esc();
  Esc();
  keyboard.Type("J");  // quit
  Run([this] { app->CommandLoop(); });
  app->Shutdown();
  EXPECT_EQ(Chosen().DeviceIndex, 18);
  const auto cfg = dos.Contents("C:\\VIRADAV.CFG");
  ASSERT_TRUE(cfg.has_value());
  ASSERT_EQ(cfg->size(), 87u);
  EXPECT_EQ(static_cast<uint8_t>((*cfg)[2]), 18);  // DeviceIndex
  EXPECT_EQ(static_cast<uint8_t>((*cfg)[3]), 1);   // VppIndex
  EXPECT_EQ(static_cast<uint8_t>((*cfg)[4]), 2);   // MemoryKind
  EXPECT_EQ(static_cast<uint8_t>((*cfg)[5]), 1);   // ModeIndex
}

TEST_F(TargetTest, StartUpShowsTheTargetOfTheSettings) {
  Start(1, 3, 1, 1);
  EXPECT_EQ(TargetLine(), Padded("EPROM  2764  Fast 25/3  12,5 V"));
  EXPECT_EQ(RowText(screen, 23, 3, 26), "EPROM\xFA\xFA $000000 .. $001FFF");
  app.reset();

  // Only a choice sets the FillByte; the settings name the device but choose nothing.
  Start(2, 15, 1, 1);
  EXPECT_EQ(TargetLine(), Padded("EEPROM  2864"));
  EXPECT_EQ(app->Shared.FillByte, 0xFF);
  app.reset();

  StartWithoutTarget();
  EXPECT_EQ(TargetLine(), Padded(NoTarget));
  EXPECT_EQ(RangeLine(), std::string(30, ' '));
}

// The target line for values as they may stand in a hand-edited settings file.
TEST(TargetLineText, NamesOnlyWhatTheCatalogueKnows) {
  struct Case {
    Target t;
    const char* line;
  } cases[] = {
      {{1, 3, 1, 1}, "EPROM  2764  Fast 25/3  12,5 V"},
      {{2, 15, 1, 1}, "EEPROM  2864"},
      {{2, 15, 9, 9}, "EEPROM  2864"},  // no mode or voltage shown anyway
      {{3, 10, 3, 1}, "Controller 8748  Standard  21,0 V"},
      {{1, 3, 200, 77}, "EPROM  2764"},       // mode and voltage outside the tables
      {{1, 1, 1, 2}, "EPROM  2716  12,5 V"},  // an unused mode of the row
      // A row of another kind than the one chosen is no target.
      {{9, 3, 1, 1}, "kein Target ausgew\x84hlt"},
      {{2, 3, 1, 1}, "kein Target ausgew\x84hlt"},
      {{1, 17, 1, 1}, "kein Target ausgew\x84hlt"},
      {{3, 5, 1, 1}, "kein Target ausgew\x84hlt"},
      {{1, 0, 1, 1}, "kein Target ausgew\x84hlt"},
      {{1, 19, 1, 1}, "kein Target ausgew\x84hlt"},
      {{1, 255, 1, 1}, "kein Target ausgew\x84hlt"},
  };
  for (const Case& c : cases) {
    RunValues run;
    run.MemoryKind = c.t.MemoryKind;
    run.DeviceIndex = c.t.DeviceIndex;
    run.VppIndex = c.t.VppIndex;
    run.ModeIndex = c.t.ModeIndex;
    EXPECT_EQ(TargetLineText(run), c.line) << int(c.t.MemoryKind) << "/" << int(c.t.DeviceIndex)
                                           << "/" << int(c.t.VppIndex) << "/" << int(c.t.ModeIndex);
  }
}

TEST(RangeLineText, RangeWhenKindAndDeviceAreSetElseBlanks) {
  RunValues run;
  BufferDescriptor range;
  range.Start = 0x100;
  range.End = 0x3FFFF;
  run.MemoryKind = 1;
  run.DeviceIndex = 8;
  EXPECT_EQ(RangeLineText(run, range), "EPROM\xFA\xFA $000100 .. $03FFFF");
  run.DeviceIndex = 0;
  EXPECT_EQ(RangeLineText(run, range), std::string(30, ' '));
  run.DeviceIndex = 8;
  run.MemoryKind = 0;
  EXPECT_EQ(RangeLineText(run, range), std::string(30, ' '));
}

TEST_F(TargetTest, WithoutADeviceTheTargetRowsAreCleared) {
  StartWithRunTarget(1, 40, 1, 1);  // a row the catalogue does not have
  EXPECT_EQ(TargetLine(), Padded(NoTarget));
  const std::string stale(38, 'X');
  app->VideoOutput.WriteRun(40, 23, reinterpret_cast<const uint8_t*>(stale.data()), 38, 7, 0,
                            CharsWithAttr);
  app->Targets.ShowTarget();
  EXPECT_EQ(RowText(screen, 23, 40, 38), std::string(38, ' '));
  EXPECT_EQ(TargetLine(), Padded(NoTarget));
}

// Target bytes outside their tables in the run: every chooser starts on a sane item, and
// the selection ends.
struct BadSettingsCase {
  const char* what;
  Target settings;
  bool deviceList;  // Device List instead of Device Select
  void (*keys)(TargetTest&);
  Target expected;
};

TEST_F(TargetTest, TargetsOutsideTheTablesStartTheChoosersOnSaneItems) {
  const BadSettingsCase cases[] = {
      // The chooser opens on EPROM, the list on the 2764.
      {"kind 9",
       {9, 3, 1, 1},
       false,
       [](TargetTest& t) {
         t.Enter();
         t.Enter();
         t.Enter();
         t.Enter();
       },
       {1, 3, 1, 1}},
      // A kind without a list is asked for, also by Device List; Esc ends it.
      {"kind 9, Device List, Esc",
       {9, 0, 0, 0},
       true,
       [](TargetTest& t) { t.Esc(); },
       {9, 0, 0, 0}},
      {"kind 200, Device List",
       {200, 0, 0, 0},
       true,
       [](TargetTest& t) {
         t.Down();
         t.Enter();
         t.Enter();
       },
       {2, 14, 1, 1}},
      // The list opens on its first line for a row outside the catalogue.
      {"device 250",
       {1, 250, 1, 1},
       false,
       [](TargetTest& t) {
         t.Enter();
         t.Enter();
         t.Enter();
         t.Enter();
       },
       {1, 1, 5, 1}},
      // The same device keeps bad voltage and mode; the choosers open on its own
      // voltage (12,5 V) and its first mode.
      {"vpp 200, mode 77",
       {1, 3, 200, 77},
       false,
       [](TargetTest& t) {
         t.Enter();
         t.Enter();
         t.Enter();
         t.Enter();
       },
       {1, 3, 1, 1}},
      // Still no usable target: the kind chooser comes again, and its Esc ends it.
      {"vpp 0, mode 6, Esc in Vpp",
       {1, 3, 0, 6},
       false,
       [](TargetTest& t) {
         t.Enter();
         t.Enter();
         t.Esc();
         t.Esc();
       },
       {1, 3, 0, 6}},
      // A row of another kind: Device List asks for the kind first (the chooser on the
      // kind in force, the list on its first line).
      {"kind 2, device 3, Device List",
       {2, 3, 1, 1},
       true,
       [](TargetTest& t) {
         t.Enter();
         t.Enter();
       },
       {2, 14, 1, 1}},
      {"kind 2, device 3, Device List, Esc",
       {2, 3, 1, 1},
       true,
       [](TargetTest& t) { t.Esc(); },
       {2, 3, 1, 1}},
      // A device of another kind than the settings say.
      {"kind 1, device 15",
       {1, 15, 1, 1},
       false,
       [](TargetTest& t) {
         t.Enter();
         t.Enter();
         t.Enter();
         t.Enter();
       },
       {1, 1, 5, 1}},
  };
  for (const BadSettingsCase& c : cases) {
    SCOPED_TRACE(c.what);
    StartWithRunTarget(c.settings.MemoryKind, c.settings.DeviceIndex, c.settings.VppIndex,
                       c.settings.ModeIndex);
    c.keys(*this);
    if (c.deviceList) {
      DeviceList();
    } else {
      DeviceSelect();
    }
    const Target t = Chosen();
    EXPECT_EQ(t.MemoryKind, c.expected.MemoryKind);
    EXPECT_EQ(t.DeviceIndex, c.expected.DeviceIndex);
    EXPECT_EQ(t.VppIndex, c.expected.VppIndex);
    EXPECT_EQ(t.ModeIndex, c.expected.ModeIndex);
    app.reset();
  }
}

}  // namespace
}  // namespace viradav
