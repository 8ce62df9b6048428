// A whole program on headless backends for the tests of the list browser and the
// file-name dialog: the in-memory drive holds a settings file (so start-up shows no
// box), the program is started, and the tests call the modules directly. Every key
// read while a message box is up records the box's row.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/settings.h"
#include "platform/headless/dos_memory.h"
#include "platform/headless/headless.h"
#include "platform/terminal/pc_video.h"
#include "sim/sim_card.h"
#include "support/screen_text.h"
#include "support/settings_file.h"

namespace viradav::testing {

namespace Scan {
constexpr uint8_t Home = 0x47, Up = 0x48, PgUp = 0x49, End = 0x4F, Down = 0x50, PgDn = 0x51;
}  // namespace Scan

struct BrowseProgram : ::testing::Test {
  PcVideo screen;
  ScriptedKeyboard keyboard;
  RecordingSpeaker speaker;
  VirtualClock clock;
  SimCard card{clock};  // the card a start without a hardware description finds
  DosMemory dos;
  std::unique_ptr<Application> app;
  std::vector<std::string> boxes;  // row 12 whenever a key was read while a box was up
  std::function<void()> onKey;     // a test's own look at the screen before each key

  void SetUp() override {
    dos.AddFile("C:\\VIRADAV.CFG", testing::SettingsFileBytes(testing::StartSettings()));
    app = std::make_unique<Application>(Platform{screen, keyboard, speaker, clock, dos, card});
    ASSERT_TRUE(app->StartUp());
    keyboard.BeforeRead = [this] {
      const std::string row = RowText(screen, 12);
      if (row.find('\xBA') != std::string::npos) boxes.push_back(row);
      if (onKey) onKey();
    };
  }

  void TearDown() override { EXPECT_EQ(keyboard.ReadsPastEnd, 0u) << "the script ran out"; }

  void Key(uint8_t scan) { keyboard.PressExt(scan); }
  void Keys(std::initializer_list<uint8_t> scans) {
    for (uint8_t s : scans) keyboard.PressExt(s);
  }

  bool SawBox(const std::string& text) const {
    for (const std::string& b : boxes) {
      if (b.find(text) != std::string::npos) return true;
    }
    return false;
  }
  std::string Boxes() const {
    std::string all;
    for (const std::string& b : boxes) all += "[" + b + "]\n";
    return all;
  }

  RunValues& run() { return app->Shared; }
  BufferStore& store() { return app->Store; }
};

}  // namespace viradav::testing
