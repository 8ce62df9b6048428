// The simulated card's waveform recording, read back with a plain VCD reader: for bytes
// programmed through the port layer on the 8-bit socket, the gang adapter and the 8751
// socket, every programming pulse on the pins lasts exactly what the port trace's
// "P n" says (n x 99,7 us), and the address and data pins stay put for the whole pulse.
// Recording changes nothing the program sees: the port trace is the same with and
// without it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "core/run_values.h"
#include "buffer/buffer_descriptor.h"
#include "platform/headless/headless.h"
#include "platform/card/port_trace.h"
#include "platform/files/text_sink.h"
#include "programmer/catalogue.h"
#include "programmer/module_port.h"
#include "programmer/programming.h"
#include "programmer/pulse_timer.h"
#include "sim/sim_card.h"
#include "support/vcd.h"

namespace viradav {
namespace {

using testing::ParseVcd;
using testing::VcdChange;
using testing::VcdFile;

constexpr uint8_t Row2764 = 3, Row8751 = 12;
constexpr uint8_t KindFast25 = 3, KindQuick = 4;

// The port layer on the simulated card behind the trace recorder, as EPROM / Program
// drives it: power-up, the programming voltage, the bytes, power-down.
struct WaveRig {
  RunValues Run;
  TargetParams Params;
  BufferDescriptor Buffer;
  VirtualClock Clock;
  PulseTimer Timer{Clock};
  SimCard Card{Clock};
  PortTraceMemory Trace{Card};
  ModulePort Port{Trace, Timer, Run, Params};
  GangFlags Active{};
  GangCounts Fails{};
  ProgramAlgorithms Algorithms{Port, Run, Params, Active, Fails};
  StringSink Vcd;

  WaveRig(uint8_t device, uint8_t mode, uint8_t vpp, SimAdapter adapter, std::vector<unsigned> sockets) {
    Run.MemoryKind = static_cast<uint8_t>(FindDevice(device)->Kind);
    Run.DeviceIndex = device;
    Run.ModeIndex = mode;
    Run.VppIndex = vpp;
    EXPECT_TRUE(LoadTarget(Run, Buffer, Params)) << "row " << int{device};
    Timer.SetObserver(&Trace);
    Active.fill(true);
    Card.FitAdapter(adapter);
    const std::string type = device == Row8751 ? "8751" : "2764";
    for (unsigned n : sockets) EXPECT_NE(Card.Insert(n, type), nullptr);
  }

  void Program(uint8_t kind, AdapterKind adapter, const std::vector<std::pair<uint32_t, uint8_t>>& bytes) {
    Port.PowerUp(adapter);
    Port.Delay(100);
    Port.Write(PortVpp, static_cast<uint8_t>((Params.Port4Code & 0xFC) | 0x02));
    Port.Delay(100);
    if (adapter == AdapterKind::Socket8751) {
      Port.Write(PortControl, 0x3D);  // EA/Vpp raised
      Port.Delay(500);
    }
    for (const auto& [a, b] : bytes) EXPECT_TRUE(Algorithms.ProgramOneByte(kind, adapter, a, b));
    if (adapter == AdapterKind::Socket8751) {
      Port.Write(PortControl, 0x3F);
      Port.Delay(500);
    }
    Port.PowerDown();
  }

