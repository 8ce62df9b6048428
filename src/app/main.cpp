// viradav: the control program of the OMNIBRENNER EPROM programmer. Builds the host's
// backends (the terminal, the folder it was started in as drive C:, the monotonic
// clock) and runs the program on them. The program takes no arguments.
#include <cstdio>
#include <string>

#include "app/application.h"
#include "platform/dos_posix.h"
#include "platform/host_clock.h"
#include "platform/host_process.h"
#include "platform/terminal.h"

int main() {
  using namespace viradav;
  std::string error;
  const auto tty = TerminalSession::Open(&error);
  if (!tty) {
    std::fprintf(stderr, "viradav: %s\n", error.c_str());
    return 1;
  }
  MonotonicClock clock;
  TerminalScreen screen(*tty);
  TerminalKeyboard keyboard(*tty, screen, clock);
  TerminalSpeaker speaker(*tty, clock);
  DosPosix dos(CurrentHostFolder());

  // A program killed by a signal still removes its swap file.
  FileRemovalGuard swapGuard;
  Application app(Platform{screen, keyboard, speaker, clock, dos});
  app.SwapFileWatch = [&](const std::string& dosName) {
    swapGuard.Watch(dosName.empty() ? "" : dos.HostPathOf(dosName));
  };
  const int code = app.Run();
  screen.Present();
  return code;  // the session puts the terminal back
}
