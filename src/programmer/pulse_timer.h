// The pulse timer: a fine, continuous 32-bit time in units of 1/1 193 182 s (the PC
// timer chip's input clock) and the busy waits built on it: PulseDelay (n units of
// 119 time units, 99.7 us) for programming pulses, ShortWait (24 time units, 20.1 us)
// between port writes, and the millisecond Delay of the port sequences.
// Owns only its observer pointer and the init flag. The time is derived from the
// Clock's microseconds, so it never touches the PC's timer (0x40/0x43) or interrupt
// controller (0x20/0x21): on Linux the kernel owns them. TimerInit and TimerRestore
// keep their place in start-up and shutdown and change nothing on the host.
//
// Every wait is a minimum: it never ends before its nominal time. On a free-running
// (host) clock it spins, every programming pulse whole, sleeping first only for the
// bulk of a wait longer than any pulse, so it overshoots little; on a virtual clock it advances the
// clock to the first microsecond at which the wait is over, so a run in a test takes no wall time
// and is exactly repeatable.
#pragma once

#include <cstdint>

#include "platform/interfaces/clock.h"
#include "platform/interfaces/wait_observer.h"

namespace viradav {

// Input clock of the timer chip, Hz; one time unit is 0.838 us.
constexpr uint32_t TimerHz = 1'193'182;
// Time units of one PulseDelay unit (99.7 us, called 100 us in the catalogue).
constexpr uint32_t PulseUnitTime = 119;
// Time units of one ShortWait (20.1 us).
constexpr uint32_t ShortWaitTime = 24;
// The time advances by this much per BIOS tick (18.2 Hz): the high word counts ticks.
constexpr uint32_t TickTime = 65536;

// The end rule of a wait that started at time t0 and waits up to target = t0 + units
// (wrapping 32-bit addition): true once time reading t is past the target. Signed
// comparisons; the two flags keep the rule right when the time passes from the largest
// positive to the smallest negative value during the wait:
//   wrap    = t0 >= 0 and target < 0   (the wait crosses that boundary)
//   forward = t0 >= 0 and target > 0   (it does not, but the time may)
// Over when not wrap and (t > target or forward and t < 0), or wrap and target < t < 0.
// Holds for waits shorter than 2^31 units.
constexpr bool WaitOver(int32_t t0, int32_t target, int32_t t) {
  const bool wrap = t0 >= 0 && target < 0;
  const bool forward = t0 >= 0 && target > 0;
  if (!wrap) return t > target || (forward && t < 0);
  return t > target && t < 0;
}

// The 32-bit time of a point on a microsecond clock: the units elapsed since the
// clock's zero, high word = ticks (low 16 bits), low word = units since the last tick.
int32_t TimeAtMicros(uint64_t micros);

class PulseTimer {
 public:
  explicit PulseTimer(Clock& clock) : Time_(clock) {}
  PulseTimer(const PulseTimer&) = delete;
  PulseTimer& operator=(const PulseTimer&) = delete;

  // Start-up and every program end. Nothing on the host needs switching (see above);
  // they only mark the timer as in use. Both may be called more than once.
  void TimerInit() { Initialized_ = true; }
  void TimerRestore() { Initialized_ = false; }
  bool Initialized() const { return Initialized_; }

  // Every wait is reported to the observer (nullptr: none) before it runs.
  void SetObserver(WaitObserver* observer) { Observer_ = observer; }

  // The current 32-bit time; wraps after 2^32 units (about an hour).
  int32_t ReadTime();
  // Waits n x 119 time units: ends at the first time reading past t0 + n x 119, so
  // PulseDelay(0) ends at the first reading past the start. n may be any 32-bit count.
  void PulseDelay(uint32_t n);
  // Waits 24 time units.
  void ShortWait();
  // The port sequences' Delay(n ms): at least ms milliseconds.
  void Delay(uint32_t ms);

  Clock& HostClock() { return Time_; }

 private:
  // Waits until the time is past t0 + units by the end rule; units < 2^31.
  void WaitUnits(uint32_t units);
  // The wait on a free-running host clock, measured in its nanoseconds.
  void SpinUnits(uint32_t units);

  Clock& Time_;
  WaitObserver* Observer_ = nullptr;
  bool Initialized_ = false;
};

}  // namespace viradav
