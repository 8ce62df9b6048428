// Time: a monotonic clock in microseconds and waits. The host backend follows the
// real time; the virtual clock (tests, the simulated card's "virtual" speed) only
// advances when someone waits on it, so every run gives the same result.
#pragma once

#include <cstdint>

namespace viradav {

class Clock {
 public:
  virtual ~Clock() = default;
  // Microseconds since an arbitrary start; never goes backwards.
  virtual uint64_t NowMicros() = 0;
  // Returns once at least `micros` microseconds have passed.
  virtual void DelayMicros(uint64_t micros) = 0;
  void DelayMs(unsigned ms) { DelayMicros(uint64_t{ms} * 1000); }
  // True when the time moves on by itself (a host clock), so a caller may poll
  // NowMicros in a busy loop; a clock that only moves in DelayMicros says false.
  virtual bool FreeRunning() const { return false; }
  // The same time in nanoseconds, for waits that must not overshoot by a microsecond.
  // A reading may lie up to NanosStep() - 1 before the true time.
  virtual uint64_t NowNanos() { return NowMicros() * 1000; }
  virtual uint64_t NanosStep() const { return 1000; }
};

}  // namespace viradav
