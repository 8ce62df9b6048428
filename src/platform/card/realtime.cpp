/*
 * Raises process priority and locks memory for a while, flagging each success separately so that
 * Leave undoes only what Enter obtained.
 */
#include "platform/card/realtime.h"

#include <sys/mman.h>
#include <sys/resource.h>

#include <cerrno>

namespace viradav {

namespace {
constexpr int HighestNice = -20;
}

void RealTimeSection::Enter() {
  if (Active_) return;
  Active_ = true;
  // A nice value of -1 is legitimate, so only errno tells a failed getpriority apart.
  errno = 0;
  const int nice = ::getpriority(PRIO_PROCESS, 0);
  if (errno == 0 && nice > HighestNice && ::setpriority(PRIO_PROCESS, 0, HighestNice) == 0) {
    OldNice_ = nice;
    Raised_ = true;
  }
  Locked_ = ::mlockall(MCL_CURRENT | MCL_FUTURE) == 0;
}

void RealTimeSection::Leave() {
  if (!Active_) return;
  if (Raised_) ::setpriority(PRIO_PROCESS, 0, OldNice_);
  if (Locked_) ::munlockall();
  Active_ = Raised_ = Locked_ = false;
}

}  // namespace viradav
