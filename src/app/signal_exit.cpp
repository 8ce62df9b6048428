#include "app/signal_exit.h"

namespace viradav {

SignalExit::SignalExit(ModulePort& port, HardwareBackend& hardware, unsigned graceSeconds)
    : Port_(port) {
  // Steps run newest first: the socket goes off before the images are stored.
  StoreStep_ = AddExitStep(&SignalExit::StoreHardware, &hardware);
  SwitchOffStep_ = AddExitStep(&SignalExit::SwitchOff, &port);
  // Between two port sequences is where a run may end; a key read is the other place.
  port.SequenceStartHook = [] { EndIfSignalled(); };
  DeferTerminatingSignals(true, graceSeconds);
}

SignalExit::~SignalExit() {
  DeferTerminatingSignals(false);
  Port_.SequenceStartHook = nullptr;
  RemoveExitStep(SwitchOffStep_);
  RemoveExitStep(StoreStep_);
}

void SignalExit::SwitchOff(void* port) { static_cast<ModulePort*>(port)->EnsureSwitchedOff(); }

// Nobody is left to read the problems: the terminal is the shell's again in a moment.
void SignalExit::StoreHardware(void* hardware) {
  static_cast<HardwareBackend*>(hardware)->Close(nullptr);
}

}  // namespace viradav
