// The socket adapters as objects: the 8-bit EPROM socket, the eight-socket gang adapter,
// the 8748 socket, the 8751 socket, and "no adapter" for a card without a known one.
// Each carries out its adapter's part of the device operations over the port protocol:
// power-up, reading a byte, the blank test's rule, the verify's compare, the programming
// pulses and the gang sockets' bookkeeping. The adapter is chosen once, from the
// detected adapter kind (SocketAdapters::For, the only place that asks which kind it
// is), and the operations call it without asking again.
//
// Owns no state of its own: it works on the port layer, reads the run's FillByte and
// MemoryKind and the TargetParams' MaxPulses, and keeps the gang sockets' SocketActive
// and SocketFailCount of their owner (index s - 1 for socket s). Never shows a message
// and never waits for the user; the operations do (DeviceOps, Programming).
// Pre for every call but Fitted and the capability queries: the TargetParams hold a
// loaded target, and the socket is powered (PowerUp) where a byte is read or written.
#pragma once

#include <cstdint>

#include "programmer/catalogue.h"
#include "programmer/module_port.h"

namespace viradav {

struct RunValues;

// How the blank test judges a device on an adapter.
enum class BlankRule : uint8_t {
  PerByte,     // every byte is read; the ones that are not blank are counted (error 29)
  PerSocket,   // gang sockets that are not blank drop out; blank when all eight stayed
  Unreadable,  // nothing can be read (an EEPROM on the gang adapter): the user decides
};

// One byte of an adaptive programming algorithm.
struct PulseState {
  uint16_t PulseCount = 0;  // pulses given so far
  uint8_t ReadBack = 0;     // the byte read back after the last pulse
  uint16_t Polls = 0;       // EEPROM data polls of the last pulse
};

class SocketAdapter {
 public:
  virtual ~SocketAdapter() = default;

  virtual AdapterKind Kind() const = 0;
  // False only for "no adapter": nothing answers there, no byte read may count.
  virtual bool Fitted() const { return true; }
  // True for the gang adapter: its results are told per socket (the socket status)
  // instead of as counts, and a read takes socket 1 only.
  virtual bool PerSocket() const { return false; }
  // True where the adaptive algorithms can read back between pulses, and where the AMD
  // second pass is given: the 8-bit socket and the gang adapter.
  virtual bool ReadsBetweenPulses() const { return false; }

  // --- Power ---
  // The adapter's power-up sequence, from the switched-off state.
  virtual void PowerUp() = 0;
  // Around the programming pass, with the programming voltage on; LeaveProgramMode also
  // before a verify pass stops on a buffer error. Nothing for the adapters without a
  // programming mode of their own (the 8751 socket raises EA/Vpp).
  virtual void EnterProgramMode() {}
  virtual void LeaveProgramMode() {}
  // The pause between programming (socket off) and the verify's power-up: 300 ms, the
  // 8751 700 ms more.
  virtual void SettleBeforeVerify();

  // --- Reading ---
  // One byte for the read pass (the gang adapter: socket 1).
  virtual uint8_t ReadByte(uint32_t a) = 0;
  // The blank rule of device on this adapter.
  virtual BlankRule BlankRuleOf(const DeviceEntry& device) const;
  // The blank test at address a against expected. PerByte: true when the byte is blank
  // (on the 8-bit socket an EEPROM's bytes read 0x00 up to some address and 0xFF from
  // there, so at the first byte that differs expected becomes 0xFF and the byte is read
  // again). PerSocket: the sockets that differ drop out; true while some socket is left.
  // Unreadable: reads nothing, false.
  virtual bool BlankAt(uint32_t a, const DeviceEntry& device, uint8_t& expected);
  // The verify at address a: the byte read. The gang adapter compares every active
  // socket with expected (those that differ drop out) and answers expected.
  virtual uint8_t CompareAt(uint32_t a, uint8_t expected) = 0;
  // After BlankAt or CompareAt: false once the gang adapter has no socket left.
  virtual bool SocketsLeft() const { return true; }

