#include "programmer/pulse_timer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/headless/headless.h"

namespace viradav {
namespace {

// Microseconds at which the clock shows exactly `units` time units (the first such
// microsecond), so a test can place a wait right before a wrap of the time.
uint64_t MicrosOfUnits(uint64_t units) {
  return units / TimerHz * 1'000'000 + (units % TimerHz * 1'000'000 + TimerHz - 1) / TimerHz;
}

// Unwrapped units at a microsecond: the reference the 32-bit time is checked against.
uint64_t UnitsOfMicros(uint64_t micros) {
  return micros / 1'000'000 * TimerHz + micros % 1'000'000 * TimerHz / 1'000'000;
}

// The shortest number of microseconds that holds `units` time units.
uint64_t MinMicros(uint64_t units) { return (units * 1'000'000 + TimerHz - 1) / TimerHz; }

struct WaitRecorder : WaitObserver {
  std::vector<std::string> Events;
  void OnShortWait() override { Events.push_back("S"); }
  void OnPulseDelay(uint32_t units) override { Events.push_back("P " + std::to_string(units)); }
  void OnDelayMs(uint32_t ms) override { Events.push_back("M " + std::to_string(ms)); }
};

// ---- The time ----

TEST(PulseTimerTime, FollowsTheTimerChipsInputClock) {
  struct Case {
    uint64_t Micros;
    uint32_t Time;
  };
  const Case cases[] = {
      {0, 0x00000000},
      {1, 0x00000001},              // 1.19 units
      {1'000'000, 1'193'182},       // one second
      {54'925, 0x0000FFFF},         // just before the first tick
      {54'926, 0x00010000},         // the low word wrapped into the tick word
      {1'799'795'545, 0x7FFFFFFF},  // the largest positive time ...
      {1'799'795'546, 0x80000001},  // ... and the next microsecond is negative
      {3'599'591'090, 0xFFFFFFFF},  // the last microsecond before 2^32 units ...
      {3'599'591'091, 0x00000001},  // ... after which the time starts again
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("micros " + std::to_string(c.Micros));
    EXPECT_EQ(static_cast<uint32_t>(TimeAtMicros(c.Micros)), c.Time);
  }
}

TEST(PulseTimerTime, HighWordCountsTicksLowWordUnitsSinceTheTick) {
  for (uint64_t micros :
       {uint64_t{0}, uint64_t{54'926}, uint64_t{123'456'789}, uint64_t{7'000'000'001}}) {
    const uint64_t units = UnitsOfMicros(micros);
    const uint32_t time = static_cast<uint32_t>(TimeAtMicros(micros));
    EXPECT_EQ(time >> 16, (units / TickTime) & 0xFFFF) << micros;
    EXPECT_EQ(time & 0xFFFF, units % TickTime) << micros;
  }
}

TEST(PulseTimerTime, StaysExactAfterMonthsOfUptime) {
  // 200 days of CLOCK_MONOTONIC: micros x 1 193 182 would overflow 64 bits.
  const uint64_t micros = uint64_t{200} * 86'400 * 1'000'000 + 123;
  const uint64_t units = uint64_t{200} * 86'400 * TimerHz + 146;  // 123 us = 146.76 units
  EXPECT_EQ(static_cast<uint32_t>(TimeAtMicros(micros)), static_cast<uint32_t>(units));
}

TEST(PulseTimerTime, ReadTimeReadsTheClock) {
  VirtualClock clock;
  PulseTimer timer(clock);
  clock.Advance(1'000'000);
  EXPECT_EQ(timer.ReadTime(), 1'193'182);
}

// ---- The end rule ----

TEST(PulseTimerRule, EndsOnlyPastTheTargetAcrossBothWraps) {
  struct Case {
    const char* What;
    int32_t T0;
    uint32_t Units;
    int32_t T;
    bool Over;
  };
  constexpr int32_t Max = INT32_MAX;
  constexpr int32_t Min = INT32_MIN;
  const Case cases[] = {
      {"no wrap: at the target", 1000, 24, 1024, false},
      {"no wrap: one past", 1000, 24, 1025, true},
      {"no wrap: still at the start", 1000, 24, 1000, false},
      {"PulseDelay(0): the start itself", 500, 0, 500, false},
      {"PulseDelay(0): one later", 500, 0, 501, true},
      {"forward: time wrapped negative meanwhile", Max - 100, 50, Min + 3, true},
      {"forward: target at the largest time", Max - 24, 24, Max, false},
      {"forward: target at the largest time, passed", Max - 24, 24, Min, true},
      {"wrap: before the boundary", Max - 10, 24, Max, false},
      {"wrap: after the boundary, not yet there", Max - 10, 24, Min + 12, false},
      {"wrap: after the boundary, at the target", Max - 10, 24, Min + 13, false},
      {"wrap: past the target", Max - 10, 24, Min + 14, true},
      {"negative start: no wrap", -1000, 24, -975, true},
      {"negative start: at the target", -1000, 24, -976, false},
      {"negative start across -1 -> 0: before zero", -10, 24, -1, false},
      {"negative start across -1 -> 0: at zero", -10, 24, 0, false},
      {"negative start across -1 -> 0: past the target", -10, 24, 15, true},
      {"negative start across -1 -> 0: at the target", -10, 24, 14, false},
  };
  for (const Case& c : cases) {
    const int32_t target = static_cast<int32_t>(static_cast<uint32_t>(c.T0) + c.Units);
    EXPECT_EQ(WaitOver(c.T0, target, c.T), c.Over) << c.What;
  }
}

// ---- Waits on the virtual clock ----

TEST(PulseTimerWaits, ShortWaitIsTheFirstMicrosecondPast24Units) {
  // From every phase of the microsecond against the 0.838 us unit.
  for (uint64_t start = 0; start < 200; ++start) {
    VirtualClock clock;
    clock.Advance(start);
    PulseTimer timer(clock);
    const int32_t t0 = timer.ReadTime();
    timer.ShortWait();
    const uint64_t took = clock.NowMicros() - start;
    SCOPED_TRACE("start " + std::to_string(start));
    EXPECT_GE(took, MinMicros(ShortWaitTime));  // never below 20.1 us
    EXPECT_TRUE(WaitOver(t0, t0 + 24, timer.ReadTime()));
    // One microsecond less would not have ended it: no overshoot.
    EXPECT_FALSE(WaitOver(t0, t0 + 24, TimeAtMicros(clock.NowMicros() - 1)));
  }
}

TEST(PulseTimerWaits, PulseDelayIsNeverShorterAndNoLongerThanNeeded) {
  for (uint32_t n : {0u, 1u, 2u, 10u, 20u, 100u, 500u, 2500u}) {
    for (uint64_t start : {uint64_t{0}, uint64_t{7}, uint64_t{54'900}, uint64_t{1'000'003}}) {
      VirtualClock clock;
      clock.Advance(start);
      PulseTimer timer(clock);
      const int32_t t0 = timer.ReadTime();
      timer.PulseDelay(n);
      const uint64_t took = clock.NowMicros() - start;
      SCOPED_TRACE("n " + std::to_string(n) + " start " + std::to_string(start));
      EXPECT_GE(took, MinMicros(uint64_t{n} * PulseUnitTime));
      const int32_t target = t0 + static_cast<int32_t>(n * PulseUnitTime);
      EXPECT_TRUE(WaitOver(t0, target, timer.ReadTime()));
      EXPECT_FALSE(WaitOver(t0, target, TimeAtMicros(clock.NowMicros() - 1)));
    }
  }
}

TEST(PulseTimerWaits, WaitsAcrossEveryWrapOfTheTimeEndAfterTheRequestedUnits) {
  struct Case {
    const char* What;
    uint64_t StartUnits;  // unwrapped units at the start
    uint32_t Pulses;      // PulseDelay(n); 0 means a ShortWait
  };
  const Case cases[] = {
      {"ShortWait across a tick", 0xFFF0, 0},
      {"ShortWait across 0x7FFFFFFF -> 0x80000000", 0x7FFFFFF0, 0},
      {"ShortWait starting at the largest time", 0x7FFFFFFF, 0},
      {"PulseDelay(10) across 0x7FFFFFFF", 0x7FFFFF00, 10},
      {"PulseDelay(500) across 0xFFFFFFFF -> 0", 0xFFFFF000, 500},
      {"PulseDelay(1) starting at -1", 0xFFFFFFFF, 1},
      {"PulseDelay(0) at the largest time", 0x7FFFFFFF, 0xFFFFFFFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    VirtualClock clock;
    const uint64_t start = MicrosOfUnits(c.StartUnits);
    clock.Advance(start);
    PulseTimer timer(clock);
    uint64_t units = 0;
    if (c.Pulses == 0) {
      timer.ShortWait();
      units = ShortWaitTime;
    } else if (c.Pulses == 0xFFFFFFFF) {
      timer.PulseDelay(0);
    } else {
      timer.PulseDelay(c.Pulses);
      units = uint64_t{c.Pulses} * PulseUnitTime;
    }
    const uint64_t elapsed = UnitsOfMicros(clock.NowMicros()) - UnitsOfMicros(start);
    EXPECT_GT(elapsed, units);
    EXPECT_LE(elapsed, units + 2);  // one unit past the target, plus the microsecond step
  }
}

TEST(PulseTimerWaits, LongPulsesLongerThanHalfTheTimeRangeStillLastTheirTime) {
  // 20 million units of 99.7 us are 33 minutes, more than 2^31 time units: a single
  // wait by the end rule would wrap its target and end at once.
  const uint64_t nominal = MinMicros(uint64_t{20'000'000} * PulseUnitTime);
  for (uint64_t startUnits : {uint64_t{0}, uint64_t{0x7FFFFC00}, uint64_t{0xC0000000}}) {
    VirtualClock clock;
    const uint64_t start = MicrosOfUnits(startUnits);
    clock.Advance(start);
    PulseTimer timer(clock);
    timer.PulseDelay(20'000'000);
    EXPECT_GE(clock.NowMicros() - start, nominal) << startUnits;
    EXPECT_LE(clock.NowMicros() - start, nominal + 10) << startUnits;
  }
}

TEST(PulseTimerWaits, DelayWaitsWholeMilliseconds) {
  VirtualClock clock;
  PulseTimer timer(clock);
  timer.Delay(50);
  EXPECT_EQ(clock.NowMicros(), 50'000u);
  timer.Delay(0);
  EXPECT_EQ(clock.NowMicros(), 50'000u);
}

// A clock that runs by itself: every reading moves it on by a few microseconds, and a
// sleep is late by a fixed amount, like a loaded host.
class RunningClock : public Clock {
 public:
  uint64_t NowMicros() override { return Now_ += Step; }
  void DelayMicros(uint64_t micros) override {
    Sleeps.push_back(micros);
    Now_ += micros + Late;
  }
  bool FreeRunning() const override { return true; }
  uint64_t Peek() const { return Now_; }
  uint64_t Step = 3;
  uint64_t Late = 0;
  std::vector<uint64_t> Sleeps;

 private:
  uint64_t Now_ = 1'000'000;
};

TEST(PulseTimerWaits, OnARunningClockPulsesSpinAndLongerWaitsSleepOnlyTheBulk) {
  {
    RunningClock clock;
    PulseTimer timer(clock);
    const uint64_t start = clock.Peek();
    timer.ShortWait();
    EXPECT_TRUE(clock.Sleeps.empty());  // 20 us: spun, never slept
    // At least nominal, even counted from one microsecond after the start reading
    // (a host clock truncates its readings to whole microseconds).
    EXPECT_GE(clock.Peek() - start, MinMicros(ShortWaitTime) + 1);
    EXPECT_LE(clock.Peek() - start, MinMicros(ShortWaitTime + 2) + 2 * clock.Step + 1);
  }
  // Every programming pulse is spun whole, up to a fast algorithm's closing pulse of
  // 3 x 25 ms: a sleep's late wake-up would stretch it.
  for (uint32_t n : {10u, 500u, 750u}) {
    SCOPED_TRACE(n);
    RunningClock clock;
    clock.Late = 300;
    PulseTimer timer(clock);
    const uint64_t start = clock.Peek();
    timer.PulseDelay(n);
    EXPECT_TRUE(clock.Sleeps.empty());
    EXPECT_GE(clock.Peek() - start, MinMicros(n * PulseUnitTime) + 1);
    EXPECT_LE(clock.Peek() - start, MinMicros(n * PulseUnitTime + 2) + 2 * clock.Step + 1);
  }
  {
    RunningClock clock;
    clock.Late = 300;  // the sleep wakes late; the spin must still end on time
    PulseTimer timer(clock);
    const uint64_t start = clock.Peek();
    timer.PulseDelay(1000);  // 99.7 ms, longer than any pulse
    ASSERT_EQ(clock.Sleeps.size(), 1u);
    EXPECT_LT(clock.Sleeps[0], MinMicros(1000 * PulseUnitTime));
    EXPECT_GE(clock.Peek() - start, MinMicros(1000 * PulseUnitTime) + 1);
    EXPECT_LE(clock.Peek() - start, MinMicros(1000 * PulseUnitTime + 2) + 2 * clock.Step + 1);
  }
}

// A host clock as the pulse timer sees it: a fine time that moves on by itself, read
// truncated to whole microseconds.
class TruncatingClock : public Clock {
 public:
  explicit TruncatingClock(uint64_t startNanos) : Nanos(startNanos) {}
  uint64_t NowMicros() override { return (Nanos += StepNanos) / 1000; }
  void DelayMicros(uint64_t micros) override { Nanos += micros * 1000; }
  bool FreeRunning() const override { return true; }
  uint64_t Nanos;
  uint64_t StepNanos = 10;
};

TEST(PulseTimerWaits, OnAHostClockTheTruncatedStartReadingCostsNoMinimum) {
  // Started anywhere inside a microsecond, the true time the wait takes is never below
  // nominal, though its first reading makes the start look up to 1 us earlier.
  for (uint64_t phase = 0; phase < 1000; phase += 10) {
    for (uint32_t n : {0u, 1u}) {
      TruncatingClock clock(1'000'000'000 + phase);
      PulseTimer timer(clock);
      const uint64_t called = clock.Nanos;
      const double nominal = (n == 0 ? ShortWaitTime : n * PulseUnitTime) * 1e9 / TimerHz;
      if (n == 0) {
        timer.ShortWait();
      } else {
        timer.PulseDelay(n);
      }
      const double took = static_cast<double>(clock.Nanos - called);
      SCOPED_TRACE("phase " + std::to_string(phase) + " ns, n " + std::to_string(n));
      EXPECT_GE(took, nominal);
      EXPECT_LE(took, nominal + 3500);  // the guard (1.7 us) and the microsecond steps
    }
  }
}

// A host clock that reads to the nanosecond (as the monotonic clock does).
class NanosecondClock : public TruncatingClock {
 public:
  using TruncatingClock::TruncatingClock;
  uint64_t NowNanos() override { return Nanos += StepNanos; }
  uint64_t NanosStep() const override { return 1; }
};

TEST(PulseTimerWaits, OnANanosecondClockWaitsEndWithinOneReadingOfNominal) {
  for (uint64_t phase = 0; phase < 1000; phase += 37) {
    for (uint32_t n : {0u, 1u, 10u}) {
      NanosecondClock clock(1'000'000'000 + phase);
      PulseTimer timer(clock);
      const uint64_t called = clock.Nanos;
      const double nominal = (n == 0 ? ShortWaitTime : n * PulseUnitTime) * 1e9 / TimerHz;
      if (n == 0) {
        timer.ShortWait();
      } else {
        timer.PulseDelay(n);
      }
      const double took = static_cast<double>(clock.Nanos - called);
      SCOPED_TRACE("phase " + std::to_string(phase) + " ns, n " + std::to_string(n));
      EXPECT_GE(took, nominal);
      EXPECT_LE(took, nominal + 2 * clock.StepNanos + 1);  // no microsecond guard any more
    }
  }
}

// ---- Observer, init and restore ----

TEST(PulseTimerObserver, SeesEveryWaitInOrderWithItsSize) {
  VirtualClock clock;
  PulseTimer timer(clock);
  WaitRecorder recorder;
  timer.SetObserver(&recorder);
  timer.ShortWait();
  timer.PulseDelay(10);
  timer.Delay(50);
  timer.PulseDelay(0);
  timer.ReadTime();  // not a wait
  EXPECT_EQ(recorder.Events, (std::vector<std::string>{"S", "P 10", "M 50", "P 0"}));
  timer.SetObserver(nullptr);
  timer.ShortWait();
  EXPECT_EQ(recorder.Events.size(), 4u);
}

TEST(PulseTimerLifecycle, InitAndRestoreMarkTheTimerAndTakeNoTime) {
  VirtualClock clock;
  PulseTimer timer(clock);
  WaitRecorder recorder;
  timer.SetObserver(&recorder);
  EXPECT_FALSE(timer.Initialized());
  timer.TimerInit();
  timer.TimerInit();
  EXPECT_TRUE(timer.Initialized());
  timer.TimerRestore();
  EXPECT_FALSE(timer.Initialized());
  timer.TimerRestore();
  EXPECT_FALSE(timer.Initialized());
  EXPECT_EQ(clock.NowMicros(), 0u);
  EXPECT_TRUE(recorder.Events.empty());
}

}  // namespace
}  // namespace viradav
