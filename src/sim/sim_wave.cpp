/*
 * Writes pin voltages and data bytes as a Value Change Dump, one line for each signal that
 * changed. AddSocket declares the signals, Begin writes the header and the initial values, and
 * from then on Pins, Data, Mark and Forget feed the stream. Pin and data values pass through
 * Change, which drops a value equal to the last one, lets Stamp write the time and then lets Line
 * write the value. Signals are addressed by their index in one shared list, so the order of
 * declaration is also the layout the other methods compute with.
 */
#include "sim/sim_wave.h"

#include <cstdio>

namespace viradav {
namespace {

// VCD identifiers: printable characters from '!' on, as short as they come.
std::string Code(size_t n) {
  // The digits of n in base 94, lowest first: 93 is the last one-character code and 94 the first
  // with two. The loop runs at least once, so 0 gets a character too.
  std::string code;
  do {
    code += static_cast<char>('!' + n % 94);
    n /= 94;
  } while (n != 0);
  return code;
}

std::string Level(double volts) { return volts >= LogicHigh ? "1" : volts < LogicLow ? "0" : "x"; }

std::string RealValue(double volts) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", volts);
  return text;
}

// The name the data sheets give the pin; active-low pins with their bar as "/".
std::string PinName(PinDef pin) {
  switch (pin.Fn) {
    case PinFn::Ce:
    case PinFn::Oe:
    case PinFn::Pgm:
    case PinFn::We:
    case PinFn::Psen:
      return "/" + PinFnText(pin);
    case PinFn::Xtal:
      return "XTAL1";
    default:
      return PinFnText(pin);
  }
}

}  // namespace

SimWave::SimWave(TextSink& out, uint64_t origin) : Out_(out), Origin_(origin) {
  // Declared first, the marker has index 0, and Begin expects the sockets' signals right after it.
  Marker_ = Declare("wire", 1, "violation");
  Signals_[Marker_].Value = "0";
}

size_t SimWave::Declare(std::string kind, unsigned width, std::string name) {
  const bool real = kind == "real";
  // A real variable cannot hold x in a VCD, so it starts at 0.
  Signals_.push_back(
      {Code(Signals_.size()), std::move(kind), width, std::move(name), real ? "0" : "x"});
  return Signals_.size() - 1;
}

// The order is fixed: control and supply pins, address bits from the highest, D[7] to D[0], then
// the two driver lines. Begin takes ByPart as the scope's last signal, so a new signal must be
// declared before it.
void SimWave::AddSocket(unsigned index, const SimChip& part) {
  if (Started_) return;
  const SimDeviceSpec& spec = part.Spec();
  Scope scope;
  scope.Index = static_cast<int>(index);
  scope.Name = "socket" + std::to_string(index + 1) + "_" + std::string(spec.Name);
  bool seen[32] = {};
  int low = -1, high = -1;
  for (unsigned p = 1; p <= spec.PinCount; ++p) {
    const PinDef pin = spec.Pinout[p - 1];
    if (pin.Fn == PinFn::Addr) {
      if (low < 0 || pin.Index < low) low = pin.Index;
      if (pin.Index > high) high = pin.Index;
      continue;
    }
    if (pin.Fn == PinFn::Nc || pin.Fn == PinFn::Gnd || pin.Fn == PinFn::Data ||
        pin.Fn == PinFn::Port)
      continue;
    const size_t fn = static_cast<size_t>(pin.Fn);
    if (fn >= 32 || seen[fn]) continue;  // XTAL2 follows XTAL1
    seen[fn] = true;
    // A pin that may go above the limit of an ordinary pin is recorded in volts, since a logic
    // level would hide the programming voltage.
    const bool real = pin.Fn == PinFn::Vcc || part.MaxVolts(p) > LogicPinMax;
    scope.Pins.push_back({static_cast<uint8_t>(p), real,
                          Declare(real ? "real" : "wire", real ? 64 : 1, PinName(pin))});
  }
  if (low >= 0) {
    scope.AddrLow = static_cast<unsigned>(low);
    // Entry 0 means no pin, which works because package pins count from 1. The 8748 has address
    // pins A8 to A10 only: three entries, with AddrLow 8.
    scope.AddrPins.assign(static_cast<size_t>(high - low + 1), 0);
    for (unsigned p = 1; p <= spec.PinCount; ++p) {
      const PinDef pin = spec.Pinout[p - 1];
      if (pin.Fn == PinFn::Addr)
        scope.AddrPins[pin.Index - scope.AddrLow] = static_cast<uint8_t>(p);
    }
    for (int bit = high; bit >= low; --bit) {
      const size_t id = Declare("wire", 1, "A[" + std::to_string(bit) + "]");
      if (bit == high) scope.Addr = id;
    }
  }
  for (int bit = 7; bit >= 0; --bit) {
    const size_t id = Declare("wire", 1, "D[" + std::to_string(bit) + "]");
    if (bit == 7) scope.Data = id;
  }
  scope.ByCard = Declare("wire", 1, "D_by_card");
  scope.ByPart = Declare("wire", 1, "D_by_part");
  Scopes_.push_back(std::move(scope));
}

