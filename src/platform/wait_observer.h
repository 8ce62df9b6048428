// The waits of the pulse timer as events, for whoever wants to see them beside the
// port accesses (the trace recorder). Lives in the platform layer so that a backend
// can implement it without reaching up into the program.
// An observer only watches: it is told of a wait before the wait runs and never
// changes how long it lasts.
#pragma once

#include <cstdint>

namespace viradav {

class WaitObserver {
 public:
  virtual ~WaitObserver() = default;
  // A ShortWait (24 timer units, 20.1 us).
  virtual void OnShortWait() = 0;
  // A PulseDelay of `units` units of 99.7 us.
  virtual void OnPulseDelay(uint32_t units) = 0;
  // A millisecond delay of the port sequences.
  virtual void OnDelayMs(uint32_t ms) = 0;
};

}  // namespace viradav
