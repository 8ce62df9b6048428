#include "platform/host/fatal_signals.h"

#include <fcntl.h>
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
Slot Cleanups[MaxSignalCleanups];
Slot ExitSteps[MaxExitSteps];
std::atomic<bool> Installed{false};
volatile sig_atomic_t CleanedUp = 0;
std::atomic<bool> Deferring{false};
std::atomic<unsigned> Grace{SignalGraceSeconds};
std::atomic<int> Pending{0};      // the signal the program is to end by
std::atomic<bool> Ending{false};  // its end has begun: checks pass, steps run once
int WakeRead = -1;
int WakeWrite = -1;
// Its own stack, so a stack overflow still gets its terminal back.
alignas(16) char AlternateStack[64 * 1024];

// Raised by the code that runs: a handler that returns would only see it again.
constexpr int CrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};
// Default action "terminate" or "core" without being a fault of the running code.
constexpr int TerminatingSignals[] = {SIGINT,  SIGTERM, SIGHUP,    SIGQUIT, SIGUSR1,
                                      SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU,
                                      SIGIO,   SIGPWR,  SIGSTKFLT};
// Their default would end the program where a failed write is the better answer.
constexpr int IgnoredSignals[] = {SIGPIPE, SIGXFSZ};

bool IsCrash(int signal) {
  for (int s : CrashSignals) {
    if (s == signal) return true;
  }
  return false;
}

// kill or sigqueue from another process: nothing in this one went wrong.
bool SentFromOutside(const siginfo_t* info) {
  return info != nullptr && info->si_code <= 0 && info->si_pid != getpid();
}

void RunSlots(Slot* slots, int count) {
  for (int i = count - 1; i >= 0; --i) {
    const SignalCleanup run = slots[i].Cleanup.load(std::memory_order_acquire);
    if (run != nullptr) run(slots[i].Context.load(std::memory_order_acquire));
  }
}

void RunCleanups() {
  // Once only: a second signal while cleaning up (or a crash inside a cleanup) goes
  // straight to the default action.
  if (CleanedUp) return;
  CleanedUp = 1;
  RunSlots(Cleanups, MaxSignalCleanups);
}

void DefaultAction(int signal) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
}

void OnSignal(int signal, siginfo_t* info, void*) {
  const int savedErrno = errno;
  if (Deferring.load() && (!IsCrash(signal) || SentFromOutside(info))) {
    int first = 0;
    if (Pending.compare_exchange_strong(first, signal)) {
      if (WakeWrite >= 0) {
        [[maybe_unused]] const ssize_t ignored = write(WakeWrite, "!", 1);
      }
      alarm(Grace.load());  // the program's time to get to its next port access or wait
      errno = savedErrno;
      return;
    }
    // Already on the way out. Only the alarm (the grace or the exit steps' time ran
    // out) ends it from here, by the signal that started it.
    if (signal != SIGALRM) {
      errno = savedErrno;
      return;
    }
    signal = first;
  }
  RunCleanups();
  DefaultAction(signal);
  // Blocked while this handler runs: it strikes with the default action on return (a
  // crash signal would also come back by itself when the faulting instruction reruns).
  raise(signal);
  errno = savedErrno;
}

// `always`: take the signal over whatever it was set to; otherwise only from its
// default action (an ignored one stays ignored, a profiler's SIGPROF stays its own).
void Handle(int signal, bool always) {
  struct sigaction old {};
  sigaction(signal, nullptr, &old);
  if (!always && ((old.sa_flags & SA_SIGINFO) || old.sa_handler != SIG_DFL)) return;
  struct sigaction action {};
  action.sa_sigaction = OnSignal;
  sigfillset(&action.sa_mask);  // no other signal cuts into the cleanups
  // Deferred signals return into the program: its reads and writes carry on.
  action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESTART;
  sigaction(signal, &action, nullptr);
}

void Install() {
  if (Installed.exchange(true)) return;
  int wake[2];
  if (pipe2(wake, O_CLOEXEC | O_NONBLOCK) == 0) {
    WakeRead = wake[0];
    WakeWrite = wake[1];
  }
  stack_t stack{};
  stack.ss_sp = AlternateStack;
  stack.ss_size = sizeof AlternateStack;
  sigaltstack(&stack, nullptr);
  for (int signal : CrashSignals) Handle(signal, true);
  for (int signal : TerminatingSignals) Handle(signal, signal == SIGALRM);  // the grace timer's own
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) Handle(signal, false);
  for (int signal : IgnoredSignals) {
    struct sigaction old {};
    sigaction(signal, nullptr, &old);
    if (old.sa_handler != SIG_DFL) continue;
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(signal, &ignore, nullptr);
  }
}

int AddTo(Slot* slots, int count, SignalCleanup run, void* context) {
  if (run == nullptr) return -1;
  Install();
  for (int i = 0; i < count; ++i) {
    SignalCleanup expected = nullptr;
    // The context goes in first: a handler that sees the cleanup sees its context too.
    if (slots[i].Cleanup.load() == nullptr) {
      slots[i].Context.store(context, std::memory_order_release);
      if (slots[i].Cleanup.compare_exchange_strong(expected, run, std::memory_order_acq_rel)) {
        return i;
      }
    }
  }
  return -1;
}

void RemoveFrom(Slot* slots, int count, int handle) {
  if (handle < 0 || handle >= count) return;
  slots[handle].Cleanup.store(nullptr, std::memory_order_release);
  slots[handle].Context.store(nullptr, std::memory_order_release);
}

}  // namespace

int AddSignalCleanup(SignalCleanup cleanup, void* context) {
  return AddTo(Cleanups, MaxSignalCleanups, cleanup, context);
}

void RemoveSignalCleanup(int handle) { RemoveFrom(Cleanups, MaxSignalCleanups, handle); }

int AddExitStep(SignalCleanup step, void* context) {
  return AddTo(ExitSteps, MaxExitSteps, step, context);
}

void RemoveExitStep(int handle) { RemoveFrom(ExitSteps, MaxExitSteps, handle); }

void DeferTerminatingSignals(bool on, unsigned graceSeconds) {
  Install();
  Grace = graceSeconds;
  Deferring = on;
  if (!on) {
    if (const int signal = PendingSignal()) DieOfSignal(signal);
  }
}

int PendingSignal() { return Ending.load() ? 0 : Pending.load(); }

int SignalWakeFd() { return WakeRead; }

void EndIfSignalled() {
  if (const int signal = PendingSignal()) DieOfSignal(signal);
}

void DieOfSignal(int signal) {
  int first = 0;
  if (!Pending.compare_exchange_strong(first, signal)) signal = first;
  if (!Ending.exchange(true)) {
    // Signals stay open meanwhile, so the alarm can still end a step that hangs.
    if (Deferring) alarm(ExitStepSeconds);
    RunSlots(ExitSteps, MaxExitSteps);
  }
  sigset_t all;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, nullptr);
  alarm(0);
  RunCleanups();
  DefaultAction(signal);
  raise(signal);
  sigset_t only;
  sigfillset(&only);
  sigdelset(&only, signal);
  sigprocmask(SIG_SETMASK, &only, nullptr);  // it is delivered here
  _exit(128 + signal);                       // a signal whose default is to carry on: end anyway
}

}  // namespace viradav
