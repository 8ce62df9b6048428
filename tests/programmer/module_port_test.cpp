// Golden port traces of the card's sequences: every write, read and wait in order,
// with absolute port numbers, against tables worked out by hand from the protocol
// (logical control values of the catalogue, XOR 0xAA / 0x3A, bit 7 of port 2 in
// single-socket accesses, bit 2 of port 3 in gang accesses).
#include "programmer/module_port.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "core/run_values.h"
#include "buffer/buffer_descriptor.h"
#include "platform/headless/headless.h"
#include "platform/card/port_trace.h"

namespace viradav {
namespace {

using Lines = std::vector<std::string>;

// Catalogue rows used below.
constexpr uint8_t Row2716 = 1, Row2732 = 2, Row2764 = 3, Row27256 = 5, Row27020 = 8, Row8748 = 10,
                  Row8751 = 12, Row2816 = 14, Row28C256 = 18;

// Answers reads from a queue per port (then 0xFF); writes only go into the trace.
class AnsweringCard : public Ports {
 public:
  uint8_t In(uint16_t port) override {
    auto& queue = Answers[port];
    if (queue.empty()) return 0xFF;
    const uint8_t value = queue.front();
    queue.pop_front();
    return value;
  }
  void Out(uint16_t, uint8_t) override {}
  std::map<uint16_t, std::deque<uint8_t>> Answers;
};

// One card at 0x300 behind the trace recorder, a target loaded from the catalogue.
struct Rig {
  RunValues Run;
  TargetParams Params;
  BufferDescriptor Buffer;
  VirtualClock Clock;
  PulseTimer Timer{Clock};
  AnsweringCard Card;
  PortTraceMemory Trace{Card};
  ModulePort Port{Trace, Timer, Run, Params};

