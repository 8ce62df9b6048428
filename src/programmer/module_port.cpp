// The card's port sequences. Each function follows its sequence write for write and
// wait for wait; the order is what the programmer's hardware expects (address and
// control lines settle before a strobe, data is latched before it is driven, the
// programming voltage goes on last and off first).
#include "programmer/module_port.h"

#include <algorithm>

#include "core/run_values.h"

namespace viradav {

namespace {

// Written forms of the logical values (see the header).
constexpr uint8_t Port1Of(uint8_t logical) { return logical ^ 0xAA; }
constexpr uint8_t Port2Of(uint8_t logical) { return logical ^ 0x3A; }
constexpr uint8_t Port3Of(uint8_t logical) { return logical ^ 0x3A; }
// Single-socket accesses set bit 7 of the written port-2 value.
constexpr uint8_t Port2Single(uint8_t logical) { return Port2Of(logical) | 0x80; }
// Gang accesses force bit 2 of the logical port-3 value.
constexpr uint8_t Port3Gang(uint8_t logical) { return Port3Of(logical | 0x04); }

// Port 4: bit 0 = the card drives the data lines from its latch, bit 1 always set.
constexpr uint8_t VppDrive(uint8_t code) { return (code & 0xFC) | 0x03; }
constexpr uint8_t VppSense(uint8_t code) { return (code & 0xFC) | 0x02; }
// The controller sockets and EEPROM polling clear bits 2 and 3 of the code as well.
constexpr uint8_t VppHighDrive(uint8_t code) { return (code & 0xF0) | 0x03; }
constexpr uint8_t VppHighSense(uint8_t code) { return (code & 0xF0) | 0x02; }
constexpr uint8_t VppReadOnly = 0x02;  // no programming voltage, data lines inputs

// The card test: port 4 with the latch driven; the presence test's port 6 echo runs with
// raw port 2 at the switched-off value without bit 7 (the gang lines).
constexpr uint8_t VppLatch = 0x03;
constexpr uint8_t Port2GangLines = 0x3A;

// The single EEPROM's chip clear, raw port 3: OE raised to the programming voltage
// (logical 07), then CE low (logical 03), and back to the idle value.
constexpr uint8_t ClearOeHigh = 0x3D;
constexpr uint8_t ClearCeLow = 0x39;
constexpr uint8_t ClearIdle = 0x3F;

constexpr uint8_t ReverseNibble[16] = {0x0, 0x8, 0x4, 0xC, 0x2, 0xA, 0x6, 0xE,
                                       0x1, 0x9, 0x5, 0xD, 0x3, 0xB, 0x7, 0xF};

// 8751 socket: raw port 2 after power-up (bank of 0x0000-0x0FFF), and the port-1
// control bits beside A8-A11: 0x0D between accesses, 0x0C while data is read.
constexpr uint8_t Port2Bank0_8751 = 0x9A;
constexpr uint8_t Control8751Idle = 0x0D;
constexpr uint8_t Control8751Read = 0x0C;
// 8751 socket, raw port 3: bit 0 Vcc, bit 1 EA/Vpp (0: programming voltage), bit 2
// ALE/PROG (the pulse is low).
constexpr uint8_t Raw8751Vpp = 0x3D;    // EA/Vpp raised, ALE/PROG high
constexpr uint8_t Raw8751Pulse = 0x39;  // ALE/PROG low: the pulse
constexpr uint8_t Raw8751Idle = 0x3F;   // EA/Vpp back to logic high
constexpr uint8_t Raw8751Off = 0x3E;    // Vcc off, before the power-down
// Raw port 1 in the two lock-bit modes (P2.6, P2.7, P3.6, P3.7 set for lock bit 1, then
// lock bit 2).
constexpr uint8_t Lock1Mode8751 = 0xA5;
constexpr uint8_t Lock2Mode8751 = 0xA9;
// The 8751 settles for 500 ms after EA/Vpp changes.
constexpr uint32_t Settle8751Ms = 500;
// The programming voltage settles for 100 ms before the first pulse.
constexpr uint32_t VppSettleMs = 100;

}  // namespace

SplitBytes SplitAddress(uint32_t a, uint16_t addressMask, bool eeprom) {
  SplitBytes s;
  s.Low = static_cast<uint8_t>(a & 0xFF);
  s.Mid = static_cast<uint8_t>((a >> 8) & 0xFF & (addressMask & 0xFF));
  s.High = static_cast<uint8_t>((a >> 16) & 0xFF & (addressMask >> 8));
  // The EEPROM sockets wire A14 to port-1 bit 7; bit 6 is a control line there.
  if (eeprom && s.Mid > 0x3F) s.Mid = static_cast<uint8_t>((s.Mid & 0xBF) | 0x80);
  return s;
}

SplitBytes SplitAddress8751(uint32_t a) {
  SplitBytes s;
  s.Low = static_cast<uint8_t>(a & 0xFF);
  s.Mid = static_cast<uint8_t>(ReverseNibble[(a >> 8) & 0x0F] << 4);
  return s;
}

ModulePort::ModulePort(Ports& ports, PulseTimer& timer, const RunValues& run,
                       const TargetParams& params)
    : Ports_(ports), Timer_(timer), Run_(run), Params_(params) {}

void ModulePort::Write(uint8_t offset, uint8_t value) {
  // Cleared first: a sequence cut short at this very write is not switched off.
  SwitchedOff_ = false;
  if (!HookPowered_ && !InPowerDown_ && PowerHook) {
    HookPowered_ = true;
    PowerHook(true);
  }
  Ports_.Out(static_cast<uint16_t>(Base_ + offset), value);
  if (offset < CardPortCount) {
    Shadow_[offset] = value;
    Written_[offset] = true;
  }
}

uint8_t ModulePort::Read(uint8_t offset) {
  return Ports_.In(static_cast<uint16_t>(Base_ + offset));
}

bool ModulePort::LastWritten(uint8_t offset, uint8_t& value) const {
  if (offset >= CardPortCount || !Written_[offset]) return false;
  value = Shadow_[offset];
  return true;
}

uint8_t ModulePort::Code() const { return Params_.Port4Code; }

void ModulePort::Split(uint32_t a) {
  Split_ = SplitAddress(a, Params_.AddressMask,
                        Run_.MemoryKind == static_cast<uint8_t>(MemoryKind::Eeprom));
}

void ModulePort::WriteSingle(const ControlValues& g) {
  Write(PortAddressMid, Port1Of(Split_.Mid | g.Port1));
  Write(PortAddressHigh, Port2Single(Split_.High | g.Port2));
  Write(PortControl, Port3Of(g.Port3));
}

void ModulePort::WriteGangSelect(uint8_t port1, uint8_t port2) {
  Write(PortAddressMid, Port1Of(Split_.Mid | port1));
  Write(PortAddressHigh, Port2Of(Split_.High | port2));
}

void ModulePort::WriteGang(const ControlValues& g) {
  WriteGangSelect(g.Port1, g.Port2);
  Write(PortControl, Port3Gang(g.Port3));
}

void ModulePort::SocketLines(uint8_t c, uint8_t m) {
  Write(PortControl, Port3Gang(c));
  const bool pulseLevel = (c & 0x04) != 0;
  uint8_t lines;
  if (Params_.Quirks.PulseOnGangLine) {
    // The 2716 is programmed by a high pulse on its CE/PGM pin: the line is the pulse.
    lines = pulseLevel ? m : 0x00;
  } else {
    // Other devices: the line is the socket's chip select, active low.
    lines = pulseLevel ? 0xFF : static_cast<uint8_t>(~m);
  }
  Write(PortSockets, lines);
}

// --- Any adapter ---

void ModulePort::PowerDown() {
  SequenceStart();
  InPowerDown_ = true;
  Write(PortAddressLow, 0x00);
  Write(PortAddressMid, 0xAA);   // logical 0
  Write(PortAddressHigh, 0xBA);  // logical 0, bit 7 set
  Write(PortControl, 0x3A);      // logical 0
  Write(PortVpp, 0x03);          // no programming voltage; the card drives its latch
  Write(PortData, 0x00);
  Write(PortSockets, 0x00);
  SwitchedOff_ = true;
  InPowerDown_ = false;
  if (HookPowered_) {
    HookPowered_ = false;
    if (PowerHook) PowerHook(false);
  }
}

void ModulePort::SequenceStart() {
  if (SequenceStartHook) SequenceStartHook();
}

void ModulePort::EnsureSwitchedOff() {
  if (!SwitchedOff_) PowerDown();
}

void ModulePort::PowerUp(AdapterKind detected) {
  // The sequence of each adapter code; the 8-bit socket and the gang adapter share one.
  using Sequence = void (ModulePort::*)();
  constexpr std::array<Sequence, AdapterKindCount> ByCode = {
      &ModulePort::PowerUpBare,         // none
      &ModulePort::PowerUpEpromSocket,  // 8-bit EPROM socket
      &ModulePort::PowerUpEpromSocket,  // gang adapter
      &ModulePort::PowerUp8748,        &ModulePort::PowerUp8751,
  };
  const auto code = static_cast<size_t>(detected);
  (this->*(code < ByCode.size() ? ByCode[code] : &ModulePort::PowerUpBare))();
}

void ModulePort::PowerUpEpromSocket() {
  SequenceStart();
  Write(PortVpp, VppReadOnly);
  Delay(50);  // supply settles before the control lines leave the zero state
  Write(PortAddressMid, Port1Of(Params_.Idle.Port1));
  Write(PortAddressHigh, Port2Single(Params_.Idle.Port2));
  Write(PortControl, Port3Of(Params_.Idle.Port3));
  PowerUpClosing();
}

void ModulePort::PowerUp8748() {
  SequenceStart();
  Write(PortVpp, VppHighSense(Code()));
  Delay(50);
  Write(PortAddressMid, 0x00);
  Write(PortAddressHigh, 0xBA);
  Write(PortControl, 0x3F);
  Delay(1000);  // the controller's start-up
  Write(PortControl, 0x1F);
  Delay(100);
  PowerUpClosing();
}

void ModulePort::PowerUp8751() {
  SequenceStart();
  Write(PortVpp, VppHighSense(Code()));
  Delay(50);
  Write(PortAddressHigh, Port2Bank0_8751);
  Write(PortAddressMid, 0xA7);
  Write(PortControl, Raw8751Idle);
  Delay(1000);
  PowerUpClosing();
}

void ModulePort::PowerUpBare() {
  SequenceStart();
  PowerUpClosing();
}

void ModulePort::PowerUpClosing() {
  Write(PortAddressLow, 0x00);
  Write(PortData, 0xFF);
  Write(PortSockets, 0xFF);
  Delay(50);
}

void ModulePort::ProgrammingVoltageOn() {
  Write(PortVpp, VppSense(Code()));
  Delay(VppSettleMs);
}

void ModulePort::SecondPassVoltageOn() {
  Write(PortVpp, VppHighSense(Code()));
  Delay(VppSettleMs);
}

// --- Card test and adapter identification ---

void ModulePort::DriveLatch() { Write(PortVpp, VppLatch); }

uint8_t ModulePort::EchoData(uint8_t pattern) {
  Write(PortData, pattern);
  return Read(PortData);
}

void ModulePort::SelectGangLines() { Write(PortAddressHigh, Port2GangLines); }

uint8_t ModulePort::EchoSockets(uint8_t pattern) {
  Write(PortSockets, pattern);
  return Read(PortSockets);
}

void ModulePort::SenseAdapterCode() { Write(PortVpp, VppReadOnly); }

uint8_t ModulePort::ReadAdapterCode() { return Read(PortSockets); }

// --- 8-bit socket ---

uint8_t ModulePort::ReadByte(uint32_t a) {
  SequenceStart();
  Split(a);
  Write(PortVpp, VppReadOnly);
  Write(PortAddressLow, Split_.Low);
  Write(PortAddressMid, Port1Of(Split_.Mid | Params_.ReadSelect.Port1));
  Write(PortAddressHigh, Port2Single(Split_.High | Params_.ReadSelect.Port2));
  ShortWait();
  Write(PortControl, Port3Of(Params_.ReadPrepare));
  ShortWait();
  Write(PortControl, Port3Of(Params_.ReadStrobe));
  ShortWait();  // access time of the device before the data is sampled
  const uint8_t result = Read(PortData);
  WriteSingle(Params_.Idle);
  return result;
}

uint16_t ModulePort::ProgramByte(uint32_t a, uint8_t b) {
  SequenceStart();
  Write(PortData, b);
  Write(PortVpp, VppDrive(Code()));
  Split(a);
  Write(PortAddressLow, Split_.Low);
  WriteSingle(Params_.ProgramSetup);
  ShortWait();
  WriteSingle(Params_.ProgramPulse);
  PulseDelay(Params_.PulseWidth);
  WriteSingle(Params_.ProgramSetup);
  if (Params_.Quirks.SlowWrite) Delay(15);
  uint16_t polls = 0;
  if (Run_.MemoryKind == static_cast<uint8_t>(MemoryKind::Eeprom)) {
    // Data polling: with the card's drivers off, the EEPROM answers the complement of
    // bit 7 until its internal write is done, then the byte itself.
    Write(PortControl, Port3Of(Params_.ProgramSetup.Port3 & 0xFE));
    Write(PortVpp, VppHighSense(Code()));
    uint8_t r;
    do {
      ShortWait();
      ++polls;
      r = Read(PortData);
    } while (r != b && polls <= MaxPolls);
    Write(PortVpp, VppHighSense(Code()));
  }
  ShortWait();
  WriteSingle(Params_.ProgramHold);
  ShortWait();
  Write(PortVpp, VppSense(Code()));
  return polls;
}

uint8_t ModulePort::VerifyRead() {
  SequenceStart();
  Write(PortData, 0xFF);
  Write(PortVpp, VppSense(Code()));
  Write(PortAddressMid, Port1Of(Split_.Mid | Params_.VerifySelect.Port1));
  Write(PortAddressHigh, Port2Single(Split_.High | Params_.VerifySelect.Port2));
  ShortWait();
  Write(PortControl, Port3Of(Params_.VerifyPrepare));
  ShortWait();
  Write(PortControl, Port3Of(Params_.VerifyStrobe));
  ShortWait();
  const uint8_t result = Read(PortData);
  WriteSingle(Params_.ProgramHold);
  return result;
}

void ModulePort::ClearChip() {
  Write(PortData, 0x00);
  Write(PortVpp, VppLatch);
  Write(PortAddressLow, 0x00);
  Write(PortAddressMid, Port1Of(Params_.ProgramSetup.Port1));
  Write(PortAddressHigh, Port2Single(Params_.ProgramSetup.Port2));
  Write(PortControl, ClearOeHigh);
  ShortWait();
  Write(PortControl, ClearCeLow);
  ShortWait();
  Write(PortAddressMid, Port1Of(Params_.ProgramPulse.Port1));
  Write(PortAddressHigh, Port2Single(Params_.ProgramPulse.Port2));
  PulseDelay(Params_.PulseWidth);
  Write(PortAddressMid, Port1Of(Params_.ProgramSetup.Port1));
  Write(PortAddressHigh, Port2Single(Params_.ProgramSetup.Port2));
  ShortWait();
  Write(PortControl, ClearOeHigh);
  ShortWait();
  Write(PortControl, ClearIdle);
}

// --- Gang adapter ---

void ModulePort::GangProgram(uint32_t a, uint8_t b) {
  SequenceStart();
  Write(PortVpp, VppDrive(Code()));
  Split(a);
  // Sockets 1-4, then 5-8: each half gets its own pulse.
  for (const uint8_t m : {uint8_t{0x0F}, uint8_t{0xF0}}) {
    Write(PortData, b);
    ShortWait();
    Write(PortAddressLow, Split_.Low);
    WriteGangSelect(Params_.ProgramSetup.Port1, Params_.ProgramSetup.Port2);
    SocketLines(Params_.ProgramSetup.Port3, m);
    ShortWait();
    WriteGangSelect(Params_.ProgramPulse.Port1, Params_.ProgramPulse.Port2);
    SocketLines(Params_.ProgramPulse.Port3, m);
    PulseDelay(Params_.PulseWidth);
    WriteGangSelect(Params_.ProgramSetup.Port1, Params_.ProgramSetup.Port2);
    SocketLines(Params_.ProgramSetup.Port3, m);
    ShortWait();
  }
  WriteGangSelect(Params_.ProgramHold.Port1, Params_.ProgramHold.Port2);
  SocketLines(Params_.ProgramHold.Port3, 0xFF);
  ShortWait();
  Write(PortVpp, VppSense(Code()));
}

bool ModulePort::GangVerify(uint8_t b, const GangFlags& active, GangCounts& failCount) {
  SequenceStart();
  bool allMatched = true;
  Write(PortSockets, 0xFF);
  Write(PortData, 0xFF);
  Write(PortVpp, VppSense(Code()));
  WriteGangSelect(Params_.VerifySelect.Port1, Params_.VerifySelect.Port2);
  ShortWait();
  Write(PortControl, Port3Gang(Params_.VerifyPrepare));
  for (unsigned s = 1; s <= GangSocketCount; ++s) {
    if (active[s - 1]) {
      ShortWait();
      Write(PortSockets, GangSocketMask(s));
      ShortWait();
      Write(PortControl, Port3Gang(Params_.VerifyStrobe));
      ShortWait();
      if (Read(PortData) != b) {
        if (failCount[s - 1] < 0xFF) ++failCount[s - 1];
        allMatched = false;
      }
    }
    Write(PortControl, Port3Gang(Params_.VerifyPrepare));
    Write(PortSockets, 0xFF);
  }
  WriteGang(Params_.ProgramHold);
  return allMatched;
}

uint16_t ModulePort::GangPoll(uint8_t b, GangFlags& active) {
  if (Params_.Quirks.SlowWrite) Delay(15);
  // The write state with OE low and the card's drivers off; the socket line selects
  // the one socket that answers on the data lines.
  Write(PortControl, Port3Gang(Params_.ProgramSetup.Port3 & 0xFE));
  Write(PortVpp, VppHighSense(Code()));
  uint16_t slowest = 0;
  bool anyLeft = false;
  for (unsigned s = 1; s <= GangSocketCount; ++s) {
    if (!active[s - 1]) continue;
    Write(PortSockets, GangSocketMask(s));
    uint16_t polls = 0;
    uint8_t r;
    do {
      ShortWait();
      ++polls;
      r = Read(PortData);
    } while (r != b && polls <= MaxPolls);
    Write(PortSockets, 0xFF);
    if (r == b) {
      slowest = std::max(slowest, polls);
      anyLeft = true;
    } else {
      active[s - 1] = false;  // an empty socket, or a part that never finishes
    }
  }
  ShortWait();
  WriteGang(Params_.ProgramHold);
  ShortWait();
  Write(PortVpp, VppSense(Code()));
  return anyLeft ? slowest : static_cast<uint16_t>(MaxPolls + 1);
}

void ModulePort::GangCompare(uint32_t a, uint8_t e, GangFlags& active) {
  SequenceStart();
  Split(a);
  Write(PortSockets, 0xFF);
  Write(PortData, 0xFF);
  Write(PortVpp, VppReadOnly);
  Write(PortAddressLow, Split_.Low);
  WriteGangSelect(Params_.ReadSelect.Port1, Params_.ReadSelect.Port2);
  ShortWait();
  Write(PortControl, Port3Gang(Params_.ReadPrepare));
  ShortWait();
  for (unsigned s = 1; s <= GangSocketCount; ++s) {
    if (active[s - 1]) {
      Write(PortSockets, GangSocketMask(s));
      ShortWait();
      Write(PortControl, Port3Gang(Params_.ReadStrobe));
      ShortWait();
      if (Read(PortData) != e) active[s - 1] = false;
    }
    Write(PortControl, Port3Gang(Params_.ReadPrepare));
    Write(PortSockets, 0xFF);
  }
  WriteGang(Params_.Idle);
}

uint8_t ModulePort::GangReadSocket1(uint32_t a) {
  SequenceStart();
  Split(a);
  Write(PortSockets, 0xFF);
  Write(PortData, 0xFF);
  Write(PortVpp, VppReadOnly);
  Write(PortAddressLow, Split_.Low);
  WriteGangSelect(Params_.ReadSelect.Port1, Params_.ReadSelect.Port2);
  ShortWait();
  Write(PortControl, Port3Gang(Params_.ReadPrepare));
  ShortWait();
  Write(PortSockets, GangSocketMask(1));
  ShortWait();
  Write(PortControl, Port3Gang(Params_.ReadStrobe));
  ShortWait();
  const uint8_t result = Read(PortData);
  ShortWait();
  Write(PortControl, Port3Gang(Params_.ReadPrepare));
  ShortWait();
  Write(PortSockets, 0xFF);
  WriteGang(Params_.Idle);
  return result;
}

// --- 8748 socket ---

void ModulePort::AddressSetup8748(uint32_t a) {
  Write(PortControl, 0x1F);
  Write(PortAddressMid, 0x00);
  ShortWait();
  Split(a);
  // The 8748 takes A8-A10 on port 0 and the low address byte on its data bus.
  Write(PortAddressLow, Split_.Mid);
  Write(PortData, Split_.Low);
  Write(PortVpp, VppHighDrive(Code()));
}

uint8_t ModulePort::ReadByte8748(uint32_t a) {
  SequenceStart();
  AddressSetup8748(a);
  ShortWait();
  Write(PortAddressMid, 0x05);
  ShortWait();
  Write(PortData, 0xFF);
  Write(PortVpp, VppHighSense(Code()));  // release the bus for the controller's answer
  ShortWait();
  const uint8_t result = Read(PortData);
  ShortWait();
  Write(PortAddressMid, 0x00);
  ShortWait();
  return result;
}

uint8_t ModulePort::ProgramByte8748(uint32_t a, uint8_t b) {
  SequenceStart();
  AddressSetup8748(a);
  ShortWait();
  Write(PortAddressMid, 0x06);
  ShortWait();
  Write(PortData, b);
  ShortWait();
  Write(PortControl, 0x0F);
  ShortWait();
  ShortWait();
  Write(PortAddressMid, 0x04);
  Write(PortControl, 0x07);
  PulseDelay(Params_.PulseWidth);
  Write(PortControl, 0x0F);
  Write(PortAddressMid, 0x06);
  ShortWait();
  Write(PortControl, 0x1F);
  Delay(1);
  Write(PortVpp, VppHighSense(Code()));
  ShortWait();
  Write(PortAddressMid, 0x05);
  ShortWait();
  const uint8_t result = Read(PortData);
  ShortWait();
  Write(PortAddressMid, 0x00);
  ShortWait();
  return result;
}

// --- 8751 socket ---

void ModulePort::Port2By8751Range(uint32_t a) {
  // Raw port 2 carries A12 and A13.
  if (a >= 0x1000 && a <= 0x1FFF) {
    Write(PortAddressHigh, 0x1B);
  } else if (a >= 0x2000 && a <= 0x2FFF) {
    Write(PortAddressHigh, 0x18);
  } else if (a >= 0x3000 && a <= 0x3FFF) {
    Write(PortAddressHigh, 0x19);
  } else if (a < 0x1000) {
    // Below 0x1000 port 2 must still hold its power-up value. Operations walk upwards
    // from a power-up, so it normally does and nothing is written; the shadow catches
    // a caller that comes back down, which would otherwise reach the wrong bank.
    uint8_t held = 0;
    if (!LastWritten(PortAddressHigh, held) || held != Port2Bank0_8751) {
      Write(PortAddressHigh, Port2Bank0_8751);
    }
  }
}

uint8_t ModulePort::ReadByte8751(uint32_t a) {
  SequenceStart();
  Split_ = SplitAddress8751(a);
  Write(PortVpp, VppHighSense(Code()));
  Write(PortControl, Raw8751Idle);
  Write(PortAddressLow, Split_.Low);
  Write(PortAddressMid, Port1Of(Split_.Mid | Control8751Idle));
  ShortWait();
  Port2By8751Range(a);
  Write(PortAddressMid, Port1Of(Split_.Mid | Control8751Read));
  ShortWait();
  const uint8_t result = Read(PortData);
  Write(PortAddressMid, Port1Of(Split_.Mid | Control8751Idle));
  ShortWait();
  return result;
}

void ModulePort::ProgramByte8751(uint32_t a, uint8_t b) {
  SequenceStart();
  // An erased cell already holds the value: a pulse would only cost time.
  if (b == Run_.FillByte) return;
  Split_ = SplitAddress8751(a);
  Write(PortData, b);
  Write(PortVpp, VppHighDrive(Code()));
  Write(PortAddressLow, Split_.Low);
  Write(PortAddressMid, Port1Of(Split_.Mid | Control8751Idle));
  Port2By8751Range(a);
  ShortWait();
  Write(PortControl, Raw8751Vpp);
  ShortWait();
  if (Params_.Algorithm == static_cast<uint8_t>(AlgorithmId::IntelQuick)) {
    for (int pulse = 0; pulse < Quick8751Pulses; ++pulse) {
      Write(PortControl, Raw8751Pulse);
      PulseDelay(1);
      Write(PortControl, Raw8751Vpp);
      ShortWait();
    }
  } else {
    Write(PortControl, Raw8751Pulse);
    PulseDelay(500);  // the 8751's standard 50 ms pulse
    Write(PortControl, Raw8751Vpp);
  }
  ShortWait();
}

void ModulePort::EnterProgramMode8751() {
  Write(PortControl, Raw8751Vpp);
  Delay(Settle8751Ms);
}

void ModulePort::LeaveProgramMode8751() {
  Write(PortControl, Raw8751Idle);
  Delay(Settle8751Ms);
}

void ModulePort::LockPulses8751() {
  for (unsigned pulse = 0; pulse < Params_.MaxPulses; ++pulse) {
    Write(PortControl, Raw8751Pulse);
    PulseDelay(Params_.PulseWidth);
    Write(PortControl, Raw8751Vpp);
    PulseDelay(1);
  }
}

void ModulePort::SetLockBits8751() {
  Write(PortAddressMid, Lock1Mode8751);
  PulseDelay(1);
  Write(PortControl, Raw8751Vpp);
  PulseDelay(15);
  LockPulses8751();
  Write(PortAddressMid, Lock2Mode8751);
  PulseDelay(2);
  LockPulses8751();
  Write(PortControl, Raw8751Idle);
  PulseDelay(500);
  Write(PortControl, Raw8751Off);
  PulseDelay(50);
}

}  // namespace viradav
