// The real card's backend refuses bases whose eight ports touch the PC's own devices,
// before it asks the kernel for them: nothing is granted, nothing is touched.
#include "platform/card/direct_ports.h"

#include <gtest/gtest.h>

#include <string>

namespace viradav {
namespace {

TEST(DirectPorts, RefusesTheSystemPortRanges) {
  for (uint16_t base : {0x000, 0x060, 0x0F8, 0x1F0, 0x1F8, 0x210, 0x3B0, 0x3B8, 0x3D0, 0x3D8, 0x3F0,
                        0x1EC, 0x3AC}) {
    SCOPED_TRACE(base);
    std::string why;
    EXPECT_EQ(DirectPorts::Open(base, &why), nullptr);
#if defined(__x86_64__) || defined(__i386__)
    EXPECT_NE(why.find("belong to the PC's own devices"), std::string::npos) << why;
#else
    EXPECT_FALSE(why.empty());
#endif
  }
}

TEST(SystemPorts, RangesAndTheirEdges) {
  struct Case {
    uint32_t First, Count;
    bool Touches;
  };
  const Case cases[] = {
      {0x060, 8, true},  {0x0F8, 8, true},   {0x100, 8, false}, {0x1E8, 8, false},
      {0x1E9, 8, true},  {0x200, 8, false},  {0x208, 8, false}, {0x210, 8, true},
      {0x218, 8, false}, {0x3A8, 8, false},  {0x3A9, 8, true},  {0x3C0, 16, false},
      {0x3C1, 16, true}, {0x3E0, 16, false}, {0x3F8, 8, false}, {0x3F7, 1, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TouchesSystemPorts(c.First, c.Count), c.Touches)
        << std::hex << c.First << "+" << c.Count;
  }
}

}  // namespace
}  // namespace viradav
