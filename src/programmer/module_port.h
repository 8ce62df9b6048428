// The interface card's register protocol ("RE-Vader", eight ports from a base
// address): the elementary steps of every device operation, write for write and wait
// for wait: switching the socket off and on, reading, programming and verifying one
// byte on the 8-bit socket, the same for the eight-socket gang adapter, the fixed
// sequences of the 8748 and 8751 sockets, and the steps of the card test, the adapter
// identification, the EEPROM clear and the 8751's lock bits. Every port number and
// every register encoding of the program is here; the socket adapters
// (socket_adapter.h) and the operations above them only call these steps.
// Owns the card's base address, the split bytes of the last address and a shadow copy
// of every port latch (the card's ports are write-only except ports 5 and 6). Reads
// the TargetParams (working copy, PulseWidth may change between calls) and the run's
// MemoryKind, DeviceIndex and FillByte; the gang sockets' flags and counts belong to
// the caller. Never detects faults (the card gives no status besides the data read
// back), never shows a message, never decides: callers do (detection, operations).
//
// Port values: the catalogue's control values are logical; port 1 is written as
// logical XOR 0xAA, ports 2 and 3 as logical XOR 0x3A, port 2 with bit 7 set in
// single-socket accesses. "Raw" below means written exactly as given.
// On DOS the sequences masked interrupts around their first writes; a Linux process
// cannot and need not, since the waits are minimum waits on a monotonic clock.
// Pre for every sequence but PowerDown: the TargetParams hold a loaded target.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "platform/interfaces/ports.h"
#include "programmer/catalogue.h"
#include "programmer/pulse_timer.h"

namespace viradav {

struct RunValues;

// Port offsets from the card's base.
constexpr uint8_t PortAddressLow = 0;   // A0-A7; the 8748's A8-A10
constexpr uint8_t PortAddressMid = 1;   // A8-A15 | port-1 control bits, XOR 0xAA
constexpr uint8_t PortAddressHigh = 2;  // A16-A23 | port-2 control bits, XOR 0x3A
constexpr uint8_t PortControl = 3;      // port-3 control value, XOR 0x3A
constexpr uint8_t PortVpp = 4;          // bit 0 drive data, bit 1 always, bits 2-7 VppCode
constexpr uint8_t PortData = 5;         // data latch (write), data lines (read)
constexpr uint8_t PortSockets = 6;      // gang socket lines (write), adapter code (read)
constexpr uint8_t CardPortCount = 8;

constexpr uint8_t GangSocketCount = 8;
// Per gang socket, index s - 1 for socket s.
using GangFlags = std::array<bool, GangSocketCount>;
using GangCounts = std::array<uint8_t, GangSocketCount>;

// Active-low line that selects gang socket s (1..8) for reading: 0xFE .. 0x7F.
constexpr uint8_t GangSocketMask(unsigned s) { return static_cast<uint8_t>(~(1u << (s - 1))); }

// The port-4 code of a mode's VppCode: its voltage bits with bit 0 (drive the data lines)
// cleared and bit 1 (set in every write) set.
constexpr uint8_t Port4CodeOf(uint8_t vppCode) {
  return static_cast<uint8_t>((vppCode & 0xFC) | 0x02);
}

// A device address split into the three bytes the ports take.
struct SplitBytes {
  uint8_t Low = 0;
  uint8_t Mid = 0;
  uint8_t High = 0;
};

// EPROM, EEPROM and 8748 sockets: A0-A7, A8-A15 and A16-A23 masked by the two bytes of
// addressMask. An EEPROM's A14 is driven on port-1 bit 7 instead of bit 6.
SplitBytes SplitAddress(uint32_t a, uint16_t addressMask, bool eeprom);
// 8751 socket: A0-A7, and A8..A11 bit-reversed into bits 7..4 of Mid (A8 on bit 7).
// A12 and A13 go to port 2 by address range; High stays 0.
SplitBytes SplitAddress8751(uint32_t a);

class ModulePort {
 public:
  // Base until SetBase; StartupDetection hands over the run's IoBase.
  static constexpr uint16_t DefaultBase = 0x300;
  // Data polls after which an EEPROM write is given up (ProgramByte returns 10001).
  static constexpr uint16_t MaxPolls = 10000;
  // The 8751's Intel Quick: fixed pulses per byte, without reads between them.
  static constexpr uint16_t Quick8751Pulses = 25;

