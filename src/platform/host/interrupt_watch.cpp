/*
 * Swaps the SIGINT handler for one that only sets a flag, and restores the old one on destruction.
 */
#include "platform/host/interrupt_watch.h"

#include <csignal>

namespace viradav {

namespace {

volatile std::sig_atomic_t Seen = 0;

void Mark(int) { Seen = 1; }

}  // namespace

InterruptWatch::InterruptWatch() {
  struct sigaction action {};
  action.sa_handler = Mark;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  // A SIGINT the shell ignores (a background job) stays ignored.
  struct sigaction current {};
  if (sigaction(SIGINT, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) return;
  Installed_ = sigaction(SIGINT, &action, &Previous_) == 0;
}

InterruptWatch::~InterruptWatch() {
  // When SIGINT was left ignored, Previous_ is still zeroed; restoring it would bring back the
  // default action.
  if (Installed_) sigaction(SIGINT, &Previous_, nullptr);
}

bool InterruptWatch::Requested() { return Seen != 0; }

}  // namespace viradav
