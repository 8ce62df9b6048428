// Programming a 27512 with Intel Quick (mode 3, 12,7 V) through ProgramDevice, the
// whole pass as EPROM/Program runs it (power-up, voltage, ProgramRange, power-down).
//
//  (a) On the virtual clock no wait costs wall time, so the wall time per byte is the
//      program's own overhead: BM_Program27512_VirtualClock_Perfect on a card whose
//      part takes every byte at the first pulse (the program alone: buffer, algorithm,
//      port sequences, pulse timer), and ..._SimCard on the simulated card (its
//      pin-level model adds its own cost, and cells need 1 to 12 pulses). Goal: under
//      1 us per byte for the program's own overhead (us_per_byte of the perfect part).
//  (b) BM_Program2764_HostClock_SimCard on the host's monotonic clock: a whole 2764 with
//      Intel Quick and with Fast 25/3, idle and with every core busy, several pairs of
//      runs (VIRADAV_BENCH_RUNS pairs, default 3).
//      The first run of a pair is plain: the total wall time beside the sum of the
//      waits the algorithm mandated in the same run (every ShortWait, PulseDelay and
//      Delay counted at its nominal length by a wait observer), ratio min / median /
//      max. Goal: at most 1.01 idle and 1.03 busy. Beside it, from the same runs, where
//      the processor went by the thread's own schedstat: runq_ms, the time another task
//      of this machine had it while the program was ready to run; steal_ms, the rest of
//      the time the thread was off it without sleeping (on a virtual machine, the
//      hypervisor's share where the guest accounts for it); ratio_own, the ratio
//      without both. And host_lost_pct: the share of time a bare loop reading the clock
//      loses on this host in the same state (HostLostShare), a floor no program on it
//      gets under.
//      The second run of a pair times every wait as the card saw it, from one access
//      to the next, over its nominal length (short_over_us and pulse_over_us: min,
//      median, 99th percentile, max), and counts the pulses held longer than the
//      algorithm's data sheets allow (pulses_beyond_sheet, pulse_worst_pct). Reading
//      the clock at every access costs time of its own, so its totals are given apart
//      (timed_ratio). bench_pulse_timer gives the overshoot of single waits alone.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/application.h"
#include "app/settings.h"
#include "platform/card/realtime.h"
#include "platform/headless/dos_memory.h"
#include "platform/headless/headless.h"
#include "platform/host/host_clock.h"
#include "platform/terminal/pc_video.h"
#include "programmer/catalogue.h"
#include "sim/sim_card.h"
#include "support/buffer_bytes.h"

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
  void OnDelayMs(uint32_t ms) override {
    Micros += ms * 1000.0;
    DelayMicros += ms * 1000.0;
  }
  double Micros = 0;
  double DelayMicros = 0;  // of that in millisecond Delays (which sleep)
  double ShortWaits = 0;
  double PulseDelays = 0;
};

// Times the waits as the part sees them: from one access of the card to the next, each
// timed as it starts (as the simulated card takes it), against the nominal sum of the
// waits the program asked for in between. An interval holding a PulseDelay is a pulse,
// one of ShortWaits only a short wait; intervals with a millisecond Delay are left out.
// It sums the mandated waits, as MandatedWaits does, whether it times or not.
class TimedCard : public Ports, public WaitObserver {
 public:
  TimedCard(Ports& inner, Clock& clock) : Inner_(inner), Clock_(clock) {}
  uint8_t In(uint16_t port) override {
    if (Timing) Mark();
    return Inner_.In(port);
  }
  void Out(uint16_t port, uint8_t value) override {
    if (Timing) Mark();
    Inner_.Out(port, value);
  }
  void OnShortWait() override {
    Waits.OnShortWait();
    NominalNs_ += ShortWaitTime * 1e9 / TimerHz;
  }
  void OnPulseDelay(uint32_t units) override {
    Waits.OnPulseDelay(units);
    NominalNs_ += units * double{PulseUnitTime} * 1e9 / TimerHz;
    Pulse_ = true;
  }
  void OnDelayMs(uint32_t ms) override {
    Waits.OnDelayMs(ms);
    NominalNs_ += ms * 1e6;
    Other_ = true;
  }
  // A new run: the sums start again, the intervals are kept.
  void NewRun(bool timing) {
    Waits = MandatedWaits{};
    NominalNs_ = 0;
    Pulse_ = Other_ = false;
    Timing = timing;
    Last_ = 0;
  }

