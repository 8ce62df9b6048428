#include "platform/card/realtime.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cerrno>

namespace viradav {
namespace {

int Nice() {
  errno = 0;
  return ::getpriority(PRIO_PROCESS, 0);
}

// Whatever the host grants, Leave (or the end of the section) puts the process back as
// it was: a program that switched its socket off must not go on at the raised weight.
TEST(RealTimeSection, LeavePutsBackWhatEnterTook) {
  const int before = Nice();
  {
    RealTimeSection section;
    section.Enter();
    EXPECT_TRUE(section.Active());
    // Without the right the weight stays as it was.
    EXPECT_EQ(Nice(), section.Raised() ? -20 : before);
    section.Enter();  // a second Enter changes nothing
    section.Leave();
    EXPECT_FALSE(section.Active());
    EXPECT_FALSE(section.Raised());
    EXPECT_EQ(Nice(), before);
    section.Enter();
  }  // the destructor leaves
  EXPECT_EQ(Nice(), before);
}

}  // namespace
}  // namespace viradav
