// The simulated card's cost per port access, for the largest parts: reading a whole
// 27020 through the 8-bit socket, and comparing a byte on a full gang of eight. The
// goals: a full read of the 27020 (some 2.9 million accesses) well under a second, a
// gang blank test of eight 27020 within a few seconds, so whole-program tests and a
// run on the virtual clock stay quick. (About 0.8 us per byte read and 16 us per gang
// compare when this was written.)
#include "sim/sim_card.h"

#include <benchmark/benchmark.h>

#include "platform/headless/headless.h"

namespace viradav {
namespace {

// The read sequence of the 8-bit socket with the 27020's control values (ReadSelect
// 00 2C, prepare 01, strobe 00, idle 00 2C 05), waits left out.
uint8_t ReadByte(SimCard& card, uint32_t a) {
  const uint8_t mid = (a >> 8) & 0xFF, high = (a >> 16) & 0x03;
  card.Out(0x304, 0x02);
  card.Out(0x300, a & 0xFF);
  card.Out(0x301, mid ^ 0xAA);
  card.Out(0x302, ((high | 0x2C) ^ 0x3A) | 0x80);
  card.Out(0x303, 0x01 ^ 0x3A);
  card.Out(0x303, 0x00 ^ 0x3A);
  const uint8_t r = card.In(0x305);
  card.Out(0x301, mid ^ 0xAA);
  card.Out(0x302, ((high | 0x2C) ^ 0x3A) | 0x80);
  card.Out(0x303, 0x05 ^ 0x3A);
  return r;
}

void BM_Read27020(benchmark::State& state) {
  VirtualClock clock;
  SimCard card(clock);
  card.Insert(1, "27020");
  card.Out(0x304, 0x02);
  card.Out(0x301, 0x00 ^ 0xAA);
  card.Out(0x302, (0x2C ^ 0x3A) | 0x80);
  card.Out(0x303, 0x05 ^ 0x3A);
  uint32_t a = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(ReadByte(card, a));
    a = (a + 1) & 0x3FFFF;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Read27020);

void BM_GangCompareEightSockets(benchmark::State& state) {
  VirtualClock clock;
  SimCard card(clock);
  card.FitAdapter(SimAdapter::Gang);
  for (unsigned s = 1; s <= 8; ++s) card.Insert(s, "27020");
  uint32_t a = 0;
  for (auto _ : state) {
    card.Out(0x306, 0xFF);
    card.Out(0x304, 0x02);
    card.Out(0x300, a & 0xFF);
    card.Out(0x301, ((a >> 8) & 0xFF) ^ 0xAA);
    card.Out(0x302, (((a >> 16) & 3) | 0x2C) ^ 0x3A);
    card.Out(0x303, 0x05 ^ 0x3A);
    for (unsigned s = 0; s < 8; ++s) {
      card.Out(0x306, static_cast<uint8_t>(~(1u << s)));
      card.Out(0x303, 0x04 ^ 0x3A);
      benchmark::DoNotOptimize(card.In(0x305));
      card.Out(0x303, 0x05 ^ 0x3A);
      card.Out(0x306, 0xFF);
    }
    a = (a + 1) & 0x3FFFF;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GangCompareEightSockets);

}  // namespace
}  // namespace viradav

BENCHMARK_MAIN();
