/*
 * Matches the names and voltages a person types to catalogue numbers, and settles the complete
 * target of a command. ChooseTarget picks the device first, then the mode, then the voltage, as
 * each choice limits the next. What the request leaves open comes from the defaults or the
 * catalogue. The match functions return 0 for no match, which is free because the numbering starts
 * at 1. The list functions supply the alternatives named in refusals.
 */
#include "cli/target_match.h"

#include <cctype>

namespace viradav {

namespace {

// Upper case, blanks dropped: the form two names are compared in.
std::string Key(std::string_view name) {
  std::string key;
  for (char c : name) {
    if (c == ' ' || c == '\t') continue;
    key += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return key;
}

bool IsEeprom(const DeviceEntry& device) { return device.Kind == MemoryKind::Eeprom; }

std::string DeviceList() {
  std::string list;
  for (uint8_t d = 1; d <= DeviceCount; ++d) {
    if (!list.empty()) list += ", ";
    list += Trimmed(FindDevice(d)->Name);
  }
  return list;
}

}  // namespace

std::string Trimmed(std::string_view name) {
  const size_t first = name.find_first_not_of(' ');
  if (first == std::string_view::npos) return "";
  const size_t last = name.find_last_not_of(' ');
  return std::string(name.substr(first, last - first + 1));
}

// Compares by Key, so case and blanks do not matter, and the first match wins. An empty or blank
// name matches nothing.
uint8_t MatchDevice(std::string_view name) {
  const std::string key = Key(name);
  for (uint8_t d = 1; d <= DeviceCount; ++d) {
    if (!key.empty() && Key(FindDevice(d)->Name) == key) return d;
  }
  return 0;
}

// The result is the mode's number within this device, as Target keeps it, not the number of the
// algorithm whose name was compared.
uint8_t MatchMode(const DeviceEntry& device, std::string_view name) {
  const std::string key = Key(name);
  for (uint8_t m = 1; m <= ModeCount; ++m) {
    const ModeEntry* mode = FindUsedMode(device, m);
    if (mode != nullptr && !key.empty() && Key(FindAlgorithm(mode->Algorithm)->Name) == key) {
      return m;
    }
  }
  return 0;
}

// Brings the text to the form VppText gives, then compares as strings. "12,50 v" becomes "12,50V",
// "12,50", "12.50" and at last "12.5"; "25" becomes "25.0".
uint8_t MatchVpp(std::string_view text) {
  std::string key = Key(text);
  if (!key.empty() && key.back() == 'V') key.pop_back();
  for (char& c : key) {
    if (c == ',') c = '.';
  }
  // "25" and "25.0" are the same voltage; so are "12.50" and "12.5".
  if (key.find('.') == std::string::npos) key += ".0";
  while (key.size() > 2 && key.back() == '0' && key[key.size() - 2] != '.') key.pop_back();
  for (uint8_t v = 1; v <= VppLevelCount; ++v) {
    if (VppText(v) == key) return v;
  }
  return 0;
}

std::string VppText(uint8_t vppIndex) {
  std::string text = Key(VppLevelName(vppIndex));  // "12,5V"
  // Drops the unit, so each level name must end in its one-letter V.
  if (!text.empty()) text.pop_back();
  for (char& c : text) {
    if (c == ',') c = '.';
  }
  return text;
}

std::string ModeList(const DeviceEntry& device) {
  std::string list;
  for (uint8_t m = 1; m <= ModeCount; ++m) {
    const ModeEntry* mode = FindUsedMode(device, m);
    if (mode == nullptr) continue;
    if (!list.empty()) list += ", ";
    list += Trimmed(FindAlgorithm(mode->Algorithm)->Name);
  }
  return list;
}

std::string VppList(const ModeEntry& mode) {
  std::string list;
  for (uint8_t v = 1; v <= VppLevelCount; ++v) {
    uint8_t code = 0;
    if (!VppCodeFor(mode, v, code) || !VppPermitted(code)) continue;
    if (!list.empty()) list += ", ";
    list += VppText(v);
  }
  return list;
}

TargetChoice ChooseTarget(const TargetRequest& request, const Target& defaults) {
  TargetChoice choice;
  const auto refuse = [&choice](std::string why) {
    choice.Refusal = std::move(why);
    return choice;
  };
  // Defaults that are not usable are ignored as a whole: they give neither device, mode nor
  // voltage.
  const bool defaultsUsable = TargetUsable(defaults);
  uint8_t d = 0;
  if (request.Device) {
    d = MatchDevice(*request.Device);
    if (d == 0) {
      return refuse("unknown device \"" + *request.Device + "\"; the catalogue has " +
                    DeviceList());
    }
  } else if (defaultsUsable) {
    d = defaults.DeviceIndex;
  } else {
    return refuse("no device: give one with -d (the settings file names none); the catalogue has " +
                  DeviceList());
  }
  const DeviceEntry& device = *FindDevice(d);
  // The default mode and voltage carry over only to the same device, since mode numbers belong to
  // a device. Another device starts from mode 1 and its own default voltage.
  const bool sameAsDefault = defaultsUsable && defaults.DeviceIndex == d;

  uint8_t m = sameAsDefault ? defaults.ModeIndex : 1;
  if (request.Mode) {
    m = MatchMode(device, *request.Mode);
    // For an EEPROM a name that matches a mode other than 1 is refused too.
    if (m == 0 || (IsEeprom(device) && m != 1)) {
      return refuse("the " + Trimmed(device.Name) + " has no mode \"" + *request.Mode +
                    "\"; its modes: " + ModeList(device));
    }
  } else if (IsEeprom(device)) {
    m = 1;  // an EEPROM has its one mode
  }
  // Used without a null test, so m must be a mode the device has: one MatchMode found, one from
  // usable defaults, or mode 1, which every catalogue device must therefore have.
  const ModeEntry& mode = *FindUsedMode(device, m);

  uint8_t v = sameAsDefault ? defaults.VppIndex : device.DefaultVpp;
  if (request.Vpp) {
    v = MatchVpp(*request.Vpp);
    if (v == 0)
      return refuse("no such voltage \"" + *request.Vpp +
                    "\"; the card gives 12.5, 12.7, 21.0, 23.0 or 25.0");
  }
  // --force lifts this check alone; an unknown device, mode or voltage has already been refused
  // above.
  uint8_t code = 0;
  const bool permitted = VppCodeFor(mode, v, code) && VppPermitted(code);
  // An EEPROM writes with its own supply: the voltage is not asked in the full-screen
  // selection either.
  if (!permitted && !IsEeprom(device) && !request.Force) {
    return refuse("the " + Trimmed(device.Name) + " in mode " +
                  Trimmed(FindAlgorithm(mode.Algorithm)->Name) + " does not permit " + VppText(v) +
                  " V; permitted: " + VppList(mode) + " (--force takes it anyway)");
  }
  choice.Ok = true;
  // The order is kind, device, voltage, mode. Voltage and mode are both small numbers, so swapping
  // them would still compile.
  choice.Chosen = Target{static_cast<uint8_t>(device.Kind), d, v, m};
  return choice;
}

}  // namespace viradav
