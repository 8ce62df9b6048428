// Cleanup on the ways out that no destructor sees: every signal whose default action
// ends the process (SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGALRM, the real-time
// signals, ...) and the crashes (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP,
// SIGSYS). SIGPIPE and SIGXFSZ are ignored instead: a write past the file-size limit or
// into a closed pipe then fails with an error the caller reports, like a full disk.
//
// Two kinds of work run on the way out:
// - Cleanups (AddSignalCleanup) run once, newest first, also from inside a signal
//   handler: they must be async-signal-safe (write, tcsetattr, unlink, close; no
//   allocation, no stdio, no locks) and must not rely on anything the crashed code may
//   have left half-done. The terminal restore and the removal of files at exit are such.
// - Exit steps (AddExitStep) run newest first in normal context, before the cleanups,
//   and may do anything (switch the programmer's socket off, write socket images back,
//   flush a trace). They run only where the program itself ends by a signal: at
//   DieOfSignal, and at a deferred signal (below).
//
// Deferred signals: a signal in the middle of a port sequence must not end the program
// there, or the programming voltage stays on. Once DeferTerminatingSignals(true) is
// called, a terminating signal (and a crash signal sent by another process) only marks
// itself pending, makes SignalWakeFd() readable and returns; the program notices it at
// its next safe point (the start of a port sequence, a key read: EndIfSignalled) and
// ends through DieOfSignal: exit steps, cleanups, then the signal's default action, so
// the parent sees which signal it was. Further signals wait for that end. Should the program not
// get there within the grace time (a long computation), or the exit steps hang, the
// handler falls back to the cleanups alone and ends the process itself.
// Real faults (a bad access, abort()) are never deferred: the code that raised them
// cannot go on.
//
// Registrations stay until removed; remove them before their context dies. This is the
// one module with process-wide state, because a signal handler can reach nothing else.
// Terminating signals that were not at their default action when the handlers were
// installed stay as they were: ignored (SIGHUP under nohup, SIGINT in a background job)
// or another's (a profiler's SIGPROF). SIGALRM is taken over always: the grace timer.
#pragma once

namespace viradav {

using SignalCleanup = void (*)(void* context);

inline constexpr int MaxSignalCleanups = 16;
inline constexpr int MaxExitSteps = 8;
// How long a deferred signal waits for the program to end by itself, and then how long
// the exit steps may take.
inline constexpr unsigned SignalGraceSeconds = 3;
inline constexpr unsigned ExitStepSeconds = 10;

// Installs the handlers on first use. Returns a handle for RemoveSignalCleanup, or -1
// when all MaxSignalCleanups slots are taken (nothing is registered then).
int AddSignalCleanup(SignalCleanup cleanup, void* context);

// Takes the cleanup out; a handle of -1 or one already removed is ignored.
void RemoveSignalCleanup(int handle);

// The same for exit steps (MaxExitSteps slots).
int AddExitStep(SignalCleanup step, void* context);
void RemoveExitStep(int handle);

// Turns deferral on (installing the handlers) or off. graceSeconds: how long a pending
// signal may wait for the program (tests shorten it). Turned off with a signal pending,
// the program ends by it at once (the caller is at a safe point).
void DeferTerminatingSignals(bool on, unsigned graceSeconds = SignalGraceSeconds);

// The deferred signal the program is to end by, 0 when none (or once its end began).
int PendingSignal();

// Readable from the moment a signal is pending (for poll); -1 before the handlers are
// installed. Never drained: once readable it stays so.
int SignalWakeFd();

// Ends the program by the pending signal, if there is one; returns otherwise.
void EndIfSignalled();

// Runs the exit steps, the cleanups, and ends the process by `signal` with its default
// action, even if the signal is ignored or blocked. With a deferred signal pending, it
// ends by that one. For a backend that noticed the pending signal, or that finds its
// ground gone (the terminal hung up) and can only stop the way a hang-up would.
[[noreturn]] void DieOfSignal(int signal);

}  // namespace viradav
