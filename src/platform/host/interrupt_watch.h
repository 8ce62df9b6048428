// Ctrl-C as a request instead of an end: while an InterruptWatch lives, SIGINT only
// marks itself (Requested), so that a command can stop at a point of its choosing (after
// the byte being programmed) and switch the socket off itself. The handler it replaces
// (the deferral of fatal_signals.h, or the default) comes back at its end.
#pragma once

#include <signal.h>

namespace viradav {

class InterruptWatch {
 public:
  InterruptWatch();
  ~InterruptWatch();
  InterruptWatch(const InterruptWatch&) = delete;
  InterruptWatch& operator=(const InterruptWatch&) = delete;

  // True once SIGINT came while the watch lived.
  static bool Requested();

 private:
  struct sigaction Previous_ {};
  bool Installed_ = false;
};

}  // namespace viradav
