// One simulated part in a socket: its cells, its security bits and how it answers the
// voltages on its pins. The adapter (SimCard) works out the pin voltages from the card's
// registers; the chip sees only its pins, like the real part:
//  - an EPROM cell only moves away from the erased value, and only under a programming
//    pulse with the programming voltage in the part's window; each cell needs its own
//    amount of pulse time before it takes the data, counted in the pulse timer's units
//    of 119 timer clocks (99,7 us, the "100 us" of the catalogue): it takes the data
//    only once the pulses it really had add up to that (pulses under 50 us do not
//    count);
//  - an EEPROM takes a byte at the end of a write strobe, is busy for its write cycle
//    and answers data polling meanwhile (bit 7 inverted, bit 6 toggling); a 10 ms strobe
//    with OE at 12 V clears the whole chip;
//  - an 8741/8748/8749 latches its address on the rising edge of RESET, takes 50 ms
//    PROG pulses with Vdd raised, and shows its cell with T0 high;
//  - an 8751/8752 is addressed directly, programs on ALE/PROG pulses with EA/Vpp raised,
//    sets its two lock bits in the two lock modes, and once lock bit 2 is set shows
//    0xFF instead of its contents.
// Owns the cell array (erased value by default) and the per-cell pulse bookkeeping.
// Never touches a file. Protocol violations it can see are handed to a report callback.
// Times in nanoseconds of the card's clock, so that pulses of one unit add up exactly.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "sim/sim_devices.h"

namespace viradav {

struct SimStuckBit {
  uint32_t Address = 0;
  uint8_t Bit = 0;
  bool Level = false;
  friend bool operator==(const SimStuckBit&, const SimStuckBit&) = default;
};

// Faults that can be switched on for trying the program's error paths.
struct SimFaults {
  std::vector<uint32_t> DeadCells;     // these cells never take a pulse
  std::vector<SimStuckBit> StuckBits;  // this bit of this cell always reads Level
  uint16_t Need = 0;                   // every cell needs this many 100 us units (0: own spread)
  bool NeverReady = false;             // an EEPROM whose write cycle never ends
  bool Any() const { return !DeadCells.empty() || !StuckBits.empty() || Need != 0 || NeverReady; }
  friend bool operator==(const SimFaults&, const SimFaults&) = default;
};

// What the socket gives the chip: a voltage per package pin and the data lines.
struct SocketInputs {
  std::array<double, 41> Volts{};  // by package pin 1..PinCount; [0] unused
  std::optional<uint8_t> Bus;      // the card drives the data lines with this byte
  bool StrayAddress = false;       // the card drives an address line the part has no pin for
  bool HighVoltage = false;        // some pin stands above the logic levels
};

class SimChip {
 public:
  using Report = std::function<void(const std::string&)>;

  // `seed` spreads the pulse need of the cells; the same seed gives the same chip.
  SimChip(const SimDeviceSpec& spec, uint32_t seed);

  const SimDeviceSpec& Spec() const { return *Spec_; }
  std::vector<uint8_t>& Cells() { return Cells_; }
  const std::vector<uint8_t>& Cells() const { return Cells_; }
  uint8_t LockBits() const { return LockBits_; }  // bit 0 lock bit 1, bit 1 lock bit 2
  void SetLockBits(uint8_t bits) { LockBits_ = bits & 3; }
  SimFaults Faults;

  // Replaces the contents from an image: missing bytes read erased, extra bytes are
  // dropped. Clears the pulse bookkeeping.
  void Load(const std::vector<uint8_t>& image);
  // The UV lamp (or a blank EEPROM from the box): every cell erased, lock bits cleared.
  void Erase();
  // Contents or lock bits changed since the last ClearDirty.
  bool Dirty() const { return Dirty_; }
  void ClearDirty() { Dirty_ = false; }

  // Pulse time the cell needs, in 100 us units; 0 when it never programs.
  uint16_t Need(uint32_t address) const;
  // The pulse time `need` units come to, in nanoseconds (rounded up).
  static uint64_t NeedNanos(uint16_t need);
  // Pulses of at least 50 us the cell has had since the last Load or Erase, and their
  // total time (microseconds rounded down, and nanoseconds).
  uint32_t PulseCount(uint32_t address) const;
  uint64_t PulseMicros(uint32_t address) const;
  uint64_t PulseNanos(uint32_t address) const;

