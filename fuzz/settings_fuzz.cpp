// libFuzzer target for the settings file (VIRADAV.CFG): any length, any bytes.
//
// The input is the file. The record is decoded and encoded again (the decoded values
// must come back unchanged); then a whole program starts on headless backends and an
// in-memory drive with that file, and runs the commands that take the settings' values
// into their tables and windows, each answered by a fixed script: the device chooser
// and Default Prom (the target's rows), Blanktest and Read (the target on the simulated
// card), IO - Adresse (the I/O base), Default File and Load (the default name), Save
// Options (the record written back must read as the run's values), and the shutdown.
// Sanitizers catch what indexes a table with an unchecked value.
// Build and run: fuzz/run.sh settings.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/application.h"
#include "app/settings.h"
#include "platform/headless/dos_memory.h"
#include "platform/headless/headless.h"
#include "platform/terminal/pc_video.h"
#include "sim/sim_card.h"

using namespace viradav;

namespace {

[[noreturn]] void Broken(const char* what) {
  std::fprintf(stderr, "broken promise: %s\n", what);
  std::abort();
}

constexpr uint8_t ScanDown = 0x50;

struct Step {
  Command Cmd;
  const char* Keys;  // then Esc for every further key
  bool MoveDown;     // a Down key first (another row than the proposed one)
};

constexpr Step Steps[] = {
    {{2, 1}, "\r\r\r\r", false},  // Type / Device Select: take the proposed rows
    {{2, 1}, "\r\r\r\r", true},   // ... and the row below
    {{2, 2}, "", false},          // Type / Device List
    {{5, 2}, "\r\r\r\r", false},  // Options / Default Prom
    {{3, 2}, "", false},          // EPROM / Blanktest: up to "Fertig zum Leertest?"
    {{3, 5}, "J\r\r\r", false},   // EPROM / Read: the range dialog, up to "Fertig zum"
    {{5, 5}, "\r", false},        // Options / IO - Adresse: keep the address
    {{5, 1}, "\r", false},        // Options / Default File: keep the name
    {{1, 1}, "\r", false},        // File / Load: the default name
    {{5, 4}, "", false},          // Options / Save Options
};

SettingsRecord ReadBack(DosMemory& drive, const std::string& name, bool* ok) {
  SettingsRecord r{};
  DosFile f = drive.Reset(name, SettingsRecordSize, DosOpenMode::ReadOnly);
  *ok = drive.IOResult() == DosCode::Ok && drive.BlockRead(f, r.data(), 1) == 1;
  drive.Close(f);
  drive.IOResult();
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view file(reinterpret_cast<const char*>(data), size);

  if (size >= SettingsRecordSize) {
    SettingsRecord bytes{};
    std::copy_n(data, SettingsRecordSize, bytes.begin());
    Settings once, twice;
    DecodeSettings(bytes, once);
    if (once.DefaultFileName.size() > SettingsNameCapacity) Broken("name past its field");
    if (!DecodeSettings(EncodeSettings(once), twice) || !(twice == once)) {
      Broken("the decoded record does not encode back to itself");
    }
  }

  PcVideo screen;
  ScriptedKeyboard keyboard;
  RecordingSpeaker speaker;
  VirtualClock clock;
  SimCard card{clock};
  DosMemory drive;
  drive.AddFile("C:\\VIRADAV.CFG", file);
  Application app(Platform{screen, keyboard, speaker, clock, drive, card});
  try {
    if (!app.StartUp()) return 0;
    if (app.Shared.DefaultFileName.size() > SettingsNameCapacity) Broken("default name too long");
    for (const Step& step : Steps) {
      keyboard.ReadsPastEnd = 0;
      if (step.MoveDown) keyboard.PressExt(ScanDown);
      keyboard.Type(step.Keys);
      app.RunCommand(step.Cmd);
      while (keyboard.Pending() > 0) keyboard.ReadKey();  // keys a command left unread
    }
    // Save Options wrote the run's values.
    bool ok = false;
    const SettingsRecord written = ReadBack(drive, app.Config.SettingsFileName, &ok);
    if (ok) {
      Settings back;
      DecodeSettings(written, back);
      if (back.IoBase != app.Shared.IoBase) Broken("Save Options wrote another I/O base");
      if ((back.ModifyAllowed == 1) != app.Shared.ModifyAllowed) {
        Broken("Save Options wrote another Data Modify");
      }
    }
    keyboard.ReadsPastEnd = 0;
    app.Shutdown();
  } catch (const ScriptExhausted&) {
    // A command that keeps asking after 64 Esc keys: a loop that never ends on Esc.
    Broken("a command does not end on Esc");
  }
  return 0;
}