  bool Timing = false;                // time every access (else only sum the waits)
  const AlgorithmEntry* Algorithm{};  // whose data sheets a pulse is held to
  MandatedWaits Waits;
  std::vector<double> ShortOverUs;  // overshoot of each short-wait interval
  std::vector<double> PulseOverUs;  // overshoot of each pulse
  double BeyondSheet = 0;           // pulses longer than the data sheets allow
  double WorstPulsePct = 0;         // the longest pulse over its nominal, %

 private:
  void Mark() {
    const uint64_t now = Clock_.NowNanos();
    if (Last_ != 0 && NominalNs_ > 0 && !Other_) {
      const double took = static_cast<double>(now - Last_);
      (Pulse_ ? PulseOverUs : ShortOverUs).push_back((took - NominalNs_) / 1000);
      if (Pulse_) {
        if (Algorithm && !PulseWithinDataSheet(*Algorithm, NominalNs_, took)) ++BeyondSheet;
        WorstPulsePct = std::max(WorstPulsePct, (took / NominalNs_ - 1) * 100);
      }
    }
    Last_ = now;
    NominalNs_ = 0;
    Pulse_ = Other_ = false;
  }

  Ports& Inner_;
  Clock& Clock_;
  uint64_t Last_ = 0;
  double NominalNs_ = 0;
  bool Pulse_ = false;
  bool Other_ = false;
};

// What the calling thread got of the processor so far, from its schedstat: seconds on
// it and seconds ready to run while another task had it. The time on it leaves out what
// a hypervisor took (steal), where the kernel accounts for that.
struct ThreadTimes {
  double OnCpu = 0;
  double RunQueue = 0;
};
ThreadTimes ReadThreadTimes() {
  ThreadTimes t;
  std::ifstream in("/proc/thread-self/schedstat");
  uint64_t on = 0, queued = 0;
  if (in >> on >> queued) {
    t.OnCpu = static_cast<double>(on) / 1e9;
    t.RunQueue = static_cast<double>(queued) / 1e9;
  }
  return t;
}

// The share of time a bare loop reading the clock, on its own for `seconds`, does not
// see pass because it was away: the gaps between consecutive readings longer than 2 us
// (a reading takes some 30 ns). On a virtual machine the host takes such pieces (timer
// ticks handled outside the guest, other guests) without the guest's accounting seeing
// them; nothing a program does on that machine gets them back, and the short waits of
// a programming pass, far shorter than a gap, lose nearly all of each gap that falls
// into one. A reference measured beside the runs, under the same load.
double HostLostShare(Clock& clock, double seconds) {
  const uint64_t start = clock.NowNanos();
  const uint64_t end = start + static_cast<uint64_t>(seconds * 1e9);
  uint64_t last = start, lost = 0;
  while (last < end) {
    const uint64_t now = clock.NowNanos();
    if (now - last > 2000) lost += now - last;
    last = now;
  }
  return static_cast<double>(lost) / static_cast<double>(last - start);
}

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
    if (!testing::WritePattern(store, 0, last,
                               [](int32_t a) { return Data(static_cast<uint32_t>(a)); })) {
      std::abort();
    }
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

