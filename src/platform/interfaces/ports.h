// x86 port input and output, as the interface card's driver sees it: the card's
// eight ports at IoBase + 0 .. 7.
#pragma once

#include <array>
#include <cstdint>

namespace viradav {

// Port ranges the PC's own devices use (inclusive). No card may be driven there: the
// IO - Adresse dialog refuses them, and so does the real card's backend.
struct PortRange {
  uint16_t First, Last;
};
inline constexpr std::array<PortRange, 6> PcSystemPorts{{
    {0x000, 0x0FF},  // DMA, interrupt and timer chips, keyboard
    {0x1F0, 0x1FF},  // hard disk
    {0x210, 0x217},  // expansion unit
    {0x3B0, 0x3BF},  // monochrome display
    {0x3D0, 0x3DF},  // colour display
    {0x3F0, 0x3F7},  // floppy disk
}};
// True when any of the `count` ports from `first` on is one of the PC's own.
constexpr bool TouchesSystemPorts(uint32_t first, uint32_t count) {
  for (const PortRange& r : PcSystemPorts) {
    if (first <= r.Last && first + count > r.First) return true;
  }
  return false;
}

class Ports {
 public:
  virtual ~Ports() = default;
  virtual uint8_t In(uint16_t port) = 0;
  virtual void Out(uint16_t port, uint8_t value) = 0;
};

}  // namespace viradav
