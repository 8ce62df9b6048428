// The waits of the pulse timer as events, for whoever wants to see them beside the
// port accesses (the trace recorder) or to do its own work between them (the terminal
// catching up, PresentPacer). Lives in the platform layer so that a backend can
// implement it without reaching up into the program.
// An observer is told of a wait before the wait runs and never changes how long it
// lasts (the wait is measured from when the observer returns).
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

// Tells two observers of every wait, the first before the second; either may be
// nullptr (then it is left out).
class WaitObservers final : public WaitObserver {
 public:
  WaitObservers(WaitObserver* first, WaitObserver* second) : First_(first), Second_(second) {}
  void OnShortWait() override {
    if (First_) First_->OnShortWait();
    if (Second_) Second_->OnShortWait();
  }
  void OnPulseDelay(uint32_t units) override {
    if (First_) First_->OnPulseDelay(units);
    if (Second_) Second_->OnPulseDelay(units);
  }
  void OnDelayMs(uint32_t ms) override {
    if (First_) First_->OnDelayMs(ms);
    if (Second_) Second_->OnDelayMs(ms);
  }

 private:
  WaitObserver* First_;
  WaitObserver* Second_;
};

}  // namespace viradav
