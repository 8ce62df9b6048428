// Programming a 27512 with Intel Quick (mode 3, 12,7 V) through ProgramDevice, the
// whole pass as EPROM/Program runs it (power-up, voltage, ProgramRange, power-down).
//
//  (a) On the virtual clock no wait costs wall time, so the wall time per byte is the
//      program's own overhead: BM_Program27512_VirtualClock_Perfect on a card whose
//      part takes every byte at the first pulse (the program alone: buffer, algorithm,
//      port sequences, pulse timer), and ..._SimCard on the simulated card (its
//      pin-level model adds its own cost, and cells need 1 to 12 pulses). Goal: under
//      1 us per byte for the program's own overhead (us_per_byte of the perfect part).
//  (b) BM_Program27512_HostClock_SimCard on the host's monotonic clock: the total wall
//      time beside the sum of the waits the algorithm mandated in that run (every
//      ShortWait, PulseDelay and Delay counted at its nominal length by a wait
//      observer). Goal: total within 2 % of the mandated waits (overhead_pct); the
//      counts of ShortWaits and PulseDelays, with the overshoot of each on the host
//      clock that bench_pulse_timer measures, tell how much of the rest is the pulse
//      timer's and how much the program's and the model's. To keep
//      the run bounded it programs the first 4 KB of the part once (some 5 s);
//      est_full_s scales the total to the whole 64 KB.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "app/application.h"
#include "app/settings.h"
#include "platform/dos_memory.h"
#include "platform/headless.h"
#include "platform/host_clock.h"
#include "platform/pc_video.h"
#include "sim/sim_card.h"

namespace viradav {
namespace {

constexpr uint8_t Row27512 = 6;
constexpr uint8_t ModeIntelQuick = 3;
constexpr uint8_t Vpp12_7 = 2;

uint8_t Data(uint32_t a) { return static_cast<uint8_t>((a * 37 + (a >> 8) * 11) % 255); }

// A part that takes every byte at its first pulse: port 5 answers the byte latched when
// the card last drove the data lines (port-4 bit 0 set).
class PerfectPart : public Ports {
 public:
  uint8_t In(uint16_t port) override { return port == 0x305 ? Cell_ : 0xFF; }
  void Out(uint16_t port, uint8_t value) override {
    if (port == 0x305) Latch_ = value;
    if (port == 0x304 && (value & 1)) Cell_ = Latch_;
  }

 private:
  uint8_t Latch_ = 0xFF;
  uint8_t Cell_ = 0xFF;
};

// Sums the nominal length of every wait, in microseconds, and counts them by kind.
class MandatedWaits : public WaitObserver {
 public:
  void OnShortWait() override {
    Micros += ShortWaitTime * 1e6 / TimerHz;
    ++ShortWaits;
  }
  void OnPulseDelay(uint32_t units) override {
    Micros += units * double{PulseUnitTime} * 1e6 / TimerHz;
    ++PulseDelays;
  }
  void OnDelayMs(uint32_t ms) override { Micros += ms * 1000.0; }
  double Micros = 0;
  double ShortWaits = 0;
  double PulseDelays = 0;
};

// A program with the 27512 chosen and `last` + 1 bytes of data in its buffer, the
// EPROM-action range 0..last, the 8-bit socket detected.
struct Rig {
  PcVideo Screen;
  ScriptedKeyboard Keys;
  RecordingSpeaker Sound;
  DosMemory Drive;
  std::unique_ptr<Application> App;