  ModulePort(Ports& ports, PulseTimer& timer, const RunValues& run, const TargetParams& params);
  ModulePort(const ModulePort&) = delete;
  ModulePort& operator=(const ModulePort&) = delete;

  // The base address every access goes to (base + offset).
  void SetBase(uint16_t base) { Base_ = base; }
  uint16_t Base() const { return Base_; }
  // The target parameters every sequence reads.
  const TargetParams& Params() const { return Params_; }

  // Raw access, for tests and tools that drive the card by hand.
  void Write(uint8_t offset, uint8_t value);
  uint8_t Read(uint8_t offset);
  // The value last written to a port; false (value untouched) if none was written yet.
  bool LastWritten(uint8_t offset, uint8_t& value) const;
  // The waits, through the pulse timer (so a trace sees them in order).
  void ShortWait() { Timer_.ShortWait(); }
  void PulseDelay(uint32_t n) { Timer_.PulseDelay(n); }
  void Delay(uint32_t ms) { Timer_.Delay(ms); }
  PulseTimer& Timer() { return Timer_; }
  // Split bytes of the last SplitAddress / SplitAddress8751 of a sequence.
  SplitBytes LastSplit() const { return Split_; }

  // --- Any adapter ---
  // The switched-off state in which devices are inserted and removed.
  void PowerDown();
  // True while nothing was written since the last complete PowerDown (also before the
  // first write: the program has powered nothing yet).
  bool SwitchedOff() const { return SwitchedOff_; }
  // PowerDown unless SwitchedOff(): the way out between two sequences.
  void EnsureSwitchedOff();
  // Called before each of the sequences below begins (the power-up and power-down and
  // the byte sequences; not the raw accesses, nor the steps a command takes between
  // them: the voltage, the card test, the EEPROM clear, the 8751's program mode and lock
  // bits): the previous one has run to its end, so the socket is in a state the
  // switch-off sequence is made for (never in the middle of a pulse). The host ends a
  // run that a signal cut short here.
  std::function<void()> SequenceStartHook;
  // Told true at the first write after a switch-off (the socket may be powered from
  // then on) and false when PowerDown has switched it off again; the host raises its
  // scheduling for that time.
  std::function<void(bool powered)> PowerHook;
  // Powers the socket of the detected adapter up (AdapterKind::None: only the common
  // closing writes). The socket adapters call their own sequence below.
  void PowerUp(AdapterKind detected);
  // The power-up sequences, each with the common closing writes: the 8-bit socket's
  // (the gang adapter's too), the 8748 socket's, the 8751 socket's, and the closing
  // writes alone.
  void PowerUpEpromSocket();
  void PowerUp8748();
  void PowerUp8751();
  void PowerUpBare();
  // Programming voltage on (port 4 with the code, data lines inputs), then 100 ms. The
  // AMD second pass raises it with bits 2 and 3 of the code cleared. Raw steps, as the
  // ones below that say so: no SequenceStartHook.
  void ProgrammingVoltageOn();
  void SecondPassVoltageOn();

  // --- Card test and adapter identification (raw steps) ---
  // Port 4 with bit 0 set: port 5 then reads back the card's own latch.
  void DriveLatch();
  // Writes pattern to port 5 and returns what port 5 reads back.
  uint8_t EchoData(uint8_t pattern);
  // Raw port 2 at the switched-off value without bit 7, before port 6 is echoed.
  void SelectGangLines();
  // Writes pattern to port 6 and returns what port 6 reads back.
  uint8_t EchoSockets(uint8_t pattern);
  // Port 4 at 0x02, the state in which port 6 gives the adapter's code.
  void SenseAdapterCode();
  uint8_t ReadAdapterCode();