void SimWave::Begin() {
  if (Started_) return;
  Started_ = true;
  std::string text =
      "$comment viradav: the pins of the parts in the simulated card's sockets $end\n"
      "$timescale 1ns $end\n"
      "$scope module card $end\n";
  auto var = [&](const Signal& s) {
    text +=
        "$var " + s.Kind + " " + std::to_string(s.Width) + " " + s.Code + " " + s.Name + " $end\n";
  };
  var(Signals_[Marker_]);
  size_t next = Marker_ + 1;
  for (const Scope& scope : Scopes_) {
    text += "$scope module " + scope.Name + " $end\n";
    // A scope's signals were declared one after the other.
    const size_t last = scope.ByPart;
    for (; next <= last; ++next) var(Signals_[next]);
    text += "$upscope $end\n";
  }
  text += "$upscope $end\n$enddefinitions $end\n#0\n$dumpvars\n";
  Out_.Write(text);
  // Values that Change stored before the start come out here as the initial ones.
  for (size_t id = 0; id < Signals_.size(); ++id) Line(id);
  Out_.Write("$end\n");
  Time_ = 0;
}

SimWave::Scope* SimWave::ScopeOf(unsigned index) {
  for (Scope& s : Scopes_) {
    if (s.Index == static_cast<int>(index)) return &s;
  }
  return nullptr;
}

void SimWave::Pins(unsigned index, const SocketInputs& in, uint64_t now) {
  Scope* scope = ScopeOf(index);
  if (!scope) return;
  for (const Pin& p : scope->Pins) {
    const double v = in.Volts[p.Number];
    Change(p.Id, p.Real ? RealValue(v) : Level(v), now);
  }
  const size_t bits = scope->AddrPins.size();
  for (size_t i = 0; i < bits; ++i) {
    const uint8_t pin = scope->AddrPins[i];
    // The signals run from the highest bit down, the pin table from the lowest up: with 13 bits, i
    // = 0 lands on Addr + 12 and i = 12 on Addr.
    Change(scope->Addr + (bits - 1 - i), pin == 0 ? "x" : Level(in.Volts[pin]), now);
  }
}

void SimWave::Data(unsigned index, std::optional<uint8_t> value, WaveDriver who, uint64_t now) {
  Scope* scope = ScopeOf(index);
  if (!scope) return;
  for (unsigned b = 0; b < 8; ++b)
    Change(scope->Data + (7 - b), !value ? "z" : ((*value >> b) & 1) ? "1" : "0", now);
  Change(scope->ByCard, who == WaveDriver::Card ? "1" : "0", now);
  Change(scope->ByPart, who == WaveDriver::Part ? "1" : "0", now);
}

void SimWave::Mark(std::string_view text, uint64_t now) {
  if (!Started_) return;
  Stamp(now);
  std::string comment(text);
  for (size_t at; (at = comment.find('$')) != std::string::npos;)
    comment[at] = '_';  // "$end" ends a comment
  Out_.Write("$comment violation: " + comment + " $end\n");
  // A second violation at the same time finds the marker high already and adds only its comment.
  if (Signals_[Marker_].Value != "1") {
    Signals_[Marker_].Value = "1";
    Line(Marker_);
  }
  MarkOpen_ = true;
}

void SimWave::Forget(unsigned index, std::string_view why, uint64_t now) {
  Scope* scope = ScopeOf(index);
  if (!scope) return;
  if (Started_) {
    Stamp(now);
    Out_.Write("$comment " + scope->Name + ": " + std::string(why) +
               "; not recorded from here on $end\n");
  }
  for (const Pin& p : scope->Pins) Change(p.Id, p.Real ? "0" : "x", now);
  for (size_t i = 0; i < scope->AddrPins.size(); ++i) Change(scope->Addr + i, "x", now);
  for (unsigned b = 0; b < 8; ++b) Change(scope->Data + b, "x", now);
  Change(scope->ByCard, "x", now);
  Change(scope->ByPart, "x", now);
  // ScopeOf no longer finds this scope, so later calls for the socket change nothing.
  scope->Index = -1;
}

void SimWave::Flush(uint64_t now) {
  if (!Started_) return;
  // Stamp ends the pulse only when time moves on, so it gets a time at least 1 ns after the last
  // one written.
  if (MarkOpen_) Stamp(now > Origin_ + Time_ ? now : Origin_ + Time_ + 1);
  Out_.Flush();
}

void SimWave::Change(size_t id, std::string value, uint64_t now) {
  Signal& s = Signals_[id];
  if (s.Value == value) return;
  s.Value = std::move(value);
  if (!Started_) return;
  Stamp(now);
  Line(id);
}

// Timestamps only grow: a time at or before the last one writes nothing, and its changes count for
// the last timestamp. With the marker raised at 500, a change at 700 writes #501, the marker's 0
// and then #700; a change at 501 needs #501 alone.
void SimWave::Stamp(uint64_t now) {
  const uint64_t t = now > Origin_ ? now - Origin_ : 0;
  if (t <= Time_) return;
  if (MarkOpen_) {
    // The marker is a 1 ns pulse.
    MarkOpen_ = false;
    ++Time_;
    Signals_[Marker_].Value = "0";
    Out_.Write("#" + std::to_string(Time_) + "\n");
    Line(Marker_);
    if (t <= Time_) return;
  }
  Time_ = t;
  Out_.Write("#" + std::to_string(t) + "\n");
}

void SimWave::Line(size_t id) {
  const Signal& s = Signals_[id];
  // VCD wants a blank between a real value and its identifier, and none after a single-bit value.
  if (s.Kind == "real")
    Out_.Write("r" + s.Value + " " + s.Code + "\n");
  else
    Out_.Write(s.Value + s.Code + "\n");
}

}  // namespace viradav
