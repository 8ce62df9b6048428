// Cleanup on the ways out that no destructor sees: the terminating signals (SIGINT,
// SIGTERM, SIGHUP, SIGQUIT) and the crashes (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT).
// Modules register a cleanup with a context pointer; when such a signal arrives, the
// handler runs every registered cleanup once, newest first, then raises the signal
// again with its default action, so the process ends as it would have and its parent
// sees which signal it was. The terminal backend registers its restore here; the program
// can add its own (removing the swap file, say) through the same call.
//
// A cleanup runs inside a signal handler: it must be async-signal-safe (write,
// tcsetattr, unlink, close; no allocation, no stdio, no locks) and must not rely on
// anything the crashed code may have left half-done. It stays registered until removed;
// remove it before its context dies.
//
// This is the one module with process-wide state, because a signal handler can reach
// nothing else. Signals that were ignored when the first cleanup was added (SIGHUP under
// nohup, SIGINT in a background job) stay ignored.
#pragma once

namespace viradav {

using SignalCleanup = void (*)(void* context);

inline constexpr int MaxSignalCleanups = 8;

// Installs the handlers on first use. Returns a handle for RemoveSignalCleanup, or -1
// when all MaxSignalCleanups slots are taken (nothing is registered then).
int AddSignalCleanup(SignalCleanup cleanup, void* context);

// Takes the cleanup out; a handle of -1 or one already removed is ignored.
void RemoveSignalCleanup(int handle);

// Runs the cleanups and ends the process by `signal` with its default action, even if
// the signal is ignored or blocked. For a backend that finds its ground gone (the
// terminal hung up) and can only stop the way a hang-up would.
[[noreturn]] void DieOfSignal(int signal);

}  // namespace viradav