  // --- 8-bit socket (EPROM and EEPROM) ---
  uint8_t ReadByte(uint32_t a);
  // One programming pulse of PulseWidth; for an EEPROM with data polling. Returns the
  // number of polls (0 for an EPROM; MaxPolls + 1 when the byte never came back).
  uint16_t ProgramByte(uint32_t a, uint8_t b);
  // Reads back between pulses at the address of the last ProgramByte.
  uint8_t VerifyRead();
  // Chip clear of a single EEPROM on the powered socket (raw steps): data lines at
  // 0x00, OE raised to the programming voltage, one write strobe of PulseWidth.
  void ClearChip();

  // --- Gang adapter ---
  // One pulse of PulseWidth on all eight sockets, sockets 1-4 then 5-8.
  void GangProgram(uint32_t a, uint8_t b);
  // After GangProgram at the same address: reads each active socket, counts a failure
  // for every one that does not hold b. True when all active sockets matched.
  bool GangVerify(uint8_t b, const GangFlags& active, GangCounts& failCount);
  // EEPROMs, after GangProgram at the same address: waits for the write cycle of every
  // active socket as ProgramByte does on the 8-bit socket (the 2816's 15 ms, then data
  // polling, at most MaxPolls + 1 polls), one socket at a time. A socket that never
  // gives b back drops out. Returns the polls of the slowest socket that answered;
  // MaxPolls + 1 when no socket is left.
  uint16_t GangPoll(uint8_t b, GangFlags& active);
  // Blank test and verify: an active socket that does not read e drops out.
  void GangCompare(uint32_t a, uint8_t e, GangFlags& active);
  uint8_t GangReadSocket1(uint32_t a);

  // --- 8748 socket ---
  uint8_t ReadByte8748(uint32_t a);
  // Programs one byte with one pulse of PulseWidth and returns the byte read back.
  uint8_t ProgramByte8748(uint32_t a, uint8_t b);

  // --- 8751 socket ---
  uint8_t ReadByte8751(uint32_t a);
  // Writes nothing at all when b is the FillByte (the erased value).
  void ProgramByte8751(uint32_t a, uint8_t b);
  // EA/Vpp raised for programming (raw port 3), then 500 ms; and back to logic high,
  // then 500 ms.
  void EnterProgramMode8751();
  void LeaveProgramMode8751();
  // On the powered socket (raw steps): lock bit 1 then lock bit 2, each with MaxPulses
  // pulses of PulseWidth on ALE/PROG; then Vcc off, ready for PowerDown.
  void SetLockBits8751();

 private:
  void WriteSingle(const ControlValues& g);  // single-socket group write
  void WriteGang(const ControlValues& g);    // gang group write
  void WriteGangSelect(uint8_t port1, uint8_t port2);
  void SocketLines(uint8_t c, uint8_t m);
  void Split(uint32_t a);
  void AddressSetup8748(uint32_t a);
  void Port2By8751Range(uint32_t a);
  void PowerUpClosing();
  void LockPulses8751();
  void SequenceStart();
  uint8_t Code() const;

  Ports& Ports_;
  PulseTimer& Timer_;
  const RunValues& Run_;
  const TargetParams& Params_;
  uint16_t Base_ = DefaultBase;
  SplitBytes Split_{};
  std::array<uint8_t, CardPortCount> Shadow_{};
  std::array<bool, CardPortCount> Written_{};
  bool SwitchedOff_ = true;
  bool HookPowered_ = false;  // PowerHook was last told true
  bool InPowerDown_ = false;
};

}  // namespace viradav