  Rig(Clock& clock, Ports& card, int32_t last, bool detect) {
    App = std::make_unique<Application>(Platform{Screen, Keys, Sound, clock, Drive, card, clock});
    if (!App->StartUp()) return;
    RunValues& run = App->Shared;
    run.MemoryKind = 1;
    run.DeviceIndex = Row27512;
    run.ModeIndex = ModeIntelQuick;
    run.VppIndex = Vpp12_7;
    run.FillByte = 0xFF;
    BufferStore& store = App->Store;
    for (int32_t a = 0; a <= last; ++a) {
      store.CurrentBuffer.Cursor = a;
      store.EnsureWritePage();
      store.PageBuffer[static_cast<size_t>(a % SwapPageSize)] = Data(static_cast<uint32_t>(a));
    }
    store.WritePage();
    store.CurrentBuffer.Start = 0;
    store.CurrentBuffer.End = last;
    run.BufferLoaded = true;
    LoadTarget(run, store.CurrentBuffer, App->Targets.Params);
    store.SecondBuffer.Start = 0;
    store.SecondBuffer.End = last;
    store.SecondBuffer.Offset = 0;
    if (detect) {
      App->Detect.StartupDetection();
    } else {
      App->Detect.DetectedAdapter = AdapterKind::EpromSocket;
    }
  }
  // One pass; false when it reported an error.
  bool Program() { return App->ProgramCommands.ProgramDevice(); }
};

constexpr int32_t Last27512 = 0xFFFF;

// Wall microseconds per byte, beside the goal.
void ReportPerByte(benchmark::State& state, double wallSeconds, double bytes) {
  state.SetItemsProcessed(static_cast<int64_t>(bytes));
  state.counters["us_per_byte"] = wallSeconds * 1e6 / bytes;
}

void BM_Program27512_VirtualClock(benchmark::State& state, bool simulated) {
  VirtualClock clock;
  PerfectPart perfect;
  SimCard sim(clock);
  SimChip* chip = simulated ? sim.Insert(1, "27512") : nullptr;
  Ports& card = simulated ? static_cast<Ports&>(sim) : static_cast<Ports&>(perfect);
  Rig rig(clock, card, Last27512, simulated);
  double wall = 0;
  for (auto _ : state) {
    if (chip != nullptr) {
      state.PauseTiming();
      chip->Erase();
      state.ResumeTiming();
    }
    const auto start = std::chrono::steady_clock::now();
    if (!rig.Program()) state.SkipWithError("programming failed");
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  ReportPerByte(state, wall, double{Last27512 + 1} * static_cast<double>(state.iterations()));
  if (simulated && !sim.Violations().empty()) state.SkipWithError(sim.ViolationText().c_str());
}
void BM_Program27512_VirtualClock_Perfect(benchmark::State& state) {
  BM_Program27512_VirtualClock(state, false);
}
void BM_Program27512_VirtualClock_SimCard(benchmark::State& state) {
  BM_Program27512_VirtualClock(state, true);
}
BENCHMARK(BM_Program27512_VirtualClock_Perfect)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Program27512_VirtualClock_SimCard)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Program27512_HostClock_SimCard(benchmark::State& state) {
  constexpr int32_t last = 0x0FFF;  // 4 KB of the 64 KB part
  MonotonicClock clock;
  SimCard sim(clock);
  sim.Insert(1, "27512");
  Rig rig(clock, sim, last, true);
  MandatedWaits mandated;
  rig.App->PulseTiming.SetObserver(&mandated);
  double wall = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (!rig.Program()) state.SkipWithError("programming failed");
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  const double mandatedSeconds = mandated.Micros / 1e6;
  state.counters["total_s"] = wall;
  state.counters["mandated_s"] = mandatedSeconds;
  state.counters["overhead_pct"] = (wall - mandatedSeconds) / mandatedSeconds * 100.0;
  // Where the time beyond the mandated waits can go: each wait's own overshoot on the
  // host clock (bench_pulse_timer measures it) times these counts.
  state.counters["short_waits"] = mandated.ShortWaits;
  state.counters["pulse_delays"] = mandated.PulseDelays;
  state.counters["est_full_s"] = wall * (Last27512 + 1) / (last + 1) / static_cast<double>(state.iterations());
  if (!sim.Violations().empty()) state.SkipWithError(sim.ViolationText().c_str());
}
BENCHMARK(BM_Program27512_HostClock_SimCard)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace
}  // namespace viradav

BENCHMARK_MAIN();
