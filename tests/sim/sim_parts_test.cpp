// How the simulated parts behave under the documented sequences: EPROM cells that
// only fall and need their own pulse time, EEPROM write cycles with data polling and
// the chip clear, the 8748's latch and rising bits, the 8751's lock bits, and the faults.
#include <gtest/gtest.h>

#include <set>

#include "platform/headless/headless.h"
#include "sim/sequences.h"
#include "sim/sim_card.h"

namespace viradav {
namespace {

using simtest::Driver;
using simtest::Row;
using simtest::RowOf;

struct Bench {
  explicit Bench(const std::string& type, SimAdapter adapter = SimAdapter::Eprom)
      : Card(Clock), Drive(Card, Clock, RowOf(type)) {
    Card.FitAdapter(adapter);
    Part = Card.Insert(1, type);
  }
  VirtualClock Clock;
  SimCard Card;
  Driver Drive;
  SimChip* Part = nullptr;
};

// ---- UV EPROMs ----

TEST(SimEprom, ProgrammingOnlyClearsBitsAndOnlyErasingSetsThem) {
  Bench b("2764");
  b.Drive.PowerUp();
  b.Drive.VppOn();
  EXPECT_EQ(b.Drive.ProgramAdaptive(0x100, 0x0F), 0x0F);
  // Asking for 0xF0 on top cannot raise the low nibble: the loop runs out of pulses.
  EXPECT_EQ(b.Drive.ProgramAdaptive(0x100, 0xF0), 0x00);
  EXPECT_EQ(b.Drive.Pulses, 25u);
  b.Drive.PowerDown();
  EXPECT_EQ(b.Part->Cells()[0x100], 0x00);
  b.Part->Erase();
  b.Drive.PowerUp();
  EXPECT_EQ(b.Drive.ReadByte(0x100), 0xFF);
  b.Drive.PowerDown();
  EXPECT_TRUE(b.Card.Violations().empty()) << b.Card.ViolationText();
}

TEST(SimEprom, PulsesTooShortDoNotProgramButEnoughOfThemAddUp) {
  Bench b("2716");
  b.Drive.PowerUp();
  b.Drive.VppOn();
  b.Drive.PulseWidth = 0;  // a pulse edge with no time between
  b.Drive.ProgramByte(0x10, 0x00);
  EXPECT_EQ(b.Drive.VerifyRead(), 0xFF);
  EXPECT_EQ(b.Part->PulseCount(0x10), 0u);
  // One 1 ms pulse is far too little for a 2716 cell ...
  b.Drive.PulseWidth = 10;
  b.Drive.ProgramByte(0x10, 0x00);
  EXPECT_EQ(b.Drive.VerifyRead(), 0xFF);
  EXPECT_EQ(b.Part->PulseCount(0x10), 1u);
  // ... but the cell's need is met once the pulses add up to it.
  const unsigned need = b.Part->Need(0x10);
  ASSERT_GE(need, 300u);
  unsigned pulses = 1;
  while (b.Drive.VerifyRead() != 0x00 && pulses < 100) {
    b.Drive.ProgramByte(0x10, 0x00);
    ++pulses;
  }
  EXPECT_EQ(b.Drive.VerifyRead(), 0x00);
  // Pulses of 10 units: the cell takes at the pulse that completes its need.
  EXPECT_EQ(pulses, (need + 9) / 10);
  b.Drive.PowerDown();
}

TEST(SimEprom, ProgrammingVoltageBelowThePartsWindowDoesNotProgram) {
  Bench b("2716");
  Row low = RowOf("2716");
  low.Code = 0x42;  // 21 V for a 25 V part
  Driver drive(b.Card, b.Clock, low);
  drive.PowerUp();
  drive.VppOn();
  drive.ProgramByte(0x20, 0x00);
  EXPECT_EQ(drive.VerifyRead(), 0xFF);
  drive.PowerDown();
  EXPECT_EQ(b.Part->Cells()[0x20], 0xFF);
  EXPECT_TRUE(b.Card.Violations().empty()) << b.Card.ViolationText();
}

TEST(SimEprom, EachCellNeedsItsOwnNumberOfQuickPulses) {
  Bench b("27010");  // Intel Quick: pulses of 100 us, verify after each
  b.Drive.PowerUp();
  b.Drive.VppOn();
  std::set<unsigned> counts;
  for (uint32_t a = 0; a < 48; ++a) {
    EXPECT_EQ(b.Drive.ProgramAdaptive(a, 0x00), 0x00) << a;
    EXPECT_EQ(b.Drive.Pulses, b.Part->Need(a)) << a;
    counts.insert(b.Drive.Pulses);
  }
  b.Drive.PowerDown();
  EXPECT_GE(counts.size(), 5u) << "the need should spread from cell to cell";
  // The same seed gives the same chip: a fresh card repeats the needs.
  Bench again("27010");
  for (uint32_t a = 0; a < 48; ++a) EXPECT_EQ(again.Part->Need(a), b.Part->Need(a));
}

TEST(SimEprom, FastAlgorithmsNeedOneOrTwoMillisecondPulses) {
  Bench b("2764");  // Fast 25/3: 1 ms pulses
  b.Drive.PowerUp();
  b.Drive.VppOn();
  for (uint32_t a = 0; a < 32; ++a) {
    b.Drive.ProgramAdaptive(a, 0x3C);
    const unsigned expected = b.Part->Need(a) <= 10 ? 1u : 2u;
    EXPECT_EQ(b.Drive.Pulses, expected) << a;
  }
  b.Drive.PowerDown();
}

TEST(SimEprom, The27256VerifiesWithChipEnableHigh) {
  Bench b("27256");
  b.Drive.PowerUp();
  b.Drive.VppOn();
  EXPECT_EQ(b.Drive.ProgramAdaptive(0x4000, 0x99), 0x99);
  b.Drive.PowerDown();
  // Without the programming voltage, CE high means standby: nothing on the data lines.
  Row standby = RowOf("27256");
  standby.ReadStrobe = 0x04;
  Driver drive(b.Card, b.Clock, standby);
  drive.PowerUp();
  EXPECT_EQ(drive.ReadByte(0x4000), 0xFF);
  drive.PowerDown();
  b.Drive.PowerUp();
  EXPECT_EQ(b.Drive.ReadByte(0x4000), 0x99);
  b.Drive.PowerDown();
}

// ---- Faults ----

TEST(SimFaults, DeadCellNeverTakesAPulse) {
  Bench b("2764");
  b.Part->Faults.DeadCells = {0x0042};
  b.Drive.PowerUp();
  b.Drive.VppOn();
  EXPECT_EQ(b.Drive.ProgramAdaptive(0x0042, 0x00), 0xFF);
  EXPECT_EQ(b.Drive.Pulses, 25u);
  EXPECT_EQ(b.Drive.ProgramAdaptive(0x0043, 0x00), 0x00);
  b.Drive.PowerDown();
  EXPECT_EQ(b.Part->Need(0x0042), 0u);
}

TEST(SimFaults, NeedBeyondTheAlgorithmsLimitFailsAfterTheLastPulse) {
  Bench b("27010");
  b.Part->Faults.Need = 30;  // Intel Quick gives 25 at most
  b.Drive.PowerUp();
  b.Drive.VppOn();
  EXPECT_EQ(b.Drive.ProgramAdaptive(7, 0x00), 0xFF);
  EXPECT_EQ(b.Drive.Pulses, 25u);
  // More pulses would do it: the cell is slow, not dead.
  for (int i = 0; i < 5; ++i) b.Drive.ProgramByte(7, 0x00);
  EXPECT_EQ(b.Drive.VerifyRead(), 0x00);
  b.Drive.PowerDown();
}

TEST(SimFaults, CellTakesOnlyWhenItsPulsesReachTheNeed) {
  // Pulses of the pulse timer's units (119 timer clocks each): the cell stays erased
  // after the pulse before its need is met and takes the byte at the one that meets it.
  struct Case {
    const char* What;
    const char* Type;
    uint16_t Need;
    uint16_t Width;     // units per pulse
    unsigned Pulses;    // the pulse that completes the need
  };
  const Case cases[] = {
      {"Intel Quick, need 25: the 25th pulse of 100 us", "27010", 25, 1, 25},
      {"Intel Quick, need 1", "27010", 1, 1, 1},
      {"Intel Quick, need 12", "27020", 12, 1, 12},
      {"1 ms pulses, need 25: the 3rd", "2764", 25, 10, 3},
      {"1 ms pulses, need 10: the 1st", "2764", 10, 10, 1},
      {"1 ms pulses, need 11: the 2nd", "27256", 11, 10, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    Bench b(c.Type);
    b.Part->Faults.Need = c.Need;
    b.Drive.PulseWidth = c.Width;
    b.Drive.PowerUp();
    b.Drive.VppOn();
    for (unsigned pulse = 1; pulse < c.Pulses; ++pulse) {
      b.Drive.ProgramByte(0x40, 0x00);
      ASSERT_EQ(b.Drive.VerifyRead(), 0xFF) << "taken at pulse " << pulse;
    }
    b.Drive.ProgramByte(0x40, 0x00);
    EXPECT_EQ(b.Drive.VerifyRead(), 0x00);
    EXPECT_EQ(b.Part->PulseCount(0x40), c.Pulses);
    EXPECT_GE(b.Part->PulseNanos(0x40), SimChip::NeedNanos(c.Need));
    b.Drive.PowerDown();
    EXPECT_TRUE(b.Card.Violations().empty()) << b.Card.ViolationText();
  }
}

TEST(SimFaults, StuckBitReadsItsLevelWhateverTheCellHolds) {
  Bench b("2764");
  b.Part->Faults.StuckBits = {{0x0020, 3, false}, {0x0021, 0, true}};
  b.Part->Cells()[0x0021] = 0x00;
  b.Drive.PowerUp();
  EXPECT_EQ(b.Drive.ReadByte(0x0020), 0xF7);
  EXPECT_EQ(b.Drive.ReadByte(0x0021), 0x01);
  EXPECT_EQ(b.Drive.ReadByte(0x0022), 0xFF);
  b.Drive.PowerDown();
}

TEST(SimFaults, EmptySocketReadsThePullUps) {
  Bench b("2764");
  b.Card.Remove(1);
  EXPECT_EQ(b.Card.Chip(1), nullptr);
  b.Drive.PowerUp();
  EXPECT_EQ(b.Drive.ReadByte(0), 0xFF);
  b.Drive.VppOn();
  EXPECT_EQ(b.Drive.ProgramAdaptive(0, 0x00), 0xFF);
  b.Drive.PowerDown();
}

// ---- EEPROMs ----

TEST(SimEeprom, AnswersDataPollingWhileBusyThenTheByte) {
  Bench b("28C64");  // 1 ms write cycle
  b.Drive.PowerUp();
  const unsigned polls = b.Drive.ProgramByte(0x0123, 0x3C);
  // Each poll is a ShortWait of about 21 us: the cycle takes several dozen.
  EXPECT_GT(polls, 20u);
  EXPECT_LT(polls, 100u);
  EXPECT_EQ(b.Drive.ReadByte(0x0123), 0x3C);
  EXPECT_EQ(b.Part->Cells()[0x0123], 0x3C);

  // A read straight after a write strobe shows bit 7 inverted and bit 6 toggling.
  Row strobeOnly = RowOf("28C64");
  Driver d(b.Card, b.Clock, strobeOnly);
  d.Out(5, 0x81);
  d.Out(4, 0x03);
  d.Split(0x0200);
  d.Out(0, d.Low);
  d.Single(strobeOnly.Setup);
  d.Single(strobeOnly.Pulse);
  d.PulseDelay(2);
  d.Single(strobeOnly.Setup);
  const uint8_t first = d.ReadByte(0x0200);
  const uint8_t second = d.ReadByte(0x0200);
  EXPECT_EQ(first & 0x80, 0x00);
  EXPECT_EQ(first & 0x3F, 0x01);
  EXPECT_NE(first & 0x40, second & 0x40);
  b.Clock.Advance(1000);
  EXPECT_EQ(d.ReadByte(0x0200), 0x81);
  b.Drive.PowerDown();
  EXPECT_TRUE(b.Card.Violations().empty()) << b.Card.ViolationText();
}

TEST(SimEeprom, WritesRaiseAndLowerBitsAndTheA14LineOnPin1) {
  Bench b("28C256");
  b.Drive.PowerUp();
  for (uint8_t v : {uint8_t{0x00}, uint8_t{0xFF}, uint8_t{0x5A}}) {
    b.Drive.ProgramByte(0x4001, v);
    EXPECT_EQ(b.Drive.ReadByte(0x4001), v);
  }
  b.Drive.PowerDown();
  EXPECT_EQ(b.Part->Cells()[0x4001], 0x5A);
  EXPECT_EQ(b.Part->Cells()[0x0001], 0xFF);  // A14 really reached the part
}

TEST(SimEeprom, The2816IsDoneWhenItsFifteenMillisecondsAreOver) {
  Bench b("2816");
  b.Drive.PowerUp();
  EXPECT_EQ(b.Drive.ProgramByte(0x07FF, 0x00), 1u);
  EXPECT_EQ(b.Drive.ReadByte(0x07FF), 0x00);
  b.Drive.PowerDown();
}

TEST(SimEeprom, NeverReadyEndsPollingAfterTheLimit) {
  Bench b("2864");
  b.Part->Faults.NeverReady = true;
  b.Drive.PowerUp();
  EXPECT_EQ(b.Drive.ProgramByte(0x10, 0x44), 10001u);
  b.Drive.PowerDown();
  EXPECT_EQ(b.Part->Cells()[0x10], 0xFF);  // the cycle cut by the switch-off is lost
}

TEST(SimEeprom, ChipClearNeedsTheFullTenMilliseconds) {
  Bench b("28C16");
  b.Drive.PowerUp();
  b.Drive.ProgramByte(0x0000, 0x00);
  b.Drive.ProgramByte(0x0700, 0x12);
  b.Drive.PowerDown();

  // A short strobe with OE at 12 V clears nothing.
  Driver shortClear(b.Card, b.Clock, RowOf("28C16"));
  shortClear.PowerUp();
  shortClear.Out(5, 0x00);
  shortClear.Out(4, 0x03);
  shortClear.Out(0, 0x00);
  shortClear.Single(RowOf("28C16").Setup);
  shortClear.Out(3, 0x39);
  shortClear.Out(1, RowOf("28C16").Pulse[0] ^ 0xAA);
  shortClear.PulseDelay(20);
  shortClear.Out(1, RowOf("28C16").Setup[0] ^ 0xAA);
  shortClear.Out(3, 0x3F);
  shortClear.PowerDown();
  EXPECT_EQ(b.Part->Cells()[0x0700], 0x12);

  b.Drive.PowerUp();
  b.Drive.ClearEeprom();
  for (uint32_t a = 0; a < b.Part->Cells().size(); ++a) ASSERT_EQ(b.Part->Cells()[a], 0xFF) << a;
  EXPECT_TRUE(b.Card.Violations().empty()) << b.Card.ViolationText();
}

// ---- 8741 / 8748 / 8749 ----

TEST(Sim8748, ErasedCellsReadZeroAndProgrammingOnlyRaisesBits) {
  Bench b("8748", SimAdapter::Socket8748);
  b.Drive.PowerUp();
  b.Drive.VppOn();
  EXPECT_EQ(b.Drive.ReadByte8748(0x3FF), 0x00);
  EXPECT_EQ(b.Drive.ProgramByte8748(0x2A5, 0x0F), 0x0F);
  EXPECT_EQ(b.Drive.ProgramByte8748(0x2A5, 0xF0), 0xFF);
  EXPECT_EQ(b.Drive.ReadByte8748(0x0A5), 0x00);  // A9 latched from port 0
  b.Drive.PowerDown();
  EXPECT_EQ(b.Part->Cells()[0x2A5], 0xFF);
  EXPECT_TRUE(b.Card.Violations().empty()) << b.Card.ViolationText();
}

TEST(Sim8748, WithoutTheEighteenVoltsOnEaThePartStaysSilent) {
  Bench b("8748", SimAdapter::Socket8748);
  b.Part->Cells()[5] = 0x77;
  Row low = RowOf("8748");
  low.Code = 0x26;  // 12,5 V: the limiter cannot make 18 V from it
  Driver drive(b.Card, b.Clock, low);
  drive.PowerUp();
  EXPECT_EQ(drive.ReadByte8748(5), 0xFF);
  drive.PowerDown();
  b.Drive.PowerUp();
  EXPECT_EQ(b.Drive.ReadByte8748(5), 0x77);
  b.Drive.PowerDown();
}

// ---- 8751 / 8752 ----

TEST(Sim8751, LockBitsHideTheContentsAndStopProgramming) {
  Bench b("8751", SimAdapter::Socket8751);
  b.Drive.ProgramPass({{0x0000, 0x02}, {0x0123, 0x45}, {0x0FFF, 0x80}});
  b.Drive.PowerUp();
  EXPECT_EQ(b.Drive.ReadByte8751(0x0123), 0x45);
  b.Drive.PowerDown();
  EXPECT_EQ(b.Part->PulseCount(0x0123), 25u);  // Intel Quick: 25 pulses, no read between

  b.Drive.Security8751();
  EXPECT_EQ(b.Part->LockBits(), 3);
  b.Drive.PowerUp();
  EXPECT_EQ(b.Drive.ReadByte8751(0x0123), 0xFF);
  EXPECT_EQ(b.Drive.ReadByte8751(0x0000), 0xFF);
  b.Drive.PowerDown();
  // The cells are still there, and lock bit 1 keeps them from being changed.
  b.Drive.ProgramPass({{0x0123, 0x00}});
  EXPECT_EQ(b.Part->Cells()[0x0123], 0x45);
  EXPECT_TRUE(b.Card.Violations().empty()) << b.Card.ViolationText();

  b.Part->Erase();
  EXPECT_EQ(b.Part->LockBits(), 0);
  b.Drive.PowerUp();
  EXPECT_EQ(b.Drive.ReadByte8751(0x0123), 0xFF);
  b.Drive.PowerDown();
}

TEST(Sim8751, StandardModeProgramsWithOneLongPulse) {
  Bench b("8751", SimAdapter::Socket8751);
  Row standard = RowOf("8751");
  standard.Algorithm = 1;
  standard.PulseWidth = 500;
  standard.MaxPulses = 1;
  standard.Code = 0x42;  // 21 V
  Driver drive(b.Card, b.Clock, standard);
  drive.ProgramPass({{0x0800, 0x3C}});
  drive.Security8751();
  EXPECT_EQ(b.Part->Cells()[0x0800], 0x3C);
  EXPECT_EQ(b.Part->LockBits(), 3);
  EXPECT_TRUE(b.Card.Violations().empty()) << b.Card.ViolationText();
}

TEST(Sim8751, The8752NeedsTheSocketThatWiresA12) {
  for (SimAdapter adapter : {SimAdapter::Socket8751, SimAdapter::Socket8752}) {
    SCOPED_TRACE(std::string(AdapterText(adapter)));
    Bench b("8752", adapter);
    b.Drive.ProgramPass({{0x0010, 0x11}, {0x1010, 0x22}});
    const bool wired = adapter == SimAdapter::Socket8752;
    EXPECT_EQ(b.Part->Cells()[0x1010], wired ? 0x22 : 0xFF);
    EXPECT_EQ(b.Part->Cells()[0x0010], wired ? 0x11 : (0x11 & 0x22));
  }
}

}  // namespace
}  // namespace viradav
