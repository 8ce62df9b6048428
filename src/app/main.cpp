// viradav: the control program of the OMNIBRENNER EPROM programmer. Builds the host's
// backends (the terminal, the folder it was started in as drive C:, the monotonic
// clock, the card the hardware description names) and runs the program on them. The
// program takes no arguments; the command line answers --help and --version, and runs
// one device operation when the first argument is a command (viradav program ...).
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/command_line.h"
#include "app/settings.h"
#include "app/signal_exit.h"
#include "cli/cli_main.h"
#include "cli/command_engine.h"
#include "platform/card/realtime.h"
#include "platform/files/dos_posix.h"
#include "platform/files/hardware_host.h"
#include "platform/files/text_sink.h"
#include "platform/host/host_clock.h"
#include "platform/host/host_process.h"
#include "platform/host/interrupt_watch.h"
#include "platform/terminal/terminal.h"
#include "sim/hardware_backend.h"

namespace {

// viradav COMMAND ...: the default target of the settings file the full-screen program
// would read, then the command on the hardware VIRADAV.HW describes.
int RunCommandLine(const std::vector<std::string>& args) {
  using namespace viradav;
  DosPosix dos(CurrentHostFolder());
  Settings settings;
  settings.IoBase = ModulePort::DefaultBase;
  const std::string found = FindSettingsFile(dos);
  if (!found.empty()) ReadSettingsRecord(dos, found, settings);
  // A base on the PC's own ports is never used, as in the full-screen program.
  if (IoBaseRefused(settings.IoBase)) settings.IoBase = ModulePort::DefaultBase;
  StreamSink out(stdout);
  StreamSink err(stderr);
  MonotonicClock clock;
  CliContext context{
      out,
      err,
      Target{settings.MemoryKind, settings.DeviceIndex, settings.VppIndex, settings.ModeIndex},
      settings.IoBase,
      clock,
      StandardErrorIsTerminal(),
      [] { return InterruptWatch::Requested(); },
      {}};
  context.RunJob = [&](DeviceJob& job, RunValues& run, CliOperator& person) {
    HostHardwareFolder hardwareFiles(CurrentHostFolder());
    HardwareBackend hardware(hardwareFiles, clock);
    std::vector<std::string> notes;
    const bool usable = hardware.Open(&notes);
    for (const std::string& note : notes) err.Write("viradav: " + note + "\n");
    if (!usable) {
      CliOutcome outcome;
      outcome.Verdict = CliVerdict::Hardware;
      outcome.Message = "the hardware description cannot be used";
      return outcome;
    }
    const auto closeHardware = [&hardware, &err] {
      std::vector<std::string> problems = hardware.RunProblems();
      hardware.Close(&problems);
      for (const std::string& problem : problems) err.Write("viradav: " + problem + "\n");
    };
    CommandEngine engine(hardware.Card(), hardware.PulseClock(), hardware.TraceWaits(), person,
                         run);
    RealTimeSection realtime;
    if (hardware.DirectCard()) {
      engine.CardPort.PowerHook = [&realtime](bool powered) {
        if (powered) {
          realtime.Enter();
        } else {
          realtime.Leave();
        }
      };
    }
    CliOutcome outcome;
    {
      // Other signals end the command at a safe point, with the socket switched off.
      SignalExit signalExit(engine.CardPort, [&hardware] { hardware.Close(nullptr); });
      // Ctrl-C: a programming pass stops after its byte; any other pass ends at the start
      // of its next port sequence, with the socket switched off.
      InterruptWatch interrupt;
      bool ending = false;
      engine.CardPort.SequenceStartHook = [&] {
        EndIfSignalled();
        // A programming pass that took the Ctrl-C is on its way out already.
        if (ending || !InterruptWatch::Requested() || person.InProgramPass() ||
            person.Interrupted) {
          return;
        }
        ending = true;
        engine.CardPort.PowerDown();
        closeHardware();
        err.Write("viradav: stopped by Ctrl-C; the socket is off\n");
        std::exit(ExitInterrupted);
      };
      EngineParts parts = engine.Parts();
      outcome = RunDeviceJob(job, parts, person);
      engine.CardPort.SequenceStartHook = nullptr;
    }
    closeHardware();
    return outcome;
  };
  return RunCli(args, context);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace viradav;
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (IsCliCommand(args)) return RunCommandLine(args);
  const CommandLineAnswer answer = ReadCommandLine(args);
  if (!answer.RunProgram) {
    std::fputs(answer.Output.c_str(), stdout);
    std::fputs(answer.Error.c_str(), stderr);
    return answer.ExitCode;
  }
  MonotonicClock clock;
  // The hardware the program drives: VIRADAV.HW in this folder, or the simulated card.
  // Read before the terminal is taken, so that its messages stay on the screen.
  HostHardwareFolder hardwareFiles(CurrentHostFolder());
  HardwareBackend hardware(hardwareFiles, clock);
  std::vector<std::string> notes;
  const bool usable = hardware.Open(&notes);
  for (const std::string& note : notes) std::fprintf(stderr, "viradav: %s\n", note.c_str());
  if (!usable) return 1;

  // The socket images are written back; what went wrong with them during the run is
  // told, once the terminal is the user's again.
  const auto closeHardware = [&hardware] {
    std::vector<std::string> problems = hardware.RunProblems();
    hardware.Close(&problems);
    for (const std::string& problem : problems)
      std::fprintf(stderr, "viradav: %s\n", problem.c_str());
  };

  int code = 0;
  {
    std::string error;
    const auto tty = TerminalSession::Open(&error);
    if (!tty) {
      std::fprintf(stderr, "viradav: %s\n", error.c_str());
      return 1;
    }
    TerminalScreen screen(*tty);
    // What the program draws reaches the terminal also while it works without asking
    // for keys: the pacer catches up in the program's waits, the waits between port
    // accesses and the file operations.
    PresentPacer pacer(screen, clock);
    pacer.PortDelaysTakeTime = hardware.PulseClock().FreeRunning();
    PacedClock programClock(clock, pacer);
    WaitObservers pulseWaits(hardware.TraceWaits(), &pacer);
    TerminalKeyboard keyboard(*tty, screen, pacer, clock);
    TerminalSpeaker speaker(*tty, programClock);
    DosPosixOptions files;
    files.Working = [&pacer] { pacer.Tick(); };
    DosPosix dos(CurrentHostFolder(), files);

    // A program killed by a signal still removes its swap file and the spare file of a
    // save under way.
    FileRemovalGuard swapGuard;
    FileRemovalGuard spareGuard;
    RealTimeSection realtime;  // outlives the program, whose switch-off may still use it
    Application app(Platform{screen, keyboard, speaker, programClock, dos, hardware.Card(),
                             hardware.PulseClock(), &pulseWaits});
    app.SwapFileWatch = [&](const std::string& dosName) {
      swapGuard.Watch(dosName.empty() ? "" : dos.HostPathOf(dosName));
    };
    app.SpareFileWatch = [&](const std::string& dosName) {
      spareGuard.Watch(dosName.empty() ? "" : dos.HostPathOf(dosName));
    };
    // On the real card the pulses are the part's: while its socket is powered the
    // program takes the host's best scheduling and locked memory, as far as allowed.
    if (hardware.DirectCard()) {
      app.CardPort.PowerHook = [&realtime](bool powered) {
        if (powered) {
          realtime.Enter();
        } else {
          realtime.Leave();
        }
      };
    }
    // Ctrl-C while the terminal is too small for the screen: the program waits for a key
    // then, but that may be in the middle of a device operation (a question during a
    // verify), so the socket is switched off first. The questions of the normal end could
    // not be seen, so a changed buffer is not saved (the message says so).
    keyboard.SetQuitHandler([&] {
      app.CardPort.PowerDown();
      for (FileRemovalGuard* guard : {&swapGuard, &spareGuard}) {
        if (guard->Path()[0] != '\0') std::remove(guard->Path());
        guard->Watch("");
      }
      tty->Restore();
      closeHardware();
      std::fprintf(stderr, "viradav: beendet mit Strg-C (das Terminal war zu klein)\n");
      std::exit(0);
    });
    {
      // A signal ends the run at a safe point, with the socket switched off.
      // Nobody is left to read the hardware's problems then: the terminal is the
      // shell's again in a moment.
      SignalExit signalExit(app.CardPort, [&hardware] { hardware.Close(nullptr); });
      code = app.Run();
    }
    screen.Present();
  }  // the session puts the terminal back

  closeHardware();
  return code;
}
