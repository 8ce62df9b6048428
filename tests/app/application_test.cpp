#include "app/application.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/settings.h"
#include "platform/headless/dos_memory.h"
#include "platform/headless/headless.h"
#include "platform/terminal/pc_video.h"
#include "sim/sim_card.h"
#include "support/screen_text.h"

namespace viradav {
namespace {

using testing::RowText;

constexpr uint8_t ScanDown = 0x50;
const char* const Esc = "\x1B";

// A whole program on headless backends, with a record of every box it showed.
struct ProgramTest : ::testing::Test {
  PcVideo screen;
  ScriptedKeyboard keyboard;
  RecordingSpeaker speaker;
  VirtualClock clock;
  DosMemory dos;
  SimCard card{clock};             // the card a start without a hardware description finds
  std::vector<std::string> boxes;  // row 12 whenever a key was read while a box was up

  void SetUp() override {
    keyboard.BeforeRead = [this] {
      const std::string row = RowText(screen, 12);
      if (row.find("\xBA") != std::string::npos) boxes.push_back(row);
    };
  }

  int RunProgram() {
    Application app(Platform{screen, keyboard, speaker, clock, dos, card});
    const int code = app.Run();
    EXPECT_EQ(keyboard.ReadsPastEnd, 0u);
    return code;
  }

  bool SawBox(const std::string& text) const {
    for (const std::string& b : boxes) {
      if (b.find(text) != std::string::npos) return true;
    }
    return false;
  }

  void Quit() {
    keyboard.Type(Esc);  // close the pull-down
    keyboard.Type(Esc);  // question 14
    keyboard.Type("J");
  }

