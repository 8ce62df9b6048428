// x86 port input and output, as the interface card's driver sees it: the card's
// eight ports at IoBase + 0 .. 7.
#pragma once

#include <cstdint>

namespace viradav {

class Ports {
 public:
  virtual ~Ports() = default;
  virtual uint8_t In(uint16_t port) = 0;
  virtual void Out(uint16_t port, uint8_t value) = 0;
};

}  // namespace viradav
