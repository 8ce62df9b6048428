// The host's clock: CLOCK_MONOTONIC in microseconds (never jumps with the wall clock),
// and waits with nanosleep that carry on after a signal until the time has passed.
#pragma once

#include "platform/interfaces/clock.h"

namespace viradav {

class MonotonicClock : public Clock {
 public:
  uint64_t NowMicros() override;
  void DelayMicros(uint64_t micros) override;
  bool FreeRunning() const override { return true; }
  uint64_t NowNanos() override;
  uint64_t NanosStep() const override { return 1; }
};

}  // namespace viradav
