/*
 * Both routes to the screen end in Present, which restarts the interval BeforeWait measures.
 */
#include "platform/terminal/present_pacer.h"

namespace viradav {

void PresentPacer::Present(uint64_t now) {
  Screen_.Present();
  LastPresent_ = now;
  Started_ = true;
  ++Presents_;
}

void PresentPacer::PresentNow() { Present(Clock_.NowMicros()); }

void PresentPacer::Tick() { BeforeWait(0); }

void PresentPacer::BeforeWait(uint64_t micros) {
  const uint64_t now = Clock_.NowMicros();
  // With the last present 10 ms back, a 15 ms wait reaches 25,000 and presents first.
  if (!Started_ || now + micros - LastPresent_ >= IntervalMicros) Present(now);
}

void PresentPacer::OnDelayMs(uint32_t ms) {
  // Widened before multiplying, since 32 bits would overflow from 4,294,968 ms.
  BeforeWait(PortDelaysTakeTime ? uint64_t{ms} * 1000 : 0);
}

}  // namespace viradav
