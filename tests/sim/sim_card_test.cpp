// The simulated card as the program meets it: the presence test, the adapter codes,
// and every catalogue row programmed and read back through the documented sequences
// with no protocol violation.
#include "sim/sim_card.h"

#include <gtest/gtest.h>

#include "platform/headless/headless.h"
#include "sim/sequences.h"

namespace viradav {
namespace {

using simtest::Driver;
using simtest::kRows;
using simtest::Row;
using simtest::RowOf;

SimAdapter AdapterFor(const Row& row) {
  switch (row.Adapter) {
    case 3: return SimAdapter::Socket8748;
    case 4: return std::string(row.Type) == "8752" ? SimAdapter::Socket8752 : SimAdapter::Socket8751;
    default: return SimAdapter::Eprom;
  }
}

// ---- Presence and identification ----

TEST(SimCardPresence, AnswersOnlyAtItsJumper) {
  VirtualClock clock;
  SimCard card(clock, 0x300);
  const Row& row = RowOf("2764");
  struct Case {
    uint16_t Base;
    bool Found;
  };
  for (const Case c : {Case{0x300, true}, Case{0x308, false}, Case{0x2F8, false}, Case{0x310, false}}) {
    SCOPED_TRACE(c.Base);
    Driver drive(card, clock, row, c.Base);
    EXPECT_EQ(drive.DetectCard(), c.Found);
  }
  // Moving the jumper moves the card.
  card.SetJumper(0x310);
  Driver at310(card, clock, row, 0x310);
  Driver at300(card, clock, row, 0x300);
  EXPECT_TRUE(at310.DetectCard());
  EXPECT_FALSE(at300.DetectCard());
  EXPECT_TRUE(card.Violations().empty()) << card.ViolationText();
}

TEST(SimCardPresence, IgnoresWritesAndReadsFFBesideItsPorts) {
  VirtualClock clock;
  SimCard card(clock, 0x300);
  card.Out(0x304, 0x03);
  card.Out(0x305, 0x5A);
  EXPECT_EQ(card.In(0x305), 0x5A);  // the latch, read back while the card drives
  card.Out(0x30D, 0x11);            // port 5 of a card at 0x308
  card.Out(0x2FD, 0x22);
  EXPECT_EQ(card.Register(5), 0x5A);
  EXPECT_EQ(card.In(0x30D), 0xFF);
  EXPECT_EQ(card.In(0x2FE), 0xFF);
  EXPECT_EQ(card.In(0x307), 0xFF);  // the eighth port answers nothing
}

TEST(SimCardPresence, MissingCardFailsThePresenceTest) {
  VirtualClock clock;
  SimCard card(clock);
  card.SetPresent(false);
  Driver drive(card, clock, RowOf("2764"));
  EXPECT_FALSE(drive.DetectCard());
  EXPECT_EQ(card.In(0x306), 0xFF);
}

TEST(SimCardPresence, Port6ReadsTheFittedAdaptersCode) {
  struct Case {
    SimAdapter Adapter;
    uint8_t Code;
    uint8_t Kind;  // as the detection decodes it
    bool Variant;
  };
  const Case cases[] = {
      {SimAdapter::Eprom, 0xFD, 1, false},      {SimAdapter::Gang, 0xFE, 2, false},
      {SimAdapter::Socket8748, 0xFB, 3, false}, {SimAdapter::Socket8751, 0xF7, 4, false},
      {SimAdapter::Socket8752, 0xE7, 4, true},  {SimAdapter::None, 0xFF, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(AdapterText(c.Adapter)));
    VirtualClock clock;
    SimCard card(clock);
    card.FitAdapter(c.Adapter);
    EXPECT_EQ(card.In(0x306), c.Code);
    Driver drive(card, clock, RowOf("2764"));
    EXPECT_TRUE(drive.DetectCard());
    bool variant = true;
    EXPECT_EQ(drive.DetectAdapter(&variant), c.Kind);
    EXPECT_EQ(variant, c.Variant);
    EXPECT_TRUE(card.Violations().empty()) << card.ViolationText();
  }
}

// ---- Every catalogue row against the model ----

// Bytes that need programming in every part: not the erased value, spread over the
// address range (first, last, a middle page, every address bit once).
std::vector<std::pair<uint32_t, uint8_t>> Pattern(const Row& row, uint8_t erased) {
  std::vector<std::pair<uint32_t, uint8_t>> data;
  const uint32_t size = row.Size();
  uint8_t value = 0x12;
  for (uint32_t a = 0; a < size; a = a ? a << 1 : 1) {
    data.push_back({a, value == erased ? uint8_t(value ^ 0x81) : value});
    value = static_cast<uint8_t>(value * 7 + 0x35);
  }
  data.push_back({size - 1, 0x5A});
  data.push_back({size / 2 + 3, 0xA5});
  return data;
}

TEST(SimCardParts, EveryCatalogueRowProgramsAndReadsBackWithoutViolations) {
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.Type);
    VirtualClock clock;
    SimCard card(clock);
    card.FitAdapter(AdapterFor(row));
    SimChip* chip = card.Insert(1, row.Type);
    ASSERT_NE(chip, nullptr);
    ASSERT_EQ(chip->Spec().Size, row.Size());
    const uint8_t erased = chip->Spec().Erased;
    Driver drive(card, clock, row);
    ASSERT_TRUE(drive.DetectCard());

