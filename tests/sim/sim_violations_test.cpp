// Every protocol violation the simulated card can see, each provoked by a sequence that
// breaks one rule (the documented sequences themselves record none: see the catalogue
// row tests).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "platform/headless/headless.h"
#include "platform/files/text_sink.h"
#include "sim/sequences.h"
#include "sim/sim_card.h"
#include "support/vcd.h"

namespace viradav {
namespace {

using simtest::Driver;
using simtest::Row;
using simtest::RowOf;

// One socket, one part and a driver with that part's own catalogue row, all on one simulated
// clock. Tests break a rule through Drive, or through a second Driver built on the same Card and
// Clock when the row itself has to be altered, and then look at what the card recorded.
struct Bench {
  explicit Bench(const std::string& type, SimAdapter adapter = SimAdapter::Eprom)
      : Card(Clock), Drive(Card, Clock, RowOf(type)) {
    // The adapter goes on before the part, and both while the socket is still off, since changing
    // either under power is itself recorded as a violation.
    Card.FitAdapter(adapter);
    Card.Insert(1, type);
  }
  // Matches a fragment anywhere in any recorded text, so a test need only give the words that
  // identify its rule. It says nothing about how many were recorded; tests that expect exactly one
  // also check the size of the list.
  bool Saw(const std::string& words) const {
    for (const SimViolation& v : Card.Violations()) {
      if (v.Text.find(words) != std::string::npos) return true;
    }
    return false;
  }
  // The order of these three matters: members are built as declared, Card takes Clock, and Drive
  // takes both.
  VirtualClock Clock;
  SimCard Card;
  Driver Drive;
};

// Each change is made twice, first with the socket off, where it must leave no record, then after
// PowerUp, where the same call must be reported. The lambdas capture nothing, so they convert to
// plain function pointers.
TEST(SimViolations, PartsAndAdaptersChangedUnderPower) {
  struct Case {
    const char* Name;
    void (*Change)(SimCard&);
    const char* Words;
  };
  const Case cases[] = {
      {"insert", [](SimCard& c) { c.Insert(1, "27128"); }, "part changed while the socket is powered"},
      {"remove", [](SimCard& c) { c.Remove(1); }, "part pulled while the socket is powered"},
      {"adapter", [](SimCard& c) { c.FitAdapter(SimAdapter::Gang); }, "adapter changed while the socket is powered"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Bench b("2764");
    c.Change(b.Card);  // switched off: fine
    EXPECT_TRUE(b.Card.Violations().empty()) << b.Card.ViolationText();
    // The first change may have left another part, an empty socket or the gang adapter behind.
    // Adapter and part are put back before power comes on, so that only the second change can be
    // reported.
    b.Card.FitAdapter(SimAdapter::Eprom);
    b.Card.Insert(1, "2764");
    b.Drive.PowerUp();
    c.Change(b.Card);
    EXPECT_TRUE(b.Saw(c.Words)) << b.Card.ViolationText();
  }
}

TEST(SimViolations, ProgrammingVoltageLeftOnAPartWithoutSupply) {
  Bench b("2764");
  Driver& d = b.Drive;
  d.PowerUp();
  d.VppOn();
  d.Split(0);
  d.Single(d.R.Setup);  // Vpp switched onto pin 1
  // Supply off first, the voltage left on, and a wait.
  d.Out(2, 0xBA);
  // Port 2 was just given its all-off value (0 ^ 0x3A, with bit 7 set). The state has to last for
  // some time to count, so without this wait the two writes would pass as one switching step.
  d.ShortWait();
  d.Out(1, 0xAA);
  EXPECT_TRUE(b.Saw("pin 1 (Vpp): programming voltage on a part without supply (Vcc on pin 28 (Vcc) switched "
                    "off before it; Vcc must come first and go last)"))
      << b.Card.ViolationText();
  ASSERT_EQ(b.Card.Violations().size(), 1u);  // once, not at every write
  d.PowerDown();
  EXPECT_EQ(b.Card.Violations().size(), 1u);
}

TEST(SimViolations, SwitchOffRightAfterProgrammingIsNoViolation) {
  // PowerDown takes the supply (port 2) before the voltage switch (port 3): no wait
  // lies between them.
  Bench b("2764");
  b.Drive.PowerUp();
  b.Drive.VppOn();
  b.Drive.ProgramByte(0, 0x00);  // leaves the hold state, Vpp still on pin 1
  b.Drive.PowerDown();
  EXPECT_TRUE(b.Card.Violations().empty()) << b.Card.ViolationText();
}

// Only the voltage code of each row is altered, the rest of the sequence being the part's own.
// Code 0x42 gives 21 V, 0x52 gives 23 V and 0xF2 gives 25 V, each above the limit of the pin that
// receives it: 21 V is too much for the 27512's 14 V pin, for example.
TEST(SimViolations, VoltageAboveWhatThePinStands) {
  struct Case {
    const char* Type;
    uint8_t Code;
    const char* Words;
  };
  const Case cases[] = {
      {"27512", 0x42, "21,0 V on pin 22 (OE/Vpp), which stands at most 14,0 V"},
      {"2764", 0xF2, "25,0 V on pin 1 (Vpp), which stands at most 22,0 V"},
      {"8749", 0xF2, "25,0 V on pin 26 (Vdd), which stands at most 22,0 V"},
      {"8751", 0x52, "23,0 V on pin 31 (EA/Vpp), which stands at most 21,5 V"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Type);
    Row row = RowOf(c.Type);
    row.Code = c.Code;
    // The row's adapter number picks the socket: 3 is the 8748 socket, 4 the 8751 socket, and
    // other values fall back to the EPROM socket. A new case for a part on yet another adapter
    // needs its own branch here.
    const SimAdapter adapter = row.Adapter == 3   ? SimAdapter::Socket8748
                               : row.Adapter == 4 ? SimAdapter::Socket8751
                                                  : SimAdapter::Eprom;
    Bench b(c.Type, adapter);
    // A second driver carries the altered row; the bench's own Drive still holds the original one
    // and stays idle.
    Driver d(b.Card, b.Clock, row);
    d.ProgramPass({{0x10, 0x01}});
    EXPECT_TRUE(b.Saw(c.Words)) << b.Card.ViolationText();
  }
}

TEST(SimViolations, WrongPartMeetsTheProgrammingVoltageOnAnAddressPin) {
  // The 2716's Vpp switch feeds socket pin 25: on a 2764 that is A11.
  Bench b("2764");
  Driver wrong(b.Card, b.Clock, RowOf("2716"));
  wrong.ProgramPass({{0x10, 0x00}});
  // Messages use the part's own pin numbers. Pin 21 of the 24-pin 2716 and pin 23 of the 28-pin
  // 2764 both sit on socket pin 25 (21 + 4 and 23 + 2).
  EXPECT_TRUE(b.Saw("25,0 V on pin 23 (A11), which stands at most 7,0 V")) << b.Card.ViolationText();
  // By the same offsets the 2716's supply pin 24 meets pin 26 of the 2764, not its Vcc on pin 28,
  // so the part gets the high voltage while unsupplied.
  EXPECT_TRUE(b.Saw("without supply")) << b.Card.ViolationText();
}

// The pulses are written port by port because the data drive bit must stay clear, while the
// driver's normal programming sequence sets it.
TEST(SimViolations, PulseWithoutDataDriven) {
  struct Case {
    const char* Type;
    SimAdapter Adapter;
    const char* Words;
  };
  const Case cases[] = {
      {"2764", SimAdapter::Eprom, "programming pulse at 000010 with the data lines not driven"},
      {"28C64", SimAdapter::Eprom, "write strobe at 000010 with the data lines not driven"},
      {"8751", SimAdapter::Socket8751, "PROG pulse at 0010 with the data lines not driven"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Type);
    Bench b(c.Type, c.Adapter);
    Driver& d = b.Drive;
    d.PowerUp();
    d.VppOn();
    if (c.Adapter == SimAdapter::Socket8751) {
      d.Split8751(0x10);
      d.Out(5, 0x00);
      d.Out(4, (d.R.Code & 0xF0) | 0x02);  // bit 0 clear: the card does not drive
      d.Out(0, d.Low);
      d.Out(1, (d.Mid | 0x0D) ^ 0xAA);
      d.Out(3, 0x3D);
      // Taking bit 2 of port 3 from 1 to 0 (0x3D to 0x39) starts the PROG pulse; writing 0x3D
      // again after the delay ends it.
      d.Out(3, 0x39);
      d.PulseDelay(1);
      d.Out(3, 0x3D);
    } else {
      d.Out(5, 0x00);
      // Keeps the voltage bits of the code and sets the low two bits to 10: regulator on, data
      // lines not driven. A normal programming write has 11 here.
      d.Out(4, (d.R.Code & 0xFC) | 0x02);
      d.Split(0x10);
      d.Out(0, d.Low);
      d.Single(d.R.Setup);
      d.Single(d.R.Pulse);
      d.PulseDelay(d.R.PulseWidth);
      d.Single(d.R.Setup);
    }
    d.PowerDown();
    EXPECT_TRUE(b.Saw(c.Words)) << b.Card.ViolationText();
  }
}

TEST(SimViolations, WriteOutsideThePartsAddressRange) {
  // Each part driven with its own control values but an address mask too wide (for
  // the 2816 the next line up, A11, is its WE pin: A12 it is).
  struct Case {
    const char* Part;
    // Covers the address bits above the low eight. 0x003F lets A8 to A13 through, so address
    // 0x2000, which is A13 alone, reaches the socket although the 2764 ends at 0x1FFF.
    uint16_t Mask;
    SimAdapter Adapter;
    uint32_t Address;
    const char* Words;
  };
  const Case cases[] = {
      {"2764", 0x003F, SimAdapter::Eprom, 0x2000, "programming pulse at 000000, outside the part's address range"},
      {"2816", 0x001F, SimAdapter::Eprom, 0x1000, "write strobe at 000000, outside the part's address range"},
      {"8748", 0x0007, SimAdapter::Socket8748, 0x0400, "PROG pulse at 0400, outside the part's address range"},
      {"8751", 0x001F, SimAdapter::Socket8752, 0x1000, "PROG pulse at 1000, outside the part's address range"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Part);
    Bench b(c.Part, c.Adapter);
    Row row = RowOf(c.Part);
    row.AddressMask = c.Mask;
    Driver d(b.Card, b.Clock, row);
    d.ProgramPass({{c.Address, 0x01}});
    EXPECT_TRUE(b.Saw(c.Words)) << b.Card.ViolationText();
  }
}

TEST(SimViolations, ProgPulseIntoThe8748Clamp) {
  Bench b("8748", SimAdapter::Socket8748);
  Driver& d = b.Drive;
  d.PowerUp();
  d.VppOn();
  d.Setup8748(0x10);
  d.Out(1, 0x06);
  d.Out(5, 0x55);
  d.Out(3, 0x0F);
  d.Out(3, 0x07);  // the pulse with PROG still clamped (port 1 not yet 0x04)
  // 500 units of 99,7 us make a pulse of about 50 ms.
  d.PulseDelay(500);
  d.Out(3, 0x0F);
  d.PowerDown();
  EXPECT_TRUE(b.Saw("PROG pulse driven into the PROG clamp")) << b.Card.ViolationText();
  // 0x00 is the erased value of an 8748, whose bits only rise when programmed, so this shows that
  // none of 0x55 was taken.
  EXPECT_EQ(b.Card.Chip(1)->Cells()[0x10], 0x00);  // the clamp held PROG down
}

TEST(SimViolations, TwoGangSocketsOnTheDataLines) {
  VirtualClock clock;
  SimCard card(clock);
  card.FitAdapter(SimAdapter::Gang);
  card.Insert(1, "2764")->Cells()[4] = 0x0F;
  card.Insert(2, "2764")->Cells()[4] = 0xF0;
  Driver d(card, clock, RowOf("2764"));
  d.PowerUp();
  d.GangSelect(4);
  // The select lines are active low, one bit per socket: 0xFC clears bits 0 and 1.
  d.Out(6, 0xFC);  // sockets 1 and 2 selected together
  d.Out(3, (d.R.ReadStrobe | 0x04) ^ 0x3A);
  // Lines driven by both parts read low where either pulls low: 0x0F & 0xF0 = 0x00. An undriven
  // bus would read 0xFF.
  EXPECT_EQ(d.In(5), 0x00);
  d.PowerDown();
  ASSERT_EQ(card.Violations().size(), 1u);
  EXPECT_EQ(card.Violations()[0].Text, "sockets 1 and 2 drive the data lines at once");
}

// Uses single port writes to power the socket, which leave the clock at 123456 us, so the recorded
// time can be compared exactly.
TEST(SimViolations, RecordCarriesTheTimeAndStopsGrowing) {
  Bench b("2764");
  b.Clock.Advance(123456);
  b.Drive.Out(5, 0x00);
  b.Drive.Out(4, 0x06);  // not driving
  b.Drive.Out(3, 0x1F);  // power the socket so the part can be changed under it
  b.Card.Insert(1, "2764");
  ASSERT_FALSE(b.Card.Violations().empty());
  EXPECT_EQ(b.Card.Violations()[0].Micros, 123456u);
  // rfind with start position 0 can match only at the beginning, so a result of 0 means the text
  // starts with these words.
  EXPECT_EQ(b.Card.Violations()[0].ToString().rfind("123456 us: socket 1: part changed", 0), 0u);
  // Repeated part changes are each counted. With the one above that makes 1201: the list keeps the
  // first 1000 and the text reports the other 201 as a number.
  for (int i = 0; i < 1200; ++i) b.Card.Insert(1, "2764");
  EXPECT_EQ(b.Card.Violations().size(), 1000u);
  EXPECT_NE(b.Card.ViolationText().find("... and 201 more"), std::string::npos);
  b.Card.ClearViolations();
  EXPECT_TRUE(b.Card.Violations().empty());
}

TEST(SimViolations, ProgrammingVoltageAppliedBeforeTheSupply) {
  Bench b("2764");
  Driver& d = b.Drive;
  d.Out(4, 0x02);         // the regulator on, the socket still off
  // Port 3 is written XORed with 0x3A, so the plain value here is 0x20, the bit that switches the
  // programming voltage onto pin 1.
  d.Out(3, 0x20 ^ 0x3A);  // and switched onto pin 1
  EXPECT_TRUE(b.Card.Violations().empty()) << "not between two port writes";
  d.ShortWait();
  // The wait gives the state a duration, and this read is a port access after it at which the card
  // can judge what has stood since.
  d.In(6);
  EXPECT_TRUE(b.Saw("pin 1 (Vpp): programming voltage on a part without supply (applied while Vcc on pin 28 (Vcc) "
                    "is off"))
      << b.Card.ViolationText();
}

TEST(SimViolations, SupplySwitchedOffBeforeTheProgrammingVoltage) {
  Bench b("2764");
  Driver& d = b.Drive;
  d.PowerUp();
  d.VppOn();
  // Idle, Setup and Pulse hold the values for ports 1, 2 and 3 at index 0, 1 and 2. Starting from
  // the idle value changes nothing but the voltage switch, and the check after the wait proves
  // that this is allowed while Vcc is on.
  d.Out(3, (d.R.Idle[2] | 0x20) ^ 0x3A);            // the programming voltage onto pin 1
  d.ShortWait();
  EXPECT_TRUE(b.Card.Violations().empty()) << b.Card.ViolationText();
  d.Out(2, ((d.R.Idle[1] & ~0x02) ^ 0x3A) | 0x80);  // Vcc (pin 28) off, Vpp still on
  EXPECT_TRUE(b.Card.Violations().empty()) << "not between two port writes";
  d.ShortWait();
  d.In(6);
  EXPECT_TRUE(b.Saw("socket 1 (2764): pin 1 (Vpp): programming voltage on a part without supply (Vcc on pin 28 (Vcc) "
                    "switched off before it; Vcc must come first and go last)"))
      << b.Card.ViolationText();
  // Another access with the state unchanged must not add a second record.
  d.In(6);
  EXPECT_EQ(b.Card.Violations().size(), 1u) << "reported once while it stands";
}

// Every case starts from a clean PowerUp, and Break then raises the voltage in a pin state that is
// neither program nor verify, or before the mode is set up. Exactly one record may follow, so
// Break must not disturb a second rule on the way.
TEST(SimViolations, TheProgrammingVoltageOnlyInTheModesThatTakeIt) {
  struct Case {
    const char* Type;
    SimAdapter Adapter;
    void (*Break)(Driver&);
    const char* Words;
  };
  const Case cases[] = {
      {"8751", SimAdapter::Socket8751,
       [](Driver& d) {
         d.Out(1, 0x0C ^ 0xAA);  // P2.7 low: the verify mode
         d.Out(3, 0x3D);         // EA/Vpp raised
       },
       "pin 31 (EA/Vpp): programming voltage outside the programming modes (RST high and P2.6, P2.7, P3.6, P3.7"},
      {"8748", SimAdapter::Socket8748,
       [](Driver& d) {
         d.Out(1, 0x01);  // T0 high: verify
         d.Out(3, 0x0F);  // Vdd raised, EA at 18 V
       },
       "pin 26 (Vdd): programming voltage outside the programming modes (EA at 18 V and T0 low must come first)"},
      {"2764", SimAdapter::Eprom,
       [](Driver& d) {
         d.VppOn();
         d.Single(d.R.Pulse);              // CE and PGM low, Vpp on
         // 0x21 & ~0x01 leaves 0x20: the voltage stays on pin 1 and only the OE bit drops.
         d.Out(3, (0x21 & ~0x01) ^ 0x3A);  // and OE low as well
       },
       "pin 1 (Vpp): programming voltage outside the programming modes (OE low while pin 27 (PGM) is active is "
       "neither program nor verify)"},
      {"2716", SimAdapter::Eprom,
       [](Driver& d) {
         d.VppOn();
         d.Single(d.R.Pulse);  // CE/PGM high under Vpp
         d.Out(3, (d.R.Pulse[2] & ~0x01) ^ 0x3A);
       },
       "pin 21 (Vpp): programming voltage outside the programming modes (OE low while pin 18 (CE/PGM) is active"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Type);
    Bench b(c.Type, c.Adapter);
    b.Drive.PowerUp();
    // Stops here if PowerUp alone recorded something, since the count below could then not be put
    // down to Break.
    ASSERT_TRUE(b.Card.Violations().empty()) << b.Card.ViolationText();
    c.Break(b.Drive);
    b.Drive.Delay(1);
    b.Drive.In(6);
    EXPECT_TRUE(b.Saw(c.Words)) << b.Card.ViolationText();
    EXPECT_EQ(b.Card.Violations().size(), 1u) << b.Card.ViolationText();
  }
}

TEST(SimViolations, PulsesLongerThanTheDataSheetsAllow) {
  struct Case {
    const char* Type;
    uint16_t Units;  // 99,7 us each
    const char* Words;  // nullptr: within the limit
  };
  // The cases bracket each limit: 500 units are 49,9 ms and 600 are 59,8 ms against 55 ms; 750 are
  // 74,8 ms and 800 are 79,8 ms against 78 ms.
  const Case cases[] = {
      {"2716", 500, nullptr},  // Standard: 50 ms
      {"2716", 600, "pin 18 (CE/PGM): programming pulse longer than 55 ms"},
      {"2764", 750, nullptr},  // the longest closing pulse: 3 x 25 ms
      {"2764", 800, "pin 27 (PGM): programming pulse longer than 78 ms"},
      {"27256", 1000, "pin 20 (CE): programming pulse longer than 78 ms"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Type) + " " + std::to_string(c.Units));
    Bench b(c.Type);
    b.Drive.PowerUp();
    b.Drive.VppOn();
    b.Drive.PulseWidth = c.Units;
    b.Drive.ProgramByte(0x10, 0x00);
    b.Drive.PowerDown();
    if (c.Words) {
      EXPECT_TRUE(b.Saw(c.Words)) << b.Card.ViolationText();
      EXPECT_EQ(b.Card.Violations().size(), 1u) << b.Card.ViolationText();
    } else {
      EXPECT_TRUE(b.Card.Violations().empty()) << b.Card.ViolationText();
    }
  }
}

// The programming write is spelled out by hand so that Move can act in the middle of the pulse.
// Each Move flips a single line: the low address goes from 0x10 to 0x11 (A0), or the data from
// 0x00 to 0x04 (D2).
TEST(SimViolations, AddressAndDataHoldForTheWholePulse) {
  struct Case {
    const char* What;
    void (*Move)(Driver&);
    const char* Words;
  };
  const Case cases[] = {
      {"address", [](Driver& d) { d.Out(0, 0x11); }, "pin 10 (A0) changed while the programming pulse on pin 27 (PGM)"},
      {"data", [](Driver& d) { d.Out(5, 0x04); }, "pin 13 (D2) changed while the programming pulse on pin 27 (PGM)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    Bench b("2764");
    Driver& d = b.Drive;
    d.PowerUp();
    d.VppOn();
    d.Out(5, 0x00);
    d.Out(4, (d.R.Code & 0xFC) | 0x03);
    d.Split(0x10);
    d.Out(0, d.Low);
    d.Single(d.R.Setup);
    d.ShortWait();
    d.Single(d.R.Pulse);
    d.PulseDelay(3);
    c.Move(d);
    // The pulse goes on after the change, which places the change inside it and not at its closing
    // edge.
    d.PulseDelay(3);
    d.Single(d.R.Setup);
    d.PowerDown();
    EXPECT_TRUE(b.Saw(c.Words)) << b.Card.ViolationText();
    EXPECT_EQ(b.Card.Violations().size(), 1u) << b.Card.ViolationText();
  }
}

TEST(SimViolations, EachIsMarkedInTheWaveform) {
  Bench b("2764");
  StringSink vcd;
  b.Clock.Advance(1000);
  b.Card.RecordWave(&vcd);  // its time 0 is the card's 1 ms
  b.Drive.PowerUp();
  b.Drive.VppOn();
  // 800 units last 79,8 ms, over the 78 ms limit of the 2764, which provokes the one violation
  // this test needs.
  b.Drive.PulseWidth = 800;
  b.Drive.ProgramByte(0x10, 0x00);
  b.Drive.PowerDown();
  // Ends the recording before the text is parsed. It also detaches the sink, which is declared
  // after the bench and so is destroyed before the card.
  b.Card.RecordWave(nullptr);
  ASSERT_EQ(b.Card.Violations().size(), 1u);
  // Writes the waveform to a directory for viewing when the variable is set and not empty; the
  // checks below work on the text in memory either way.
  if (const char* dir = std::getenv("VIRADAV_WAVE_OUT"); dir && *dir) {
    std::ofstream(std::string(dir) + "/violation.vcd") << vcd.Text;
  }
  const testing::VcdFile wave = testing::ParseVcd(vcd.Text);
  // The streamed message is evaluated only if the check fails, so front() is not called on an
  // empty list.
  EXPECT_TRUE(wave.Errors.empty()) << wave.Errors.front();
  ASSERT_EQ(wave.Comments.size(), 1u);
  EXPECT_EQ(wave.Comments[0], "violation: " + b.Card.Violations()[0].ToString());
  // The marker: high for 1 ns at the moment the card saw it (its time is in us).
  const auto& marker = wave.Signals.at("violation");
  ASSERT_EQ(marker.size(), 3u);  // the initial 0, then 1 and 0
  EXPECT_EQ(marker[1].Value, "1");
  // Waveform times are in ns from the start of recording at 1000 us, so 1 000 000 ns are added
  // before dividing down to us. A marker at 5 000 700 ns would give 6000 us, the fraction being
  // cut off.
  EXPECT_EQ((marker[1].Time + 1'000'000) / 1000, b.Card.Violations()[0].Micros);
  EXPECT_EQ(marker[2].Value, "0");
  EXPECT_EQ(marker[2].Time, marker[1].Time + 1);
}

}  // namespace
}  // namespace viradav
