// The program's way out when a signal ends the run. For as long as a SignalExit lives,
// terminating signals are deferred (see platform/fatal_signals.h) to the start of the
// next port sequence or the next key read: the running sequence ends as it always
// does (a pulse is never cut short, nor the address moved under it), then the
// switch-off sequence follows, and the hardware is stored (the caller's step: the
// simulated card writes its socket images back and its trace out). The swap file and the terminal
// are put right after that by their own signal cleanups. One per run; never shows anything.
#pragma once

#include <functional>

#include "platform/host/fatal_signals.h"
#include "programmer/module_port.h"

namespace viradav {

class SignalExit {
 public:
  // storeHardware runs after the switch-off, at the way out a signal takes (nothing is
  // left to show its problems then). graceSeconds: how long a pending signal may wait
  // for a safe point.
  SignalExit(ModulePort& port, std::function<void()> storeHardware,
             unsigned graceSeconds = SignalGraceSeconds);
  // Deferral ends; a signal still pending ends the program here.
  ~SignalExit();
  SignalExit(const SignalExit&) = delete;
  SignalExit& operator=(const SignalExit&) = delete;

 private:
  static void SwitchOff(void* port);
  static void StoreHardware(void* self);

  ModulePort& Port_;
  std::function<void()> StoreHardware_;
  int StoreStep_ = -1;
  int SwitchOffStep_ = -1;
};

}  // namespace viradav