// A whole 2764 on the simulated card on the host clock, several runs (the part erased
// before each): total wall time and the waits the algorithm mandated in that run, each
// as min / median / max, and their ratio run by run. With `busy` every core also runs
// a spinning thread for the whole time, so the waits compete for the processor.
void BM_Program2764_HostClock_SimCard(benchmark::State& state, uint8_t mode, bool busy) {
  constexpr int32_t last = 0x1FFF;
  constexpr uint8_t row2764 = 3;
  int runs = 3;
  if (const char* n = std::getenv("VIRADAV_BENCH_RUNS"); n && std::atoi(n) > 0) runs = std::atoi(n);
  MonotonicClock clock;
  SimCard sim(clock);
  SimChip* chip = sim.Insert(1, "2764");
  TimedCard card(sim, clock);
  Rig rig(clock, card, last, true);
  RunValues& run = rig.App->Shared;
  run.DeviceIndex = row2764;
  run.ModeIndex = mode;
  run.VppIndex = 1;
  LoadTarget(run, rig.App->Store.CurrentBuffer, rig.App->Targets.Params);

  // As on the real card: the host's best scheduling while the socket is powered.
  RealTimeSection realtime;
  bool raised = false;  // whether the host granted the raised weight
  rig.App->CardPort.PowerHook = [&](bool powered) {
    if (powered) {
      realtime.Enter();
      raised = raised || realtime.Raised();
    } else {
      realtime.Leave();
    }
  };
  std::atomic<bool> stop{false};
  std::vector<std::thread> spinners;
  if (busy) {
    for (unsigned i = 0; i < std::max(1u, std::thread::hardware_concurrency()); ++i) {
      spinners.emplace_back([&stop] {
        volatile uint64_t n = 0;
        while (!stop.load(std::memory_order_relaxed)) n = n + 1;
      });
    }
  }
  card.Algorithm = FindAlgorithm(rig.App->Targets.Params.Algorithm);
  realtime.Enter();  // as the runs have it while the socket is powered
  const double hostLost = HostLostShare(clock, 2.0);
  realtime.Leave();
  std::vector<double> totals, mandated, ratios, timedRatios, own, runq, steal;
  for (auto _ : state) {
    for (int i = 0; i < 2 * runs; ++i) {
      const bool timing = i % 2 == 1;
      chip->Erase();
      card.NewRun(timing);
      rig.App->PulseTiming.SetObserver(&card);
      const ThreadTimes before = ReadThreadTimes();
      const auto start = std::chrono::steady_clock::now();
      if (!rig.Program()) state.SkipWithError("programming failed");
      const double wall =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      const ThreadTimes after = ReadThreadTimes();
      rig.App->PulseTiming.SetObserver(nullptr);
      const double waited = card.Waits.Micros / 1e6;
      if (timing) {
        timedRatios.push_back(wall / waited);
        continue;
      }
      // Off the processor without asking to be: neither running nor in a Delay's sleep.
      const double queued = after.RunQueue - before.RunQueue;
      const double slept = card.Waits.DelayMicros / 1e6;
      const double stolen = std::max(0.0, wall - (after.OnCpu - before.OnCpu) - queued - slept);
      totals.push_back(wall);
      mandated.push_back(waited);
      ratios.push_back(wall / waited);
      own.push_back((wall - queued - stolen) / waited);
      runq.push_back(queued * 1e3);
      steal.push_back(stolen * 1e3);
    }
  }
  stop = true;
  for (std::thread& t : spinners) t.join();
  auto put = [&](const std::string& name, std::vector<double> v, bool p99) {
    if (v.empty()) return;
    std::sort(v.begin(), v.end());
    state.counters[name + "_min"] = v.front();
    state.counters[name + "_med"] = v[v.size() / 2];
    if (p99) state.counters[name + "_p99"] = v[std::min(v.size() - 1, v.size() * 99 / 100)];
    state.counters[name + "_max"] = v.back();
  };
  put("total_s", totals, false);
  put("mandated_s", mandated, false);
  put("ratio", ratios, false);  // goal: at most 1.01 idle, 1.03 with every core busy
  put("ratio_own", own, false);
  state.counters["host_lost_pct"] = hostLost * 100;
  put("runq_ms", runq, false);
  put("steal_ms", steal, false);
  put("timed_ratio", timedRatios, false);
  // Where the rest goes: single waits as the part saw them, in microseconds over nominal.
  put("short_over_us", card.ShortOverUs, true);
  put("pulse_over_us", card.PulseOverUs, true);
  state.counters["pulses_beyond_sheet"] = card.BeyondSheet;
  state.counters["pulse_tolerance_pct"] = card.Algorithm ? card.Algorithm->PulseTolerance : 0;
  state.counters["pulse_worst_pct"] = card.WorstPulsePct;
  state.counters["runs"] = static_cast<double>(totals.size());
  state.counters["raised"] = raised;
  state.counters["short_waits"] = card.Waits.ShortWaits;
  state.counters["pulse_delays"] = card.Waits.PulseDelays;
  if (!sim.Violations().empty()) state.SkipWithError(sim.ViolationText().c_str());
}
constexpr uint8_t Mode2764Fast25_3 = 1;
constexpr uint8_t Mode2764IntelQuick = 3;
BENCHMARK_CAPTURE(BM_Program2764_HostClock_SimCard, IntelQuick_idle, Mode2764IntelQuick, false)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Program2764_HostClock_SimCard, IntelQuick_busy, Mode2764IntelQuick, true)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Program2764_HostClock_SimCard, Fast25_3_idle, Mode2764Fast25_3, false)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Program2764_HostClock_SimCard, Fast25_3_busy, Mode2764Fast25_3, true)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();

}  // namespace
}  // namespace viradav

BENCHMARK_MAIN();