  static std::string Record(uint8_t modifyAllowed) {
    Settings s;
    s.IoBase = 0x300;
    s.DefaultFileName = "*.HEX";
    s.ModifyAllowed = modifyAllowed;
    const SettingsRecord bytes = EncodeSettings(s);
    return std::string(bytes.begin(), bytes.end());
  }
};

TEST_F(ProgramTest, StartsInAnEmptyFolderAndQuitsCleanly) {
  keyboard.Type(Esc);  // error 32
  std::string firstMenuRow;
  Quit();
  EXPECT_EQ(RunProgram(), 0);
  ASSERT_FALSE(boxes.empty());
  EXPECT_NE(boxes.front().find("Konfiguration nicht geladen"), std::string::npos);
  EXPECT_TRUE(SawBox("Wollen Sie wirklich beenden?"));
  EXPECT_FALSE(dos.Exists("C:\\VIRADAV.$$$"));
  EXPECT_FALSE(dos.Exists("C:\\VIRADAV.CFG"));
  EXPECT_EQ(dos.OpenFiles(), 0u);
  EXPECT_EQ(RowText(screen, 1), std::string(80, ' '));  // the screen is cleared at the end
}

TEST_F(ProgramTest, TheSwapFileExistsWhileTheProgramRuns) {
  bool swapSeen = false;
  keyboard.BeforeRead = [&] { swapSeen = swapSeen || dos.Exists("C:\\VIRADAV.$$$"); };
  dos.AddFile("C:\\VIRADAV.CFG", Record(1));
  Quit();
  EXPECT_EQ(RunProgram(), 0);
  EXPECT_TRUE(swapSeen);
  EXPECT_FALSE(dos.Exists("C:\\VIRADAV.$$$"));
}

TEST_F(ProgramTest, SaveOptionsWritesARecordTheNextStartReads) {
  keyboard.Type(Esc);   // error 32
  keyboard.Type(Esc);   // close File
  keyboard.Type("o");   // bar: Options
  keyboard.Type("\r");  // open it
  keyboard.Type("s");   // Save Options
  keyboard.Type("\r");
  Quit();
  EXPECT_EQ(RunProgram(), 0);
  const auto cfg = dos.Contents("C:\\VIRADAV.CFG");
  ASSERT_TRUE(cfg.has_value());
  EXPECT_EQ(cfg->size(), 87u);
  EXPECT_EQ(static_cast<uint8_t>((*cfg)[0]), 0x00);  // IoBase 300h, little-endian
  EXPECT_EQ(static_cast<uint8_t>((*cfg)[1]), 0x03);
  EXPECT_EQ(static_cast<uint8_t>((*cfg)[86]), 1);

  boxes.clear();
  Quit();
  EXPECT_EQ(RunProgram(), 0);
  EXPECT_FALSE(SawBox("Konfiguration nicht geladen"));
}

TEST_F(ProgramTest, LockedDataModifyRefusesEditFillAndMove) {
  dos.AddFile("C:\\VIRADAV.CFG", Record(0));
  keyboard.Type(Esc);  // close File
  keyboard.Type("d");  // bar: Data
  keyboard.Type("\r");
  keyboard.Type("e");  // Edit
  keyboard.Type("\r");
  keyboard.Type(Esc);  // error 35
  keyboard.Type("f");  // the Data pull-down opens again: Fill
  keyboard.Type("\r");
  keyboard.Type(Esc);
  keyboard.Type("m");  // Move
  keyboard.Type("\r");
  keyboard.Type(Esc);
  keyboard.Type("d");  // Dump runs without an error
  keyboard.Type("\r");
  keyboard.Type("N");  // question 7: the empty buffer is not shown
  Quit();
  EXPECT_EQ(RunProgram(), 0);
  int refused = 0;
  for (const std::string& b : boxes) refused += b.find("Funktion gesperrt") != std::string::npos;
  EXPECT_EQ(refused, 3);
  EXPECT_TRUE(SawBox("Kein File geladen. WEITER?"));
  EXPECT_FALSE(SawBox("Konfiguration nicht geladen"));
}

TEST_F(ProgramTest, DataModifyUnlocksAgainAfterQuestion19) {
  dos.AddFile("C:\\VIRADAV.CFG", Record(0));
  keyboard.Type(Esc);
  keyboard.Type("o");
  keyboard.Type("\r");
  keyboard.PressExt(ScanDown);
  keyboard.PressExt(ScanDown);
  keyboard.Type("\r");  // Data Modify
  keyboard.Type("j");   // "Modify gesperrt. ERLAUBEN?"
  Quit();
  Application app(Platform{screen, keyboard, speaker, clock, dos, card});
  app.Run();
  EXPECT_TRUE(SawBox("Modify gesperrt. ERLAUBEN?"));
  EXPECT_TRUE(app.Shared.ModifyAllowed);
}

TEST_F(ProgramTest, AChangedBufferIsOfferedForSavingAtTheEnd) {
  dos.AddFile("C:\\VIRADAV.CFG", Record(1));
  Application app(Platform{screen, keyboard, speaker, clock, dos, card});
  ASSERT_TRUE(app.StartUp());
  app.Shared.BufferModified = true;
  keyboard.Type("n");  // question 3: no
  app.Shutdown();
  EXPECT_TRUE(SawBox("wurde ge\x84ndert. SAVE?"));
  EXPECT_FALSE(dos.Exists("C:\\VIRADAV.$$$"));
  EXPECT_EQ(keyboard.Pending(), 0u);
}

TEST_F(ProgramTest, AnUnchangedBufferEndsWithoutAQuestion) {
  dos.AddFile("C:\\VIRADAV.CFG", Record(1));
  Application app(Platform{screen, keyboard, speaker, clock, dos, card});
  ASSERT_TRUE(app.StartUp());
  app.Shutdown();
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(keyboard.KeysRead, 0u);
}

TEST_F(ProgramTest, APairOutsideTheTableDoesNothing) {
  dos.AddFile("C:\\VIRADAV.CFG", Record(1));
  Application app(Platform{screen, keyboard, speaker, clock, dos, card});
  ASSERT_TRUE(app.StartUp());
  const std::string before = testing::Snapshot(screen);
  app.RunCommand(Command{2, 4});
  app.RunCommand(Command{7, 1});
  EXPECT_EQ(testing::Snapshot(screen), before);
  EXPECT_EQ(keyboard.KeysRead, 0u);
  app.Shutdown();
}

TEST_F(ProgramTest, NoSwapFileEndsAtOnceWithANonZeroExitCode) {
  dos.AddFile("C:\\VIRADAV.CFG", Record(1));
  dos.FailCall(DosCall::Open, 2,
               DosFailMode::FromThenOn);  // the settings file opens, the swap file not
  keyboard.Type(Esc);                     // error 23
  EXPECT_EQ(RunProgram(), Application::SwapFileExitCode);
  EXPECT_NE(Application::SwapFileExitCode, 0);
  EXPECT_TRUE(
      SawBox("VIRADAV.$$$ nicht ge\x94"
             "ffnet"));
  EXPECT_EQ(keyboard.Pending(), 0u);
}

TEST_F(ProgramTest, ASecondProgramInTheFolderIsRefusedAndLeavesTheFirstOnesSwapFile) {
  dos.AddFile("C:\\VIRADAV.CFG", Record(1));
  Application first(Platform{screen, keyboard, speaker, clock, dos, card});
  ASSERT_TRUE(first.StartUp());
  first.Shared.MemoryKind = 1;  // a target, so the page is written without a question
  first.Shared.DeviceIndex = 1;
  first.Shared.BufferModified = true;
  ASSERT_TRUE(first.Store.Write(0, std::vector<uint8_t>(SwapPageSize, 0x5A)));
  ASSERT_TRUE(first.Store.Flush());
  const std::string held = dos.Contents("C:\\VIRADAV.$$$").value_or("");
  ASSERT_EQ(held, std::string(SwapPageSize, '\x5A'));

  PcVideo secondScreen;
  ScriptedKeyboard secondKeys;
  secondKeys.Type(Esc);  // error 23
  std::string secondBox;
  secondKeys.BeforeRead = [&] { secondBox = RowText(secondScreen, 12); };
  {
    SimCard secondCard{clock};
    Application second(Platform{secondScreen, secondKeys, speaker, clock, dos, secondCard});
    EXPECT_EQ(second.Run(), Application::SwapFileExitCode);
    EXPECT_EQ(second.Shared.LastIOError, DosCode::SharingViolation);
  }
  EXPECT_NE(secondBox.find("VIRADAV.$$$ nicht ge\x94"
                           "ffnet"),
            std::string::npos)
      << secondBox;
  EXPECT_EQ(secondKeys.Pending(), 0u);
  EXPECT_EQ(dos.Contents("C:\\VIRADAV.$$$"), held);

  // The first program goes on with its buffer and removes its file at the end.
  // A byte written to page 1 makes that page the one in memory, so that the byte of
  // page 0 is read from the file.
  ASSERT_TRUE(first.Store.WriteByte(SwapPageSize, 0x11));
  uint8_t byte = 0;
  ASSERT_TRUE(first.Store.ReadByte(100, byte));
  EXPECT_EQ(byte, 0x5A);
  keyboard.Type("n");  // question 3: no save
  first.Shutdown();
  EXPECT_FALSE(dos.Exists("C:\\VIRADAV.$$$"));
  // Now the folder is free again.
  PcVideo thirdScreen;
  ScriptedKeyboard thirdKeys;
  SimCard thirdCard{clock};
  Application third(Platform{thirdScreen, thirdKeys, speaker, clock, dos, thirdCard});
  ASSERT_TRUE(third.StartUp());
  third.Shutdown();
}

TEST_F(ProgramTest, AnExistingSwapFileIsOnlyTruncated) {
  dos.AddFile("C:\\VIRADAV.CFG", Record(1));
  dos.AddFile("C:\\VIRADAV.$$$", std::string(40000, 'x'));
  Application app(Platform{screen, keyboard, speaker, clock, dos, card});
  ASSERT_TRUE(app.StartUp());
  ASSERT_TRUE(dos.Exists("C:\\VIRADAV.$$$"));
  EXPECT_EQ(dos.Contents("C:\\VIRADAV.$$$")->size(), 0u);
  app.Shutdown();
}

}  // namespace
}  // namespace viradav