    // Blank to begin with.
    drive.PowerUp();
    for (uint32_t a : {0u, 1u, row.Size() - 1}) EXPECT_EQ(drive.Read(a), erased) << a;
    drive.PowerDown();

    const auto data = Pattern(row, erased);
    drive.ProgramPass(data);
    drive.PowerUp();
    for (auto [a, b] : data) EXPECT_EQ(drive.Read(a), b) << "address " << a;
    drive.PowerDown();
    for (auto [a, b] : data) EXPECT_EQ(chip->Cells()[a], b) << "cell " << a;
    EXPECT_TRUE(chip->Dirty());
    EXPECT_TRUE(card.Violations().empty()) << card.ViolationText();
  }
}

TEST(SimCardParts, WrongCatalogueValuesLeaveThePartSilent) {
  // A 2764 driven with the 2716's control values gets no supply (the 2716 takes Vcc
  // from the A13 line, the 2764 from A17): it reads the pull-ups.
  VirtualClock clock;
  SimCard card(clock);
  SimChip* chip = card.Insert(1, "2764");
  chip->Cells()[0x10] = 0x42;
  Driver wrong(card, clock, RowOf("2716"));
  wrong.PowerUp();
  EXPECT_EQ(wrong.ReadByte(0x10), 0xFF);
  wrong.PowerDown();
  Driver right(card, clock, RowOf("2764"));
  right.PowerUp();
  EXPECT_EQ(right.ReadByte(0x10), 0x42);
  right.PowerDown();
}

TEST(SimCardParts, PartsOfTheWrongAdapterDoNotAnswer) {
  VirtualClock clock;
  SimCard card(clock);
  card.FitAdapter(SimAdapter::Socket8748);
  SimChip* chip = card.Insert(1, "2764");  // no 28-pin part fits the 40-pin socket
  chip->Cells()[0] = 0x00;
  Driver drive(card, clock, RowOf("8748"));
  drive.PowerUp();
  EXPECT_EQ(drive.ReadByte8748(0), 0xFF);
  drive.PowerDown();
}

// ---- The hook for changing parts ----

TEST(SimCardHook, CalledAtEverySwitchOffOnly) {
  VirtualClock clock;
  SimCard card(clock);
  card.Insert(1, "2764");
  int calls = 0;
  card.OnSocketOff = [&] {
    ++calls;
    EXPECT_FALSE(card.SocketPowered());
  };
  Driver drive(card, clock, RowOf("2764"));
  drive.PowerDown();
  EXPECT_EQ(calls, 1);
  drive.PowerUp();
  drive.ReadByte(5);
  EXPECT_TRUE(card.SocketPowered());
  EXPECT_EQ(calls, 1);
  drive.PowerDown();
  EXPECT_EQ(calls, 2);
  // Writes to other ports in the off state do not count as a switch-off.
  card.Out(0x304, 0x03);
  card.Out(0x305, 0x55);
  EXPECT_EQ(calls, 2);
}

TEST(SimCardHook, PartsSwappedInTheHookCountAsSwappedSwitchedOff) {
  VirtualClock clock;
  SimCard card(clock);
  card.Insert(1, "2764");
  card.OnSocketOff = [&] { card.Insert(1, "27128"); };
  Driver drive(card, clock, RowOf("2764"));
  drive.PowerUp();
  drive.PowerDown();
  EXPECT_EQ(card.Chip(1)->Spec().Name, "27128");
  EXPECT_TRUE(card.Violations().empty()) << card.ViolationText();
}

}  // namespace
}  // namespace viradav
