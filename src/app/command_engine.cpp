/*
 * Builds the parts that carry out one command and readies the unseen screen, its windows and
 * menus, so code that expects a full-screen face finds one already set up.
 */
#include "app/command_engine.h"

namespace viradav {

// Members are initialised in the order the header declares them, whatever the order here, so each
// part must be declared after those it takes.
CommandEngine::CommandEngine(Ports& card, Clock& pulseClock, WaitObserver* waits, Operator& person,
                             RunValues& run)
    : Run_(run),
      VideoOutput_(Screen_),
      WindowStack_(VideoOutput_),
      MenuEngine_(VideoOutput_, WindowStack_, Keys_, Sound_),
      Fields_(VideoOutput_, WindowStack_, Keys_, Sound_, run),
      Boxes_(WindowStack_, Fields_, Files_, run),
      Face_(VideoOutput_, WindowStack_, MenuEngine_, Fields_, Boxes_),
      Ranges_(WindowStack_, Fields_, MenuEngine_, Boxes_, Face_, run),
      Store(Files_, person, run),
      PulseTiming(pulseClock),
      CardPort(card, PulseTiming, run, Params_),
      Detect(CardPort, person, Boxes_, Ranges_, Face_, Store, run, Params_),
      DeviceCommands(CardPort, Detect, Store, person, run),
      ProgramCommands(CardPort, DeviceCommands, Detect, Store, run, Params_) {
  PulseTiming.SetObserver(waits);
  VideoOutput_.InitScreen();
  WindowStack_.InitWindows();
  MenuEngine_.InitMenus();
}

}  // namespace viradav
