// The adapters' parts of the device operations, each over its own port sequences.
#include "programmer/socket_adapter.h"

#include <algorithm>

#include "core/run_values.h"

namespace viradav {

namespace {

// The device settles unpowered after programming before it is read back; the 8751
// needs longer.
constexpr uint32_t SettleBeforeVerifyMs = 300;
constexpr uint32_t Settle8751ExtraMs = 700;
// An erased EEPROM reads 0x00 up to some address and this from there on.
constexpr uint8_t EepromErasedHigh = 0xFF;

}  // namespace

// --- Any adapter ---

bool SocketAdapter::Blank(uint8_t b) const { return b == Run_.FillByte; }

bool SocketAdapter::Eeprom() const {
  return Run_.MemoryKind == static_cast<uint8_t>(MemoryKind::Eeprom);
}

void SocketAdapter::SettleBeforeVerify() { Port_.Delay(SettleBeforeVerifyMs); }

BlankRule SocketAdapter::BlankRuleOf(const DeviceEntry&) const { return BlankRule::PerByte; }

bool SocketAdapter::BlankAt(uint32_t a, const DeviceEntry&, uint8_t& expected) {
  return ReadByte(a) == expected;
}

void SocketAdapter::AdaptivePulse(uint32_t a, uint8_t b, PulseState& s) {
  s.Polls = SinglePulse(a, b);
}

void SocketAdapter::ClosingPulse(uint32_t a, uint8_t b, PulseState& s) {
  s.Polls = SinglePulse(a, b);
}

bool SocketAdapter::ProgramQuickItself(uint32_t, uint8_t) { return false; }

// --- No adapter ---

uint8_t NoSocketAdapter::ReadByte(uint32_t) { return Run_.FillByte; }

bool NoSocketAdapter::BlankAt(uint32_t, const DeviceEntry&, uint8_t&) { return false; }

uint8_t NoSocketAdapter::CompareAt(uint32_t, uint8_t expected) {
  return static_cast<uint8_t>(~expected);  // nothing was read: it cannot have matched
}

// --- 8-bit socket ---

bool EpromSocketAdapter::BlankAt(uint32_t a, const DeviceEntry& device, uint8_t& expected) {
  uint8_t r = Port_.ReadByte(a);
  // From the first byte that is not 0x00 on, an erased EEPROM reads 0xFF; the byte is
  // read again so that one bad sample does not count.
  if (device.Kind == MemoryKind::Eeprom && r != expected) {
    expected = EepromErasedHigh;
    r = Port_.ReadByte(a);
  }
  return r == expected;
}

uint16_t EpromSocketAdapter::SinglePulse(uint32_t a, uint8_t b) {
  // An EEPROM is written in full: its erased value is a byte like any other there.
  if (Blank(b) && !Eeprom()) return 0;
  return Port_.ProgramByte(a, b);
}

void EpromSocketAdapter::AdaptivePulse(uint32_t a, uint8_t b, PulseState& s) {
  s.Polls = Port_.ProgramByte(a, b);
  s.ReadBack = Port_.VerifyRead();
}

void EpromSocketAdapter::ClosingPulse(uint32_t a, uint8_t b, PulseState& s) {
  AdaptivePulse(a, b, s);
}

// --- Gang adapter ---

BlankRule GangSocketAdapter::BlankRuleOf(const DeviceEntry& device) const {
  return device.Kind == MemoryKind::Eeprom ? BlankRule::Unreadable : BlankRule::PerSocket;
}

bool GangSocketAdapter::BlankAt(uint32_t a, const DeviceEntry& device, uint8_t& expected) {
  if (BlankRuleOf(device) == BlankRule::Unreadable) return false;
  Port_.GangCompare(a, expected, Active_);
  return SocketsLeft();
}

uint8_t GangSocketAdapter::CompareAt(uint32_t a, uint8_t expected) {
  // Sockets that differ drop out; the socket status tells which.
  Port_.GangCompare(a, expected, Active_);
  return expected;
}

bool GangSocketAdapter::SocketsLeft() const {
  return std::any_of(Active_.begin(), Active_.end(), [](bool active) { return active; });
}

uint16_t GangSocketAdapter::SinglePulse(uint32_t a, uint8_t b) {
  if (Eeprom()) {
    // Written in full, as on the 8-bit socket, and each socket's write cycle is waited
    // for: a part still busy ignores the next byte.
    Port_.GangProgram(a, b);
    return Port_.GangPoll(b, Active_);
  }
  if (!Blank(b)) Port_.GangProgram(a, b);
  return 0;
}

void GangSocketAdapter::AdaptivePulse(uint32_t a, uint8_t b, PulseState& s) {
  Port_.GangProgram(a, b);  // all eight sockets, active or not
  const bool allMatched = Port_.GangVerify(b, Active_, FailCount_);
  const int limit = int{Params_.MaxPulses} - 1;
  int maxFail = 0;
  bool anyLeft = false;
  if (allMatched || s.PulseCount >= limit) {
    for (unsigned i = 0; i < GangSocketCount; ++i) {
      if (FailCount_[i] < limit) {
        maxFail = std::max(maxFail, int{FailCount_[i]});
        anyLeft = true;
      } else {
        Active_[i] = false;
      }
    }
  }
  if (!anyLeft) {
    s.ReadBack = static_cast<uint8_t>(~s.ReadBack);
  } else {
    s.PulseCount = static_cast<uint16_t>(maxFail > 0 ? maxFail - 1 : 0);  // the caller adds 1
  }
}

void GangSocketAdapter::ClosingPulse(uint32_t a, uint8_t b, PulseState&) {
  Port_.GangProgram(a, b);
  Port_.GangVerify(b, Active_, FailCount_);
}

// --- 8748 socket ---

uint16_t Socket8748Adapter::SinglePulse(uint32_t a, uint8_t b) {
  if (!Blank(b)) Port_.ProgramByte8748(a, b);
  return 0;
}

// --- 8751 socket ---

void Socket8751Adapter::SettleBeforeVerify() {
  SocketAdapter::SettleBeforeVerify();
  Port_.Delay(Settle8751ExtraMs);
}

uint16_t Socket8751Adapter::SinglePulse(uint32_t a, uint8_t b) {
  if (!Blank(b)) Port_.ProgramByte8751(a, b);
  return 0;
}

bool Socket8751Adapter::ProgramQuickItself(uint32_t a, uint8_t b) {
  Port_.ProgramByte8751(a, b);  // skips an erased byte itself
  return true;
}

bool Socket8751Adapter::SetLockBits() {
  Port_.SetLockBits8751();
  return true;
}

// --- The set ---

SocketAdapters::SocketAdapters(ModulePort& port, const RunValues& run, const TargetParams& params,
                               GangFlags& active, GangCounts& failCount)
    : None_(port, run),
      Eprom_(port, run),
      Gang_(port, run, params, active, failCount),
      Socket8748_(port, run),
      Socket8751_(port, run) {}

SocketAdapter& SocketAdapters::For(AdapterKind kind) {
  switch (kind) {
    case AdapterKind::None:
      return None_;
    case AdapterKind::EpromSocket:
      return Eprom_;
    case AdapterKind::GangAdapter:
      return Gang_;
    case AdapterKind::Socket8748:
      return Socket8748_;
    case AdapterKind::Socket8751:
      return Socket8751_;
  }
  return None_;  // a value outside the enumeration
}

}  // namespace viradav
