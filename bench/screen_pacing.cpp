// What it costs to keep the terminal up to date during a long pass: a blank test of a
// 27020 (256 KB) on the simulated card and the virtual clock, where no wait takes wall
// time, so the pass is all program, model and pacing. BM_BlankTest27020_Unpaced runs it
// with nothing watching the waits; BM_BlankTest27020_Paced with a PresentPacer on the
// host clock as the pulse timer's observer, presenting to a screen that renders like
// the terminal (only changed cells, into a string). Goal: pacing adds under 3 % to the
// pass (compare the two us_per_byte), presents come at most every 25 ms
// (ms_per_present), and a present of the moving progress line stays a few dozen bytes
// (bytes_per_present).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "app/application.h"
#include "platform/headless/dos_memory.h"
#include "platform/headless/headless.h"
#include "platform/host/host_clock.h"
#include "platform/terminal/pc_video.h"
#include "platform/terminal/present_pacer.h"
#include "platform/terminal/terminal_render.h"
#include "sim/sim_card.h"

namespace viradav {
namespace {

constexpr uint8_t Row27020 = 8;
constexpr int32_t Bytes27020 = 256 * 1024;

// The terminal's screen without a terminal: Present renders the changes.
class RenderingScreen : public PcVideo {
 public:
  RenderingScreen() : PcVideo(VideoHardware{}) {}
  void Present() override {
    Out_.clear();
    Renderer_.Render(Visible(), Out_);
    Bytes += Out_.size();
  }
  uint64_t Bytes = 0;

 private:
  TerminalRenderer Renderer_;
  std::string Out_;
};

struct Rig {
  RenderingScreen Screen;
  ScriptedKeyboard Keys;
  RecordingSpeaker Sound;
  DosMemory Drive;
  VirtualClock Time;
  SimCard Card{Time};
  MonotonicClock Host;
  PresentPacer Pacer{Screen, Host};
  std::unique_ptr<Application> App;

  explicit Rig(bool paced) {
    Card.Insert(1, "27020");
    Pacer.PortDelaysTakeTime = false;
    App = std::make_unique<Application>(
        Platform{Screen, Keys, Sound, Time, Drive, Card, Time, paced ? &Pacer : nullptr});
    if (!App->StartUp()) return;
    RunValues& run = App->Shared;
    run.MemoryKind = 1;
    run.DeviceIndex = Row27020;
    run.ModeIndex = 1;
    run.VppIndex = 1;
    App->Detect.StartupDetection();
    Screen.Present();  // the terminal shows the screen as it was before the pass
    Screen.Bytes = 0;
  }
};

void BM_BlankTest27020(benchmark::State& state, bool paced) {
  Rig rig(paced);
  double wall = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (!rig.App->DeviceCommands.BlankTest()) state.SkipWithError("the blank test failed");
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  const double bytes = double{Bytes27020} * static_cast<double>(state.iterations());
  state.SetItemsProcessed(static_cast<int64_t>(bytes));
  state.counters["us_per_byte"] = wall * 1e6 / bytes;
  if (paced) {
    const double presents = static_cast<double>(rig.Pacer.Presents());
    state.counters["presents"] = presents;
    state.counters["ms_per_present"] = presents > 0 ? wall * 1e3 / presents : 0;
    state.counters["bytes_per_present"] =
        presents > 0 ? static_cast<double>(rig.Screen.Bytes) / presents : 0;
  }
  if (!rig.Card.Violations().empty()) state.SkipWithError(rig.Card.ViolationText().c_str());
}
void BM_BlankTest27020_Unpaced(benchmark::State& state) { BM_BlankTest27020(state, false); }
void BM_BlankTest27020_Paced(benchmark::State& state) { BM_BlankTest27020(state, true); }
BENCHMARK(BM_BlankTest27020_Unpaced)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_BlankTest27020_Paced)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace viradav

BENCHMARK_MAIN();
