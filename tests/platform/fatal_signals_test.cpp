#include "platform/fatal_signals.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>

namespace viradav {
namespace {

// Each case runs in a child process: the handlers are process-wide and the child dies.
struct ChildResult {
  std::string Written;  // what the cleanups wrote to the pipe
  int Status = 0;
};

ChildResult RunChild(const std::function<void(int pipeFd)>& body) {
  int fds[2];
  EXPECT_EQ(pipe(fds), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    const rlimit noCore{0, 0};  // the crash signals must not leave core files behind
    setrlimit(RLIMIT_CORE, &noCore);
    close(fds[0]);
    body(fds[1]);
    _exit(0);
  }
  close(fds[1]);
  ChildResult result;
  char buffer[64];
  ssize_t got;
  while ((got = read(fds[0], buffer, sizeof buffer)) > 0) result.Written.append(buffer, got);
  close(fds[0]);
  waitpid(pid, &result.Status, 0);
  return result;
}

struct Mark {
  int Fd;
  char Letter;
};
void WriteMark(void* context) {
  const Mark* mark = static_cast<const Mark*>(context);
  [[maybe_unused]] const ssize_t ignored = write(mark->Fd, &mark->Letter, 1);
}

TEST(FatalSignals, CleanupsRunNewestFirstThenTheSignalKills) {
  for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) {
    const ChildResult r = RunChild([signal](int fd) {
      static Mark a, b;
      a = {fd, 'a'};
      b = {fd, 'b'};
      AddSignalCleanup(WriteMark, &a);
      AddSignalCleanup(WriteMark, &b);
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

TEST(FatalSignals, DieOfSignalEndsEvenWhenTheSignalIsIgnored) {
  const ChildResult r = RunChild([](int fd) {
    signal(SIGHUP, SIG_IGN);
    static Mark mark;
    mark = {fd, 'd'};
    AddSignalCleanup(WriteMark, &mark);
    DieOfSignal(SIGHUP);
  });
  EXPECT_EQ(r.Written, "d");
  EXPECT_TRUE(WIFSIGNALED(r.Status) && WTERMSIG(r.Status) == SIGHUP);
}

TEST(FatalSignals, CleanupsRunOnceWhenASecondSignalComes) {
  // A cleanup that itself crashes: the crash ends the process at once, and the
  // cleanups are not run a second time.
  const ChildResult r = RunChild([](int fd) {
    static Mark mark;
    mark = {fd, 'e'};
    AddSignalCleanup(WriteMark, &mark);
    AddSignalCleanup([](void*) { raise(SIGSEGV); }, nullptr);
    raise(SIGTERM);
  });
  EXPECT_EQ(r.Written, "e");
  EXPECT_TRUE(WIFSIGNALED(r.Status));
}

}  // namespace
}  // namespace viradav
