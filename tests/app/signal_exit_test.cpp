// A signal while a device is programmed: the running port sequence (one byte) ends as
// it always does, the switch-off sequence follows, the socket image is written back
// and the trace flushed, and the process ends by that signal. Each case runs in a child
// process, which the signal ends; the trace and the image are read back from disk.
#include "app/signal_exit.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/settings.h"
#include "buffer/buffer_descriptor.h"
#include "core/run_values.h"
#include "platform/files/hardware_host.h"
#include "platform/headless/dos_memory.h"
#include "platform/headless/headless.h"
#include "platform/terminal/pc_video.h"
#include "sim/hardware_backend.h"
#include "sim/sim_card.h"
#include "support/buffer_bytes.h"
#include "support/temp_folder.h"

namespace viradav {
namespace {

using Lines = std::vector<std::string>;

constexpr uint8_t Row2764 = 3;
constexpr uint8_t ModeStandard = 4;
constexpr uint8_t Vpp21 = 3;

uint8_t Data(uint32_t a) { return static_cast<uint8_t>(0x10 + a * 7); }

// Has `signal` sent to this process by another one, as kill would, and waits until the
// handler has taken it.
void SendFromOutside(int signal) {
  const pid_t sender = fork();
  if (sender == 0) {
    kill(getppid(), signal);
    _exit(0);
  }
  waitpid(sender, nullptr, 0);
  for (int i = 0; i < 1000 && PendingSignal() == 0; ++i) usleep(5'000);
}

// The simulated card of `hw` with its files (images, trace ports.txt) in `folder`, on a
// virtual clock; a child that cannot set it up ends with exit code 2.
struct CardInFolder {
  HostHardwareFolder Files;
  VirtualClock Host;
  HardwareBackend Hardware{Files, Host};

  CardInFolder(const std::string& folder, HardwareDescription hw) : Files(folder) {
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    hw.Trace = "ports.txt";
    std::string error;
    std::vector<std::string> notes;
    if (!Files.WriteDescription(FormatHardware(hw), &error) || !Hardware.Open(&notes) ||
        Hardware.Sim() == nullptr) {
      _exit(2);
    }
  }
};

// Passes everything on; at the third write that puts the programming voltage on (in
// the middle of the third byte's sequence) it has `Signal` sent to this process from
// another one, as kill would, and waits until the handler has seen it. No signal when
// `Signal` is 0.
struct SignalAtVoltage : Ports {
  Ports* Inner = nullptr;
  int Signal = 0;
  int Seen = 0;
  uint8_t In(uint16_t port) override { return Inner->In(port); }
  void Out(uint16_t port, uint8_t value) override {
    const bool voltageOn = port == 0x304 && (value & 0x01) && (value & 0xFC) != 0;
    if (voltageOn && ++Seen == 3 && Signal != 0) SendFromOutside(Signal);
    Inner->Out(port, value);
  }
};

// Programs bytes 0..bytes-1 of a 2764 (Standard mode, 21 V) on the simulated card with
// the image and the trace in `folder`, wired as the program wires it, then switches the
// socket off and ends with exit code 5; `signal` comes during the third byte.
[[noreturn]] void Program(const std::string& folder, int signal, uint32_t bytes) {
  HardwareDescription hw = DefaultHardware();
  hw.Sockets[0].Type = "2764";
  hw.Sockets[0].Image = "chip.bin";
  CardInFolder card(folder, hw);
  HardwareBackend& hardware = card.Hardware;

  SignalAtVoltage sender;
  sender.Inner = &hardware.Card();
  sender.Signal = signal;
  RunValues run;
  run.MemoryKind = 1;
  run.DeviceIndex = Row2764;
  run.ModeIndex = ModeStandard;
  run.VppIndex = Vpp21;
  BufferDescriptor buffer;
  TargetParams params;
  if (!LoadTarget(run, buffer, params)) _exit(4);
  PulseTimer timer(hardware.PulseClock());
  timer.SetObserver(hardware.TraceWaits());
  ModulePort port(sender, timer, run, params);
  port.SetBase(0x300);

  SignalExit exit(port, [&hardware] { hardware.Close(nullptr); });
  port.PowerDown();
  port.PowerUp(AdapterKind::EpromSocket);
  for (uint32_t a = 0; a < bytes; ++a) port.ProgramByte(a, Data(a));
  port.PowerDown();
  hardware.Close(nullptr);
  _exit(5);
}

// Runs Program in a child process; its wait status.
int InChild(const std::string& folder, int signal, uint32_t bytes) {
  const pid_t child = fork();
  if (child == 0) Program(folder, signal, bytes);
  int status = 0;
  waitpid(child, &status, 0);
  return status;
}

Lines ReadLines(const std::string& path) {
  std::ifstream in(path);
  Lines lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(SignalExit, ASignalWhileProgrammingEndsTheByteThenSwitchesOffAndStoresTheImage) {
  // What the trace and the image must be: three bytes programmed to their end, then
  // the switch-off, as if the run had been asked for three bytes only.
  testing::TempFolder reference;
  const int done = InChild(reference.Path.string(), 0, 3);
  ASSERT_TRUE(WIFEXITED(done) && WEXITSTATUS(done) == 5);
  const Lines expected = ReadLines((reference.Path / "ports.txt").string());
  const std::string image = ReadFile(reference.Path / "chip.bin");
  ASSERT_EQ(image.size(), 8192u);
  ASSERT_EQ(static_cast<uint8_t>(image[2]), Data(2));
  ASSERT_EQ(static_cast<uint8_t>(image[3]), 0xFF);
  const Lines switchOff = {"W 300 00", "W 301 AA", "W 302 BA", "W 303 3A",
                           "W 304 03", "W 305 00", "W 306 00"};
  ASSERT_GT(expected.size(), switchOff.size());
  ASSERT_EQ(Lines(expected.end() - static_cast<long>(switchOff.size()), expected.end()), switchOff);

  for (int signal : {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU,
                     SIGVTALRM, SIGPROF, SIGRTMIN, SIGSEGV, SIGABRT}) {
    SCOPED_TRACE("signal " + std::to_string(signal));
    testing::TempFolder folder;
    const int status = InChild(folder.Path.string(), signal, 16);
    ASSERT_TRUE(WIFSIGNALED(status))
        << "exit code " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    EXPECT_EQ(WTERMSIG(status), signal);
    const Lines trace = ReadLines((folder.Path / "ports.txt").string());
    EXPECT_EQ(trace, expected);
    EXPECT_TRUE(ReadFile(folder.Path / "chip.bin") == image) << "the socket image differs";
  }
}

// ---- The whole program, on every adapter ----

// Sends `Signal` from another process at the third programming pulse, as kill would,
// and waits until the handler has it; the pulse then runs as usual.
struct SignalAtPulse : WaitObserver {
  WaitObserver* Inner = nullptr;
  int Signal = SIGTERM;
  int Pulses = 0;
  void OnShortWait() override { Inner->OnShortWait(); }
  void OnDelayMs(uint32_t ms) override { Inner->OnDelayMs(ms); }
  void OnPulseDelay(uint32_t units) override {
    Inner->OnPulseDelay(units);
    if (++Pulses == 3) SendFromOutside(Signal);
  }
};

uint8_t Pattern(uint32_t a) {
  const uint8_t v = static_cast<uint8_t>(a * 37 + 0x15);
  return v == 0xFF || v == 0x00 ? uint8_t{0x5A} : v;
}

struct AdapterCase {
  const char* What;
  uint8_t Device, Mode, Vpp;
  SimAdapter Adapter;
  const char* Part;
  std::vector<unsigned> Sockets;
};

constexpr uint32_t Bytes = 0x40;

// The program on the simulated card described in `folder`, with the target in its
// settings and Bytes bytes in its buffer, wired as main wires it; EPROM / Program, and
// the signal at the third pulse. Writes the card's protocol violations to
// violations.txt after the way out.
[[noreturn]] void ProgramCommandUntilKilled(const std::string& folder, const AdapterCase& c) {
  HardwareDescription hw = DefaultHardware();
  hw.Adapter = c.Adapter;
  hw.Sockets[0] = {};
  for (unsigned n : c.Sockets) {
    hw.Sockets[n - 1].Type = c.Part;
    hw.Sockets[n - 1].Image = "socket" + std::to_string(n) + ".bin";
  }
  CardInFolder rig(folder, hw);
  HardwareBackend& hardware = rig.Hardware;
  VirtualClock& host = rig.Host;
  SignalAtPulse sender;
  sender.Inner = hardware.TraceWaits();

  PcVideo screen;
  ScriptedKeyboard keyboard;
  RecordingSpeaker speaker;
  DosMemory dos;
  Settings settings;
  settings.IoBase = 0x300;
  settings.MemoryKind = static_cast<uint8_t>(FindDevice(c.Device)->Kind);
  settings.DeviceIndex = c.Device;
  settings.VppIndex = c.Vpp;
  settings.ModeIndex = c.Mode;
  settings.DefaultFileName = "*.BIN";
  const SettingsRecord record = EncodeSettings(settings);
  dos.AddFile("C:\\VIRADAV.CFG", std::string(record.begin(), record.end()));
  Application app(Platform{screen, keyboard, speaker, host, dos, hardware.Card(),
                           hardware.PulseClock(), &sender});
  if (!app.StartUp()) _exit(4);
  BufferStore& store = app.Store;
  if (!testing::WritePattern(store, 0, Bytes - 1,
                             [](int32_t a) { return Pattern(static_cast<uint32_t>(a)); })) {
    _exit(6);
  }
  store.CurrentBuffer.Start = 0;
  store.CurrentBuffer.End = Bytes - 1;
  app.Shared.BufferLoaded = true;

  // Runs after the program's own steps (newest first): the card as the way out left it.
  static std::string violationsPath;
  static SimCard* card;
  violationsPath = folder + "/violations.txt";
  card = hardware.Sim();
  AddExitStep([](void*) { std::ofstream(violationsPath) << card->ViolationText(); }, nullptr);
  SignalExit exit(app.CardPort, [&hardware] { hardware.Close(nullptr); });
  const bool eprom = settings.MemoryKind == 1;
  keyboard.Type("0\r3F\r" + std::string(eprom ? "\r" : "") + "\rJ");
  app.ProgramCommands.ProgramCommand();
  _exit(5);
}

TEST(SignalExit, EveryAdapterEndsTheByteInProgressThenSwitchesOffWithoutAViolation) {
  const AdapterCase cases[] = {
      {"2764, Standard, 21 V", 3, 4, 3, SimAdapter::Eprom, "2764", {1}},
      {"2716: the pulse on its CE/PGM line", 1, 1, 5, SimAdapter::Eprom, "2716", {1}},
      {"gang adapter, sockets 1 and 5", 3, 4, 3, SimAdapter::Gang, "2764", {1, 5}},
      {"8748 socket", 10, 1, 3, SimAdapter::Socket8748, "8748", {1}},
      {"8751 socket, Intel Quick", 12, 1, 3, SimAdapter::Socket8751, "8751", {1}},
      {"28C64, data polling", 17, 1, 1, SimAdapter::Eprom, "28C64", {1}},
  };
  const Lines switchOff = {"W 300 00", "W 301 AA", "W 302 BA", "W 303 3A",
                           "W 304 03", "W 305 00", "W 306 00"};
  for (const AdapterCase& c : cases) {
    SCOPED_TRACE(c.What);
    testing::TempFolder folder;
    const pid_t child = fork();
    if (child == 0) ProgramCommandUntilKilled(folder.Path.string(), c);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status))
        << "exit code " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    const Lines trace = ReadLines((folder.Path / "ports.txt").string());
    ASSERT_GT(trace.size(), switchOff.size());
    EXPECT_EQ(Lines(trace.end() - static_cast<long>(switchOff.size()), trace.end()), switchOff);
    EXPECT_EQ(ReadFile(folder.Path / "violations.txt"), "");
    const uint8_t erased = c.Device == 10 ? 0x00 : 0xFF;
    for (unsigned n : c.Sockets) {
      const std::string cells = ReadFile(folder.Path / ("socket" + std::to_string(n) + ".bin"));
      ASSERT_GE(cells.size(), Bytes) << "socket " << n;
      EXPECT_EQ(static_cast<uint8_t>(cells[0]), Pattern(0)) << "socket " << n << ": the first byte";
      EXPECT_EQ(static_cast<uint8_t>(cells[Bytes - 1]), erased)
          << "socket " << n << ": the run was not cut short";
      for (size_t a = 0; a < cells.size(); ++a) {
        const uint8_t cell = static_cast<uint8_t>(cells[a]);
        if (cell != erased && (a >= Bytes || cell != Pattern(static_cast<uint32_t>(a)))) {
          ADD_FAILURE() << "socket " << n << ": cell " << a << " holds " << int{cell};
          break;
        }
      }
    }
  }
}

}  // namespace
}  // namespace viradav
