#include "app/application.h"

#include "core/messages.h"

namespace viradav {

Application::Application(const Platform& platform)
    : Host(platform),
      VideoOutput(platform.Display),
      WindowStack(VideoOutput),
      MenuEngine(VideoOutput, WindowStack, platform.Keys, platform.Sound),
      Fields(VideoOutput, WindowStack, platform.Keys, platform.Sound, Shared),
      Boxes(WindowStack, Fields, platform.Files, Shared),
      Face(VideoOutput, WindowStack, MenuEngine, Fields, Boxes),
      Config(platform.Files, Boxes, Shared),
      Store(platform.Files, Person, Shared),
      Lists(VideoOutput, WindowStack, Fields, Boxes, platform.Files),
      FileBrowser(Lists, Fields, Boxes, platform.Files, Shared),
      DeviceBrowser(Lists, Boxes, Shared),
      FileDialog(VideoOutput, WindowStack, MenuEngine, Fields, Boxes, Face, platform.Files, Store,
                 Config.Record, FileBrowser, Shared),
      Targets(VideoOutput, MenuEngine, Fields, Boxes, DeviceBrowser, Shared, Store, Config.Record),
      Ranges(WindowStack, Fields, MenuEngine, Boxes, Face, Shared),
      Person(Boxes, Ranges, Face, VideoOutput, Fields, platform.Keys, Shared),
      LoadEngine(Store, Person, platform.Files, platform.Time, Shared),
      SaveEngine(Store, Person, platform.Files, Shared),
      FileLoader(LoadEngine, Store, FileDialog, Person, Shared),
      FileSaver(SaveEngine, Store, FileDialog, Person, Shared),
      DataScreen(Store, WindowStack, Fields, Boxes, Face, Ranges, Shared),
      DataCommands(Store, Person, Shared),
      PulseTiming(platform.PulseClock),
      CardPort(platform.Card, PulseTiming, Shared, Targets.Params),
      Detect(CardPort, Person, Store, Shared, Targets.Params),
      IoDialog(Detect, Boxes, Ranges, Face, Store, Shared),
      DeviceCommands(CardPort, Detect, Store, Person, Shared),
      ProgramCommands(CardPort, DeviceCommands, Detect, Store, Shared, Targets.Params) {
  Person.AttachTargets(Targets);
  PulseTiming.SetObserver(platform.PulseWaits);
  Store.ShowFileStatusHook = [this](const BufferDescriptor& d) { FileDialog.ShowFileStatus(d); };
  auto watchSpare = [this](const std::string& dosName) {
    if (SpareFileWatch) SpareFileWatch(dosName);
  };
  SaveEngine.Spares.Watch = watchSpare;
  Config.Spares.Watch = watchSpare;
  IoDialog.SaveOptionsHook = [this] { Config.SaveOptions(); };
  Store.RequireTargetHook = [this] {
    Targets.SelectTarget(false);
    Targets.ShowTarget();
  };
}

int Application::Run() {
  const bool started = StartUp();
  if (started) {
    CommandLoop();
    Shutdown();
  }
  // The exit chain's step: the timer goes back whichever way the run ends.
  PulseTiming.TimerRestore();
  return started ? 0 : SwapFileExitCode;
}

bool Application::StartUp() {
  VideoOutput.InitScreen();
  WindowStack.InitWindows();
  MenuEngine.InitMenus();
  Fields.SaveScreenState();
  Face.InitMainScreen();
  Store.ResetBuffer();
  // The timer stays switched for the program's lifetime; Run puts it back at the end.
  PulseTiming.TimerInit();
  Current = Command{1, 1};
  Config.LoadSettings();
  // The card is reached at the base of the settings.
  CardPort.SetBase(Shared.IoBase);
  // The default target of the settings is in force from the start: show it.
  Targets.ShowTarget();
  if (!Store.OpenSwapFile()) return false;
  if (SwapFileWatch) SwapFileWatch(Store.SwapFileName());
  // Spare files that a program killed outright left in this folder.
  SaveEngine.Spares.RemoveStale("");
  // The card and the fitted adapter, looked for once.
  Detect.StartupDetection();
  return true;
}

void Application::CommandLoop() {
  do {
    Face.ShowMenuTitle(0, 0);
    Face.RunMenuBar(Current.Menu, Current.Item);
    if (Current.Menu < QuitMenu) {
      Face.ShowMenuTitle(Current.Menu, Current.Item);
      RunCommand(Current);
    }
  } while (Current.Menu < QuitMenu);
}

bool Application::CheckModifyAllowed() {
  if (!Shared.ModifyAllowed) Boxes.ReportError(ErrorLocked, "");
  return Shared.ModifyAllowed;
}

void Application::RunCommand(Command command) {
  // The command table: (menu, item) packed as menu * 16 + item.
  switch (command.Menu * 16 + command.Item) {
    case 0x11:
      FileLoader.LoadFile();
      break;  // File / Load
    case 0x12:
      FileSaver.SaveFile();
      break;  // File / Save
    case 0x13:
      FileDialog.PathCommand();
      break;  // File / Path
    case 0x14:
      FileDialog.DeleteCommand();
      break;  // File / Delete
    case 0x15:
      FileDialog.RenameCommand();
      break;  // File / Rename
    case 0x21:
      Targets.DeviceSelect();
      break;  // Type / Device Select
    case 0x22:
      Targets.DeviceList();
      break;  // Type / Device List
    case 0x23:
      Detect.ModuleSelect();
      break;  // Type / Module Select
    case 0x31:
      ProgramCommands.AutoProgram();
      break;  // EPROM / Auto
    case 0x32:
      DeviceCommands.BlanktestCommand();
      break;  // EPROM / Blanktest
    case 0x33:
      ProgramCommands.ProgramCommand();
      break;  // EPROM / Program
    case 0x34:
      DeviceCommands.VerifyCommand();
      break;  // EPROM / Verify
    case 0x35:
      DeviceCommands.ReadDevice();
      break;  // EPROM / Read
    case 0x36:
      ProgramCommands.ClearEeprom();
      break;  // EPROM / Clear
    case 0x37:
      ProgramCommands.SetSecurity();
      break;  // EPROM / Security
    case 0x41:
      DataScreen.DataDump();
      break;    // Data / Dump
    case 0x42:  // Data / Edit
      if (CheckModifyAllowed()) DataScreen.DataEdit();
      break;
    case 0x43:  // Data / Fill
      if (CheckModifyAllowed()) DataCommands.DataFill();
      break;
    case 0x44:  // Data / Move
      if (CheckModifyAllowed()) DataCommands.DataMove();
      break;
    case 0x45:
      DataCommands.DataCompare();
      break;  // Data / Compare
    case 0x51:
      FileDialog.DefaultFileCommand();
      break;  // Options / Default File
    case 0x52:
      Targets.DefaultProm();
      break;  // Options / Default Prom
    case 0x53:
      ToggleDataModify(Shared, Boxes);
      break;  // Options / Data Modify
    case 0x54:
      Config.SaveOptions();
      break;  // Options / Save Options
    case 0x55:
      IoDialog.SetIoAddress();
      break;  // Options / IO - Adresse
    default:
      break;  // not in the table: nothing
  }
}

void Application::Shutdown() {
  // A save that did not complete (Esc in its dialogs, an error) leaves the buffer
  // changed: the question comes again, so that only N or Esc ends without saving.
  while (Shared.BufferModified &&
         Boxes.AskYesNo(QuestionSaveChanged, Store.CurrentBuffer.FileName)) {
    FileSaver.SaveFile();  // File / Save, exactly as from the menu
  }
  Store.CloseSwapFile();
  if (SwapFileWatch) SwapFileWatch("");
  Face.ReleaseInterface();
  Fields.RestoreScreenState();
}

}  // namespace viradav
