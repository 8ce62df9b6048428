// The engine for one command of the command line, built as the full-screen program
// builds it but around the command line's Operator: the buffer store (its swap file in
// memory, so a command leaves no VIRADAV.$$$ behind), the pulse timer, the card's port
// protocol, the detection, the device operations and programming.
//
// The detection still takes a few full-screen pieces (the message boxes, the range
// dialogs, the main screen) for the IO-address dialog, which a command never opens; they are built
// here on a screen nobody sees, with a keyboard that answers Esc, so that no box can ever wait for
// a key.
#pragma once

#include "buffer/buffer_store.h"
#include "buffer/range_dialog.h"
#include "cli/device_run.h"
#include "platform/headless/dos_memory.h"
#include "platform/headless/headless.h"
#include "platform/interfaces/clock.h"
#include "platform/interfaces/ports.h"
#include "platform/interfaces/wait_observer.h"
#include "platform/terminal/pc_video.h"
#include "programmer/catalogue.h"
#include "programmer/detection.h"
#include "programmer/device_ops.h"
#include "programmer/module_port.h"
#include "programmer/programming.h"
#include "programmer/pulse_timer.h"
#include "tui/input.h"
#include "tui/main_screen.h"
#include "tui/menus.h"
#include "tui/messages.h"
#include "tui/video.h"
#include "tui/windows.h"

namespace viradav {

// Esc for every key: a box shown on the unseen screen closes at once.
class EscKeyboard final : public Keyboard {
 public:
  BiosKey ReadKey() override { return BiosKey{0x1B, 0x01}; }
  bool KeyPressed() override { return false; }
  uint8_t StatusByte() const override { return 0; }
  void SetStatusByte(uint8_t) override {}
};

class SilentSpeaker final : public Speaker {
 public:
  void Tone(unsigned, unsigned) override {}
};

class CommandEngine {
 public:
  // card: the interface card; pulseClock and waits as the full-screen program takes
  // them (Platform). person speaks for run.
  CommandEngine(Ports& card, Clock& pulseClock, WaitObserver* waits, Operator& person,
                RunValues& run);
  CommandEngine(const CommandEngine&) = delete;
  CommandEngine& operator=(const CommandEngine&) = delete;

  EngineParts Parts() {
    return EngineParts{Run_, Store, PulseTiming, CardPort, Detect, DeviceCommands, ProgramCommands};
  }

 private:
  RunValues& Run_;
  // The unseen face.
  PcVideo Screen_;
  EscKeyboard Keys_;
  SilentSpeaker Sound_;
  DosMemory Files_;
  Video VideoOutput_;
  Windows WindowStack_;
  Menus MenuEngine_;
  Input Fields_;
  Messages Boxes_;
  MainScreen Face_;
  RangeDialogs Ranges_;
  TargetParams Params_;

 public:
  BufferStore Store;
  PulseTimer PulseTiming;
  ModulePort CardPort;
  Detection Detect;
  DeviceOps DeviceCommands;
  Programming ProgramCommands;
};

}  // namespace viradav
