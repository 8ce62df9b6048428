// One simulated part in socket 1 of the simulated card, on a virtual clock, driven by
// the documented sequences (simtest::Driver) for the catalogue row of its type: the
// bench of the simulator's own tests.
#pragma once

#include <string>

#include "platform/headless/headless.h"
#include "sim/sequences.h"
#include "sim/sim_card.h"

namespace viradav::testing {

struct SimBench {
  explicit SimBench(const std::string& type, SimAdapter adapter = SimAdapter::Eprom)
      : Card(Clock), Drive(Card, Clock, simtest::RowOf(type)) {
    Card.FitAdapter(adapter);
    Part = Card.Insert(1, type);
  }
  // Whether a violation the card recorded says `words`.
  bool Saw(const std::string& words) const {
    for (const SimViolation& v : Card.Violations()) {
      if (v.Text.find(words) != std::string::npos) return true;
    }
    return false;
  }
  VirtualClock Clock;
  SimCard Card;
  simtest::Driver Drive;
  SimChip* Part = nullptr;
};

}  // namespace viradav::testing
