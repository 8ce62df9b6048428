// The gang adapter: eight sockets in parallel, one socket line each on port 6; empty
// and faulty sockets drop out of the documented gang algorithm.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/headless/headless.h"
#include "sim/sequences.h"
#include "sim/sim_card.h"

namespace viradav {
namespace {

using simtest::Driver;
using simtest::kRows;
using simtest::Row;
using simtest::RowOf;

// The gang's adaptive loop with GangProgramStep, as the programming operation runs it;
// returns whether the byte counts as programmed.
bool GangAdaptive(Driver& d, uint32_t a, uint8_t b) {
  const Row& r = d.R;
  d.PulseWidth = r.PulseWidth;
  unsigned pulseCount = 0;
  d.FailCount = {};
  uint8_t readBack;
  do {
    readBack = b;
    d.GangProgram(a, b);
    const bool all = d.GangVerify(b);
    unsigned maxFail = 0;
    bool anyLeft = false;
    if (all || pulseCount >= r.MaxPulses - 1u) {
      for (int s = 0; s < 8; ++s) {
        if (d.FailCount[s] < r.MaxPulses - 1u) {
          maxFail = std::max(maxFail, d.FailCount[s]);
          anyLeft = true;
        } else {
          d.Active[s] = false;
        }
      }
    }
    if (!anyLeft) readBack = static_cast<uint8_t>(~readBack);
    else pulseCount = maxFail > 0 ? maxFail - 1 : maxFail;
    ++pulseCount;
  } while (readBack != b && pulseCount < r.MaxPulses);
  if (r.Algorithm == 2 || r.Algorithm == 3) {
    d.PulseWidth = static_cast<uint16_t>(d.PulseWidth * pulseCount * r.Overprogram);
    d.GangProgram(a, b);
    d.GangVerify(b);
  }
  d.PulseWidth = r.PulseWidth;
  return readBack == b;
}

struct Gang {
  explicit Gang(const std::string& type) : Card(Clock), Drive(Card, Clock, RowOf(type)) {
    Card.FitAdapter(SimAdapter::Gang);
    for (unsigned s = 1; s <= 8; ++s) Card.Insert(s, type);
  }
  VirtualClock Clock;
  SimCard Card;
  Driver Drive;
};

TEST(SimGang, EveryEightBitRowProgramsAllEightSockets) {
  for (const Row& row : kRows) {
    if (row.Adapter != 1) continue;
    SCOPED_TRACE(row.Type);
    Gang g(row.Type);
    Driver& d = g.Drive;
    const std::vector<std::pair<uint32_t, uint8_t>> data = {{0, 0x12}, {row.Size() - 1, 0x34}, {row.Size() / 2, 0x56}};
    d.PowerUp();
    d.VppOn();
    for (auto [a, b] : data) {
      if (row.Algorithm == 1 || row.Algorithm == 7) {
        d.GangProgram(a, b);
        // The gang sequence has no data polling: an EEPROM needs its write cycle to
        // pass before the next byte, or it ignores that byte.
        if (row.Kind == 2) d.Delay(10);
      } else {
        EXPECT_TRUE(GangAdaptive(d, a, b)) << a;
      }
    }
    d.PowerDown();
    d.PowerUp();
    for (auto [a, b] : data) {
      d.GangCompare(a, b);
      EXPECT_EQ(d.GangReadSocket1(a), b) << a;
    }
    d.PowerDown();
    for (int s = 0; s < 8; ++s) EXPECT_TRUE(d.Active[s]) << "socket " << s + 1;
    for (unsigned s = 1; s <= 8; ++s) {
      for (auto [a, b] : data) EXPECT_EQ(g.Card.Chip(s)->Cells()[a], b) << "socket " << s << " address " << a;
    }
    EXPECT_TRUE(g.Card.Violations().empty()) << g.Card.ViolationText();
  }
}

TEST(SimGang, FailingSocketIsDroppedAtTheLastPulseAndEverySocketIsPulsed) {
  // Fast 25/3, socket 5 never takes the byte, the others take it at the first pulse.
  Gang g("2764");
  g.Card.Chip(5)->Faults.DeadCells = {0x0100};
  for (unsigned s = 1; s <= 8; ++s) {
    if (s != 5) g.Card.Chip(s)->Faults.Need = 5;
  }
  Driver& d = g.Drive;
  d.PowerUp();
  d.VppOn();
  EXPECT_TRUE(GangAdaptive(d, 0x0100, 0xA5));
  d.PowerDown();
  for (unsigned s = 1; s <= 8; ++s) {
    SCOPED_TRACE(s);
    const SimChip& chip = *g.Card.Chip(s);
    EXPECT_EQ(chip.PulseCount(0x0100), 26u);  // 25 pulses and the closing one
    // 25 pulses of 1 ms and a closing pulse of 3 ms (one pulse needed, factor 3): 10 and
    // 30 units of 119 timer clocks, 997,3 and 2991,9995 us, the driver's rounded up.
    EXPECT_EQ(chip.PulseMicros(0x0100), 25u * 998 + 2992);
    EXPECT_EQ(chip.Cells()[0x0100], s == 5 ? 0xFF : 0xA5);
    EXPECT_EQ(d.Active[s - 1], s != 5);
  }
  EXPECT_TRUE(g.Card.Violations().empty()) << g.Card.ViolationText();
}

TEST(SimGang, EmptySocketLooksBlankButFailsProgramming) {
  Gang g("27256");
  g.Card.Remove(3);
  Driver& d = g.Drive;
  d.PowerUp();
  for (uint32_t a = 0; a < 64; ++a) d.GangCompare(a, 0xFF);
  d.PowerDown();
  // The pull-ups read like an erased EPROM.
  EXPECT_TRUE(std::all_of(d.Active.begin(), d.Active.end(), [](bool x) { return x; }));
  d.PowerUp();
  d.VppOn();
  EXPECT_TRUE(GangAdaptive(d, 0x10, 0x00));
  d.PowerDown();
  EXPECT_FALSE(d.Active[2]);
  EXPECT_EQ(std::count(d.Active.begin(), d.Active.end(), true), 7);
  d.PowerUp();
  d.GangCompare(0x10, 0x00);
  d.PowerDown();
  EXPECT_FALSE(d.Active[2]);
  EXPECT_EQ(std::count(d.Active.begin(), d.Active.end(), true), 7);
}

TEST(SimGang, CompareDropsTheSocketThatDiffers) {
  Gang g("2716");
  g.Card.Chip(7)->Cells()[0x0033] = 0x7F;
  g.Card.Chip(2)->Faults.StuckBits = {{0x0040, 0, false}};
  Driver& d = g.Drive;
  d.PowerUp();
  for (uint32_t a = 0; a < 0x80; ++a) d.GangCompare(a, 0xFF);
  d.PowerDown();
  for (int s = 0; s < 8; ++s) EXPECT_EQ(d.Active[s], s != 6 && s != 1) << "socket " << s + 1;
}

TEST(SimGang, OnlySocket1IsReadForTheBuffer) {
  Gang g("2732");
  g.Card.Chip(1)->Cells()[0x0FFE] = 0x01;
  g.Card.Chip(2)->Cells()[0x0FFE] = 0x02;
  Driver& d = g.Drive;
  d.PowerUp();
  EXPECT_EQ(d.GangReadSocket1(0x0FFE), 0x01);
  d.PowerDown();
  EXPECT_TRUE(g.Card.Violations().empty()) << g.Card.ViolationText();
}

}  // namespace
}  // namespace viradav
