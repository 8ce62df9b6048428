/*
 * Lists the device catalogue, as an aligned table or as one line of JSON. Both walk the device
 * numbers from 1 to DeviceCount, so they show the same devices in the same order. The names go
 * through the helpers of target_match, which strip the catalogue's padding.
 */
#include "cli/devices.h"

#include <nlohmann/json.hpp>

#include "cli/target_match.h"
#include "programmer/catalogue.h"

namespace viradav {

namespace {

// Text longer than width is kept whole, so it pushes later columns right rather than losing
// characters.
std::string Padded(std::string text, size_t width) {
  if (text.size() < width) text.resize(width, ' ');
  return text;
}

}  // namespace

std::string DevicesText() {
  std::string text = "KIND        NAME     SIZE  VPP   MODES\n";
  for (uint8_t d = 1; d <= DeviceCount; ++d) {
    const DeviceEntry& device = *FindDevice(d);
    text += Padded(Trimmed(MemoryKindName(static_cast<uint8_t>(device.Kind))), 12) +
            Padded(Trimmed(device.Name), 9) + Padded(Trimmed(device.SizeText), 6) +
            Padded(VppText(device.DefaultVpp), 6) + ModeList(device) + "\n";
  }
  return text;
}

// The ordered JSON type keeps keys in the order they are written here.
std::string DevicesJson() {
  nlohmann::ordered_json devices = nlohmann::ordered_json::array();
  for (uint8_t d = 1; d <= DeviceCount; ++d) {
    const DeviceEntry& device = *FindDevice(d);
    nlohmann::ordered_json modes = nlohmann::ordered_json::array();
    for (uint8_t m = 1; m <= ModeCount; ++m) {
      const ModeEntry* mode = FindUsedMode(device, m);
      if (mode == nullptr) continue;
      nlohmann::ordered_json vpp = nlohmann::ordered_json::array();
      for (uint8_t v = 1; v <= VppLevelCount; ++v) {
        uint8_t code = 0;
        // A voltage is listed when the mode has a code for it and that code is permitted, the same
        // test ChooseTarget applies without --force.
        if (VppCodeFor(*mode, v, code) && VppPermitted(code)) vpp.push_back(VppText(v));
      }
      modes.push_back({{"name", Trimmed(FindAlgorithm(mode->Algorithm)->Name)}, {"vpp", vpp}});
    }
    devices.push_back({{"kind", Trimmed(MemoryKindName(static_cast<uint8_t>(device.Kind)))},
                       {"name", Trimmed(device.Name)},
                       {"size", device.DevicePages * 256},
                       {"modes", modes},
                       {"default_vpp", VppText(device.DefaultVpp)}});
  }
  nlohmann::ordered_json result = {{"operation", "devices"}, {"devices", devices}};
  return result.dump() + "\n";
}

}  // namespace viradav
