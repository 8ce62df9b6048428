/*
 * Models one part from its pin voltages and the time alone. Apply picks the family's routine: UV
 * EPROMs and the two controller families turn the pins into an active flag, a target and data for
 * Pulse, EndPulse measures the finished pulse, and Programmed adds its time until the target's
 * need is met. An EEPROM instead follows its write strobe and leaves the byte pending until Tick
 * stores it, so Tick has to run before a read for an ended write cycle to show. Output and Shows
 * derive the data lines from the same state. Times passed in must not run backwards, as lengths
 * are unsigned differences.
 */
#include "sim/sim_chip.h"

#include <algorithm>
#include <cstdio>

namespace viradav {
namespace {

// One unit of a cell's pulse need is one unit of the pulse timer: 119 clocks of the
// PC's 1 193 182 Hz timer (99,7 us). A cell that needs n units takes the data once its
// pulses add up to n of them, not a moment before: n pulses of one unit are just
// enough, n - 1 never.
constexpr uint64_t NeedUnitClocks = 119;
constexpr uint64_t TimerClockHz = 1'193'182;
constexpr uint64_t NanosPerSecond = 1'000'000'000;
constexpr uint64_t NanosPerMicro = 1000;
// Shorter pulses (glitches between two port writes) do not program at all.
constexpr uint64_t ShortestPulseNanos = 50'000;
// The same for an EEPROM write strobe (the data sheets ask 100 ns to 1 us).
constexpr uint64_t ShortestStrobeNanos = 1'000;
// A chip clear needs its strobe held 10 ms; the pulse timer's 99,7 us units come to
// 9,97 ms for "10 ms".
constexpr uint64_t ClearStrobeNanos = 9'000'000;

// Spreads nearby inputs over all 32 bits, with products wrapping modulo 2^32. It has no state, so
// the same seed and address give the same need on every run. Zero maps to zero.
uint32_t Mix(uint32_t x) {
  x ^= x >> 16;
  x *= 0x7FEB352Du;
  x ^= x >> 15;
  x *= 0x846CA68Bu;
  x ^= x >> 16;
  return x;
}

// The digit count is a minimum width: a larger value prints in full, and eight hex digits still
// fit the buffer.
std::string Hex(uint32_t value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*X", digits, value);
  return text;
}

// The highest voltage a pin stands: the programming pin the part's window, the 8748's
// EA and PROG their 18 V, an EEPROM's OE the chip-clear level, the rest logic levels.
double PinMaxVolts(const SimDeviceSpec& spec, unsigned pin) {
  // Pin 0 and pins beyond the package must leave here, since the pinout table is indexed with pin
  // - 1.
  if (pin == 0 || pin > spec.PinCount) return LogicPinMax;
  switch (spec.Pinout[pin - 1].Fn) {
    case PinFn::Vpp:
    case PinFn::OeVpp:
    case PinFn::EaVpp:
    case PinFn::Vdd:
      return spec.VppMax;
    case PinFn::Ea:
    case PinFn::Prog:
      return Mcs48HighMax;
    case PinFn::Oe:
      return spec.Family == SimFamily::Eeprom ? EepromOeMax : LogicPinMax;
    default:
      return LogicPinMax;
  }
}

}  // namespace

// Keeps a pointer to the spec, not a copy, so the spec must outlive the chip. The pin tables are
// worked out once here because they are consulted on every port write; a 0 in them means the part
// has no such pin.
SimChip::SimChip(const SimDeviceSpec& spec, uint32_t seed)
    : Spec_(&spec), Seed_(seed), Cells_(spec.Size, spec.Erased) {
  static_assert(static_cast<size_t>(PinFn::Port) < 32);
  for (unsigned p = 1; p <= spec.PinCount; ++p) {
    const PinDef pin = spec.Pinout[p - 1];
    auto& first = FnPin_[static_cast<size_t>(pin.Fn)];
    // When several pins share a function, the lowest-numbered one stands for it in V, High and
    // Low.
    if (first == 0) first = static_cast<uint8_t>(p);
    if (pin.Fn == PinFn::Addr && pin.Index < AddrPin_.size())
      AddrPin_[pin.Index] = static_cast<uint8_t>(p);
    if (pin.Fn == PinFn::OeVpp) OeVpp_ = true;
  }
  // Covers all 41 entries, including index 0 and pins the package lacks, which get the logic
  // limit.
  for (unsigned p = 0; p < MaxVolts_.size(); ++p) MaxVolts_[p] = PinMaxVolts(spec, p);
  ResetBookkeeping();
}

// Drops a pulse or write cycle in progress without finishing it, so it leaves no trace in the
// cells. Cells and lock bits stay. With ResetHigh_ cleared, a RESET line already high counts as a
// new rising edge at the next Apply.
void SimChip::ResetBookkeeping() {
  PulseCount_.assign(Spec_->Size, 0);
  PulseNanos_.assign(Spec_->Size, 0);
  LockNanos_ = {};
  Pulsing_ = false;
  Strobe_ = false;
  Busy_ = false;
  ResetHigh_ = false;
}

// Lock bits are left as they were; they are set separately through SetLockBits. The cells are
// filled first so that a short image leaves an erased tail.
void SimChip::Load(const std::vector<uint8_t>& image) {
  std::fill(Cells_.begin(), Cells_.end(), Spec_->Erased);
  std::copy_n(image.begin(), std::min(image.size(), Cells_.size()), Cells_.begin());
  ResetBookkeeping();
  Dirty_ = false;
}

// Sets Dirty_ even if the part was already blank.
void SimChip::Erase() {
  std::fill(Cells_.begin(), Cells_.end(), Spec_->Erased);
  LockBits_ = 0;
  ResetBookkeeping();
  Dirty_ = true;
}

bool SimChip::Dead(uint32_t address) const {
  return std::find(Faults.DeadCells.begin(), Faults.DeadCells.end(), address) !=
         Faults.DeadCells.end();
}

// A dead cell wins over the fixed need, and lock bits cannot be dead. Otherwise the hash picks a
// value from NeedMin to NeedMax inclusive: with 1 and 4 the spread is 4, the remainder 0 to 3, the
// need 1 to 4. Adding 1 keeps target 0 from being hashed as plain zero.
uint16_t SimChip::NeedOf(uint32_t target) const {
  if (target < LockTarget && Dead(target)) return 0;
  if (Faults.Need != 0) return Faults.Need;
  const unsigned spread = Spec_->NeedMax - Spec_->NeedMin + 1u;
  return static_cast<uint16_t>(Spec_->NeedMin + Mix(Seed_ ^ Mix(target + 1)) % spread);
}

uint16_t SimChip::Need(uint32_t address) const {
  if (Spec_->Family == SimFamily::Eeprom || address >= Spec_->Size) return 0;
  return NeedOf(address);
}

uint32_t SimChip::PulseCount(uint32_t address) const {
  return address < PulseCount_.size() ? PulseCount_[address] : 0;
}

uint64_t SimChip::PulseNanos(uint32_t address) const {
  return address < PulseNanos_.size() ? PulseNanos_[address] : 0;
}

uint64_t SimChip::PulseMicros(uint32_t address) const {
  return PulseNanos(address) / NanosPerMicro;
}

// Adding the divisor less one rounds up, so a total just short of the exact time does not pass.
// One unit is 99,733.3 ns and gives 99,734; three units give 299,200. The largest 16-bit need
// stays far below the 64-bit limit.
uint64_t SimChip::NeedNanos(uint16_t need) {
  return (need * NeedUnitClocks * NanosPerSecond + TimerClockHz - 1) / TimerClockHz;
}

// Address bits without a pin read 0, and so does a voltage below LogicHigh. The UV EPROM and
// EEPROM paths index Cells_ with this value unmasked, so a part's address pins must not span more
// than its Size.
uint32_t SimChip::PinAddress(const SocketInputs& in) const {
  uint32_t address = 0;
  for (size_t bit = 0; bit < AddrPin_.size(); ++bit) {
    if (AddrPin_[bit] != 0 && in.Volts[AddrPin_[bit]] >= LogicHigh) address |= uint32_t{1} << bit;
  }
  return address;
}

uint8_t SimChip::Shown(uint32_t address, uint8_t value) const {
  for (const SimStuckBit& s : Faults.StuckBits) {
    if (s.Address != address || s.Bit > 7) continue;
    // Clears the bit, then puts the stuck level in: 0xF0 with bit 4 stuck low reads 0xE0. Only the
    // value shown changes, not the cell.
    value = static_cast<uint8_t>((value & ~(1u << s.Bit)) | (unsigned(s.Level) << s.Bit));
  }
  return value;
}

// ---- Pulses ----

void SimChip::Pulse(bool active, uint32_t target, uint8_t data, uint64_t now, const Report& report,
                    uint32_t shown, bool driven, bool inRange) {
  // A new target or new data under a standing pulse closes it and, as the next line then falls
  // through, opens another at the same instant. An address moved 60 us into a 120 us pulse thus
  // gives two cells 60 us each.
  if (Pulsing_ && (!active || target != PulseTarget_ || data != PulseData_)) EndPulse(now, report);
  // A pulse that simply goes on keeps its first start time and the driven and range flags taken
  // then.
  if (!active || Pulsing_) return;
  Pulsing_ = true;
  PulseTarget_ = target;
  PulseData_ = data;
  PulseStart_ = now;
  PulseShown_ = shown;
  PulseDriven_ = driven;
  PulseInRange_ = inRange;
}

void SimChip::EndPulse(uint64_t now, const Report& report) {
  Pulsing_ = false;
  const uint64_t nanos = now - PulseStart_;
  // A glitch between two port writes programs nothing and harms nothing.
  if (nanos < ShortestPulseNanos) return;
  // Lock bits skip these checks because their data and address play no part in the result.
  if (PulseTarget_ < LockTarget) {
    const std::string label = Spec_->Family == SimFamily::UvEprom
                                  ? "programming pulse at " + Hex(PulseShown_, 6)
                                  : "PROG pulse at " + Hex(PulseShown_, 4);
    if (!PulseDriven_) report(label + " with the data lines not driven");
    if (!PulseInRange_) report(label + ", outside the part's address range");
    // Leaves after the reports but before Programmed, so such a pulse adds nothing to the cell's
    // count or time.
    if (PulseData_ == Spec_->Erased) return;  // no bit to program
  }
  Programmed(PulseTarget_, PulseData_, nanos);
}

void SimChip::Programmed(uint32_t target, uint8_t data, uint64_t nanos) {
  if (target >= LockTarget) {
    const uint32_t bit = target - LockTarget;
    LockNanos_[bit] += nanos;
    // The second test keeps Dirty_ from being set again by pulses on a lock bit that is already
    // set.
    if (LockNanos_[bit] >= NeedNanos(NeedOf(target)) && !(LockBits_ & (1u << bit))) {
      LockBits_ |= static_cast<uint8_t>(1u << bit);
      Dirty_ = true;
    }
    return;
  }
  // Time adds up whatever the data were, so once the need is met each further counted pulse takes
  // effect at once. With a need of 3, two pulses of 99,734 ns total 199,468 and change nothing;
  // the third passes 299,200.
  ++PulseCount_[target];
  PulseNanos_[target] += nanos;
  const uint16_t need = Need(target);
  if (need == 0 || PulseNanos_[target] < NeedNanos(need)) return;
  if (Spec_->Family == SimFamily::Mcs51 && (LockBits_ & 1))
    return;  // lock bit 1: no more programming
  // Programming only moves bits away from the erased value.
  uint8_t& cell = Cells_[target];
  // With erased 0xFF, cell 0xF0 and data 0x3C give 0x30, bits only falling; with erased 0x00 they
  // give 0xFC, bits only rising. Going back takes Erase or Load.
  const uint8_t next = Spec_->Erased == 0xFF ? (cell & data) : (cell | data);
  if (next != cell) {
    cell = next;
    Dirty_ = true;
  }
}

// ---- The families ----

void SimChip::Apply(const SocketInputs& in, uint64_t now, const Report& report) {
  switch (Spec_->Family) {
    case SimFamily::UvEprom:
      ApplyUvEprom(in, now, report);
      return;
    case SimFamily::Eeprom:
      ApplyEeprom(in, now, report);
      return;
    case SimFamily::Mcs48:
      ApplyMcs48(in, now, report);
      return;
    case SimFamily::Mcs51:
      ApplyMcs51(in, now, report);
      return;
  }
}

void SimChip::ApplyUvEprom(const SocketInputs& in, uint64_t now, const Report& report) {
  const bool oeVpp = OeVpp_;
  const double vpp = oeVpp ? V(in, PinFn::OeVpp) : V(in, PinFn::Vpp);
  bool strobe = false;
  // V gives 0 V for a function the part has no pin for, so Low is true and High false there; each
  // strobe kind therefore tests only pins that its parts have. With None no pulse ever starts.
  switch (Spec_->Strobe) {
    case SimStrobe::CeLow:
      strobe = Low(in, PinFn::Ce);
      break;
    case SimStrobe::CeLowPgmLow:
      strobe = Low(in, PinFn::Ce) && Low(in, PinFn::Pgm);
      break;
    case SimStrobe::CePgmHigh:
      strobe = High(in, PinFn::CePgm);
      break;
    case SimStrobe::None:
      break;
  }
  // Where OE and the programming voltage share a pin, the VppMin test already implies that OE is
  // high.
  const bool oeHigh = oeVpp || High(in, PinFn::Oe);
  const bool active = Powered(in) && vpp >= Spec_->VppMin && oeHigh && strobe;
  const uint32_t address = PinAddress(in);
  Pulse(active, address, in.Bus.value_or(0xFF), now, report, address, in.Bus.has_value(),
        !in.StrayAddress);
}

void SimChip::ApplyEeprom(const SocketInputs& in, uint64_t now, const Report& report) {
  if (!Powered(in)) {
    Busy_ = false;  // a write cycle cut by the supply is lost
    Strobe_ = false;
    return;
  }
  const double oe = V(in, PinFn::Oe);
  const bool strobe = Low(in, PinFn::Ce) && Low(in, PinFn::We) && oe >= LogicHigh;
  // The leading edge fixes the address and range flag; later address changes during the strobe are
  // ignored, while the data are read at its end.
  if (strobe && !Strobe_) {
    Strobe_ = true;
    StrobeStart_ = now;
    StrobeAddress_ = PinAddress(in);
    StrobeClear_ = oe >= EepromClearMin;
    StrobeInRange_ = !in.StrayAddress;
    return;
  }
  if (strobe) {
    // One look with OE below the clear level turns the strobe into an ordinary byte write for
    // good, even if OE rises again.
    if (oe < EepromClearMin) StrobeClear_ = false;
    return;
  }
  if (!Strobe_) return;
  // The strobe ends: the data are taken now.
  Strobe_ = false;
  const uint64_t nanos = now - StrobeStart_;
  // A clear needs no data and no write cycle: it takes effect as the strobe ends. One that was too
  // short does nothing, and is not taken as a byte write either.
  if (StrobeClear_) {
    if (nanos >= ClearStrobeNanos) {
      std::fill(Cells_.begin(), Cells_.end(), uint8_t{0xFF});
      Busy_ = false;
      Dirty_ = true;
    }
    return;
  }
  if (nanos < ShortestStrobeNanos || Busy_) return;  // a busy part ignores writes
  if (!in.Bus)
    report("write strobe at " + Hex(StrobeAddress_, 6) + " with the data lines not driven");
  if (!StrobeInRange_)
    report("write strobe at " + Hex(StrobeAddress_, 6) + ", outside the part's address range");
  // The cell keeps its old value until Tick finds the cycle over. A write with undriven data lines
  // is reported yet still stores 0xFF, the pull-up level.
  WriteAddress_ = StrobeAddress_;
  WriteData_ = in.Bus.value_or(0xFF);
  Busy_ = true;
  BusyUntil_ = now + uint64_t{Spec_->WriteMicros} * NanosPerMicro;
}

void SimChip::ApplyMcs48(const SocketInputs& in, uint64_t now, const Report& report) {
  const bool powered = Powered(in) && High(in, PinFn::Xtal);
  const bool programMode = powered && V(in, PinFn::Ea) >= Mcs48HighMin;
  const bool reset = High(in, PinFn::Reset);
  // The latch must come before the pulse below, which uses Latched_. ResetHigh_ follows the pin
  // outside programming mode too, so raising EA while RESET is already high latches nothing.
  if (reset && !ResetHigh_ && programMode) {
    // RESET rising latches the address: A8..A10 on port 2, A0..A7 on the bus.
    Latched_ = (PinAddress(in) & 0x700u) | in.Bus.value_or(0xFF);
  }
  ResetHigh_ = reset;
  const bool active = programMode && reset && Low(in, PinFn::T0) &&
                      V(in, PinFn::Prog) >= Mcs48HighMin && V(in, PinFn::Vdd) >= Spec_->VppMin;
  // The mask relies on Size being a power of two. With 1024 cells a latched 0x40A pulses cell
  // 0x00A, while the report names 040A and calls it out of range.
  Pulse(active, Latched_ & (Spec_->Size - 1), in.Bus.value_or(0xFF), now, report, Latched_,
        in.Bus.has_value(), Latched_ < Spec_->Size);
}

void SimChip::ApplyMcs51(const SocketInputs& in, uint64_t now, const Report& report) {
  const bool run = Powered(in) && High(in, PinFn::Rst);
  const bool p26 = High(in, PinFn::P26), p27 = High(in, PinFn::P27);
  const bool p36 = High(in, PinFn::P36), p37 = High(in, PinFn::P37);
  // The four port pins select the mode: low-high-high-high programs a cell, all high is lock bit
  // 1, high-high-low-low lock bit 2. Other combinations start no pulse.
  const bool program = !p26 && p27 && p36 && p37;
  const bool lock1 = p26 && p27 && p36 && p37;
  const bool lock2 = p26 && p27 && !p36 && !p37;
  const bool active = run && V(in, PinFn::EaVpp) >= Spec_->VppMin && Low(in, PinFn::AleProg) &&
                      (program || lock1 || lock2);
  const uint32_t address = PinAddress(in);
  // Outside the three modes this yields the second lock bit's target, which is harmless because
  // active is false then.
  const uint32_t target = program ? (address & (Spec_->Size - 1)) : LockTarget + (lock1 ? 0 : 1);
  Pulse(active, target, in.Bus.value_or(0xFF), now, report, address, in.Bus.has_value(),
        address < Spec_->Size);
}

// ---- Outputs ----

std::optional<uint8_t> SimChip::Output(const SocketInputs& in, uint64_t now) {
  (void)now;
  // Reads before flipping, so successive polls differ in bit 6: with 0xA5 pending they give 0x25,
  // then 0x65.
  const std::optional<uint8_t> out = Shows(in);
  if (out && Spec_->Family == SimFamily::Eeprom && Busy_)
    Toggle_ = !Toggle_;  // bit 6 toggles on every read
  return out;
}

std::optional<uint8_t> SimChip::Shows(const SocketInputs& in) const {
  switch (Spec_->Family) {
    case SimFamily::UvEprom: {
      // The outputs are off during a programming pulse, so Apply must have seen the pulse end
      // before a verify read can succeed.
      if (!Powered(in) || Pulsing_) return std::nullopt;
      const bool oeVpp = OeVpp_;
      const bool oeLow = oeVpp ? Low(in, PinFn::OeVpp) : Low(in, PinFn::Oe);
      const bool ceActive =
          Spec_->Strobe == SimStrobe::CePgmHigh ? Low(in, PinFn::CePgm) : Low(in, PinFn::Ce);
      // The 27256 shows its cell for program verify with CE high under Vpp.
      const bool verify = Spec_->VerifyCeHigh && V(in, PinFn::Vpp) >= Spec_->VppMin;
      if (!oeLow || !(ceActive || verify)) return std::nullopt;
      const uint32_t address = PinAddress(in);
      return Shown(address, Cells_[address]);
    }
    case SimFamily::Eeprom: {
      if (!Powered(in) || !Low(in, PinFn::Ce) || !Low(in, PinFn::Oe) || !High(in, PinFn::We))
        return std::nullopt;
      // The polling answer ignores the address: any cell read while busy shows the pending byte's
      // pattern.
      if (Busy_) {
        // Data polling: bit 7 inverted until the cycle ends, bit 6 toggles on every read.
        return static_cast<uint8_t>((WriteData_ & 0x3F) | (~WriteData_ & 0x80) |
                                    (Toggle_ ? 0x40 : 0));
      }
      const uint32_t address = PinAddress(in);
      return Shown(address, Cells_[address]);
    }
    case SimFamily::Mcs48: {
      const bool programMode =
          Powered(in) && High(in, PinFn::Xtal) && V(in, PinFn::Ea) >= Mcs48HighMin;
      // T0 high selects verify and T0 low programming, so the cell is not shown while a PROG pulse
      // can be active.
      if (!programMode || !High(in, PinFn::Reset) || !High(in, PinFn::T0)) return std::nullopt;
      const uint32_t address = Latched_ & (Spec_->Size - 1);
      return Shown(address, Cells_[address]);
    }
    case SimFamily::Mcs51: {
      const bool run = Powered(in) && High(in, PinFn::Rst);
      const bool verify = !High(in, PinFn::P26) && !High(in, PinFn::P27) && High(in, PinFn::P36) &&
                          High(in, PinFn::P37);
      const double ea = V(in, PinFn::EaVpp);
      // EA must be at a logic high but not above it: with the programming voltage still on the
      // pin, verify shows nothing.
      if (!run || !verify || !High(in, PinFn::AleProg) || ea < LogicHigh || ea > LogicPinMax)
        return std::nullopt;
      // Still drives the lines, unlike the off state above; the cells themselves are unchanged.
      if (LockBits_ & 2) return uint8_t{0xFF};  // lock bit 2: verify shows nothing
      const uint32_t address = PinAddress(in) & (Spec_->Size - 1);
      return Shown(address, Cells_[address]);
    }
  }
  return std::nullopt;
}

void SimChip::Tick(uint64_t now) {
  // Ending is checked only when called, so a late call stores the byte then. NeverReady keeps the
  // part busy and the byte unstored.
  if (!Busy_ || Faults.NeverReady || now < BusyUntil_) return;
  Busy_ = false;
  if (Cells_[WriteAddress_] != WriteData_) {
    Cells_[WriteAddress_] = WriteData_;
    Dirty_ = true;
  }
}

}  // namespace viradav