  bool Powered(const SocketInputs& in) const { return V(in, PinFn::Vcc) >= VccMin; }
  // Highest voltage pin `pin` stands (the programming pin: the part's window).
  double MaxVolts(unsigned pin) const {
    return pin < MaxVolts_.size() ? MaxVolts_[pin] : LogicPinMax;
  }
  // The first pin of a function, 0 when the part has none.
  unsigned PinFor(PinFn fn) const { return FnPin_[static_cast<size_t>(fn)]; }

  // The pins changed (or time passed): follows edges, pulses and write strobes.
  void Apply(const SocketInputs& in, uint64_t now, const Report& report);
  // What the part drives on its data lines now; nullopt when its outputs are off.
  std::optional<uint8_t> Output(const SocketInputs& in, uint64_t now);
  // The same without moving anything (an EEPROM's toggle bit): for the waveform.
  std::optional<uint8_t> Shows(const SocketInputs& in) const;
  // Lets an EEPROM write cycle end. Called before every access.
  void Tick(uint64_t now);

  // The programming pulse in progress (its start, and the cell or lock bit it is for).
  bool Pulsing() const { return Pulsing_; }
  uint64_t PulseStart() const { return PulseStart_; }
  uint32_t PulseTarget() const { return PulseTarget_; }
  uint8_t PulseData() const { return PulseData_; }

 private:
  // Checked and looked up on every port write: kept inline.
  double V(const SocketInputs& in, PinFn fn) const {
    const uint8_t pin = FnPin_[static_cast<size_t>(fn)];
    return pin == 0 ? 0.0 : in.Volts[pin];
  }
  bool High(const SocketInputs& in, PinFn fn) const { return V(in, fn) >= LogicHigh; }
  bool Low(const SocketInputs& in, PinFn fn) const { return V(in, fn) < LogicLow; }
  uint32_t PinAddress(const SocketInputs& in) const;
  uint8_t Shown(uint32_t address, uint8_t value) const;  // stuck bits applied
  bool Dead(uint32_t address) const;
  uint16_t NeedOf(uint32_t target) const;
  void ResetBookkeeping();

  void ApplyUvEprom(const SocketInputs& in, uint64_t now, const Report& report);
  void ApplyEeprom(const SocketInputs& in, uint64_t now, const Report& report);
  void ApplyMcs48(const SocketInputs& in, uint64_t now, const Report& report);
  void ApplyMcs51(const SocketInputs& in, uint64_t now, const Report& report);

  // A programming pulse on `target` (a cell address, or LockTarget + bit) with `data`.
  // `shown` is the address the reports name; `driven` and `inRange` are checked when
  // the pulse ends long enough to count.
  void Pulse(bool active, uint32_t target, uint8_t data, uint64_t now, const Report& report,
             uint32_t shown, bool driven, bool inRange);
  void EndPulse(uint64_t now, const Report& report);
  void Programmed(uint32_t target, uint8_t data, uint64_t nanos);

  const SimDeviceSpec* Spec_;
  uint32_t Seed_;
  std::vector<uint8_t> Cells_;
  std::vector<uint32_t> PulseCount_;
  std::vector<uint64_t> PulseNanos_;
  std::array<uint64_t, 2> LockNanos_{};
  uint8_t LockBits_ = 0;
  bool Dirty_ = false;
  std::array<uint8_t, 32> FnPin_{};    // first pin of each function, 0 when none
  std::array<uint8_t, 18> AddrPin_{};  // pin of each address bit, 0 when none
  std::array<double, 41> MaxVolts_{};  // by pin
  bool OeVpp_ = false;                 // OE takes the programming voltage

  // The pulse in progress.
  bool Pulsing_ = false;
  uint32_t PulseTarget_ = 0;
  uint8_t PulseData_ = 0;
  uint64_t PulseStart_ = 0;
  uint32_t PulseShown_ = 0;
  bool PulseDriven_ = true;
  bool PulseInRange_ = true;

  // EEPROM write strobe and write cycle.
  bool Strobe_ = false;
  bool StrobeClear_ = false;  // OE held at the chip-clear level through the strobe
  bool StrobeInRange_ = true;
  uint32_t StrobeAddress_ = 0;
  uint64_t StrobeStart_ = 0;
  bool Busy_ = false;
  uint64_t BusyUntil_ = 0;
  uint32_t WriteAddress_ = 0;
  uint8_t WriteData_ = 0;
  bool Toggle_ = false;

  // MCS-48 address latch.
  bool ResetHigh_ = false;
  uint32_t Latched_ = 0;
};

inline constexpr uint32_t LockTarget = 0x80000000u;  // PulseTarget_ of lock bit n: LockTarget + n

}  // namespace viradav
