// Host cost of the pulse timer's waits on the real (monotonic) clock, against their
// nominal times: ShortWait 24 units (20.1 us), PulseDelay(1) 119 units (99.7 us),
// PulseDelay(10) (1 ms, spun) and PulseDelay(500) (49.9 ms, slept for the bulk, then
// spun). Each wait is timed from outside with steady_clock; the counters give the
// distribution in microseconds. "below" counts waits shorter than nominal and must be
// 0; the overshoot (median and p99 minus nominal) should be a few microseconds on an
// idle machine. A loaded machine shows preemption in p99 and max, never in min.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/host_clock.h"
#include "programmer/pulse_timer.h"

namespace viradav {
namespace {

void MeasureWait(benchmark::State& state, uint32_t units, const std::function<void(PulseTimer&)>& wait) {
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
    return tookUs[std::min(tookUs.size() - 1, static_cast<size_t>(fraction * static_cast<double>(tookUs.size())))];
  };
  state.counters["nominal_us"] = nominalUs;
  state.counters["min_us"] = tookUs.front();
  state.counters["median_us"] = at(0.5);
  state.counters["p99_us"] = at(0.99);
  state.counters["max_us"] = tookUs.back();
  state.counters["over_median_us"] = at(0.5) - nominalUs;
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

BENCHMARK(BM_ShortWait)->UseRealTime()->Iterations(20000);
BENCHMARK(BM_PulseDelay)->Arg(1)->UseRealTime()->Iterations(5000);
BENCHMARK(BM_PulseDelay)->Arg(10)->UseRealTime()->Iterations(500);
BENCHMARK(BM_PulseDelay)->Arg(500)->UseRealTime()->Iterations(40);

}  // namespace
}  // namespace viradav

BENCHMARK_MAIN();