  // --- Programming (pulses of the TargetParams' PulseWidth) ---
  // One pulse without a read back (Standard, EEPROM, the AMD second pass). Bytes equal
  // to the FillByte are skipped, except that an EEPROM is written in full. Returns the
  // EEPROM's data polls (0 for an EPROM; MaxPolls + 1 when the byte never came back).
  virtual uint16_t SinglePulse(uint32_t a, uint8_t b) = 0;
  // One pulse of the adaptive loop and its read back into s.ReadBack. The gang adapter
  // keeps its sockets' books here (see GangSocketAdapter). Called only where
  // ReadsBetweenPulses; elsewhere it gives one single pulse and reads nothing back.
  virtual void AdaptivePulse(uint32_t a, uint8_t b, PulseState& s);
  // The closing overprogram pulse and its read back (the gang adapter counts its
  // sockets' failures, nothing more). Only where ReadsBetweenPulses, as above.
  virtual void ClosingPulse(uint32_t a, uint8_t b, PulseState& s);
  // Intel Quick on an adapter that carries it as a fixed sequence of its own (the 8751
  // socket: 25 pulses, no reads between them): programs b and returns true. False,
  // nothing written, elsewhere.
  virtual bool ProgramQuickItself(uint32_t a, uint8_t b);

  // --- Lock bits ---
  // True for the adapter that can set a device's read-protection bits (the 8751 socket).
  virtual bool SetsLockBits() const { return false; }
  // On the powered socket: sets both lock bits; the socket is ready for PowerDown.
  // False, nothing written, where SetsLockBits is false.
  virtual bool SetLockBits() { return false; }

 protected:
  SocketAdapter(ModulePort& port, const RunValues& run) : Port_(port), Run_(run) {}
  bool Blank(uint8_t b) const;  // b is the FillByte, the device's erased value
  bool Eeprom() const;          // the run's MemoryKind

  ModulePort& Port_;
  const RunValues& Run_;
};

class NoSocketAdapter final : public SocketAdapter {
 public:
  NoSocketAdapter(ModulePort& port, const RunValues& run) : SocketAdapter(port, run) {}
  AdapterKind Kind() const override { return AdapterKind::None; }
  bool Fitted() const override { return false; }
  void PowerUp() override { Port_.PowerUpBare(); }
  uint8_t ReadByte(uint32_t a) override;                                            // the FillByte
  bool BlankAt(uint32_t a, const DeviceEntry& device, uint8_t& expected) override;  // false
  uint8_t CompareAt(uint32_t a, uint8_t expected) override;       // ~expected: no match
  uint16_t SinglePulse(uint32_t, uint8_t) override { return 0; }  // nothing to pulse
};

class EpromSocketAdapter final : public SocketAdapter {
 public:
  EpromSocketAdapter(ModulePort& port, const RunValues& run) : SocketAdapter(port, run) {}
  AdapterKind Kind() const override { return AdapterKind::EpromSocket; }
  bool ReadsBetweenPulses() const override { return true; }
  void PowerUp() override { Port_.PowerUpEpromSocket(); }
  uint8_t ReadByte(uint32_t a) override { return Port_.ReadByte(a); }
  bool BlankAt(uint32_t a, const DeviceEntry& device, uint8_t& expected) override;
  uint8_t CompareAt(uint32_t a, uint8_t) override { return Port_.ReadByte(a); }
  uint16_t SinglePulse(uint32_t a, uint8_t b) override;
  void AdaptivePulse(uint32_t a, uint8_t b, PulseState& s) override;
  void ClosingPulse(uint32_t a, uint8_t b, PulseState& s) override;
};

// Eight sockets wired in parallel but for one line each. Every pulse goes to all eight;
// the reads, compares and data polls take the active sockets one by one, and a socket
// that fails drops out of SocketActive for the rest of the operation.
class GangSocketAdapter final : public SocketAdapter {
 public:
  GangSocketAdapter(ModulePort& port, const RunValues& run, const TargetParams& params,
                    GangFlags& active, GangCounts& failCount)
      : SocketAdapter(port, run), Params_(params), Active_(active), FailCount_(failCount) {}
  AdapterKind Kind() const override { return AdapterKind::GangAdapter; }
  bool PerSocket() const override { return true; }
  bool ReadsBetweenPulses() const override { return true; }
  void PowerUp() override { Port_.PowerUpEpromSocket(); }
  uint8_t ReadByte(uint32_t a) override { return Port_.GangReadSocket1(a); }
  // An EEPROM's two erased values cannot be told apart per socket: Unreadable.
  BlankRule BlankRuleOf(const DeviceEntry& device) const override;
  bool BlankAt(uint32_t a, const DeviceEntry& device, uint8_t& expected) override;
  uint8_t CompareAt(uint32_t a, uint8_t expected) override;
  bool SocketsLeft() const override;
  // An EEPROM is written in full and each socket's write cycle waited for (a socket that
  // never answers drops out); an EPROM's blank bytes are skipped.
  uint16_t SinglePulse(uint32_t a, uint8_t b) override;
  // The pulse, the verify of the active sockets, and the books: the loop goes on while
  // some active socket fails and the pulse limit is not near. Once all active sockets
  // matched, or at the last pulse, every socket that failed MaxPulses - 1 times or more
  // is dropped (also when it matched at last: it is not trusted), and s.PulseCount is
  // set so that the closing pulse is sized by the slowest socket left (the caller adds
  // 1). When no socket is left, s.ReadBack is made to differ from b: the caller sees a
  // mismatch, and so error 33.
  void AdaptivePulse(uint32_t a, uint8_t b, PulseState& s) override;
  void ClosingPulse(uint32_t a, uint8_t b, PulseState& s) override;

