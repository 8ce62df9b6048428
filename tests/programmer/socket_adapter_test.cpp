// The socket adapters against the simulated card: which adapter does what, the blank
// rule of each with real parts in its sockets, and the gang adapter's books over its
// eight sockets. The port sequences themselves are pinned in module_port_test.
#include "programmer/socket_adapter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "buffer/buffer_descriptor.h"
#include "core/run_values.h"
#include "platform/card/port_trace.h"
#include "platform/headless/headless.h"
#include "sim/sim_card.h"

namespace viradav {
namespace {

constexpr uint8_t Row2764 = 3, Row8748 = 10, Row8751 = 12, Row2816 = 14;

// A card with one adapter fitted and the given parts, a target loaded, and one object of
// each adapter over the port layer.
struct Bench {
  RunValues Run;
  TargetParams Params;
  BufferDescriptor Buffer;
  VirtualClock Clock;
  SimCard Card{Clock};
  PortTraceMemory Trace{Card};
  PulseTimer Timer{Clock};
  ModulePort Port{Trace, Timer, Run, Params};
  GangFlags Active{};
  GangCounts Fails{};
  SocketAdapters Adapters{Port, Run, Params, Active, Fails};

  Bench(uint8_t device, uint8_t mode, uint8_t vpp, SimAdapter fitted) {
    const DeviceEntry* d = FindDevice(device);
    Run.MemoryKind = static_cast<uint8_t>(d->Kind);
    Run.DeviceIndex = device;
    Run.ModeIndex = mode;
    Run.VppIndex = vpp;
    EXPECT_TRUE(LoadTarget(Run, Buffer, Params)) << "device row " << int{device};
    Card.FitAdapter(fitted);
    Active.fill(true);
  }
  SimChip* Insert(unsigned socket, uint8_t device) {
    std::string name(FindDevice(device)->Name);
    name.erase(0, name.find_first_not_of(' '));
    name.erase(name.find_last_not_of(' ') + 1);
    SimChip* chip = Card.Insert(socket, name);
    EXPECT_NE(chip, nullptr) << name;
    return chip;
  }
  const DeviceEntry& Device() const { return *FindDevice(Run.DeviceIndex); }
  // The port reads (R lines) of the trace since the last call.
  size_t Reads() {
    size_t n = 0;
    for (const std::string& l : Trace.Lines) n += l.rfind("R ", 0) == 0 ? 1 : 0;
    Trace.Lines.clear();
    return n;
  }
  void ExpectNoViolation() { EXPECT_TRUE(Card.Violations().empty()) << Card.ViolationText(); }
};

// ---- What each adapter is ----

TEST(SocketAdapters, EachKindHasItsObject) {
  struct Case {
    AdapterKind Kind;
    bool Fitted, PerSocket, ReadsBetweenPulses, SetsLockBits;
  };
  const Case cases[] = {
      {AdapterKind::None, false, false, false, false},
      {AdapterKind::EpromSocket, true, false, true, false},
      {AdapterKind::GangAdapter, true, true, true, false},
      {AdapterKind::Socket8748, true, false, false, false},
      {AdapterKind::Socket8751, true, false, false, true},
  };
  Bench b(Row2764, 1, 1, SimAdapter::Eprom);
  for (const Case& c : cases) {
    SocketAdapter& a = b.Adapters.For(c.Kind);
    SCOPED_TRACE(int(c.Kind));
    EXPECT_EQ(a.Kind(), c.Kind);
    EXPECT_EQ(a.Fitted(), c.Fitted);
    EXPECT_EQ(a.PerSocket(), c.PerSocket);
    EXPECT_EQ(a.ReadsBetweenPulses(), c.ReadsBetweenPulses);
    EXPECT_EQ(a.SetsLockBits(), c.SetsLockBits);
  }
  // A kind byte outside the enumeration is no adapter.
  EXPECT_EQ(b.Adapters.For(static_cast<AdapterKind>(9)).Kind(), AdapterKind::None);
}

TEST(SocketAdapters, OnlyThe8751CarriesQuickAndLockBitsOfItsOwn) {
  for (const AdapterKind kind : {AdapterKind::None, AdapterKind::EpromSocket,
                                 AdapterKind::GangAdapter, AdapterKind::Socket8748}) {
    SCOPED_TRACE(int(kind));
    Bench b(Row2764, 3, 1, SimAdapter::Eprom);  // Intel Quick
    SocketAdapter& a = b.Adapters.For(kind);
    EXPECT_FALSE(a.ProgramQuickItself(0x10, 0x5A));
    EXPECT_FALSE(a.SetLockBits());
    EXPECT_TRUE(b.Trace.Lines.empty()) << b.Trace.Lines.front();
  }
  Bench b(Row8751, 1, 2, SimAdapter::Socket8751);  // Intel Quick at 12,7 V
  SimChip* chip = b.Insert(1, Row8751);
  SocketAdapter& a = b.Adapters.For(AdapterKind::Socket8751);
  a.PowerUp();
  b.Port.ProgrammingVoltageOn();
  a.EnterProgramMode();
  EXPECT_TRUE(a.ProgramQuickItself(0x10, 0x5A));
  a.LeaveProgramMode();
  b.Port.PowerDown();
  EXPECT_EQ(chip->Cells()[0x10], 0x5A);
  EXPECT_EQ(chip->PulseCount(0x10), 25u);  // the fixed sequence, no reads between
  a.PowerUp();
  EXPECT_TRUE(a.SetLockBits());
  b.Port.PowerDown();
  EXPECT_EQ(chip->LockBits(), 3);
  b.ExpectNoViolation();
}

// ---- The blank rule ----

TEST(SocketAdapterBlank, RulePerAdapterAndDevice) {
  struct Case {
    AdapterKind Kind;
    uint8_t Device;
    BlankRule Rule;
  };
  const Case cases[] = {
      {AdapterKind::EpromSocket, Row2764, BlankRule::PerByte},
      {AdapterKind::EpromSocket, Row2816, BlankRule::PerByte},
      {AdapterKind::GangAdapter, Row2764, BlankRule::PerSocket},
      // The gang adapter cannot tell an EEPROM's two erased values apart per socket.
      {AdapterKind::GangAdapter, Row2816, BlankRule::Unreadable},
      {AdapterKind::Socket8748, Row8748, BlankRule::PerByte},
      {AdapterKind::Socket8751, Row8751, BlankRule::PerByte},
  };
  Bench b(Row2764, 1, 1, SimAdapter::Eprom);
  for (const Case& c : cases) {
    EXPECT_EQ(b.Adapters.For(c.Kind).BlankRuleOf(*FindDevice(c.Device)), c.Rule)
        << int(c.Kind) << " row " << int{c.Device};
  }
}

// The single sockets: the whole device walked as the blank test walks it.
TEST(SocketAdapterBlank, SingleSocketsCountTheBytesThatAreNotBlank) {
  struct Cells {
    uint32_t First, Last;
    uint8_t Value;
  };
  struct Case {
    const char* What;
    uint8_t Device, Mode, Vpp;
    SimAdapter Fitted;
    AdapterKind Kind;
    std::vector<Cells> Written;  // on top of the erased part
    uint32_t Failures;
  };
  const Case cases[] = {
      {"an erased 2764", Row2764, 1, 1, SimAdapter::Eprom, AdapterKind::EpromSocket, {}, 0},
      {"a 2764 with two bytes",
       Row2764,
       1,
       1,
       SimAdapter::Eprom,
       AdapterKind::EpromSocket,
       {{0x0000, 0x0000, 0x12}, {0x1FFF, 0x1FFF, 0xFE}},
       2},
      // 0x00 up to some address and 0xFF from there: blank.
      {"a 2816 that turns to 0xFF",
       Row2816,
       1,
       1,
       SimAdapter::Eprom,
       AdapterKind::EpromSocket,
       {{0x400, 0x7FF, 0xFF}},
       0},
      {"a 2816 all 0xFF",
       Row2816,
       1,
       1,
       SimAdapter::Eprom,
       AdapterKind::EpromSocket,
       {{0x000, 0x7FF, 0xFF}},
       0},
      // Once a byte read 0xFF, every 0x00 after it counts.
      {"a 2816 that turns back to 0x00",
       Row2816,
       1,
       1,
       SimAdapter::Eprom,
       AdapterKind::EpromSocket,
       {{0x000, 0x000, 0xFF}, {0x200, 0x5FF, 0xFF}},
       0x3FF},
      // A byte that is neither turns the reference to 0xFF too: it and every 0x00 after
      // it count.
      {"a 2816 with a byte that is neither",
       Row2816,
       1,
       1,
       SimAdapter::Eprom,
       AdapterKind::EpromSocket,
       {{0x100, 0x100, 0x12}},
       0x700},
      {"an erased 8748 reads 0x00",
       Row8748,
       1,
       3,
       SimAdapter::Socket8748,
       AdapterKind::Socket8748,
       {},
       0},
      {"an 8748 with one byte",
       Row8748,
       1,
       3,
       SimAdapter::Socket8748,
       AdapterKind::Socket8748,
       {{0x3FF, 0x3FF, 0x01}},
       1},
      // The EEPROM rule is the 8-bit socket's: an 8748 that reads 0xFF is not blank.
      {"an 8748 of 0xFF",
       Row8748,
       1,
       3,
       SimAdapter::Socket8748,
       AdapterKind::Socket8748,
       {{0x000, 0x3FF, 0xFF}},
       0x400},
      {"an 8751 with one byte",
       Row8751,
       2,
       3,
       SimAdapter::Socket8751,
       AdapterKind::Socket8751,
       {{0x800, 0x800, 0x7F}},
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    Bench b(c.Device, c.Mode, c.Vpp, c.Fitted);
    SimChip* chip = b.Insert(1, c.Device);
    std::vector<uint8_t>& cells = chip->Cells();
    std::fill(cells.begin(), cells.end(), b.Device().ErasedValue);
    for (const Cells& w : c.Written) {
      std::fill(cells.begin() + w.First, cells.begin() + w.Last + 1, w.Value);
    }
    SocketAdapter& socket = b.Adapters.For(c.Kind);
    ASSERT_EQ(socket.BlankRuleOf(b.Device()), BlankRule::PerByte);
    socket.PowerUp();
    uint8_t expected = b.Device().ErasedValue;
    uint32_t failures = 0;
    const uint32_t last = b.Device().DevicePages * 256u - 1;
    for (uint32_t a = 0; a <= last; ++a)
      failures += socket.BlankAt(a, b.Device(), expected) ? 0 : 1;
    b.Port.PowerDown();
    EXPECT_EQ(failures, c.Failures);
    EXPECT_TRUE(socket.SocketsLeft());
    b.ExpectNoViolation();
  }
}

TEST(SocketAdapterBlank, GangSocketsThatAreNotBlankDropOut) {
  Bench b(Row2764, 1, 1, SimAdapter::Gang);
  for (unsigned s = 1; s <= 8; ++s) {
    if (s != 6) b.Insert(s, Row2764);
  }
  // Socket 6 is empty: its lines float high and read like an erased EPROM.
  b.Card.Chip(3)->Cells()[0x1000] = 0xEF;
  SocketAdapter& gang = b.Adapters.For(AdapterKind::GangAdapter);
  gang.PowerUp();
  uint8_t expected = 0xFF;
  std::vector<bool> left;
  for (uint32_t a = 0; a < 0x2000; ++a) left.push_back(gang.BlankAt(a, b.Device(), expected));
  b.Port.PowerDown();
  EXPECT_TRUE(left.back());
  EXPECT_EQ(expected, 0xFF);
  const GangFlags stayed = {true, true, false, true, true, true, true, true};
  EXPECT_EQ(b.Active, stayed);
  b.ExpectNoViolation();

  // With every socket dropped the rule says so at once.
  b.Active.fill(false);
  b.Active[2] = true;  // only socket 3, which is not blank at 0x1000
  gang.PowerUp();
  EXPECT_TRUE(gang.BlankAt(0x0FFF, b.Device(), expected));
  EXPECT_FALSE(gang.BlankAt(0x1000, b.Device(), expected));
  EXPECT_FALSE(gang.SocketsLeft());
  b.Port.PowerDown();
}

TEST(SocketAdapterBlank, NothingIsReadWhereNothingCanBe) {
  // An EEPROM on the gang adapter, and no adapter at all: false without a read.
  Bench b(Row2816, 1, 1, SimAdapter::Gang);
  for (unsigned s = 1; s <= 8; ++s) b.Insert(s, Row2816);
  for (const AdapterKind kind : {AdapterKind::GangAdapter, AdapterKind::None}) {
    SCOPED_TRACE(int(kind));
    SocketAdapter& socket = b.Adapters.For(kind);
    socket.PowerUp();
    b.Reads();
    uint8_t expected = 0x00;
    EXPECT_FALSE(socket.BlankAt(0, b.Device(), expected));
    EXPECT_EQ(b.Reads(), 0u);
    b.Port.PowerDown();
  }
  // No adapter: a compare never matches, and a read gives the FillByte.
  SocketAdapter& none = b.Adapters.For(AdapterKind::None);
  EXPECT_NE(none.CompareAt(0, 0x00), 0x00);
  EXPECT_NE(none.CompareAt(0, 0xA5), 0xA5);
  EXPECT_EQ(none.ReadByte(0), b.Run.FillByte);
  EXPECT_EQ(b.Reads(), 0u);
}

// ---- The gang adapter's books ----

// The adaptive loop as the programming pass runs it, on the gang adapter (Fast 25/3).
PulseState GangLoop(Bench& b, uint32_t a, uint8_t v) {
  SocketAdapter& gang = b.Adapters.For(AdapterKind::GangAdapter);
  PulseState s;
  b.Fails.fill(0);
  do {
    s.ReadBack = v;
    gang.AdaptivePulse(a, v, s);
    ++s.PulseCount;
  } while (s.ReadBack != v && s.PulseCount < b.Params.MaxPulses);
  return s;
}

TEST(GangBooks, TheSlowestSocketLeftSizesTheClosingPulse) {
  struct Case {
    const char* What;
    std::vector<uint16_t> Need;  // per socket, 100 us units; 0xFFFF: a dead cell
    uint16_t PulseCount;         // after the loop, for the closing pulse
    bool Programmed;             // ReadBack == the byte
    GangFlags Active;
  };
  const uint16_t dead = 0xFFFF;
  const GangFlags all = {true, true, true, true, true, true, true, true};
  const Case cases[] = {
      {"every socket takes the first pulse", {5, 5, 5, 5, 5, 5, 5, 5}, 1, true, all},
      // Socket 2 needs three 1 ms pulses, socket 7 two: the closing pulse follows socket 2.
      {"the slowest socket", {5, 25, 5, 5, 5, 5, 15, 5}, 2, true, all},
      // Socket 5 never takes the byte: all get 25 pulses, socket 5 is dropped, and the
      // others needed one.
      {"a dead socket is dropped",
       {5, 5, 5, 5, dead, 5, 5, 5},
       1,
       true,
       {true, true, true, true, false, true, true, true}},
      // A socket that only takes the byte at the 25th pulse is not trusted either.
      {"a socket at the limit",
       {5, 5, 245, 5, 5, 5, 5, 5},
       1,
       true,
       {true, true, false, true, true, true, true, true}},
      {"no socket takes it",
       {dead, dead, dead, dead, dead, dead, dead, dead},
       25,
       false,
       {false, false, false, false, false, false, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    Bench b(Row2764, 1, 1, SimAdapter::Gang);  // Fast 25/3: 25 pulses of 1 ms
    for (unsigned s = 1; s <= 8; ++s) {
      SimChip* chip = b.Insert(s, Row2764);
      if (c.Need[s - 1] == dead) {
        chip->Faults.DeadCells = {0x40};
      } else {
        chip->Faults.Need = c.Need[s - 1];
      }
    }
    b.Adapters.For(AdapterKind::GangAdapter).PowerUp();
    b.Port.ProgrammingVoltageOn();
    const PulseState s = GangLoop(b, 0x40, 0x12);
    b.Port.PowerDown();
    EXPECT_EQ(s.PulseCount, c.PulseCount);
    EXPECT_EQ(s.ReadBack == 0x12, c.Programmed);
    EXPECT_EQ(b.Active, c.Active);
    b.ExpectNoViolation();
  }
}

TEST(GangBooks, AnEepromSocketThatNeverAnswersDropsOut) {
  Bench b(Row2816, 1, 1, SimAdapter::Gang);
  for (unsigned s = 1; s <= 8; ++s) {
    if (s != 4) b.Insert(s, Row2816);  // socket 4 empty
  }
  b.Card.Chip(7)->Faults.NeverReady = true;
  SocketAdapter& gang = b.Adapters.For(AdapterKind::GangAdapter);
  gang.PowerUp();
  b.Port.ProgrammingVoltageOn();
  const uint16_t polls = gang.SinglePulse(0x10, 0x5A);
  b.Port.PowerDown();
  EXPECT_GE(polls, 1);
  EXPECT_LE(polls, ModulePort::MaxPolls);
  const GangFlags stayed = {true, true, true, false, true, true, false, true};
  EXPECT_EQ(b.Active, stayed);
  for (unsigned s : {1u, 2u, 3u, 5u, 6u, 8u}) EXPECT_EQ(b.Card.Chip(s)->Cells()[0x10], 0x5A) << s;
  b.ExpectNoViolation();

  // With no socket left the write is given up: MaxPolls + 1.
  b.Active.fill(false);
  b.Active[6] = true;
  gang.PowerUp();
  b.Port.ProgrammingVoltageOn();
  EXPECT_EQ(gang.SinglePulse(0x11, 0x22), ModulePort::MaxPolls + 1);
  b.Port.PowerDown();
  EXPECT_FALSE(gang.SocketsLeft());
}

}  // namespace
}  // namespace viradav
