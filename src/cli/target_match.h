// The command line's target: the device, mode and voltage named by -d, -m and --vpp,
// matched against the catalogue and checked as the target selection checks them.
// Names are the catalogue's own, matched whatever their letter case and blanks
// ("28c256", "Fast 25/3", "fast25/3"); voltages as 12.5, 12,5 or 12.5V. What is left out comes from
// the settings' default target when it names the same device, else from the proposal of the
// full-screen selection (the first mode and the device's own voltage). Pure: no I/O. Refusals carry
// the allowed choices in words.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "programmer/catalogue.h"

namespace viradav {

struct TargetRequest {
  std::optional<std::string> Device;  // -d
  std::optional<std::string> Mode;    // -m
  std::optional<std::string> Vpp;     // --vpp
  bool Force = false;                 // take a voltage the mode does not permit
};

struct TargetChoice {
  bool Ok = false;
  Target Chosen;
  std::string Refusal;  // when !Ok: why, with the allowed choices
};

// The catalogue's names without their blanks: "2764", "8748", "28C256"; "Fast 25/3".
std::string Trimmed(std::string_view name);
// The row whose name matches (1 .. DeviceCount), 0 for none.
uint8_t MatchDevice(std::string_view name);
// The mode 1 .. ModeCount of the row whose algorithm name matches, 0 for none.
uint8_t MatchMode(const DeviceEntry& device, std::string_view name);
// The voltage level 1 .. VppLevelCount, 0 when the text names none of them.
uint8_t MatchVpp(std::string_view text);
// The voltage as the command line shows it: "12.5".
std::string VppText(uint8_t vppIndex);
// The modes a row uses, "Standard, Fast 25/3"; and the voltages a mode permits.
std::string ModeList(const DeviceEntry& device);
std::string VppList(const ModeEntry& mode);

// The target for the request, with the settings' default target (possibly unusable or
// none) filling in what the request leaves out.
TargetChoice ChooseTarget(const TargetRequest& request, const Target& defaults);

}  // namespace viradav