  std::vector<uint32_t> Pulses() const {
    std::vector<uint32_t> units;
    for (const std::string& l : Trace.Lines) {
      if (l[0] == 'P') units.push_back(static_cast<uint32_t>(std::stoul(l.substr(2))));
    }
    return units;
  }
};

// With VIRADAV_WAVE_OUT set, the recordings are also written there, for the viewers'
// own readers (tests/viewers).
void Keep(const std::string& name, const std::string& text) {
  const char* dir = std::getenv("VIRADAV_WAVE_OUT");
  if (dir && *dir) std::ofstream(std::string(dir) + "/" + name) << text;
}

struct Interval {
  size_t From, To;        // file positions of the edges
  uint64_t Start, End;    // ns
};

// The intervals in which `active` holds, over the file's changes of the named signals.
template <typename F>
std::vector<Interval> Intervals(const VcdFile& vcd, const std::vector<std::string>& names, F active) {
  std::vector<const VcdChange*> all;
  for (const std::string& n : names) {
    for (const VcdChange& c : vcd.Signals.at(n)) all.push_back(&c);
  }
  std::sort(all.begin(), all.end(), [](auto* a, auto* b) { return a->Order < b->Order; });
  std::vector<Interval> out;
  bool on = false;
  for (const VcdChange* c : all) {
    const bool now = active(c->Order);
    if (now && !on) out.push_back({c->Order, 0, c->Time, 0});
    if (!now && on) {
      out.back().To = c->Order;
      out.back().End = c->Time;
    }
    on = now;
  }
  if (on) ADD_FAILURE() << "a pulse never ends";
  return out;
}

// Nothing in `names` changes strictly between the two file positions.
void ExpectStable(const VcdFile& vcd, const std::string& scope, const Interval& pulse) {
  for (const std::string name : {"A", "D", "D_by_card"}) {
    for (const VcdChange& c : vcd.Signals.at(scope + "." + name)) {
      EXPECT_FALSE(c.Order > pulse.From && c.Order < pulse.To)
          << scope << "." << name << " changes to " << c.Value << " at " << c.Time << " ns, inside the pulse from "
          << pulse.Start << " ns";
    }
  }
  EXPECT_EQ(vcd.At(scope + ".D_by_card", pulse.From), "1") << "the card drives the data lines";
}

uint64_t UnitsNanos(uint32_t n) { return (uint64_t{n} * 119 * 1'000'000'000 + 1'193'181) / 1'193'182; }

void ExpectWidths(const std::vector<Interval>& pulses, const std::vector<uint32_t>& units) {
  ASSERT_EQ(pulses.size(), units.size());
  for (size_t i = 0; i < pulses.size(); ++i) {
    // The pulse timer ends a wait at the first reading past its end: up to one timer
    // clock (838 ns) late, plus the microsecond the clock reads in at either end.
    const uint64_t width = pulses[i].End - pulses[i].Start, want = UnitsNanos(units[i]);
    EXPECT_GE(width + 1000, want) << "pulse " << i + 1 << " of P " << units[i];
    EXPECT_LE(width, want + 3000) << "pulse " << i + 1 << " of P " << units[i];
  }
}

// A strobe counts as a pulse with the part powered and the programming voltage on.
bool Programming(const VcdFile& vcd, const std::string& scope, const std::string& vpp, size_t order) {
  const std::string vcc = vcd.At(scope + ".Vcc", order), volts = vcd.At(scope + "." + vpp, order);
  return !vcc.empty() && std::stod(vcc) >= 4.5 && !volts.empty() && std::stod(volts) >= 12.0;
}

const std::vector<std::pair<uint32_t, uint8_t>> Bytes = {{0x0000, 0x00}, {0x0123, 0x5A}, {0x0FFE, 0x12}};

// Programs `bytes` with the recording on, keeps the file, and reads it back; the run
// breaks no rule and the file parses.
VcdFile RecordProgramming(WaveRig& rig, uint8_t kind, AdapterKind adapter, const std::string& keepAs,
                          const std::vector<std::pair<uint32_t, uint8_t>>& bytes) {
  rig.Card.RecordWave(&rig.Vcd);
  rig.Program(kind, adapter, bytes);
  rig.Card.RecordWave(nullptr);
  Keep(keepAs, rig.Vcd.Text);
  EXPECT_TRUE(rig.Card.Violations().empty()) << rig.Card.ViolationText();
  VcdFile vcd = ParseVcd(rig.Vcd.Text);
  EXPECT_TRUE(vcd.Errors.empty()) << vcd.Errors.front();
  return vcd;
}

TEST(SimWave, The2764sPgmPulsesAreThePortTracesPulses) {
  WaveRig rig(Row2764, 3, 2, SimAdapter::Eprom, {1});
  const VcdFile vcd = RecordProgramming(rig, KindQuick, AdapterKind::EpromSocket, "2764.vcd", Bytes);
  EXPECT_EQ(vcd.Timescale, "1ns");
  const std::string s = "socket1_2764";
  for (const char* name : {"Vcc", "Vpp", "/CE", "/OE", "/PGM", "A", "D", "D_by_card", "D_by_part"}) {
    EXPECT_TRUE(vcd.Has(s + "." + name)) << name;
  }
  EXPECT_EQ(vcd.Kinds.at(s + ".Vpp"), "real");
  const auto pulses = Intervals(vcd, {s + "./PGM", s + "./CE", s + ".Vcc", s + ".Vpp"}, [&](size_t o) {
    return vcd.At(s + "./PGM", o) == "0" && vcd.At(s + "./CE", o) == "0" && Programming(vcd, s, "Vpp", o);
  });
  const std::vector<uint32_t> units = rig.Pulses();
  ASSERT_FALSE(units.empty());
  ExpectWidths(pulses, units);
  for (const Interval& p : pulses) {
    ExpectStable(vcd, s, p);
    EXPECT_EQ(vcd.At(s + "./CE", p.From), "0");
    EXPECT_GE(std::stod(vcd.At(s + ".Vpp", p.From)), 12.0);
  }
  // The first pulse programs byte 00 at address 0000 (the data sheet's A12..A0).
  ASSERT_FALSE(pulses.empty());
  EXPECT_EQ(vcd.At(s + ".A", pulses[0].From), std::string(13, '0'));
  EXPECT_EQ(vcd.At(s + ".D", pulses[0].From), "00000000");
  // The last byte's pulses: 12 at 0FFE, bit by bit in their places.
  EXPECT_EQ(vcd.At(s + ".A", pulses.back().From), "0111111111110");
  EXPECT_EQ(vcd.At(s + ".D", pulses.back().From), "00010010");
  // GTKWave puts the lines X[n] together in the order they are declared: the highest first.
  EXPECT_LT(rig.Vcd.Text.find(" A[12] "), rig.Vcd.Text.find(" A[0] "));
  EXPECT_LT(rig.Vcd.Text.find(" D[7] "), rig.Vcd.Text.find(" D[0] "));
  // Verify reads: the part drives the data lines with the programmed byte.
  bool partShowed5A = false;
  for (const VcdChange& c : vcd.Signals.at(s + ".D_by_part")) {
    if (c.Value == "1" && vcd.At(s + ".D", c.Order) == "01011010") partShowed5A = true;
  }
  EXPECT_TRUE(partShowed5A);
}

TEST(SimWave, EachGangSocketHasItsOwnScopeAndItsOwnHalfOfThePulses) {
  const std::vector<unsigned> sockets = {1, 4, 5, 8};
  WaveRig rig(Row2764, 1, 1, SimAdapter::Gang, sockets);
  const VcdFile vcd = RecordProgramming(rig, KindFast25, AdapterKind::GangAdapter, "gang.vcd", Bytes);
  EXPECT_FALSE(vcd.Has("socket2_2764./PGM"));  // an empty socket has no scope
  const std::vector<uint32_t> units = rig.Pulses();
  ASSERT_FALSE(units.empty());
  for (unsigned n : sockets) {
    SCOPED_TRACE("socket " + std::to_string(n));
    const std::string s = "socket" + std::to_string(n) + "_2764";
    // Sockets 1-4 take the first pulse of each pair, 5-8 the second.
    std::vector<uint32_t> mine;
    for (size_t i = n <= 4 ? 0 : 1; i < units.size(); i += 2) mine.push_back(units[i]);
    const auto pulses = Intervals(vcd, {s + "./PGM", s + "./CE", s + ".Vcc", s + ".Vpp"}, [&](size_t o) {
      return vcd.At(s + "./PGM", o) == "0" && vcd.At(s + "./CE", o) == "0" && Programming(vcd, s, "Vpp", o);
    });
    ExpectWidths(pulses, mine);
    for (const Interval& p : pulses) ExpectStable(vcd, s, p);
  }
}

TEST(SimWave, The8751sAleProgPulsesAreThePortTracesPulses) {
  WaveRig rig(Row8751, 1, 3, SimAdapter::Socket8751, {1});
  const VcdFile vcd = RecordProgramming(rig, KindQuick, AdapterKind::Socket8751, "8751.vcd", Bytes);
  const std::string s = "socket1_8751";
  for (const char* name : {"Vcc", "EA/Vpp", "ALE/PROG", "RST", "P2.6", "P2.7", "P3.6", "P3.7", "A", "D"}) {
    EXPECT_TRUE(vcd.Has(s + "." + name)) << name;
  }
  EXPECT_EQ(vcd.Kinds.at(s + ".EA/Vpp"), "real");
  const auto pulses = Intervals(vcd, {s + ".ALE/PROG", s + ".Vcc", s + ".EA/Vpp"}, [&](size_t o) {
    return vcd.At(s + ".ALE/PROG", o) == "0" && Programming(vcd, s, "EA/Vpp", o);
  });
  const std::vector<uint32_t> units = rig.Pulses();
  EXPECT_EQ(units.size(), 3u * 25u);  // Intel Quick: 25 pulses a byte
  ExpectWidths(pulses, units);
  for (const Interval& p : pulses) {
    ExpectStable(vcd, s, p);
    EXPECT_GE(std::stod(vcd.At(s + ".EA/Vpp", p.From)), 12.0);
  }
}

TEST(SimWave, RecordingChangesNoPortAccess) {
  std::vector<std::string> traces[2];
  for (int recorded = 0; recorded < 2; ++recorded) {
    WaveRig rig(Row2764, 3, 2, SimAdapter::Eprom, {1});
    if (recorded) rig.Card.RecordWave(&rig.Vcd);
    rig.Program(KindQuick, AdapterKind::EpromSocket, Bytes);
    traces[recorded] = rig.Trace.Lines;
    EXPECT_EQ(rig.Vcd.Text.empty(), !recorded);
  }
  EXPECT_EQ(traces[0], traces[1]);
}

}  // namespace
}  // namespace viradav
