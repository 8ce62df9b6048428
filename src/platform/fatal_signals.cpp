#include "platform/fatal_signals.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

namespace viradav {

namespace {

struct Slot {
  std::atomic<SignalCleanup> Cleanup{nullptr};
  std::atomic<void*> Context{nullptr};
};

// Process-wide by necessity (see the header).
Slot Slots[MaxSignalCleanups];
std::atomic<bool> Installed{false};
volatile sig_atomic_t CleanedUp = 0;
// Its own stack, so a stack overflow still gets its terminal back.
alignas(16) char AlternateStack[64 * 1024];

constexpr int HandledSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV,
                                  SIGBUS, SIGFPE,  SIGILL, SIGABRT};

void RunCleanups() {
  // Once only: a second signal while cleaning up (or a crash inside a cleanup) goes
  // straight to the default action.
  if (CleanedUp) return;
  CleanedUp = 1;
  for (int i = MaxSignalCleanups - 1; i >= 0; --i) {
    const SignalCleanup cleanup = Slots[i].Cleanup.load(std::memory_order_acquire);
    if (cleanup != nullptr) cleanup(Slots[i].Context.load(std::memory_order_acquire));
  }
}

void DefaultAction(int signal) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
}

void OnSignal(int signal) {
  const int savedErrno = errno;
  RunCleanups();
  DefaultAction(signal);
  // Blocked while this handler runs: it strikes with the default action on return (a
  // crash signal would also come back by itself when the faulting instruction reruns).
  raise(signal);
  errno = savedErrno;
}

void Install() {
  if (Installed.exchange(true)) return;
  stack_t stack{};
  stack.ss_sp = AlternateStack;
  stack.ss_size = sizeof AlternateStack;
  sigaltstack(&stack, nullptr);
  for (int signal : HandledSignals) {
    struct sigaction old {};
    sigaction(signal, nullptr, &old);
    const bool crash = signal == SIGSEGV || signal == SIGBUS || signal == SIGFPE ||
                       signal == SIGILL || signal == SIGABRT;
    if (!crash && old.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigfillset(&action.sa_mask);  // no other signal cuts into the cleanups
    action.sa_flags = SA_ONSTACK;
    sigaction(signal, &action, nullptr);
  }
}

}  // namespace

int AddSignalCleanup(SignalCleanup cleanup, void* context) {
  if (cleanup == nullptr) return -1;
  Install();
  for (int i = 0; i < MaxSignalCleanups; ++i) {
    SignalCleanup expected = nullptr;
    // The context goes in first: a handler that sees the cleanup sees its context too.
    if (Slots[i].Cleanup.load() == nullptr) {
      Slots[i].Context.store(context, std::memory_order_release);
      if (Slots[i].Cleanup.compare_exchange_strong(expected, cleanup, std::memory_order_acq_rel)) {
        return i;
      }
    }
  }
  return -1;
}

void RemoveSignalCleanup(int handle) {
  if (handle < 0 || handle >= MaxSignalCleanups) return;
  Slots[handle].Cleanup.store(nullptr, std::memory_order_release);
  Slots[handle].Context.store(nullptr, std::memory_order_release);
}

void DieOfSignal(int signal) {
  sigset_t all;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, nullptr);
  RunCleanups();
  DefaultAction(signal);
  raise(signal);
  sigset_t only;
  sigfillset(&only);
  sigdelset(&only, signal);
  sigprocmask(SIG_SETMASK, &only, nullptr);  // it is delivered here
  _exit(128 + signal);  // a signal whose default is to carry on: end anyway
}

}  // namespace viradav
