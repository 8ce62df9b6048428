#include "app/signal_exit.h"

#include <utility>

namespace viradav {

SignalExit::SignalExit(ModulePort& port, std::function<void()> storeHardware, unsigned graceSeconds)
    : Port_(port), StoreHardware_(std::move(storeHardware)) {
  // Steps run newest first: the socket goes off before the images are stored.
  StoreStep_ = AddExitStep(&SignalExit::StoreHardware, this);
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

void SignalExit::StoreHardware(void* self) {
  const auto& store = static_cast<SignalExit*>(self)->StoreHardware_;
  if (store) store();
}

}  // namespace viradav
