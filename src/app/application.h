// The main program: brings the modules up in their fixed order, loads the settings,
// creates the swap file, then runs the command loop (the menu bar returns a Command,
// the loop runs the routine bound to it and comes back to the menu) until Quit, and
// shuts down: offers to save a changed buffer until it is saved or the user declines,
// removes the swap file, releases the menus and windows and puts the screen back.
// Owns one instance of every module of the program; the platform backends are handed
// in, so a test builds a whole program around headless backends.
#pragma once

#include <cstdint>
#include <functional>

#include "app/settings.h"
#include "buffer/buffer_store.h"
#include "buffer/data_ops.h"
#include "buffer/screen/data_view.h"
#include "buffer/screen/range_dialog.h"
#include "core/run_values.h"
#include "files/loader.h"
#include "files/saver.h"
#include "files/screen/file_commands.h"
#include "files/screen/file_list.h"
#include "files/screen/file_names.h"
#include "platform/card/no_card_ports.h"
#include "platform/interfaces/clock.h"
#include "platform/interfaces/dos.h"
#include "platform/interfaces/keyboard.h"
#include "platform/interfaces/ports.h"
#include "platform/interfaces/screen.h"
#include "platform/interfaces/speaker.h"
#include "platform/interfaces/wait_observer.h"
#include "programmer/detection.h"
#include "programmer/device_ops.h"
#include "programmer/module_port.h"
#include "programmer/programming.h"
#include "programmer/pulse_timer.h"
#include "programmer/screen/device_list.h"
#include "programmer/screen/io_address_dialog.h"
#include "programmer/screen/target_select.h"
#include "tui/input.h"
#include "tui/list_view.h"
#include "tui/main_screen.h"
#include "tui/menus.h"
#include "tui/messages.h"
#include "tui/screen_operator.h"
#include "tui/video.h"
#include "tui/windows.h"

namespace viradav {

// What the program believes the PC is.
struct Platform {
  Screen& Display;
  Keyboard& Keys;
  Speaker& Sound;
  Clock& Time;
  Dos& Files;
  // The interface card's ports and the clock its pulses and waits are timed on (the
  // simulated card's virtual clock, or the host's). The caller chooses the card: the
  // simulated one, the real one, or NoCardPorts::Instance() for no card at all. The
  // pulses run on Time unless given.
  Ports& Card;
  Clock& PulseClock = Time;
  // Sees the pulse timer's waits while a port trace is recorded; nullptr without one.
  WaitObserver* PulseWaits = nullptr;
};

// A command: the pull-down menu (1 File .. 5 Options, 6 Quit) and the item in it.
struct Command {
  uint8_t Menu = 1;
  uint8_t Item = 1;
};

class Application {
 public:
  explicit Application(const Platform& platform);
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // The whole run. Returns the process's exit code: 0 at the normal end, and
  // SwapFileExitCode when the swap file could not be created (error 23 was shown), so
  // that a caller does not take the refused start for a run.
  static constexpr int SwapFileExitCode = 3;
  int Run();

  // Start-up in its fixed order. False when the swap file could not be created (error
  // 23 has been shown): the program ends at once, without the shutdown.
  bool StartUp();
  // Asks for commands and runs them until Quit.
  void CommandLoop();
  // Offers to save a changed buffer (again after each save that did not complete),
  // removes the swap file, releases the interface and restores the screen.
  void Shutdown();
  // Runs the routine of a (menu, item) pair; a pair without one does nothing.
  void RunCommand(Command command);
  // True when Data Modify allows changes; otherwise error 35 first.
  bool CheckModifyAllowed();

  // Called once the swap file exists (with its DOS name) and again with "" once it is
  // gone: lets the host arrange that a killed program does not leave it behind.
  std::function<void(const std::string&)> SwapFileWatch;
  // The same for the spare file of a save or of Save Options while it exists.
  std::function<void(const std::string&)> SpareFileWatch;

  Platform Host;
  RunValues Shared;
  Video VideoOutput;
  Windows WindowStack;
  Menus MenuEngine;
  Input Fields;
  Messages Boxes;
  MainScreen Face;
  SettingsFile Config;
  BufferStore Store;
  // The list view and what it lists: the files of the file-name dialog, the device
  // types of the target selection.
  ListView Lists;
  FileList FileBrowser;
  DeviceTypeList DeviceBrowser;
  FileNames FileDialog;
  TargetSelect Targets;
  RangeDialogs Ranges;
  // The engine's operations speak to the person through it.
  ScreenOperator Person;
  // File / Load and File / Save: the engine's operations and the commands that ask
  // for their values.
  Loader LoadEngine;
  Saver SaveEngine;
  LoadCommand FileLoader;
  SaveCommand FileSaver;
  DataView DataScreen;
  DataOps DataCommands;
  // The programmer: pulse timing, the card's port sequences, detection, the device
  // operations and programming.
  PulseTimer PulseTiming;
  ModulePort CardPort;
  Detection Detect;
  IoAddressDialog IoDialog;
  DeviceOps DeviceCommands;
  Programming ProgramCommands;
  Command Current;
};

}  // namespace viradav
