// When what the program drew reaches the terminal. The program writes into video memory
// and never says when a picture is finished. The keyboard presents before it waits for a
// key (PresentNow); while the program works without asking for one, the pacer brings the
// terminal up to date from the places that long work passes through: the waits of the
// program's clock (PacedClock), the short waits and millisecond delays between port
// accesses (as the pulse timer's WaitObserver), every operation on an open file (the
// file backend's work hook) and every poll of the keyboard (Tick).
//
// Policy: Tick presents once the last present lies IntervalMicros back; BeforeWait
// presents before a wait that would end after that, so a change never sits unseen
// through a long wait. What was drawn is thus on the terminal within about IntervalMicros
// plus the gap between two such places. A present sends only the cells that changed, so
// one over an unchanged screen costs a comparison and no write.
//
// Never inside a programming pulse: a present there would lengthen the pulse, so a
// PulseDelay is no place to present (a short wait or a delay lies outside every pulse).
// Owns only its timing; the screen and the clock are the caller's.
#pragma once

#include <cstdint>

#include "platform/interfaces/clock.h"
#include "platform/interfaces/screen.h"
#include "platform/interfaces/wait_observer.h"

namespace viradav {

class PresentPacer final : public WaitObserver {
 public:
  // `clock` must be a clock that moves by itself (the host's), never a PacedClock around
  // this pacer.
  PresentPacer(Screen& screen, Clock& clock) : Screen_(screen), Clock_(clock) {}
  PresentPacer(const PresentPacer&) = delete;
  PresentPacer& operator=(const PresentPacer&) = delete;

  // Presents now and starts the interval again.
  void PresentNow();
  // Presents when the last present lies IntervalMicros or more back. Cheap otherwise:
  // one reading of the clock.
  void Tick();
  // Before a wait of `micros`: presents when the wait would end IntervalMicros or more
  // after the last present; otherwise as Tick.
  void BeforeWait(uint64_t micros);

  // Short waits follow each other closely (a read of a cell holds three of 20 us each),
  // so looking at the clock at every ShortWaitStride-th is enough and costs less.
  void OnShortWait() override {
    if (++ShortWaits_ % ShortWaitStride == 0) Tick();
  }
  void OnPulseDelay(uint32_t) override {}
  void OnDelayMs(uint32_t ms) override;

  // True when the port sequences' delays take real time (the host clock); false on a
  // virtual clock, where a delay passes at once and is only a place to Tick.
  bool PortDelaysTakeTime = true;

  // How many presents the pacer made (PresentNow included).
  uint64_t Presents() const { return Presents_; }

  static constexpr uint64_t IntervalMicros = 25'000;
  static constexpr unsigned ShortWaitStride = 16;

 private:
  void Present(uint64_t now);

  Screen& Screen_;
  Clock& Clock_;
  uint64_t LastPresent_ = 0;
  bool Started_ = false;  // no present yet: the first Tick presents
  uint64_t Presents_ = 0;
  unsigned ShortWaits_ = 0;
};

// The program's clock with the pacer in its waits: every DelayMicros first lets the
// pacer bring the terminal up to date (BeforeWait), then waits on the clock it wraps.
// Readings are the wrapped clock's. Not for the pulse timer: its long pulses sleep in
// DelayMicros, and no present may lengthen a pulse.
class PacedClock final : public Clock {
 public:
  PacedClock(Clock& inner, PresentPacer& pacer) : Inner_(inner), Pacer_(pacer) {}

  uint64_t NowMicros() override { return Inner_.NowMicros(); }
  void DelayMicros(uint64_t micros) override {
    Pacer_.BeforeWait(micros);
    Inner_.DelayMicros(micros);
  }
  bool FreeRunning() const override { return Inner_.FreeRunning(); }
  uint64_t NowNanos() override { return Inner_.NowNanos(); }
  uint64_t NanosStep() const override { return Inner_.NanosStep(); }

 private:
  Clock& Inner_;
  PresentPacer& Pacer_;
};

}  // namespace viradav