 private:
  const TargetParams& Params_;
  GangFlags& Active_;
  GangCounts& FailCount_;
};

class Socket8748Adapter final : public SocketAdapter {
 public:
  Socket8748Adapter(ModulePort& port, const RunValues& run) : SocketAdapter(port, run) {}
  AdapterKind Kind() const override { return AdapterKind::Socket8748; }
  void PowerUp() override { Port_.PowerUp8748(); }
  uint8_t ReadByte(uint32_t a) override { return Port_.ReadByte8748(a); }
  uint8_t CompareAt(uint32_t a, uint8_t) override { return Port_.ReadByte8748(a); }
  uint16_t SinglePulse(uint32_t a, uint8_t b) override;
};

class Socket8751Adapter final : public SocketAdapter {
 public:
  Socket8751Adapter(ModulePort& port, const RunValues& run) : SocketAdapter(port, run) {}
  AdapterKind Kind() const override { return AdapterKind::Socket8751; }
  void PowerUp() override { Port_.PowerUp8751(); }
  void EnterProgramMode() override { Port_.EnterProgramMode8751(); }
  void LeaveProgramMode() override { Port_.LeaveProgramMode8751(); }
  void SettleBeforeVerify() override;
  uint8_t ReadByte(uint32_t a) override { return Port_.ReadByte8751(a); }
  uint8_t CompareAt(uint32_t a, uint8_t) override { return Port_.ReadByte8751(a); }
  uint16_t SinglePulse(uint32_t a, uint8_t b) override;
  bool ProgramQuickItself(uint32_t a, uint8_t b) override;
  bool SetsLockBits() const override { return true; }
  bool SetLockBits() override;
};

// One object of each adapter over the same port layer and gang books.
class SocketAdapters {
 public:
  SocketAdapters(ModulePort& port, const RunValues& run, const TargetParams& params,
                 GangFlags& active, GangCounts& failCount);
  SocketAdapters(const SocketAdapters&) = delete;
  SocketAdapters& operator=(const SocketAdapters&) = delete;

  // The adapter of a detected kind; "no adapter" for None and for a value outside the
  // enumeration.
  SocketAdapter& For(AdapterKind kind);

 private:
  NoSocketAdapter None_;
  EpromSocketAdapter Eprom_;
  GangSocketAdapter Gang_;
  Socket8748Adapter Socket8748_;
  Socket8751Adapter Socket8751_;
};

}  // namespace viradav
