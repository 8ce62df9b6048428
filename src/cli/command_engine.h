// The engine for one command of the command line, built as the full-screen program
// builds it but around the command line's Operator: the buffer store (its swap file on
// a drive in memory, so a command leaves no VIRADAV.$$$ behind), the pulse timer, the
// card's port protocol, the detection, the device operations and programming.
#pragma once

#include "buffer/buffer_store.h"
#include "cli/device_run.h"
#include "platform/headless/dos_memory.h"
#include "platform/interfaces/clock.h"
#include "platform/interfaces/ports.h"
#include "platform/interfaces/wait_observer.h"
#include "programmer/catalogue.h"
#include "programmer/detection.h"
#include "programmer/device_ops.h"
#include "programmer/module_port.h"
#include "programmer/programming.h"
#include "programmer/pulse_timer.h"

namespace viradav {

class CommandEngine {
 public:
  // card: the interface card; pulseClock and waits as the full-screen program takes
  // them. person speaks for run.
  CommandEngine(Ports& card, Clock& pulseClock, WaitObserver* waits, Operator& person,
                RunValues& run);
  CommandEngine(const CommandEngine&) = delete;
  CommandEngine& operator=(const CommandEngine&) = delete;

  EngineParts Parts() {
    return EngineParts{Run_, Store, PulseTiming, CardPort, Detect, DeviceCommands, ProgramCommands};
  }

 private:
  RunValues& Run_;
  DosMemory Files_;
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
