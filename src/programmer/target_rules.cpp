/*
 * Answers what a device row allows by looking up its modes and voltage codes in the catalogue, and
 * carries a device choice into the run's values.
 */
#include "programmer/target_rules.h"

#include "core/run_values.h"

namespace viradav {

std::vector<uint8_t> OfferedModes(const DeviceEntry& device) {
  std::vector<uint8_t> modes;
  for (uint8_t m = 1; m <= ModeCount; ++m) {
    if (FindUsedMode(device, m) != nullptr) modes.push_back(m);
  }
  return modes;
}

uint8_t StartingVpp(const DeviceEntry& device, uint8_t vpp) {
  // Levels count from 1, so 0 falls through just like a number above VppLevelCount.
  if (vpp >= 1 && vpp <= VppLevelCount) return vpp;
  if (device.DefaultVpp >= 1 && device.DefaultVpp <= VppLevelCount) return device.DefaultVpp;
  return 1;
}

bool ModeVppPermitted(const DeviceEntry& device, uint8_t mode, uint8_t vpp) {
  uint8_t code = 0;
  const ModeEntry* entry = FindMode(device, mode);
  // The order matters: code is judged only after VppCodeFor has succeeded, not while it holds its
  // initial 0.
  return entry != nullptr && VppCodeFor(*entry, vpp, code) && VppPermitted(code);
}

void ProposeForDevice(RunValues& run, uint8_t chosen, bool standIn) {
  const DeviceEntry* device = FindDevice(chosen);
  if (device == nullptr) return;
  if (chosen != run.DeviceIndex || standIn) {
    run.ModeIndex = 1;
    run.VppIndex = device->DefaultVpp;
  }
  run.DeviceIndex = chosen;
}

}  // namespace viradav
