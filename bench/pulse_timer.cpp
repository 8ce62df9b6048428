// Host cost of the pulse timer's waits on the real (monotonic) clock, against their
// nominal times: ShortWait 24 units (20.1 us), PulseDelay(1) 119 units (99.7 us),
// PulseDelay(10) (1 ms) and PulseDelay(500) (49.9 ms), all spun. Each wait is timed from outside
// with steady_clock; the counters give the distribution in microseconds. "below" counts waits
// shorter than nominal and must be 0; the overshoot (median and p99 minus nominal) should be a few
// microseconds on an idle machine. A loaded machine shows preemption in p99 and max, never in min.
#include "programmer/pulse_timer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

#include "platform/card/realtime.h"
#include "platform/host/host_clock.h"

namespace viradav {
namespace {

// With `busy`, every core runs a spinning thread meanwhile, so the waits compete for
// the processors as on a loaded machine.
struct BusyCores {
  std::atomic<bool> Stop{false};
  std::vector<std::thread> Threads;
  explicit BusyCores(bool busy) {
    if (!busy) return;
    for (unsigned i = 0; i < std::max(1u, std::thread::hardware_concurrency()); ++i) {
      Threads.emplace_back([this] {
        volatile uint64_t n = 0;
        while (!Stop.load(std::memory_order_relaxed)) n = n + 1;
      });
    }
  }
  ~BusyCores() {
    Stop = true;
    for (std::thread& t : Threads) t.join();
  }
};

void MeasureWait(benchmark::State& state, uint32_t units,
                 const std::function<void(PulseTimer&)>& wait) {
  BusyCores load(state.range(1) != 0);
  // Third argument 1: with the raised scheduling the program takes on the real card.
  RealTimeSection realtime;
  if (state.range(2) != 0) realtime.Enter();
  state.counters["raised"] = realtime.Raised();
  MonotonicClock clock;
  PulseTimer timer(clock);
  const double nominalUs = units * 1e6 / TimerHz;
  std::vector<double> tookUs;
  for (auto _ : state) {
    const auto before = std::chrono::steady_clock::now();
    wait(timer);
    const auto after = std::chrono::steady_clock::now();
    tookUs.push_back(std::chrono::duration<double, std::micro>(after - before).count());
  }
  if (tookUs.empty()) return;
  std::sort(tookUs.begin(), tookUs.end());
  auto at = [&](double fraction) {
    return tookUs[std::min(tookUs.size() - 1,
                           static_cast<size_t>(fraction * static_cast<double>(tookUs.size())))];
  };
  state.counters["nominal_us"] = nominalUs;
  state.counters["min_us"] = tookUs.front();
  state.counters["median_us"] = at(0.5);
  state.counters["p99_us"] = at(0.99);
  state.counters["max_us"] = tookUs.back();
  // The overshoot of single waits: median, 99th percentile, maximum.
  state.counters["over_median_us"] = at(0.5) - nominalUs;
  state.counters["over_p99_us"] = at(0.99) - nominalUs;
  state.counters["over_max_us"] = tookUs.back() - nominalUs;
  double total = 0;
  for (double us : tookUs) total += us;
  state.counters["over_mean_pct"] =
      (total / static_cast<double>(tookUs.size()) / nominalUs - 1) * 100;
  state.counters["below"] = static_cast<double>(
      std::count_if(tookUs.begin(), tookUs.end(), [&](double us) { return us < nominalUs; }));
}

void BM_ShortWait(benchmark::State& state) {
  MeasureWait(state, ShortWaitTime, [](PulseTimer& t) { t.ShortWait(); });
}
void BM_PulseDelay(benchmark::State& state) {
  const auto n = static_cast<uint32_t>(state.range(0));
  MeasureWait(state, n * PulseUnitTime, [n](PulseTimer& t) { t.PulseDelay(n); });
}

// Arguments: the count (PulseDelay), 1 with every core busy, 1 with raised scheduling.
BENCHMARK(BM_ShortWait)
    ->Args({0, 0, 0})
    ->Args({0, 1, 0})
    ->Args({0, 1, 1})
    ->UseRealTime()
    ->Iterations(20000);
BENCHMARK(BM_PulseDelay)
    ->Args({1, 0, 0})
    ->Args({1, 1, 0})
    ->Args({1, 1, 1})
    ->UseRealTime()
    ->Iterations(5000);
BENCHMARK(BM_PulseDelay)
    ->Args({10, 0, 0})
    ->Args({10, 1, 0})
    ->Args({10, 1, 1})
    ->UseRealTime()
    ->Iterations(500);
BENCHMARK(BM_PulseDelay)->Args({500, 0, 0})->UseRealTime()->Iterations(40);

}  // namespace
}  // namespace viradav

BENCHMARK_MAIN();
