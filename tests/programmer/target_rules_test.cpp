/*
 * Checks the rules that decide which modes and voltages a catalogue row allows and what a newly
 * chosen row puts into RunValues. Expected results are mostly derived from the catalogue lookups
 * themselves, so the tests follow the table rather than repeat it.
 */
#include "programmer/target_rules.h"

#include <gtest/gtest.h>

#include "core/run_values.h"

namespace viradav {
namespace {

// Every row: the offered modes are exactly those with an algorithm, in order.
TEST(TargetRules, OfferedModesAreTheRowsModesWithAnAlgorithm) {
  // Rows count from 1 and the walk ends at the first index without a row, so rows after a gap
  // would go untested.
  for (uint8_t d = 1; FindDevice(d) != nullptr; ++d) {
    const DeviceEntry& device = *FindDevice(d);
    SCOPED_TRACE(std::string(device.Name));
    const std::vector<uint8_t> offered = OfferedModes(device);
    std::vector<uint8_t> withAlgorithm;
    // Runs from 0 to one past ModeCount, so a lookup that accepted either outside number would
    // show up as an extra mode.
    for (uint8_t m = 0; m <= ModeCount + 1; ++m) {
      if (FindUsedMode(device, m) != nullptr) withAlgorithm.push_back(m);
    }
    EXPECT_EQ(offered, withAlgorithm);
    EXPECT_FALSE(offered.empty());
  }
}

TEST(TargetRules, AVoltageOutsideTheTableStartsOnTheDevicesOwn) {
  const DeviceEntry& device = *FindDevice(3);
  // With a default of 0, the row for voltage 0 would pass even if the value came back unchanged.
  ASSERT_GE(device.DefaultVpp, 1);
  struct Case {
    uint8_t vpp, expected;
  };
  const Case cases[] = {
      {1, 1},
      {VppLevelCount, VppLevelCount},
      {0, device.DefaultVpp},                  // never chosen
      {VppLevelCount + 1, device.DefaultVpp},  // from a damaged settings file
      {0xFF, device.DefaultVpp},
  };
  for (const Case& c : cases) EXPECT_EQ(StartingVpp(device, c.vpp), c.expected) << int(c.vpp);
}

TEST(TargetRules, AModeOrVoltageTheRowLacksIsNotPermitted) {
  const DeviceEntry& device = *FindDevice(3);
  const uint8_t mode = OfferedModes(device).front();
  EXPECT_FALSE(ModeVppPermitted(device, 0, 1));
  EXPECT_FALSE(ModeVppPermitted(device, ModeCount + 1, 1));
  EXPECT_FALSE(ModeVppPermitted(device, mode, 0));
  EXPECT_FALSE(ModeVppPermitted(device, mode, VppLevelCount + 1));
  // Within the table the rule is bit 0 of the row's code.
  for (uint8_t v = 1; v <= VppLevelCount; ++v) {
    uint8_t code = 0;
    // A failed lookup could leave code at 0, which reads as permitted. Example: 0x26 has bit 0
    // clear and is permitted, 0x27 is not.
    ASSERT_TRUE(VppCodeFor(*FindMode(device, mode), v, code));
    EXPECT_EQ(ModeVppPermitted(device, mode, v), (code & 1) == 0) << int(v);
  }
}

TEST(TargetRules, ANewDeviceProposesItsFirstModeAndOwnVoltage) {
  struct Case {
    const char* what;
    uint8_t before, chosen;
    bool standIn;
    bool keeps;
  };
  const Case cases[] = {
      {"the same row keeps mode and voltage", 3, 3, false, true},
      {"another row proposes its own", 3, 5, false, false},
      {"a stand-in row chosen for real takes its own", 1, 1, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunValues run;
    run.MemoryKind = 1;
    run.DeviceIndex = c.before;
    // Differs from the first mode, so keeping (3) and proposing (1) give different results.
    run.ModeIndex = 3;
    run.VppIndex = 6;
    ProposeForDevice(run, c.chosen, c.standIn);
    EXPECT_EQ(run.DeviceIndex, c.chosen);
    EXPECT_EQ(run.ModeIndex, c.keeps ? 3 : 1);
    EXPECT_EQ(run.VppIndex, c.keeps ? 6 : FindDevice(c.chosen)->DefaultVpp);
  }
  // A row outside the catalogue changes nothing.
  RunValues run;
  // Starts from a real row, so neither a cleared index nor a stored 0xEE would pass.
  run.DeviceIndex = 3;
  ProposeForDevice(run, 0xEE, false);
  EXPECT_EQ(run.DeviceIndex, 3);
}

}  // namespace
}  // namespace viradav
