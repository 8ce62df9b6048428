#include "sim/sim_card.h"

#include <algorithm>
#include <cstdio>

namespace viradav {
namespace {

// ---- Wiring of the adapters ----
//
// Where a socket pin's level comes from. L1..L3 are the logical values of ports 1-3
// (the written value XOR 0xAA, 0x3A, 0x3A); R1 and R3 the written values themselves,
// which the controller sockets use; P6 the gang adapter's socket lines.
enum class Src : uint8_t { None, Gnd, P0, L1, L2, L3, R1, R3, P6 };

struct Wire {
  uint8_t Pin;
  Src Logic;  // 5 V when this bit is 1
  uint8_t LogicBit;
  Src Hv;  // switches the programming voltage onto the pin instead
  uint8_t HvBit;
  bool HvActiveLow;
  bool Hv18;           // through the 18 V limiter (the 8748 socket's EA and PROG)
  int8_t AddressLine;  // the card's address line on this pin, -1 when none
};

// The 32-pin ZIF socket of the 8-bit EPROM adapter, JEDEC numbering; the gang adapter
// has eight of them wired alike except pin 22 (CE), which comes from port 6 there.
// 24- and 28-pin parts sit at the bottom end: their pin 1 in socket pin 5 or 3. So the
// A13 line feeds a 24-pin part's Vcc, the A11 line its pin 21 (Vpp of the 2716, WE of the
// 2816), the A17 line a 28-pin part's Vcc, the A15 line its pin 1 (Vpp, or A14 of the
// 28C256), the A14 line its pin 27 (PGM, or WE).
constexpr Wire kZif[] = {
    // Pin Logic     bit  Switch     bit  low    18V    A-line
    {1, Src::L2, 5, Src::L2, 4, false, false, -1},  // Vpp of the 32-pin parts
    {2, Src::L2, 0, Src::None, 0, false, false, 16},
    {3, Src::L1, 7, Src::L3, 5, false, false, 15},  // pin 1 of the 28-pin parts
    {4, Src::L1, 4, Src::None, 0, false, false, 12},
    {5, Src::P0, 7, Src::None, 0, false, false, 7},
    {6, Src::P0, 6, Src::None, 0, false, false, 6},
    {7, Src::P0, 5, Src::None, 0, false, false, 5},
    {8, Src::P0, 4, Src::None, 0, false, false, 4},
    {9, Src::P0, 3, Src::None, 0, false, false, 3},
    {10, Src::P0, 2, Src::None, 0, false, false, 2},
    {11, Src::P0, 1, Src::None, 0, false, false, 1},
    {12, Src::P0, 0, Src::None, 0, false, false, 0},
    {16, Src::Gnd, 0, Src::None, 0, false, false, -1},
    {22, Src::L3, 2, Src::None, 0, false, false, -1},  // CE (gang: port 6)
    {23, Src::L1, 2, Src::None, 0, false, false, 10},
    {24, Src::L3, 0, Src::L3, 1, false, false, -1},  // OE, OE/Vpp of the 2732 and 27512
    {25, Src::L1, 3, Src::L3, 4, false, false, 11},  // pin 21 of the 24-pin parts
    {26, Src::L1, 1, Src::None, 0, false, false, 9},
    {27, Src::L1, 0, Src::None, 0, false, false, 8},
    {28, Src::L1, 5, Src::None, 0, false, false, 13},  // Vcc of the 24-pin parts
    {29, Src::L1, 6, Src::None, 0, false, false, 14},  // pin 27 of the 28-pin parts
    {30, Src::L2, 1, Src::None, 0, false, false, 17},  // Vcc of the 28-pin parts
    {31, Src::L2, 2, Src::None, 0, false, false, -1},  // PGM of the 32-pin parts
    {32, Src::L2, 3, Src::None, 0, false, false, -1},  // Vcc of the 32-pin parts
};
// Data lines D0..D7 of the ZIF socket: pins 13-15 and 17-21 (not wired above; the bus).

// The 8748 socket, with raw ports 1 and 3. Port 1: bit 0 T0 (verify when high), bit 1
// clamps PROG to 0 V, bit 2 RESET. Port 3: bit 0 Vcc (and the 5 V of EA and Vdd), bit 2
// the crystal oscillator, and active low: bit 3 PROG to 18 V, bit 4 Vdd to the
// programming voltage, bit 5 EA to 18 V (program/verify mode). A8..A10 on port 0.
constexpr Wire k8748[] = {
    {1, Src::R1, 0, Src::None, 0, false, false, -1},  // T0
    {2, Src::R3, 2, Src::None, 0, false, false, -1},  // XTAL1
    {3, Src::R3, 2, Src::None, 0, false, false, -1},  // XTAL2
    {4, Src::R1, 2, Src::None, 0, false, false, -1},  // RESET
    {7, Src::R3, 0, Src::R3, 5, true, true, -1},      // EA
    {20, Src::Gnd, 0, Src::None, 0, false, false, -1},
    {21, Src::P0, 0, Src::None, 0, false, false, -1},  // P20 = A8
    {22, Src::P0, 1, Src::None, 0, false, false, -1},  // P21 = A9
    {23, Src::P0, 2, Src::None, 0, false, false, -1},  // P22 = A10
    {25, Src::None, 0, Src::R3, 3, true, true, -1},    // PROG (clamp: port 1 bit 1)
    {26, Src::R3, 0, Src::R3, 4, true, false, -1},     // Vdd
    {40, Src::R3, 0, Src::None, 0, false, false, -1},  // Vcc
};
// Data bus DB0..DB7: pins 12-19.

// The 8751 socket. Logical port 1: bit 0 P2.7, bit 1 P2.6, bit 2 P3.6, bit 3 P3.7, bits
// 4-7 P2.3..P2.0 (A11..A8, hence the program's reversed nibble). Logical port 2: bit 0
// P2.4 (A12, wired only on the 8751/52 socket), bit 1 P2.5 (A13), bit 5 RST. Raw port 3:
// bit 0 Vcc, bit 1 EA/Vpp (0: the programming voltage, 1: logic high), bit 2 ALE/PROG.
// A0..A7 on port 0, PSEN tied low, the crystal on the adapter.
constexpr Wire k8751[] = {
    {1, Src::P0, 0, Src::None, 0, false, false, -1},  // P1.0 = A0
    {2, Src::P0, 1, Src::None, 0, false, false, -1},
    {3, Src::P0, 2, Src::None, 0, false, false, -1},
    {4, Src::P0, 3, Src::None, 0, false, false, -1},
    {5, Src::P0, 4, Src::None, 0, false, false, -1},
    {6, Src::P0, 5, Src::None, 0, false, false, -1},
    {7, Src::P0, 6, Src::None, 0, false, false, -1},
    {8, Src::P0, 7, Src::None, 0, false, false, -1},   // P1.7 = A7
    {9, Src::L2, 5, Src::None, 0, false, false, -1},   // RST
    {16, Src::L1, 2, Src::None, 0, false, false, -1},  // P3.6
    {17, Src::L1, 3, Src::None, 0, false, false, -1},  // P3.7
    {20, Src::Gnd, 0, Src::None, 0, false, false, -1},
    {21, Src::L1, 7, Src::None, 0, false, false, -1},   // P2.0 = A8
    {22, Src::L1, 6, Src::None, 0, false, false, -1},   // P2.1 = A9
    {23, Src::L1, 5, Src::None, 0, false, false, -1},   // P2.2 = A10
    {24, Src::L1, 4, Src::None, 0, false, false, -1},   // P2.3 = A11
    {25, Src::L2, 0, Src::None, 0, false, false, -1},   // P2.4 = A12 (8751/52 socket only)
    {26, Src::L2, 1, Src::None, 0, false, false, -1},   // P2.5 = A13
    {27, Src::L1, 1, Src::None, 0, false, false, -1},   // P2.6
    {28, Src::L1, 0, Src::None, 0, false, false, -1},   // P2.7
    {29, Src::Gnd, 0, Src::None, 0, false, false, -1},  // PSEN
    {30, Src::R3, 2, Src::None, 0, false, false, -1},   // ALE/PROG
    {31, Src::R3, 0, Src::R3, 1, true, false, -1},      // EA/Vpp
    {40, Src::R3, 0, Src::None, 0, false, false, -1},   // Vcc
};
// Data P0.7..P0.0: pins 32-39.

constexpr double LogicVolts = 5.0;
constexpr double LimiterVolts = 18.0;
// The programming voltage may stand on a part without supply for the few microseconds
// between two port writes of a switch-off; not across a wait.
constexpr uint64_t UnpoweredVppNanos = 5'000;
// The longest single pulse the data sheets' algorithms give a part: the 2716, the
// controllers and the Standard algorithm 50 ms +- 5 ms; the fast EPROMs' closing pulse
// at most 3 x 25 ms (the interactive algorithm's last step) + 5 %. EEPROMs take write
// strobes, not pulses: no limit here.
uint64_t MaxPulseNanos(const SimDeviceSpec& spec) {
  switch (spec.Family) {
    case SimFamily::UvEprom:
      return spec.Strobe == SimStrobe::CePgmHigh ? 55'000'000 : 78'750'000;
    case SimFamily::Mcs48:
    case SimFamily::Mcs51:
      return 55'000'000;
    case SimFamily::Eeprom:
      return 0;
  }
  return 0;
}

// The first package pin of a function, 0 when the part has none.
unsigned PinOf(const SimDeviceSpec& spec, PinFn fn, int index = -1) {
  for (unsigned p = 1; p <= spec.PinCount; ++p) {
    if (spec.Pinout[p - 1].Fn == fn && (index < 0 || spec.Pinout[p - 1].Index == index)) return p;
  }
  return 0;
}

std::string PinText(const SimDeviceSpec& spec, unsigned pin) {
  return "pin " + std::to_string(pin) + " (" + (pin ? PinFnText(spec.Pinout[pin - 1]) : "?") + ")";
}

// The pin that carries the part's programming pulse.
unsigned PulsePin(const SimDeviceSpec& spec) {
  switch (spec.Family) {
    case SimFamily::UvEprom:
      return spec.Strobe == SimStrobe::CeLowPgmLow ? PinOf(spec, PinFn::Pgm)
             : spec.Strobe == SimStrobe::CePgmHigh ? PinOf(spec, PinFn::CePgm)
                                                   : PinOf(spec, PinFn::Ce);
    case SimFamily::Mcs48:
      return PinOf(spec, PinFn::Prog);
    case SimFamily::Mcs51:
      return PinOf(spec, PinFn::AleProg);
    case SimFamily::Eeprom:
      return PinOf(spec, PinFn::We);
  }
  return 0;
}

// A program that breaks a rule on every byte would fill memory; the first ones tell.
constexpr size_t MaxViolations = 1000;

std::string Volts(double v) {
  char text[16];
  std::snprintf(text, sizeof text, "%.1f", v);
  for (char& c : text) {
    if (c == '.') c = ',';
  }
  return text;
}

uint32_t NameHash(std::string_view name) {
  uint32_t h = 2166136261u;
  for (char c : name) h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
  return h;
}

// The values the wires take their bits from, indexed by Src.
using Sources = std::array<uint8_t, 9>;
Sources SourcesOf(const std::array<uint8_t, 8>& reg) {
  return {0,
          0,
          reg[0],
          static_cast<uint8_t>(reg[1] ^ 0xAA),
          static_cast<uint8_t>(reg[2] ^ 0x3A),
          static_cast<uint8_t>(reg[3] ^ 0x3A),
          reg[1],
          reg[3],
          reg[6]};
}

// The voltage a wire puts on its pin: the programming voltage when its switch is on,
// otherwise 5 V or 0 V by its logic bit (Src::None and Src::Gnd read 0).
inline double WireVolts(const Sources& src, const Wire& w, double rail) {
  if (w.Hv != Src::None &&
      (((src[static_cast<size_t>(w.Hv)] >> w.HvBit) & 1) != 0) != w.HvActiveLow) {
    return w.Hv18 ? std::min(rail, LimiterVolts) : rail;
  }
  return ((src[static_cast<size_t>(w.Logic)] >> w.LogicBit) & 1) ? LogicVolts : 0.0;
}

}  // namespace

uint8_t AdapterCode(SimAdapter adapter) {
  switch (adapter) {
    case SimAdapter::None:
      return 0xFF;  // nothing plugged in: the pull-ups
    case SimAdapter::Eprom:
      return 0xFD;
    case SimAdapter::Gang:
      return 0xFE;
    case SimAdapter::Socket8748:
      return 0xFB;
    case SimAdapter::Socket8751:
      return 0xF7;
    case SimAdapter::Socket8752:
      return 0xE7;
  }
  return 0xFF;
}

std::string_view AdapterText(SimAdapter adapter) {
  switch (adapter) {
    case SimAdapter::None:
      return "no adapter";
    case SimAdapter::Eprom:
      return "8-bit EPROM socket";
    case SimAdapter::Gang:
      return "gang adapter (eight 8-bit sockets)";
    case SimAdapter::Socket8748:
      return "8748 socket";
    case SimAdapter::Socket8751:
      return "8751 socket";
    case SimAdapter::Socket8752:
      return "8751/52 socket";
  }
  return "";
}

unsigned AdapterSockets(SimAdapter adapter) {
  switch (adapter) {
    case SimAdapter::None:
      return 0;
    case SimAdapter::Gang:
      return 8;
    case SimAdapter::Eprom:
    case SimAdapter::Socket8748:
    case SimAdapter::Socket8751:
    case SimAdapter::Socket8752:
      return 1;
  }
  return 0;
}

bool AdapterTakes(SimAdapter adapter, const SimDeviceSpec& spec) {
  switch (adapter) {
    case SimAdapter::None:
      return false;
    case SimAdapter::Eprom:
    case SimAdapter::Gang:
      return spec.Family == SimFamily::UvEprom || spec.Family == SimFamily::Eeprom;
    case SimAdapter::Socket8748:
      return spec.Family == SimFamily::Mcs48;
    case SimAdapter::Socket8751:
    case SimAdapter::Socket8752:
      return spec.Family == SimFamily::Mcs51;
  }
  return false;
}

std::string SimViolation::ToString() const { return std::to_string(Micros) + " us: " + Text; }

SimCard::SimCard(Clock& clock, uint16_t jumper) : Clock_(clock), Jumper_(jumper) {}

// ---- The user's hands ----

void SimCard::FitAdapter(SimAdapter adapter) {
  if (adapter == Adapter_) return;
  if (SocketPowered()) Record("adapter changed while the socket is powered");
  Adapter_ = adapter;
  Relive();
  Update(Clock_.NowNanos());
}

SimChip* SimCard::Insert(unsigned socket, const SimDeviceSpec& spec) {
  if (socket < 1 || socket > Sockets_.size()) return nullptr;
  if (SocketPowered())
    Record("socket " + std::to_string(socket) + ": part changed while the socket is powered");
  Socket& s = Sockets_[socket - 1];
  if (Wave_) Wave_->Forget(socket - 1, "part replaced", Clock_.NowNanos());
  s = Socket{};
  s.Part = std::make_unique<SimChip>(spec, NameHash(spec.Name) ^ (socket * 0x9E3779B9u));
  // An address line high on a ZIF pin the part does not have, or leaves open,
  // addresses beyond the part.
  const unsigned offset = spec.PinCount <= 32 ? (32u - spec.PinCount) / 2 : 0;
  for (const Wire& w : kZif) {
    if (w.AddressLine < 0) continue;
    const int p = int(w.Pin) - int(offset);
    if (p < 1 || p > spec.PinCount || spec.Pinout[p - 1].Fn == PinFn::Nc)
      s.StrayPins |= uint64_t{1} << w.Pin;
  }
  Relive();
  Update(Clock_.NowNanos());
  return s.Part.get();
}

SimChip* SimCard::Insert(unsigned socket, std::string_view type) {
  const SimDeviceSpec* spec = FindSimDevice(type);
  return spec ? Insert(socket, *spec) : nullptr;
}

void SimCard::Remove(unsigned socket) {
  if (socket < 1 || socket > Sockets_.size() || !Sockets_[socket - 1].Part) return;
  if (SocketPowered())
    Record("socket " + std::to_string(socket) + ": part pulled while the socket is powered");
  if (Wave_) Wave_->Forget(socket - 1, "part pulled", Clock_.NowNanos());
  Sockets_[socket - 1] = Socket{};
  Relive();
  Update(Clock_.NowNanos());
}

SimChip* SimCard::Chip(unsigned socket) {
  return socket >= 1 && socket <= Sockets_.size() ? Sockets_[socket - 1].Part.get() : nullptr;
}

const SimChip* SimCard::Chip(unsigned socket) const {
  return socket >= 1 && socket <= Sockets_.size() ? Sockets_[socket - 1].Part.get() : nullptr;
}

// ---- State ----

bool SimCard::SocketPowered() const {
  // Port 2's bit 7 only marks single-socket accesses; it switches nothing.
  return (Reg_[1] ^ 0xAA) != 0 || ((Reg_[2] ^ 0x3A) & 0x7F) != 0 || (Reg_[3] ^ 0x3A) != 0;
}

double SimCard::ProgrammingVolts() const {
  const uint8_t p4 = Reg_[4];
  if (!(p4 & 0x02)) return 0.0;  // regulator off
  const bool b4 = p4 & 0x10, b7 = p4 & 0x80;
  if (p4 & 0x40) return 21.0 + (b4 ? 2.0 : 0.0) + (b7 ? 2.0 : 0.0);
  return (b4 || b7) ? 12.7 : 12.5;
}

std::string SimCard::ViolationText() const {
  std::string text;
  for (const SimViolation& v : Violations_) text += v.ToString() + "\n";
  if (DroppedViolations_) text += "... and " + std::to_string(DroppedViolations_) + " more\n";
  return text;
}

void SimCard::Record(std::string text) {
  if (Violations_.size() >= MaxViolations) {
    ++DroppedViolations_;
    return;
  }
  Violations_.push_back({Clock_.NowMicros(), std::move(text)});
  if (Wave_) Wave_->Mark(Violations_.back().ToString(), Clock_.NowNanos());
}

void SimCard::RecordWave(TextSink* out) {
  const uint64_t now = Clock_.NowNanos();
  if (Wave_) Wave_->Flush(now);
  Wave_.reset();
  if (!out) return;
  Wave_ = std::make_unique<SimWave>(*out, now);
  for (unsigned i = 0; i < Sockets_.size(); ++i) {
    if (!Live(i)) continue;
    Wave_->AddSocket(i, *Sockets_[i].Part);
    WaveSocket(i, now);
  }
  Wave_->Begin();
}

void SimCard::WaveSocket(unsigned index, uint64_t now) {
  const Socket& s = Sockets_[index];
  Wave_->Pins(index, s.Inputs, now);
  if (Reg_[4] & 0x01) {
    Wave_->Data(index, Reg_[5], WaveDriver::Card, now);
  } else {
    const std::optional<uint8_t> out = s.Part->Shows(s.Inputs);
    Wave_->Data(index, out, out ? WaveDriver::Part : WaveDriver::None, now);
  }
}

std::string SimCard::SocketName(unsigned index) const {
  std::string name = "socket " + std::to_string(index + 1);
  if (Sockets_[index].Part) name += " (" + std::string(Sockets_[index].Part->Spec().Name) + ")";
  return name;
}

void SimCard::Relive() {
  LiveMask_ = 0;
  for (unsigned i = 0; i < Sockets_.size(); ++i) {
    const Socket& s = Sockets_[i];
    if (i < AdapterSockets(Adapter_) && s.Part && AdapterTakes(Adapter_, s.Part->Spec()))
      LiveMask_ |= 1u << i;
  }
}

// ---- Ports ----

uint8_t SimCard::In(uint16_t port) {
  if (!Present_ || port < Jumper_ || port >= Jumper_ + 8) return 0xFF;
  const uint64_t now = Clock_.NowNanos();
  Tick(now);
  switch (port - Jumper_) {
    case 5:
      return (Reg_[4] & 0x01) ? Reg_[5] : ReadBus(now);
    case 6:
      return AdapterCode(Adapter_);
    default:
      return 0xFF;  // write-only registers: nothing drives the bus
  }
}

void SimCard::Out(uint16_t port, uint8_t value) {
  if (!Present_ || port < Jumper_ || port >= Jumper_ + 8) {
    // The card hears nothing here. But a switch-off written to a missing card, or to
    // another base address, still lets the host read the description again, so that a
    // card or jumper put right there takes effect.
    if ((port & 7) == 3 && value == 0x3A && OnSocketOff) OnSocketOff();
    return;
  }
  const uint64_t now = Clock_.NowNanos();
  Tick(now);
  const unsigned offset = port - Jumper_;
  const uint8_t changed = Reg_[offset] ^ value;
  Reg_[offset] = value;
  // Only a change the sockets can see needs the parts to look at their pins again: the
  // latch while the card drives the data lines, on the gang adapter the sockets whose
  // port-6 line moved.
  if (changed && offset != 7 && (offset != 5 || (Reg_[4] & 0x01))) {
    if (offset != 6)
      Update(now);
    else if (Adapter_ == SimAdapter::Gang)
      Update(now, changed);
  }
  if (offset == 3 && !SocketPowered()) {
    if (Wave_) Wave_->Flush(now);
    if (OnSocketOff) OnSocketOff();
  }
}

uint8_t SimCard::ReadBus(uint64_t now) {
  uint8_t value = 0xFF;
  int drivers = 0;
  uint8_t first = 0;
  std::string who;
  for (unsigned i = 0; i < Sockets_.size(); ++i) {
    if (!Live(i)) continue;
    // A gang socket's outputs reach the data lines through a buffer its socket line
    // enables (low): a part deselected by the line cannot drive them, whatever mode
    // its own pins put it in (the 27256 verifies with CE high).
    if (Adapter_ == SimAdapter::Gang && ((Reg_[6] >> i) & 1)) continue;
    const auto out = Sockets_[i].Part->Output(Sockets_[i].Inputs, now);
    if (Wave_) Wave_->Data(i, out, out ? WaveDriver::Part : WaveDriver::None, now);
    if (!out) continue;
    if (drivers == 0) first = *out;
    if (drivers > 0 && *out != first) {
      Record("sockets " + who + " and " + std::to_string(i + 1) + " drive the data lines at once");
    }
    who += (drivers ? "," : "") + std::to_string(i + 1);
    ++drivers;
    value &= *out;  // the weaker high level loses
  }
  return value;
}

void SimCard::Tick(uint64_t now) {
  for (unsigned i = 0; i < Sockets_.size(); ++i) {
    if (!Live(i)) continue;
    Socket& s = Sockets_[i];
    s.Part->Tick(now);
    for (Socket::Standing* rule : {&s.Unpowered, &s.StrayVpp}) {
      if (rule->On && !rule->Reported && now - rule->Since >= UnpoweredVppNanos) {
        rule->Reported = true;
        Record(SocketName(i) + ": " + (rule == &s.Unpowered ? UnpoweredWhy(i) : StrayVppWhy(i)));
      }
    }
    const SimDeviceSpec& spec = s.Part->Spec();
    const uint64_t limit = MaxPulseNanos(spec);
    if (limit && s.Part->Pulsing() && s.LongPulse != s.Part->PulseStart() &&
        now - s.Part->PulseStart() > limit) {
      s.LongPulse = s.Part->PulseStart();
      Record(SocketName(i) + ": " + PinText(spec, PulsePin(spec)) +
             ": programming pulse longer than " + std::to_string(limit / 1'000'000) +
             " ms, the longest any of the part's algorithms gives");
    }
  }
}

void SimCard::Update(uint64_t now, uint8_t sockets) {
  const double rail = ProgrammingVolts();
  // The ZIF socket's pin voltages, shared by the 8-bit socket and the gang's eight.
  if (Adapter_ == SimAdapter::Eprom || Adapter_ == SimAdapter::Gang) {
    const Sources src = SourcesOf(Reg_);
    for (const Wire& w : kZif) Zif_[w.Pin] = WireVolts(src, w, rail);
  }
  for (unsigned i = 0; i < Sockets_.size(); ++i) {
    if (!Live(i) || !((sockets >> i) & 1)) continue;
    BuildInputs(i, Zif_, rail);
    SimChip& part = *Sockets_[i].Part;
    const bool was = part.Pulsing();
    const uint32_t target = part.PulseTarget();
    const uint8_t data = part.PulseData();
    const uint64_t start = part.PulseStart();
    part.Apply(Sockets_[i].Inputs, now,
               [this, i](const std::string& text) { Record(SocketName(i) + ": " + text); });
    if (was) CheckPulseHeld(i, target, data, start, now);
    Check(i, now);
    if (Wave_) WaveSocket(i, now);
  }
  // The 8748 socket's PROG clamp must be off before the 18 V pulse comes.
  if (Adapter_ == SimAdapter::Socket8748) {
    const bool clash = (Reg_[1] & 0x02) && !(Reg_[3] & 0x08);
    if (clash && !ClampReported_) Record("8748 socket: PROG pulse driven into the PROG clamp");
    ClampReported_ = clash;
  }
}

void SimCard::BuildInputs(unsigned index, const std::array<double, 33>& zif, double rail) {
  Socket& s = Sockets_[index];
  const SimDeviceSpec& spec = s.Part->Spec();
  SocketInputs& in = s.Inputs;
  // Pins no wire reaches stay at 0 V from the part's insertion on.
  in.Bus = (Reg_[4] & 0x01) ? std::optional<uint8_t>(Reg_[5]) : std::nullopt;
  in.StrayAddress = false;

  if (Adapter_ == SimAdapter::Eprom || Adapter_ == SimAdapter::Gang) {
    const unsigned offset = (32u - spec.PinCount) / 2;
    std::copy_n(zif.begin() + 1 + offset, spec.PinCount, in.Volts.begin() + 1);
    if (Adapter_ == SimAdapter::Gang && 22 > offset) {
      // The gang adapter's CE line of this socket is port-6 bit (socket - 1).
      in.Volts[22 - offset] = ((Reg_[6] >> index) & 1) ? LogicVolts : 0.0;
    }
    for (uint64_t stray = s.StrayPins; stray; stray &= stray - 1) {
      if (zif[static_cast<size_t>(__builtin_ctzll(stray))] >= LogicHigh) in.StrayAddress = true;
    }
  } else if (Adapter_ == SimAdapter::Socket8748) {
    const Sources src = SourcesOf(Reg_);
    for (const Wire& w : k8748) in.Volts[w.Pin] = WireVolts(src, w, rail);
    if (Reg_[1] & 0x02) in.Volts[25] = 0.0;  // PROG clamped
  } else {
    const Sources src = SourcesOf(Reg_);
    for (const Wire& w : k8751) {
      if (w.Pin == 25 && Adapter_ != SimAdapter::Socket8752) continue;  // A12 not wired
      in.Volts[w.Pin] = WireVolts(src, w, rail);
    }
  }
  in.HighVoltage = false;
  for (unsigned p = 1; p <= spec.PinCount; ++p) {
    if (in.Volts[p] > LogicVolts) in.HighVoltage = true;
  }
}

void SimCard::CheckPulseHeld(unsigned index, uint32_t target, uint8_t data, uint64_t start,
                             uint64_t now) {
  const SimChip& part = *Sockets_[index].Part;
  // The part ends a pulse whose cell or data move and starts another at once.
  if (!part.Pulsing() || part.PulseStart() != now || start == now) return;
  const SimDeviceSpec& spec = part.Spec();
  unsigned pin = 0;
  if (part.PulseTarget() != target && target < LockTarget && part.PulseTarget() < LockTarget) {
    pin = PinOf(spec, PinFn::Addr, __builtin_ctz(part.PulseTarget() ^ target));
  } else if (part.PulseData() != data) {
    pin = PinOf(spec, PinFn::Data, __builtin_ctz(static_cast<unsigned>(part.PulseData() ^ data)));
  }
  if (pin == 0) pin = PulsePin(spec);
  Record(SocketName(index) + ": " + PinText(spec, pin) +
         " changed while the programming pulse on " + PinText(spec, PulsePin(spec)) +
         " was on (address and data must hold for the whole pulse)");
}

bool SimCard::Stand(Socket::Standing& rule, bool on, uint64_t now) {
  const bool begins = on && !rule.On;
  if (begins) {
    rule.Since = now;
    rule.Reported = false;
  }
  rule.On = on;
  return begins;
}

void SimCard::Check(unsigned index, uint64_t now) {
  Socket& s = Sockets_[index];
  const SimChip& part = *s.Part;
  const bool powered = part.Powered(s.Inputs);
  const bool wasPowered = s.WasPowered;
  s.WasPowered = powered;
  if (!s.Inputs.HighVoltage && s.OverPins == 0 && !s.Unpowered.On && !s.StrayVpp.On)
    return;  // logic levels only
  const SimDeviceSpec& spec = part.Spec();
  bool highVoltage = false;
  unsigned highPin = 0;
  for (unsigned p = 1; p <= spec.PinCount; ++p) {
    const double v = s.Inputs.Volts[p];
    if (v > LogicPinMax && !highVoltage) highPin = p;
    if (v > LogicPinMax) highVoltage = true;
    const uint64_t mask = uint64_t{1} << p;
    const bool over = v > part.MaxVolts(p) + 0.05;
    if (over && !(s.OverPins & mask)) {
      Record(SocketName(index) + ": " + Volts(v) + " V on pin " + std::to_string(p) + " (" +
             PinFnText(spec.Pinout[p - 1]) + "), which stands at most " + Volts(part.MaxVolts(p)) +
             " V");
    }
    s.OverPins = over ? (s.OverPins | mask) : (s.OverPins & ~mask);
  }
  if (Stand(s.Unpowered, highVoltage && !powered, now)) {
    s.Unpowered.Pin = highPin;
    s.Unpowered.WasPowered = wasPowered;
  }
  // The programming voltage only in the modes the data sheets give with it: a
  // controller's programming modes; on an EPROM program, verify and inhibit, never the
  // outputs switched on while the pulse pin is active.
  bool stray = false;
  unsigned vppPin = 0;
  const auto high = [&](PinFn fn) { return s.Inputs.Volts[part.PinFor(fn)] >= LogicHigh; };
  const auto low = [&](PinFn fn) { return s.Inputs.Volts[part.PinFor(fn)] < LogicLow; };
  if (powered && spec.Family == SimFamily::Mcs51) {
    vppPin = part.PinFor(PinFn::EaVpp);
    const bool p26 = high(PinFn::P26), p27 = high(PinFn::P27), p36 = high(PinFn::P36),
               p37 = high(PinFn::P37);
    const bool mode =
        (p27 && p36 && p37) || (p26 && p27 && !p36 && !p37);  // program, lock bits 1 and 2
    stray = s.Inputs.Volts[vppPin] > LogicPinMax && !(high(PinFn::Rst) && mode);
  } else if (powered && spec.Family == SimFamily::Mcs48) {
    vppPin = part.PinFor(PinFn::Vdd);
    stray = s.Inputs.Volts[vppPin] > LogicPinMax &&
            !(s.Inputs.Volts[part.PinFor(PinFn::Ea)] >= Mcs48HighMin && !high(PinFn::T0));
  } else if (powered && spec.Family == SimFamily::UvEprom &&
             (spec.Strobe == SimStrobe::CeLowPgmLow || spec.Strobe == SimStrobe::CePgmHigh)) {
    // The parts pulsed on CE alone (27256) are left out: the gang adapter selects them
    // for verify with CE low, which reads them and harms nothing.
    vppPin = part.PinFor(PinFn::Vpp);
    const bool strobe = spec.Strobe == SimStrobe::CeLowPgmLow ? low(PinFn::Ce) && low(PinFn::Pgm)
                                                              : high(PinFn::CePgm);
    stray = vppPin != 0 && s.Inputs.Volts[vppPin] > LogicPinMax && strobe && low(PinFn::Oe);
  }
  if (Stand(s.StrayVpp, stray, now)) s.StrayVpp.Pin = vppPin;
}

std::string SimCard::UnpoweredWhy(unsigned index) const {
  const Socket& s = Sockets_[index];
  const SimDeviceSpec& spec = s.Part->Spec();
  const std::string vcc = PinText(spec, PinOf(spec, PinFn::Vcc));
  return PinText(spec, s.Unpowered.Pin) + ": programming voltage on a part without supply (" +
         (s.Unpowered.WasPowered ? "Vcc on " + vcc + " switched off before it"
                                 : "applied while Vcc on " + vcc + " is off") +
         "; Vcc must come first and go last)";
}

std::string SimCard::StrayVppWhy(unsigned index) const {
  const SimDeviceSpec& spec = Sockets_[index].Part->Spec();
  const std::string rule =
      spec.Family == SimFamily::Mcs51
          ? "RST high and P2.6, P2.7, P3.6, P3.7 set for programming must come first"
      : spec.Family == SimFamily::Mcs48 ? "EA at 18 V and T0 low must come first"
                                        : "OE low while " + PinText(spec, PulsePin(spec)) +
                                              " is active is neither program nor verify";
  return PinText(spec, Sockets_[index].StrayVpp.Pin) +
         ": programming voltage outside the programming modes (" + rule + ")";
}

}  // namespace viradav
