// The pulse timer's time and waits on a microsecond clock.
#include "programmer/pulse_timer.h"

#include <algorithm>

namespace viradav {

namespace {

constexpr uint64_t MicrosPerSecond = 1'000'000;

// On a free-running clock a wait with more than this left sleeps, leaving SpinLast
// to the busy loop: the sleep's wake-up is late by an unknown amount, the spin is not.
// Every programming pulse is spun whole (the longest, a fast algorithm's closing pulse,
// is 3 x 25 ms): on a loaded host a sleeping pulse woke up to 3 ms late, past the 1 ms
// left to the spin.
constexpr uint64_t SleepAbove = 80'000;  // us
constexpr uint64_t SpinLast = 1000;      // us

constexpr uint64_t NanosPerSecond = 1'000'000'000;

// The end rule holds for waits below 2^31 units; longer pulses go in pieces.
constexpr uint64_t MaxPiece = uint64_t{1} << 30;

// Time units from the clock's zero to micros, rounded down, without wrapping (split
// into seconds so the product stays in 64 bits for any uptime).
uint64_t UnitsAt(uint64_t micros) {
  return micros / MicrosPerSecond * TimerHz + micros % MicrosPerSecond * TimerHz / MicrosPerSecond;
}

// The first microsecond whose UnitsAt reaches units.
uint64_t MicrosAt(uint64_t units) {
  const uint64_t seconds = units / TimerHz;
  const uint64_t rest = units % TimerHz;
  return seconds * MicrosPerSecond + (rest * MicrosPerSecond + TimerHz - 1) / TimerHz;
}

}  // namespace

int32_t TimeAtMicros(uint64_t micros) {
  const uint64_t units = UnitsAt(micros);
  // As on the PC: high word = the tick count's low word, low word = the units since
  // the last tick. Both wrap: the time passes 0x7FFFFFFF -> 0x80000000 and
  // 0xFFFFFFFF -> 0 about once an hour.
  const uint32_t tick = static_cast<uint32_t>(units / TickTime) & 0xFFFF;
  const uint32_t elapsed = static_cast<uint32_t>(units % TickTime);
  return static_cast<int32_t>(tick << 16 | elapsed);
}

int32_t PulseTimer::ReadTime() { return TimeAtMicros(Time_.NowMicros()); }

void PulseTimer::WaitUnits(uint32_t units) {
  if (Time_.FreeRunning()) {
    SpinUnits(units);
    return;
  }
  uint64_t now = Time_.NowMicros();
  const int32_t t0 = TimeAtMicros(now);
  const int32_t target = static_cast<int32_t>(static_cast<uint32_t>(t0) + units);
  // A clock that moves only when waited on (the virtual one) follows the PC's end rule
  // on the 32-bit time, wraps included, and is moved on exactly to the deadline.
  for (;;) {
    now = Time_.NowMicros();
    const int32_t t = TimeAtMicros(now);
    if (WaitOver(t0, target, t)) return;
    // The reading must get past the target: that many units are still missing
    // (modulo 2^32, so also across a wrap), and no microsecond before the deadline
    // can end the wait.
    const uint32_t missing = static_cast<uint32_t>(target) - static_cast<uint32_t>(t) + 1;
    const uint64_t rest = MicrosAt(UnitsAt(now) + missing) - now;
    Time_.DelayMicros(rest);
  }
}

void PulseTimer::SpinUnits(uint32_t units) {
  // A host clock moves by itself and reads to the nanosecond, so the wait is measured
  // on it directly: no PC timer wraps to follow, and no microsecond of rounding at
  // either end. A reading may lie up to NanosStep() - 1 before the true start, which
  // the wait adds so that it stays a minimum.
  const uint64_t need =
      (uint64_t{units} * NanosPerSecond + TimerHz - 1) / TimerHz + Time_.NanosStep() - 1;
  const uint64_t start = Time_.NowNanos();
  for (;;) {
    const uint64_t elapsed = Time_.NowNanos() - start;
    if (elapsed >= need) return;
    const uint64_t rest = (need - elapsed) / 1000;
    if (rest > SleepAbove) Time_.DelayMicros(rest - SpinLast);
  }
}

void PulseTimer::PulseDelay(uint32_t n) {
  if (Observer_ != nullptr) Observer_->OnPulseDelay(n);
  uint64_t left = uint64_t{n} * PulseUnitTime;
  if (left == 0) {
    WaitUnits(0);
    return;
  }
  while (left > 0) {
    const uint64_t piece = std::min(left, MaxPiece);
    WaitUnits(static_cast<uint32_t>(piece));
    left -= piece;
  }
}

void PulseTimer::ShortWait() {
  if (Observer_ != nullptr) Observer_->OnShortWait();
  WaitUnits(ShortWaitTime);
}

void PulseTimer::Delay(uint32_t ms) {
  if (Observer_ != nullptr) Observer_->OnDelayMs(ms);
  Time_.DelayMicros(uint64_t{ms} * 1000);
}

}  // namespace viradav
