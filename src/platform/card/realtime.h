// The host's best for the time the real card's socket is powered: the highest
// scheduling weight and locked memory, so that a busy machine takes the processor from
// the program (and so stretches a pulse) as rarely as it can and no page of it has to
// be fetched in the middle of one. Each is taken only as far as the host allows (root,
// CAP_SYS_NICE and CAP_IPC_LOCK, or the rlimits RLIMIT_NICE and RLIMIT_MEMLOCK);
// without the right nothing changes and nothing is said. Leave puts back what Enter
// changed, and so does the destructor.
//
// Not SCHED_FIFO: the kernel throttles a real-time task that runs 950 ms of every
// second (sched_rt_runtime_us), and the programming algorithms spin for whole seconds,
// so the throttle would stop the program for 50 ms in the middle of a pulse.
#pragma once

namespace viradav {

class RealTimeSection {
 public:
  RealTimeSection() = default;
  ~RealTimeSection() { Leave(); }
  RealTimeSection(const RealTimeSection&) = delete;
  RealTimeSection& operator=(const RealTimeSection&) = delete;

  // Takes what the host allows; a second Enter before Leave does nothing.
  void Enter();
  void Leave();
  bool Active() const { return Active_; }
  // What Enter got: the raised priority, the locked memory.
  bool Raised() const { return Raised_; }
  bool Locked() const { return Locked_; }

 private:
  bool Active_ = false;
  bool Raised_ = false;
  bool Locked_ = false;
  int OldNice_ = 0;
};

}  // namespace viradav
