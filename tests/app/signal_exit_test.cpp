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

#include "app/run_values.h"
#include "buffer/buffer_descriptor.h"
#include "platform/hardware_host.h"
#include "platform/headless.h"
#include "support/temp_folder.h"

namespace viradav {
namespace {

using Lines = std::vector<std::string>;

constexpr uint8_t Row2764 = 3;
constexpr uint8_t ModeStandard = 4;
constexpr uint8_t Vpp21 = 3;

uint8_t Data(uint32_t a) { return static_cast<uint8_t>(0x10 + a * 7); }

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
    if (voltageOn && ++Seen == 3 && Signal != 0) {
      const pid_t sender = fork();
      if (sender == 0) {
        kill(getppid(), Signal);
        _exit(0);
      }
      waitpid(sender, nullptr, 0);
      for (int i = 0; i < 1000 && PendingSignal() == 0; ++i) usleep(5'000);
    }
    Inner->Out(port, value);
  }
};

// Programs bytes 0..bytes-1 of a 2764 (Standard mode, 21 V) on the simulated card with
// the image and the trace in `folder`, wired as the program wires it, then switches the
// socket off and ends with exit code 5; `signal` comes during the third byte.
[[noreturn]] void Program(const std::string& folder, int signal, uint32_t bytes) {
  const rlimit noCore{0, 0};
  setrlimit(RLIMIT_CORE, &noCore);
  HostHardwareFolder files(folder);
  HardwareDescription hw = DefaultHardware();
  hw.Sockets[0].Type = "2764";
  hw.Sockets[0].Image = "chip.bin";
  hw.Trace = "ports.txt";
  std::string error;
  if (!files.WriteDescription(FormatHardware(hw), &error)) _exit(2);
  VirtualClock host;
  HardwareBackend hardware(files, host);
  std::vector<std::string> notes;
  if (!hardware.Open(&notes) || hardware.TraceWaits() == nullptr) _exit(3);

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

  SignalExit exit(port, hardware);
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
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit code " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    EXPECT_EQ(WTERMSIG(status), signal);
    const Lines trace = ReadLines((folder.Path / "ports.txt").string());
    EXPECT_EQ(trace, expected);
    EXPECT_TRUE(ReadFile(folder.Path / "chip.bin") == image) << "the socket image differs";
  }
}

}  // namespace
}  // namespace viradav
