// Ports where no card answers: every read gives 0xFF (the bus's pull-ups), every write
// is lost. What the program sees with "card = none", when the real card's ports could
// not be opened, and where a test builds a program without caring for the card.
// Holds no state.
#pragma once

#include "platform/interfaces/ports.h"

namespace viradav {

class NoCardPorts final : public Ports {
 public:
  uint8_t In(uint16_t) override { return 0xFF; }
  void Out(uint16_t, uint8_t) override {}
  // One shared instance: it has nothing to share but its answers.
  static NoCardPorts& Instance() {
    static NoCardPorts none;
    return none;
  }
};

}  // namespace viradav
