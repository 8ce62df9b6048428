// A whole program on headless screen and keyboard for the tests and benchmarks of
// loading and saving, on any drive (the in-memory drive, or a host folder for the
// converter round trips and the benchmarks).
// The settings file is put on the drive first, so start-up shows no box, and a target
// device is chosen, so no load opens the target selection. Tests queue the keys of a
// command (helpers below write the usual answers), run it, and look at the buffer, the
// drive and the boxes: every key read while a message box is up records the box's row.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/settings.h"
#include "platform/headless/headless.h"
#include "platform/interfaces/dos.h"
#include "platform/terminal/pc_video.h"
#include "sim/sim_card.h"
#include "support/screen_text.h"
#include "support/settings_file.h"

namespace viradav::testing {

constexpr uint8_t ScanDown = 0x50;
constexpr char EscKey[] = "\x1B";

struct FileProgram {
  explicit FileProgram(Dos& drive) : Drive(drive) {}

  PcVideo Screen;
  ScriptedKeyboard Keyboard;
  RecordingSpeaker Speaker;
  VirtualClock Clock;
  SimCard Card{Clock};  // the card a start without a hardware description finds
  Dos& Drive;
  std::unique_ptr<Application> App;
  std::vector<std::string> Boxes;  // row 12 whenever a key was read while a box was up

  // Writes VIRADAV.CFG, starts the program, chooses a target. False on any failure.
  bool Start() {
    if (!WriteSettingsFile(Drive, StartSettings())) return false;
    App = std::make_unique<Application>(Platform{Screen, Keyboard, Speaker, Clock, Drive, Card});
    if (!App->StartUp()) return false;
    Keyboard.BeforeRead = [this] {
      const std::string row = RowText(Screen, 12);
      if (row.find('\xBA') != std::string::npos) Boxes.push_back(row);
    };
    Run().MemoryKind = 1;  // a target is chosen: loads go straight to the file
    Run().DeviceIndex = 1;
    Run().VppIndex = 1;
    Run().ModeIndex = 1;
    return true;
  }

  RunValues& Run() { return App->Shared; }
  BufferStore& Store() { return App->Store; }
  BufferDescriptor& Current() { return App->Store.CurrentBuffer; }

  // --- answers to the dialogs, queued before the command runs ---
  void Type(const std::string& keys) { Keyboard.Type(keys); }
  // The file name, then for a name other than .BIN/.COM the " HEX-Files " entry: the
  // chooser opens on entry `from` (the buffer's format, 1 after a reset).
  void AnswerName(const std::string& name, uint8_t format = 0, uint8_t from = 1) {
    Keyboard.Type(name + "\r");
    if (format == 0) return;
    for (uint8_t i = from; i < format; ++i) Keyboard.PressExt(ScanDown);
    Keyboard.Type("\r");
  }
  // The " File-Offset " field: hex digits, or "" to take the proposal.
  void AnswerOffset(const std::string& hex = "") { Keyboard.Type(hex + "\r"); }
  // The " File-Bereich " fields.
  void AnswerRange(const std::string& start = "", const std::string& end = "") {
    Keyboard.Type(start + "\r" + end + "\r");
  }

  // A fresh load with the usual answers; `extraKeys` answers the boxes that follow.
  void Load(const std::string& name, uint8_t format = 0, const std::string& offset = "",
            const std::string& extraKeys = "") {
    AnswerName(name, format);
    AnswerOffset(offset);
    Keyboard.Type(extraKeys);
    App->FileLoader.LoadFile();
  }

  // A buffer byte as the store gives it; -1 when it cannot be read.
  int Byte(int32_t address) {
    uint8_t value = 0;
    if (!Store().ReadByte(address, value)) return -1;
    return value;
  }
  std::string Bytes(int32_t address, int32_t count) {
    std::string s;
    for (int32_t i = 0; i < count; ++i) s += static_cast<char>(Byte(address + i));
    return s;
  }

  bool SawBox(const std::string& text) const {
    for (const std::string& b : Boxes) {
      if (b.find(text) != std::string::npos) return true;
    }
    return false;
  }
  std::string AllBoxes() const {
    std::string all;
    for (const std::string& b : Boxes) all += "[" + b + "]\n";
    return all;
  }
};

}  // namespace viradav::testing
