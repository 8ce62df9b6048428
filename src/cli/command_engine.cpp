/*
 * Wires the parts for one command around the caller's card, clock, Operator and run values.
 */
#include "cli/command_engine.h"

namespace viradav {

// Members are built in the header's order, so Files_ and Params_ exist before they are handed on.
CommandEngine::CommandEngine(Ports& card, Clock& pulseClock, WaitObserver* waits, Operator& person,
                             RunValues& run)
    : Run_(run),
      Store(Files_, person, run),
      PulseTiming(pulseClock),
      CardPort(card, PulseTiming, run, Params_),
      Detect(CardPort, person, Store, run, Params_),
      DeviceCommands(CardPort, Detect, Store, person, run),
      ProgramCommands(CardPort, DeviceCommands, Detect, Store, run, Params_) {
  PulseTiming.SetObserver(waits);
}

}  // namespace viradav
