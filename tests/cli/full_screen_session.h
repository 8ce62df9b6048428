// A whole full-screen session on headless backends and the simulated card, for the
// tests that compare the command line's port trace with it: the program starts with a
// settings file naming the target, loads a file from File / Load when one is given,
// runs one EPROM command from its menu, answers its boxes as the keys say, and quits.
// Every access to the card and every wait of the pulse timer is recorded.
#pragma once

#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/settings.h"
#include "platform/card/port_trace.h"
#include "platform/headless/dos_memory.h"
#include "platform/headless/headless.h"
#include "platform/terminal/pc_video.h"
#include "programmer/catalogue.h"
#include "sim/sim_card.h"
#include "support/screen_text.h"

namespace viradav::testing {

// Text without its leading and trailing blanks.
inline std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Keys of the function-key line and the bar.
inline constexpr uint8_t ScanF10 = 0x44;
inline constexpr uint8_t ScanRight = 0x4D;
inline constexpr uint8_t ScanDown = 0x50;

// The settings record of a run whose default target is `target`.
inline std::string SettingsFor(const Target& target) {
  Settings s;
  s.IoBase = 0x300;
  s.MemoryKind = target.MemoryKind;
  s.DeviceIndex = target.DeviceIndex;
  s.VppIndex = target.VppIndex;
  s.ModeIndex = target.ModeIndex;
  s.DefaultFileName = "*.BIN";
  s.ModifyAllowed = 1;
  const SettingsRecord bytes = EncodeSettings(s);
  return std::string(bytes.begin(), bytes.end());
}

// Keys given in stages: a stage's keys are there to be read (and seen by a poll for a
// key) only once every key of the stages before it has been read and the program waits
// for another. So the keys that end the session do not stop a programming run that
// polls for a key between bytes, as a person's would not.
class StagedKeyboard : public Keyboard {
 public:
  // Keys typed from now on come in a stage of their own.
  void NextStage() { Stages_.emplace_back(); }
  void Type(const std::string& chars) {
    Stage().push_back([chars](ScriptedKeyboard& k) { k.Type(chars); });
  }
  void PressExt(uint8_t scan) {
    Stage().push_back([scan](ScriptedKeyboard& k) { k.PressExt(scan); });
  }

  BiosKey ReadKey() override {
    while (Inner.Pending() == 0 && Next_ < Stages_.size()) {
      for (const auto& put : Stages_[Next_]) put(Inner);
      ++Next_;
    }
    return Inner.ReadKey();
  }
  bool KeyPressed() override { return Inner.KeyPressed(); }
  uint8_t StatusByte() const override { return Inner.StatusByte(); }
  void SetStatusByte(uint8_t value) override { Inner.SetStatusByte(value); }

  size_t Pending() const { return Inner.Pending() + (Stages_.size() - Next_); }
  ScriptedKeyboard Inner;

 private:
  std::vector<std::function<void(ScriptedKeyboard&)>>& Stage() {
    if (Stages_.empty()) NextStage();
    return Stages_.back();
  }
  std::vector<std::vector<std::function<void(ScriptedKeyboard&)>>> Stages_;
  size_t Next_ = 0;
};

struct FullScreenSession {
  PcVideo screen;
  StagedKeyboard keyboard;
  RecordingSpeaker speaker;
  VirtualClock clock;
  DosMemory dos;
  SimCard card{clock};  // the test fits the adapter and inserts the parts
  PortTraceMemory trace{card};
  std::vector<std::string> boxes;  // the text of every box a key was read under

  explicit FullScreenSession(const Target& target) {
    dos.AddFile("C:\\VIRADAV.CFG", SettingsFor(target));
    keyboard.Inner.BeforeRead = [this] {
      // A message box: its title on row 11, its text on row 12.
      const std::string title = RowText(screen, 11);
      if (title.find(" Hinweis ") == std::string::npos &&
          title.find(" Fehler ") == std::string::npos) {
        return;
      }
      const std::string row = RowText(screen, 12);
      const size_t left = row.find('\xBA');
      const size_t right = row.rfind('\xBA');
      if (left != std::string::npos && right > left) {
        boxes.push_back(Trimmed(row.substr(left + 1, right - left - 1)));
      }
    };
  }

  // File / Load of C:\DATA.BIN (on the File pull-down the program opens with): the name,
  // then Enter at " File-Offset ".
  void Load() { keyboard.Type("\rDATA.BIN\r\r"); }
  // The EPROM menu's item (1 Auto .. 7 Security) from the File pull-down: Esc to the bar,
  // right to EPROM, open it, down to the item.
  void Choose(int item) {
    keyboard.Type("\x1B");
    keyboard.PressExt(ScanRight);
    keyboard.PressExt(ScanRight);
    keyboard.Type("\r");
    for (int i = 1; i < item; ++i) keyboard.PressExt(ScanDown);
    keyboard.Type("\r");
  }
  // F10 and J; N first to a question whether to save a changed buffer.
  void Quit(bool changed) {
    keyboard.NextStage();
    keyboard.PressExt(ScanF10);
    keyboard.Type("J");
    if (changed) keyboard.Type("N");
  }
  // The whole session; the trace's lines.
  std::vector<std::string> Run() {
    Application app(Platform{screen, keyboard, speaker, clock, dos, trace, clock, &trace});
    try {
      EXPECT_EQ(app.Run(), 0);
    } catch (const std::exception& e) {  // the keyboard's: the script ran out
      std::string shown;
      for (const std::string& b : boxes) shown += "\n  " + b;
      ADD_FAILURE() << e.what() << "; the boxes shown:" << shown;
      return {};
    }
    EXPECT_EQ(keyboard.Pending(), 0u) << "keys left over";
    EXPECT_EQ(keyboard.Inner.ReadsPastEnd, 0u) << "the session wanted more keys";
    return trace.Lines;
  }
};

}  // namespace viradav::testing
