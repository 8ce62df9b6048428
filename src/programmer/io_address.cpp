// What an IO base address is used for on a PC: the verdict the IO dialog and the
// settings check give on it.
#include "programmer/detection.h"

namespace viradav {

IoAddressUse ClassifyIoAddress(uint16_t address) {
  for (const PortRange& r : PcSystemPorts) {
    if (address >= r.First && address <= r.Last) return {r.First, r.Last, IoVerdict::System, ""};
  }
  for (const IoAddressUse& use : KnownIoAddresses) {
    if (address >= use.First && address <= use.Last) return use;
  }
  return {address, address, IoVerdict::Undocumented, ""};
}

}  // namespace viradav