  Rig(uint8_t device, uint8_t mode, uint8_t vpp) {
    Run.MemoryKind = static_cast<uint8_t>(FindDevice(device)->Kind);
    Run.DeviceIndex = device;
    Run.ModeIndex = mode;
    Run.VppIndex = vpp;
    EXPECT_TRUE(LoadTarget(Run, Buffer, Params)) << "device row " << int{device};
    Timer.SetObserver(&Trace);
    Port.SetBase(0x300);
  }
  void Answer(std::initializer_list<uint8_t> values) {
    for (uint8_t v : values) Card.Answers[0x305].push_back(v);
  }
  Lines Take() {
    Lines lines = std::move(Trace.Lines);
    Trace.Lines.clear();
    return lines;
  }
};

// Line by line, naming the first line that differs.
void ExpectTrace(const Lines& actual, const Lines& expected) {
  const size_t common = std::min(actual.size(), expected.size());
  for (size_t i = 0; i < common; ++i) {
    if (actual[i] != expected[i]) {
      ADD_FAILURE() << "line " << i + 1 << ": got \"" << actual[i] << "\", expected \"" << expected[i] << "\"";
      return;
    }
  }
  EXPECT_EQ(actual.size(), expected.size()) << "traces agree for " << common << " lines, then one ends";
}

void Append(Lines& lines, std::initializer_list<std::string> more) { lines.insert(lines.end(), more); }

// The socket-line writes (port 6) of a trace.
Lines SocketLines(const Lines& trace) {
  Lines lines;
  for (const std::string& l : trace) {
    if (l.rfind("W 306 ", 0) == 0) lines.push_back(l.substr(6));
  }
  return lines;
}

// ---- Address split ----

TEST(ModulePortSplit, MasksAndMovesAddressBitsByDevice) {
  struct Case {
    const char* What;
    uint8_t Row;
    uint32_t Address;
    SplitBytes Bytes;
  };
  const Case cases[] = {
      {"28C256 at 0x4000: A14 on bit 7", Row28C256, 0x4000, {0x00, 0x80, 0x00}},
      {"28C256 at 0x3FFF", Row28C256, 0x3FFF, {0xFF, 0x3F, 0x00}},
      {"28C256 at 0x7FFF: A8-A13 stay, A14 moves", Row28C256, 0x7FFF, {0xFF, 0xBF, 0x00}},
      {"27256 at 0x4000: an EPROM keeps A14 on bit 6", Row27256, 0x4000, {0x00, 0x40, 0x00}},
      {"27020 at 0x3FFFF", Row27020, 0x3FFFF, {0xFF, 0xFF, 0x03}},
      {"27020 at 0xFFFFFF: the mask removes higher bits", Row27020, 0xFFFFFF, {0xFF, 0xFF, 0x03}},
      {"2716 at 0xFFFF", Row2716, 0xFFFF, {0xFF, 0x07, 0x00}},
      {"8748 at 0x7FF", Row8748, 0x7FF, {0xFF, 0x03, 0x00}},
  };
  for (const Case& c : cases) {
    const DeviceEntry* d = FindDevice(c.Row);
    const SplitBytes s = SplitAddress(c.Address, d->AddressMask, d->Kind == MemoryKind::Eeprom);
    EXPECT_EQ(s.Low, c.Bytes.Low) << c.What;
    EXPECT_EQ(s.Mid, c.Bytes.Mid) << c.What;
    EXPECT_EQ(s.High, c.Bytes.High) << c.What;
  }
}

TEST(ModulePortSplit, The8751TakesA8ToA11BitReversed) {
  struct Case {
    uint32_t Address;
    uint8_t Low, Mid;
  };
  const Case cases[] = {
      {0x0123, 0x23, 0x80},  // A8 on bit 7
      {0x0800, 0x00, 0x10},  // A11 on bit 4
      {0x0200, 0x00, 0x40},
      {0x0400, 0x00, 0x20},
      {0x0A00, 0x00, 0x50},
      {0x0FFF, 0xFF, 0xF0},
      {0x1ABC, 0xBC, 0x50},  // A12 goes to port 2, not here
  };
  for (const Case& c : cases) {
    const SplitBytes s = SplitAddress8751(c.Address);
    EXPECT_EQ(s.Low, c.Low) << std::hex << c.Address;
    EXPECT_EQ(s.Mid, c.Mid) << std::hex << c.Address;
    EXPECT_EQ(s.High, 0) << std::hex << c.Address;
  }
}

TEST(ModulePortSplit, GangSocketMasksAreActiveLow) {
  const uint8_t masks[] = {0xFE, 0xFD, 0xFB, 0xF7, 0xEF, 0xDF, 0xBF, 0x7F};
  for (unsigned s = 1; s <= 8; ++s) EXPECT_EQ(GangSocketMask(s), masks[s - 1]) << s;
}

// ---- Power ----

TEST(ModulePortPower, PowerDownLeavesTheLogicalZeroStateAtTheBase) {
  Rig rig(Row2764, 1, 1);
  rig.Port.SetBase(0x280);
  rig.Port.PowerDown();
  ExpectTrace(rig.Take(), {"W 280 00", "W 281 AA", "W 282 BA", "W 283 3A", "W 284 03", "W 285 00",
                           "W 286 00"});
}

// The way out of a sequence cut short: a switch-off only where one is missing.
TEST(ModulePortPower, EnsureSwitchedOffWritesPowerDownOnlyAfterOtherWrites) {
  const Lines powerDown = {"W 300 00", "W 301 AA", "W 302 BA", "W 303 3A", "W 304 03", "W 305 00", "W 306 00"};
  Rig rig(Row2764, 1, 1);
  EXPECT_TRUE(rig.Port.SwitchedOff());  // nothing written yet
  rig.Port.EnsureSwitchedOff();
  ExpectTrace(rig.Take(), {});
  rig.Port.PowerUp(AdapterKind::EpromSocket);
  rig.Port.ProgramByte(0x10, 0x42);
  EXPECT_FALSE(rig.Port.SwitchedOff());
  rig.Take();
  rig.Port.EnsureSwitchedOff();
  ExpectTrace(rig.Take(), powerDown);
  EXPECT_TRUE(rig.Port.SwitchedOff());
  rig.Port.EnsureSwitchedOff();  // already off: nothing more
  rig.Port.ReadByte(0);          // a sequence that leaves the socket on again
  rig.Take();
  rig.Port.EnsureSwitchedOff();
  ExpectTrace(rig.Take(), powerDown);
}

// The host raises its scheduling for the time the socket may be powered: told once at
// the first write after a switch-off, once when PowerDown has switched it off, and not
// at all by a PowerDown of a socket already off.
TEST(ModulePortPower, ThePowerHookHearsEachSwitchOnAndSwitchOffOnce) {
  Rig rig(Row2764, 1, 1);
  std::vector<std::string> heard;
  rig.Port.PowerHook = [&](bool powered) {
    // Told before the first write of the sequence reaches the card.
    heard.push_back(std::string(powered ? "on" : "off") + " after " + std::to_string(rig.Take().size()));
  };
  rig.Port.PowerDown();  // already off
  rig.Take();
  rig.Port.PowerUp(AdapterKind::EpromSocket);
  rig.Port.ProgramByte(0x10, 0x42);
  rig.Port.ReadByte(0x10);
  rig.Take();
  rig.Port.PowerDown();
  rig.Port.EnsureSwitchedOff();
  rig.Port.ReadByte(0);
  rig.Take();
  rig.Port.EnsureSwitchedOff();
  EXPECT_EQ(heard, (std::vector<std::string>{"on after 0", "off after 7", "on after 0", "off after 7"}));
}

TEST(ModulePortPower, PowerUpPerAdapter) {
  struct Case {
    const char* What;
    uint8_t Row, Mode, Vpp;
    AdapterKind Adapter;
    Lines Trace;
  };
  const Lines closing = {"W 300 00", "W 305 FF", "W 306 FF", "M 50"};
  auto with = [&](Lines lines) {
    lines.insert(lines.end(), closing.begin(), closing.end());
    return lines;
  };
  const Case cases[] = {
      // Idle C0 02 05 of the 2764: port 1 C0^AA, port 2 (02^3A)|80, port 3 05^3A.
      {"8-bit socket, 2764", Row2764, 1, 1, AdapterKind::EpromSocket,
       with({"W 304 02", "M 50", "W 301 6A", "W 302 B8", "W 303 3F"})},
      // The gang adapter powers up like the 8-bit socket (bit 7 of port 2 set too).
      {"gang adapter, 2716", Row2716, 1, 5, AdapterKind::GangAdapter,
       with({"W 304 02", "M 50", "W 301 82", "W 302 BA", "W 303 3F"})},
      // Code 0x42 (VppCode 0x40 at 21,0 V): port 4 (code AND 0xF0) OR 0x02.
      {"8748 socket", Row8748, 1, 3, AdapterKind::Socket8748,
       with({"W 304 42", "M 50", "W 301 00", "W 302 BA", "W 303 3F", "M 1000", "W 303 1F", "M 100"})},
      // Code 0x82 (VppCode 0x80 at 12,7 V).
      {"8751 socket", Row8751, 1, 2, AdapterKind::Socket8751,
       with({"W 304 82", "M 50", "W 302 9A", "W 301 A7", "W 303 3F", "M 1000"})},
      {"no adapter: only the common writes", Row2764, 1, 1, AdapterKind::None, closing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    Rig rig(c.Row, c.Mode, c.Vpp);
    rig.Port.PowerUp(c.Adapter);
    ExpectTrace(rig.Take(), c.Trace);
  }
}

// ---- 8-bit socket ----

// 2764 in mode 1 (Fast 25/3, PulseWidth 10) at 12,5 V: code 0x26. ReadSelect C0 02,
// ReadPrepare 01, ReadStrobe 00, Idle C0 02 05, ProgramSetup C0 02 21, ProgramPulse
// 80 02 21, ProgramHold C0 02 25, VerifySelect C0 02, VerifyPrepare 21, VerifyStrobe 20.

TEST(ModulePortSocket, ReadByteOfA2764) {
  Rig rig(Row2764, 1, 1);
  rig.Answer({0x5A});
  EXPECT_EQ(rig.Port.ReadByte(0x3ABC), 0x5A);  // mid 0x3A masked to 0x1A
  ExpectTrace(rig.Take(), {
                              "W 304 02",  // no programming voltage, data lines inputs
                              "W 300 BC",
                              "W 301 70",  // (1A | C0) ^ AA
                              "W 302 B8",  // ((00 | 02) ^ 3A) | 80
                              "S",
                              "W 303 3B",  // ReadPrepare 01 ^ 3A
                              "S",
                              "W 303 3A",  // ReadStrobe 00 ^ 3A
                              "S",
                              "R 305 5A",
                              "W 301 70",  // Idle
                              "W 302 B8",
                              "W 303 3F",
                          });
}

TEST(ModulePortSocket, ProgramByteAndVerifyReadOfA2764) {
  Rig rig(Row2764, 1, 1);
  EXPECT_EQ(rig.Port.ProgramByte(0x0123, 0x5A), 0);  // an EPROM is not polled
  ExpectTrace(rig.Take(), {
                              "W 305 5A",
                              "W 304 27",  // code 26, data driven
                              "W 300 23",
                              "W 301 6B",  // ProgramSetup: (01 | C0) ^ AA
                              "W 302 B8",
                              "W 303 1B",  // 21 ^ 3A
                              "S",
                              "W 301 2B",  // ProgramPulse: (01 | 80) ^ AA
                              "W 302 B8",
                              "W 303 1B",
                              "P 10",
                              "W 301 6B",  // ProgramSetup
                              "W 302 B8",
                              "W 303 1B",
                              "S",
                              "W 301 6B",  // ProgramHold
                              "W 302 B8",
                              "W 303 1F",  // 25 ^ 3A
                              "S",
                              "W 304 26",  // data lines released, voltage stays
                          });
  rig.Answer({0x5A});
  EXPECT_EQ(rig.Port.VerifyRead(), 0x5A);
  ExpectTrace(rig.Take(), {
                              "W 305 FF",
                              "W 304 26",
                              "W 301 6B",  // VerifySelect at the programmed address
                              "W 302 B8",
                              "S",
                              "W 303 1B",  // VerifyPrepare 21
                              "S",
                              "W 303 1A",  // VerifyStrobe 20
                              "S",
                              "R 305 5A",
                              "W 301 6B",  // ProgramHold
                              "W 302 B8",
                              "W 303 1F",
                          });
}

TEST(ModulePortSocket, ProgramByteFollowsTheWorkingPulseWidth) {
  Rig rig(Row2764, 1, 1);
  rig.Params.PulseWidth = 120;  // an overprogram pulse, set by the caller
  rig.Port.ProgramByte(0, 0);
  const Lines trace = rig.Take();
  EXPECT_EQ(std::count(trace.begin(), trace.end(), "P 120"), 1);
}

TEST(ModulePortSocket, ProgramByteOfAn28C256PollsUntilTheByteComesBack) {
  // Mode 1 (EEPROM, PulseWidth 2), VppCode 01: code 02. ProgramSetup 40 02 01, ProgramPulse
  // 00 02 01, ProgramHold 40 02 05. At 0x4000 A14 is driven on port-1 bit 7.
  Rig rig(Row28C256, 1, 1);
  rig.Answer({0x25, 0x25, 0xA5});  // busy twice (bit 7 inverted), then done
  EXPECT_EQ(rig.Port.ProgramByte(0x4000, 0xA5), 3);
  ExpectTrace(rig.Take(), {
                              "W 305 A5",
                              "W 304 03",
                              "W 300 00",
                              "W 301 6A",  // (80 | 40) ^ AA
                              "W 302 B8",
                              "W 303 3B",
                              "S",
                              "W 301 2A",  // (80 | 00) ^ AA
                              "W 302 B8",
                              "W 303 3B",
                              "P 2",
                              "W 301 6A",
                              "W 302 B8",
                              "W 303 3B",
                              "W 303 3A",  // (01 AND FE) ^ 3A: port 5 sampled
                              "W 304 02",  // (code AND F0) OR 02
                              "S",
                              "R 305 25",
                              "S",
                              "R 305 25",
                              "S",
                              "R 305 A5",
                              "W 304 02",
                              "S",
                              "W 301 6A",  // ProgramHold
                              "W 302 B8",
                              "W 303 3F",
                              "S",
                              "W 304 02",
                          });
}

TEST(ModulePortSocket, The2816WaitsFifteenMillisecondsBeforePolling) {
  // ProgramSetup 28 00 01, ProgramPulse 20 00 01, ProgramHold 28 00 05; mask 07.
  Rig rig(Row2816, 1, 1);
  rig.Answer({0x00});
  EXPECT_EQ(rig.Port.ProgramByte(0xFFFF, 0x00), 1);
  ExpectTrace(rig.Take(), {
                              "W 305 00", "W 304 03", "W 300 FF",
                              "W 301 85",  // (07 | 28) ^ AA
                              "W 302 BA",  // (00 ^ 3A) | 80
                              "W 303 3B", "S",
                              "W 301 8D",  // (07 | 20) ^ AA
                              "W 302 BA", "W 303 3B", "P 2",
                              "W 301 85", "W 302 BA", "W 303 3B",
                              "M 15",
                              "W 303 3A", "W 304 02", "S", "R 305 00", "W 304 02",
                              "S", "W 301 85", "W 302 BA", "W 303 3F", "S", "W 304 02",
                          });
}

TEST(ModulePortSocket, AnEepromThatNeverAnswersIsGivenUpAfter10001Polls) {
  Rig rig(Row28C256, 1, 1);
  rig.Card.Answers[0x305].assign(20000, 0x00);
  EXPECT_EQ(rig.Port.ProgramByte(0x0010, 0x55), 10001);
  const Lines trace = rig.Take();
  EXPECT_EQ(std::count(trace.begin(), trace.end(), "R 305 00"), 10001);
  // The sequence still ends as usual: hold state, voltage code without data drive.
  ASSERT_GE(trace.size(), 7u);
  ExpectTrace(Lines(trace.end() - 7, trace.end()),
              {"W 304 02", "S", "W 301 EA", "W 302 B8", "W 303 3F", "S", "W 304 02"});
}

// ---- Gang adapter ----

// 2716 in mode 1 (Standard, PulseWidth 500) at 25,0 V: code F2. ProgramSetup 28 00 11,
// ProgramPulse 28 00 15, ProgramHold 28 00 01: the pulse is the socket line itself.
TEST(ModulePortGang, ProgramA2716PulsesFourSocketsAtATime) {
  Rig rig(Row2716, 1, 5);
  rig.Port.GangProgram(0x0102, 0x3C);
  auto half = [](const char* pulseLines) {
    return Lines{"W 305 3C", "S",        "W 300 02", "W 301 83", "W 302 3A", "W 303 2F",
                 "W 306 00", "S",        "W 301 83", "W 302 3A", "W 303 2F", pulseLines,
                 "P 500",    "W 301 83", "W 302 3A", "W 303 2F", "W 306 00", "S"};
  };
  Lines expected = {"W 304 F3"};
  for (const char* lines : {"W 306 0F", "W 306 F0"}) {
    const Lines h = half(lines);
    expected.insert(expected.end(), h.begin(), h.end());
  }
  Append(expected, {"W 301 83", "W 302 3A", "W 303 3F", "W 306 00", "S", "W 304 F2"});
  ExpectTrace(rig.Take(), expected);
}

TEST(ModulePortGang, SocketLinesDependOnTheDevice) {
  struct Case {
    const char* What;
    uint8_t Row, Vpp;
    Lines Lines6;  // port 6 per half: set-up, pulse, set-up; then after both halves
  };
  const Case cases[] = {
      {"2716: the line is the programming pulse, active high", Row2716, 5,
       {"00", "0F", "00", "00", "F0", "00", "00"}},
      {"2732: set-up 07 and pulse 03, the line selects", Row2732, 3,
       {"FF", "F0", "FF", "FF", "0F", "FF", "FF"}},
      {"2764: 21 in both, selected for the whole half", Row2764, 1,
       {"F0", "F0", "F0", "0F", "0F", "0F", "FF"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    Rig rig(c.Row, 1, c.Vpp);
    rig.Port.GangProgram(0x0000, 0x00);
    ExpectTrace(SocketLines(rig.Take()), c.Lines6);
  }
}

TEST(ModulePortGang, VerifyCountsFailuresOfActiveSocketsOnly) {
  Rig rig(Row2716, 1, 5);
  rig.Port.GangProgram(0x0102, 0x3C);
  rig.Take();
  GangFlags active = {true, true, false, true, true, true, true, true};
  GangCounts fails = {0, 4, 7, 0, 0, 0, 0, 0};
  rig.Answer({0x3C, 0x00, 0x3C, 0x3C, 0x3C, 0x3C, 0x3C});  // socket 2 fails
  EXPECT_FALSE(rig.Port.GangVerify(0x3C, active, fails));
  EXPECT_EQ(fails, (GangCounts{0, 5, 7, 0, 0, 0, 0, 0}));

  // VerifySelect 28 00, VerifyPrepare 01 -> (01|04)^3A = 3F, VerifyStrobe 00 -> 3E.
  Lines expected = {"W 306 FF", "W 305 FF", "W 304 F2", "W 301 83", "W 302 3A", "S", "W 303 3F"};
  const char* masks[] = {"FE", "FD", "FB", "F7", "EF", "DF", "BF", "7F"};
  const char* reads[] = {"3C", "00", "", "3C", "3C", "3C", "3C", "3C"};
  for (int s = 0; s < 8; ++s) {
    if (active[s]) {
      Append(expected, {"S", "W 306 " + std::string(masks[s]), "S", "W 303 3E", "S",
                        "R 305 " + std::string(reads[s])});
    }
    Append(expected, {"W 303 3F", "W 306 FF"});
  }
  Append(expected, {"W 301 83", "W 302 3A", "W 303 3F"});  // gang ProgramHold
  ExpectTrace(rig.Take(), expected);

  rig.Answer({0x3C, 0x3C, 0x3C, 0x3C, 0x3C, 0x3C, 0x3C});
  EXPECT_TRUE(rig.Port.GangVerify(0x3C, active, fails));
  EXPECT_EQ(fails, (GangCounts{0, 5, 7, 0, 0, 0, 0, 0}));
}

TEST(ModulePortGang, PollWaitsForEachActiveSocketAndDropsTheSilentOnes) {
  // 28C256: ProgramSetup 40 02 01, ProgramHold 40 02 05, code 02. At 0x4000 A14 is on
  // port-1 bit 7.
  Rig rig(Row28C256, 1, 1);
  rig.Port.GangProgram(0x4000, 0xA5);
  rig.Take();
  GangFlags active = {true, true, false, true, false, false, false, false};
  rig.Answer({0x25, 0xA5});  // socket 1: busy once (bit 7 inverted), then done
  rig.Answer({0xA5});        // socket 2: done at once
  rig.Card.Answers[0x305].insert(rig.Card.Answers[0x305].end(), 10001, 0x00);  // socket 4
  EXPECT_EQ(rig.Port.GangPoll(0xA5, active), 2);
  EXPECT_EQ(active, (GangFlags{true, true, false, false, false, false, false, false}));
  Lines expected = {"W 303 3E",  // ((01 AND FE) | 04) ^ 3A: OE low, CE by socket line
                    "W 304 02",  // (code AND F0) OR 02: the card's drivers off
                    "W 306 FE", "S", "R 305 25", "S", "R 305 A5", "W 306 FF",
                    "W 306 FD", "S", "R 305 A5", "W 306 FF",
                    "W 306 F7"};
  for (int i = 0; i < 10001; ++i) Append(expected, {"S", "R 305 00"});
  Append(expected, {"W 306 FF", "S",
                    "W 301 6A", "W 302 38", "W 303 3F",  // gang ProgramHold: (80|40)^AA, no bit 7
                    "S", "W 304 02"});
  ExpectTrace(rig.Take(), expected);

  // No socket left: MaxPolls + 1, as a single EEPROM that never answers. The 2816
  // waits its 15 ms first, as on the 8-bit socket.
  Rig old(Row2816, 1, 1);
  GangFlags one = {false, false, false, false, false, false, false, true};
  old.Card.Answers[0x305].assign(10001, 0x7F);
  EXPECT_EQ(old.Port.GangPoll(0xFF, one), ModulePort::MaxPolls + 1);
  EXPECT_EQ(one, GangFlags{});
  const Lines trace = old.Take();
  ASSERT_GE(trace.size(), 4u);
  EXPECT_EQ(Lines(trace.begin(), trace.begin() + 4), (Lines{"M 15", "W 303 3E", "W 304 02", "W 306 7F"}));
}

TEST(ModulePortGang, CompareDropsSocketsThatDiffer) {
  // 2764: ReadSelect C0 02, ReadPrepare 01 -> 3F, ReadStrobe 00 -> 3E, Idle C0 02 05.
  Rig rig(Row2764, 1, 1);
  GangFlags active = {true, true, true, true, true, true, true, false};
  rig.Answer({0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});  // socket 2 is not blank
  rig.Port.GangCompare(0x1FFF, 0xFF, active);
  EXPECT_EQ(active, (GangFlags{true, false, true, true, true, true, true, false}));

  Lines expected = {"W 306 FF", "W 305 FF", "W 304 02", "W 300 FF", "W 301 75",  // (1F|C0)^AA
                    "W 302 38",                                                   // (00|02)^3A, no bit 7
                    "S", "W 303 3F", "S"};
  const char* masks[] = {"FE", "FD", "FB", "F7", "EF", "DF", "BF", "7F"};
  const char* reads[] = {"FF", "FE", "FF", "FF", "FF", "FF", "FF", ""};
  for (int s = 0; s < 8; ++s) {
    if (s != 7) {
      Append(expected, {"W 306 " + std::string(masks[s]), "S", "W 303 3E", "S", "R 305 " + std::string(reads[s])});
    }
    Append(expected, {"W 303 3F", "W 306 FF"});
  }
  Append(expected, {"W 301 75", "W 302 38", "W 303 3F"});  // gang Idle
  ExpectTrace(rig.Take(), expected);
}

TEST(ModulePortGang, ReadSocket1) {
  Rig rig(Row2764, 1, 1);
  rig.Answer({0x42});
  EXPECT_EQ(rig.Port.GangReadSocket1(0x0010), 0x42);
  ExpectTrace(rig.Take(), {
                              "W 306 FF", "W 305 FF", "W 304 02", "W 300 10",
                              "W 301 6A",  // (00|C0)^AA
                              "W 302 38", "S", "W 303 3F", "S",
                              "W 306 FE", "S", "W 303 3E", "S", "R 305 42", "S", "W 303 3F", "S",
                              "W 306 FF",
                              "W 301 6A", "W 302 38", "W 303 3F",
                          });
}

// ---- 8748 socket ----

// 8748 in mode 1 (Standard, PulseWidth 500) at 21,0 V: code 42; mask 03.
TEST(ModulePort8748, ReadByte) {
  Rig rig(Row8748, 1, 3);
  rig.Answer({0x99});
  EXPECT_EQ(rig.Port.ReadByte8748(0x3A5), 0x99);
  ExpectTrace(rig.Take(), {
                              "W 303 1F", "W 301 00", "S",
                              "W 300 03",  // A8-A10 on port 0
                              "W 305 A5",  // the low address byte on the data lines
                              "W 304 43", "S",
                              "W 301 05", "S", "W 305 FF", "W 304 42", "S", "R 305 99", "S",
                              "W 301 00", "S",
                          });
}

TEST(ModulePort8748, ProgramByteReadsTheByteBack) {
  Rig rig(Row8748, 1, 3);
  rig.Answer({0x77});
  EXPECT_EQ(rig.Port.ProgramByte8748(0x5FF, 0x77), 0x77);  // A10 masked away
  ExpectTrace(rig.Take(), {
                              "W 303 1F", "W 301 00", "S", "W 300 01", "W 305 FF", "W 304 43", "S",
                              "W 301 06", "S", "W 305 77", "S",
                              "W 303 0F", "S", "S",
                              "W 301 04", "W 303 07", "P 500", "W 303 0F", "W 301 06", "S",
                              "W 303 1F", "M 1",
                              "W 304 42", "S", "W 301 05", "S", "R 305 77", "S",
                              "W 301 00", "S",
                          });
}

// ---- 8751 socket ----

// 8751 at 12,7 V: mode 1 Intel Quick (VppCode 80), mode 2 Standard (VppCode 81): code 82
// either way. Port 1 carries the reversed A8-A11 with the control bits 0D / 0C.
TEST(ModulePort8751, ReadByteBelowAndAbove0x1000) {
  Rig rig(Row8751, 1, 2);
  rig.Port.PowerUp(AdapterKind::Socket8751);
  rig.Take();
  rig.Answer({0x11, 0x22});
  EXPECT_EQ(rig.Port.ReadByte8751(0x0123), 0x11);
  ExpectTrace(rig.Take(), {
                              "W 304 82", "W 303 3F", "W 300 23",
                              "W 301 27",  // (80 | 0D) ^ AA
                              "S",
                              // port 2 keeps the 9A of the power-up
                              "W 301 26",  // (80 | 0C) ^ AA
                              "S", "R 305 11", "W 301 27", "S",
                          });
  EXPECT_EQ(rig.Port.ReadByte8751(0x1800), 0x22);
  ExpectTrace(rig.Take(), {
                              "W 304 82", "W 303 3F", "W 300 00",
                              "W 301 B7",  // (10 | 0D) ^ AA
                              "S",
                              "W 302 1B",  // A12 set
                              "W 301 B6", "S", "R 305 22", "W 301 B7", "S",
                          });
}

TEST(ModulePort8751, Port2ByAddressRange) {
  struct Case {
    uint32_t Address;
    Lines Port2;
  };
  const Case cases[] = {
      {0x0000, {}},       {0x0FFF, {}},       {0x1000, {"W 302 1B"}}, {0x1FFF, {"W 302 1B"}},
      {0x2000, {"W 302 18"}}, {0x2FFF, {"W 302 18"}}, {0x3000, {"W 302 19"}}, {0x3FFF, {"W 302 19"}},
  };
  for (const Case& c : cases) {
    Rig rig(Row8751, 1, 2);
    rig.Port.PowerUp(AdapterKind::Socket8751);
    rig.Take();
    rig.Port.ReadByte8751(c.Address);
    Lines port2;
    for (const std::string& l : rig.Take()) {
      if (l.rfind("W 302", 0) == 0) port2.push_back(l);
    }
    EXPECT_EQ(port2, c.Port2) << std::hex << c.Address;
  }
}

TEST(ModulePort8751, ComingBackBelow0x1000RestoresThePowerUpBank) {
  Rig rig(Row8751, 1, 2);
  rig.Port.PowerUp(AdapterKind::Socket8751);
  rig.Port.ReadByte8751(0x1000);
  rig.Take();
  rig.Port.ReadByte8751(0x0100);
  rig.Port.ReadByte8751(0x0200);
  const Lines trace = rig.Take();
  EXPECT_EQ(std::count(trace.begin(), trace.end(), "W 302 9A"), 1);
  EXPECT_EQ(trace[5], "W 302 9A");  // where the range write stands
}

TEST(ModulePort8751, ProgramByteIntelQuickGives25ShortPulses) {
  Rig rig(Row8751, 1, 2);
  rig.Port.PowerUp(AdapterKind::Socket8751);
  rig.Take();
  rig.Port.ProgramByte8751(0x0123, 0x42);
  Lines expected = {"W 305 42", "W 304 83", "W 300 23", "W 301 27", "S", "W 303 3D", "S"};
  for (int pulse = 0; pulse < 25; ++pulse) {
    Append(expected, {"W 303 39", "P 1", "W 303 3D", "S"});
  }
  expected.push_back("S");
  ExpectTrace(rig.Take(), expected);
}

TEST(ModulePort8751, ProgramByteStandardGivesOne50msPulse) {
  Rig rig(Row8751, 2, 2);
  rig.Port.PowerUp(AdapterKind::Socket8751);
  rig.Take();
  rig.Port.ProgramByte8751(0x1ABC, 0x42);
  ExpectTrace(rig.Take(), {
                              "W 305 42", "W 304 83", "W 300 BC",
                              "W 301 F7",  // (50 | 0D) ^ AA: A9 and A11 reversed onto bits 6 and 4
                              "W 302 1B", "S", "W 303 3D", "S",
                              "W 303 39", "P 500", "W 303 3D", "S",
                          });
}

TEST(ModulePort8751, ProgramByteSkipsAnErasedByteEntirely) {
  Rig rig(Row8751, 1, 2);
  ASSERT_EQ(rig.Run.FillByte, 0xFF);
  rig.Port.ProgramByte8751(0x0456, 0xFF);
  EXPECT_TRUE(rig.Take().empty());
  EXPECT_EQ(rig.Clock.NowMicros(), 0u);
}

// ---- Raw access and shadows ----

TEST(ModulePortRaw, WritesGoToBasePlusOffsetAndAreShadowed) {
  Rig rig(Row2764, 1, 1);
  uint8_t value = 0x11;
  EXPECT_FALSE(rig.Port.LastWritten(PortVpp, value));
  EXPECT_EQ(value, 0x11);
  rig.Port.SetBase(0x3F0);
  rig.Port.Write(PortVpp, 0x03);
  rig.Card.Answers[0x3F6].push_back(0xF7);
  EXPECT_EQ(rig.Port.Read(PortSockets), 0xF7);
  rig.Port.Delay(100);
  ExpectTrace(rig.Take(), {"W 3F4 03", "R 3F6 F7", "M 100"});
  EXPECT_TRUE(rig.Port.LastWritten(PortVpp, value));
  EXPECT_EQ(value, 0x03);
  EXPECT_FALSE(rig.Port.LastWritten(CardPortCount, value));
}

}  // namespace
}  // namespace viradav
