/*
 * Checks how cleanups, exit steps and signal dispositions behave when a process is ended by a
 * signal. A case passes a body to RunChild, which forks, lets the child register marks and raise
 * signals, and collects the letters the child writes to a pipe. The parent then compares that
 * text, which shows what ran and in which order, and the wait status, which shows how the child
 * ended. The FatalSignals cases act on a signal straight away, while the DeferredSignals cases
 * first turn deferral on, so that the end comes at a later check.
 */
#include "platform/host/fatal_signals.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace viradav {
namespace {

// Each case runs in a child process: the handlers are process-wide and the child dies.
struct ChildResult {
  std::string Written;  // what the cleanups wrote to the pipe
  // The raw status from waitpid, to be read with WIFEXITED, WIFSIGNALED and WTERMSIG.
  int Status = 0;
};

// Forks and runs the body in the child with the pipe's write end, while the parent reads until end
// of file and then reaps the child. A body that simply returns counts as a normal exit with code
// 0, so WIFEXITED means that no signal ended it.
ChildResult RunChild(const std::function<void(int pipeFd)>& body) {
  int fds[2];
  EXPECT_EQ(pipe(fds), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    const rlimit noCore{0, 0};  // the crash signals must not leave core files behind
    setrlimit(RLIMIT_CORE, &noCore);
    close(fds[0]);
    body(fds[1]);
    // Leaves without returning into the test runner, and without flushing stdio buffers copied
    // from the parent, which would print their text twice.
    _exit(0);
  }
  // The parent must drop its own write end first, or the read below would never see end of file
  // once the child is gone.
  close(fds[1]);
  ChildResult result;
  char buffer[64];
  ssize_t got;
  while ((got = read(fds[0], buffer, sizeof buffer)) > 0) result.Written.append(buffer, got);
  close(fds[0]);
  // Reaping comes after the pipe is drained, since a child blocked on a full pipe would never end.
  waitpid(pid, &result.Status, 0);
  return result;
}

// The context for WriteMark. The registration holds only a pointer to it, so it must live until
// the signal or exit step has been handled.
struct Mark {
  int Fd;
  char Letter;
};
// Uses a plain write because it may run inside a signal handler, where stdio is not allowed.
// Nothing is buffered, so the letter is in the pipe even if the process dies next.
void WriteMark(void* context) {
  const Mark* mark = static_cast<const Mark*>(context);
  [[maybe_unused]] const ssize_t ignored = write(mark->Fd, &mark->Letter, 1);
}

// Every signal whose default action ends the process, and the crashes.
std::vector<int> EndingSignals() {
  // SIGPIPE and SIGXFSZ are not listed, as a case below expects them to be ignored. SIGKILL cannot
  // be caught at all.
  std::vector<int> all = {SIGTERM,   SIGINT,    SIGHUP,   SIGQUIT,      SIGUSR1, SIGUSR2,
                          SIGALRM,   SIGVTALRM, SIGPROF,  SIGXCPU,      SIGIO,   SIGPWR,
                          SIGSTKFLT, SIGSEGV,   SIGBUS,   SIGFPE,       SIGILL,  SIGABRT,
                          SIGTRAP,   SIGSYS,    SIGRTMIN, SIGRTMIN + 5, SIGRTMAX};
  return all;
}
// Those a handler returns from safely, unless a fault in the code raised them.
std::vector<int> TerminatingSignals() {
  return {SIGTERM, SIGINT,  SIGHUP, SIGQUIT, SIGUSR1,   SIGUSR2,  SIGALRM, SIGVTALRM,
          SIGPROF, SIGXCPU, SIGIO,  SIGPWR,  SIGSTKFLT, SIGRTMIN, SIGRTMAX};
}

void Put(int fd, const char* text) {
  [[maybe_unused]] const ssize_t ignored = write(fd, text, strlen(text));
}

// In the child: an exit step that writes 's' and, with `cleanup`, a signal cleanup that
// writes 'c'.
void MarkStepAndCleanup(int fd, bool cleanup) {
  // Static because the registered pointers are used after this function has returned.
  static Mark step, clean;
  step = {fd, 's'};
  clean = {fd, 'c'};
  if (cleanup) AddSignalCleanup(WriteMark, &clean);
  AddExitStep(WriteMark, &step);
}

TEST(FatalSignals, CleanupsRunNewestFirstThenTheSignalKills) {
  for (int signal : EndingSignals()) {
    const ChildResult r = RunChild([signal](int fd) {
      static Mark a, b;
      a = {fd, 'a'};
      b = {fd, 'b'};
      AddSignalCleanup(WriteMark, &a);
      AddSignalCleanup(WriteMark, &b);
      // raise returns only after the handler has, so "survived" would reach the pipe if the signal
      // did not kill.
      raise(signal);
      [[maybe_unused]] const ssize_t ignored = write(fd, "survived", 8);
    });
    EXPECT_EQ(r.Written, "ba") << "signal " << signal;
    EXPECT_TRUE(WIFSIGNALED(r.Status)) << "signal " << signal;
    if (WIFSIGNALED(r.Status)) {
      EXPECT_EQ(WTERMSIG(r.Status), signal);
    }
  }
}

TEST(FatalSignals, RemovedCleanupDoesNotRun) {
  const ChildResult r = RunChild([](int fd) {
    static Mark a, b;
    a = {fd, 'a'};
    b = {fd, 'b'};
    const int first = AddSignalCleanup(WriteMark, &a);
    AddSignalCleanup(WriteMark, &b);
    RemoveSignalCleanup(first);
    // AddSignalCleanup returns -1 when it is full, so the handle of a refused add can be passed
    // back harmlessly.
    RemoveSignalCleanup(-1);  // ignored
    raise(SIGTERM);
  });
  EXPECT_EQ(r.Written, "b");
  EXPECT_TRUE(WIFSIGNALED(r.Status) && WTERMSIG(r.Status) == SIGTERM);
}

TEST(FatalSignals, SlotsRunOutAndComeBack) {
  const ChildResult r = RunChild([](int fd) {
    static Mark mark;
    mark = {fd, 'x'};
    int handles[MaxSignalCleanups];
    for (int& h : handles) h = AddSignalCleanup(WriteMark, &mark);
    const bool fullRefused = AddSignalCleanup(WriteMark, &mark) == -1;
    RemoveSignalCleanup(handles[3]);
    // The only free slot is the one just released, so the new registration must get the same
    // handle. The loop below therefore removes it too, through handles[3].
    const bool freedTaken = AddSignalCleanup(WriteMark, &mark) == handles[3];
    const char verdict = fullRefused && freedTaken ? 'Y' : 'N';
    [[maybe_unused]] const ssize_t ignored = write(fd, &verdict, 1);
    for (int h : handles) RemoveSignalCleanup(h);
  });
  EXPECT_EQ(r.Written, "Y");
  EXPECT_TRUE(WIFEXITED(r.Status));
}

TEST(FatalSignals, IgnoredTerminatingSignalStaysIgnored) {
  // As under nohup: SIGHUP was ignored before, so the program lives on.
  const ChildResult r = RunChild([](int fd) {
    // Must come before the cleanup is added, since the case is about a disposition that is already
    // there.
    signal(SIGHUP, SIG_IGN);
    static Mark mark;
    mark = {fd, 'c'};
    AddSignalCleanup(WriteMark, &mark);
    raise(SIGHUP);
    [[maybe_unused]] const ssize_t ignored = write(fd, "alive", 5);
  });
  EXPECT_EQ(r.Written, "alive");
  EXPECT_TRUE(WIFEXITED(r.Status));
}

TEST(FatalSignals, AHandlerInstalledBeforeStaysInPlace) {
  // As a profiler's SIGPROF: the program leaves it to its owner.
  static int fd = -1;
  const ChildResult r = RunChild([](int pipeFd) {
    fd = pipeFd;
    // A signal handler is a plain function pointer and cannot capture, so it reaches the pipe
    // through the static fd.
    signal(SIGPROF, [](int) { Put(fd, "theirs "); });
    static Mark mark;
    mark = {pipeFd, 'c'};
    AddSignalCleanup(WriteMark, &mark);
    raise(SIGPROF);
    Put(pipeFd, "alive");
  });
  EXPECT_EQ(r.Written, "theirs alive");
  EXPECT_TRUE(WIFEXITED(r.Status));
}

TEST(FatalSignals, DieOfSignalRunsTheExitStepsThenTheCleanupsEvenWhenIgnored) {
  const ChildResult r = RunChild([](int fd) {
    signal(SIGHUP, SIG_IGN);
    static Mark mark, step;
    mark = {fd, 'd'};
    step = {fd, 's'};
    AddSignalCleanup(WriteMark, &mark);
    AddExitStep(WriteMark, &step);
    // The step was registered after the cleanup yet writes first, giving "sd": the two kinds are
    // run as separate groups.
    DieOfSignal(SIGHUP);
  });
  EXPECT_EQ(r.Written, "sd");
  EXPECT_TRUE(WIFSIGNALED(r.Status) && WTERMSIG(r.Status) == SIGHUP);
}

TEST(FatalSignals, CleanupsRunOnceWhenASecondSignalComes) {
  // A cleanup that itself crashes: the crash ends the process at once, and the
  // cleanups are not run a second time.
  const ChildResult r = RunChild([](int fd) {
    static Mark mark;
    mark = {fd, 'e'};
    AddSignalCleanup(WriteMark, &mark);
    // Added last, so it runs first. The "e" then shows that the older cleanup still got its single
    // turn after the crash.
    AddSignalCleanup([](void*) { raise(SIGSEGV); }, nullptr);
    raise(SIGTERM);
  });
  EXPECT_EQ(r.Written, "e");
  // Which signal ended the child is left open, as both SIGTERM and SIGSEGV were raised.
  EXPECT_TRUE(WIFSIGNALED(r.Status));
}

TEST(FatalSignals, PipeAndFileSizeSignalsAreIgnoredSoTheWriteFails) {
  // Made in the parent, whose destructor removes it. The child leaves by _exit or a signal and
  // runs no destructors.
  testing::TempFolder folder;
  const std::string path = (folder.Path / "big").string();
  const ChildResult r = RunChild([&path](int fd) {
    static Mark mark;
    mark = {fd, 'c'};
    AddSignalCleanup(WriteMark, &mark);
    raise(SIGPIPE);
    raise(SIGXFSZ);
    // A pipe nobody reads: EPIPE instead of death.
    int p[2];
    if (pipe(p) != 0) return;
    close(p[0]);
    if (write(p[1], "x", 1) < 0 && errno == EPIPE) Put(fd, "pipe ");
    // Past the file-size limit: EFBIG, as a full disk gives ENOSPC.
    const rlimit limit{4096, RLIM_INFINITY};
    // The limit covers regular files only, so the marks still get through the pipe.
    setrlimit(RLIMIT_FSIZE, &limit);
    const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    static char block[8192];
    // The 8192-byte write is cut short at the limit and returns 4096. The next single byte starts
    // at the limit and fails with EFBIG.
    if (file >= 0 && write(file, block, sizeof block) == 4096 && write(file, block, 1) < 0 &&
        errno == EFBIG) {
      Put(fd, "size ");
    }
    Put(fd, "alive");
  });
  EXPECT_EQ(r.Written, "pipe size alive");
  EXPECT_TRUE(WIFEXITED(r.Status));
}

// With deferral on: a signal sent to the process returns into the program, which
// ends at its next check through the exit steps, then the cleanups, by that signal.
TEST(DeferredSignals, WaitForTheNextCheckThenStepsAndCleanupsRun) {
  for (int signal : TerminatingSignals()) {
    const ChildResult r = RunChild([signal](int fd) {
      MarkStepAndCleanup(fd, true);
      DeferTerminatingSignals(true);
      EndIfSignalled();  // nothing pending: returns
      raise(signal);
      Put(fd, "back ");
      if (PendingSignal() == signal) Put(fd, "pending ");
      pollfd wake{SignalWakeFd(), POLLIN, 0};
      // A timeout of 0 means the descriptor must already be readable when raise returns.
      if (poll(&wake, 1, 0) == 1) Put(fd, "awake ");
      EndIfSignalled();
      Put(fd, "survived");
    });
    EXPECT_EQ(r.Written, "back pending awake sc") << "signal " << signal;
    EXPECT_TRUE(WIFSIGNALED(r.Status) && WTERMSIG(r.Status) == signal) << "signal " << signal;
  }
}

TEST(DeferredSignals, ACrashSignalIsDeferredOnlyWhenAnotherProcessSentIt) {
  struct Case {
    const char* What;
    bool FromOutside;
    const char* Written;
  };
  const Case cases[] = {
      {"kill -SEGV from another process", true, "back sc"},
      {"raised by the program itself", false, "c"},
  };
  for (const Case& c : cases) {
    const ChildResult r = RunChild([&c](int fd) {
      MarkStepAndCleanup(fd, true);
      DeferTerminatingSignals(true);
      if (c.FromOutside) {
        const pid_t sender = fork();
        if (sender == 0) {
          kill(getppid(), SIGSEGV);
          _exit(0);
        }
        waitpid(sender, nullptr, 0);
        // Waits up to 500 times 10 ms, about 5 s, for the signal to be recorded before going on.
        for (int i = 0; i < 500 && PendingSignal() == 0; ++i) usleep(10'000);
      } else {
        // Does not return: "back " is missing from the expected text, and so is the step's "s",
        // because only the cleanups run on a real crash.
        raise(SIGSEGV);
      }
      Put(fd, "back ");
      EndIfSignalled();
    });
    EXPECT_EQ(r.Written, std::string(c.Written)) << c.What;
    EXPECT_TRUE(WIFSIGNALED(r.Status) && WTERMSIG(r.Status) == SIGSEGV) << c.What;
  }
}

TEST(DeferredSignals, AProgramThatNeverChecksIsEndedAfterTheGraceWithTheCleanupsOnly) {
  const ChildResult r = RunChild([](int fd) {
    MarkStepAndCleanup(fd, true);
    DeferTerminatingSignals(true, 1);
    raise(SIGUSR1);
    Put(fd, "back ");
    // Sleeps in short slices because an arriving signal cuts a usleep short, and one long sleep
    // could end early.
    for (int i = 0; i < 3000; ++i) usleep(10'000);  // 30 s without a check
    Put(fd, "survived");
  });
  // No "s" here: exit steps run only when the program itself reaches a check, and this one never
  // does.
  EXPECT_EQ(r.Written, "back c");
  EXPECT_TRUE(WIFSIGNALED(r.Status) && WTERMSIG(r.Status) == SIGUSR1);
}

TEST(DeferredSignals, ASecondSignalWaitsAndTheFirstOneEnds) {
  const ChildResult r = RunChild([](int fd) {
    MarkStepAndCleanup(fd, false);
    DeferTerminatingSignals(true);
    raise(SIGTERM);
    // Neither ends the process nor replaces the pending SIGTERM, which is the signal the status
    // must show.
    raise(SIGHUP);
    Put(fd, "back ");
    EndIfSignalled();
  });
  EXPECT_EQ(r.Written, "back s");
  EXPECT_TRUE(WIFSIGNALED(r.Status) && WTERMSIG(r.Status) == SIGTERM);
}

TEST(DeferredSignals, TurningDeferralOffEndsByAPendingSignalAndOtherwiseNothing) {
  const ChildResult r = RunChild([](int fd) {
    MarkStepAndCleanup(fd, false);
    DeferTerminatingSignals(true);
    DeferTerminatingSignals(false);  // nothing pending
    Put(fd, "off ");
    DeferTerminatingSignals(true);
    raise(SIGINT);
    // Does not return, since SIGINT is pending: the exit step writes "s" and the process ends by
    // that signal.
    DeferTerminatingSignals(false);
    Put(fd, "survived");
  });
  EXPECT_EQ(r.Written, "off s");
  EXPECT_TRUE(WIFSIGNALED(r.Status) && WTERMSIG(r.Status) == SIGINT);
}

}  // namespace
}  // namespace viradav
