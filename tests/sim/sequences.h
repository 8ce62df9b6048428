// The interface card's port sequences as the program's documents give them, written out
// here for the simulated card's tests, together with the catalogue's control values
// for every device row. The card is tested against these, not against the program's
// own port layer: a disagreement between the two shows up in one of the two suites.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/interfaces/clock.h"
#include "platform/interfaces/ports.h"

namespace viradav::simtest {

// One catalogue row: the logical control values, the address mask and the first mode
// at the row's default voltage (its port-4 code already AND 0xFC OR 0x02).
struct Row {
  const char* Type;
  // The low byte masks address bits 8 to 15 and the high byte the bits from 16 up; the lowest
  // eight address bits pass unmasked.
  uint16_t AddressMask;
  uint8_t Kind;     // 1 EPROM, 2 EEPROM, 3 controller
  uint8_t Adapter;  // 1 8-bit, 3 8748, 4 8751
  // The two select values go to ports 1 and 2, then prepare and strobe go to port 3 one after the
  // other. They are logical values, which the driver XORs with 0xAA for port 1 and 0x3A for ports
  // 2 and 3.
  uint8_t ReadSelect[2], ReadPrepare, ReadStrobe;
  // Index 0, 1 and 2 belong to ports 1, 2 and 3. The controller rows hold zeros because their
  // sequences write fixed port values instead.
  uint8_t Idle[3], Setup[3], Pulse[3], Hold[3];
  uint8_t VerifySelect[2], VerifyPrepare, VerifyStrobe;
  // Written to port 4 with the low bits replaced at each use: bit 0 is set while the card drives
  // the data byte and clear while the part is read.
  uint8_t Code;
  // On the 8-bit socket 1 and 7 give a single pulse, 2 and 3 the adaptive loop with a closing
  // pulse, and other values the loop alone.
  uint8_t Algorithm;
  // In PulseDelay units of about 0.1 ms, so 500 is about 50 ms and 10 about 1 ms.
  uint16_t PulseWidth;
  uint8_t MaxPulses;
  // Factor for the closing pulse; see ProgramAdaptive.
  uint8_t Overprogram;
  // The mask counts 256-byte pages less one: 0x001F gives 32 pages, or 8192 bytes.
  uint32_t Size() const { return (uint32_t{AddressMask} + 1) * 256; }
};

// clang-format off
inline constexpr Row kRows[] = {
  // Type     Mask   K  A  RdSel       RP    RS    Idle              Setup             Pulse             Hold              VfSel       VP    VS    Code  Alg PW   Max Over
  {"2716",   0x0007, 1, 1, {0x28,0x00}, 0x01, 0x00, {0x28,0x00,0x05}, {0x28,0x00,0x11}, {0x28,0x00,0x15}, {0x28,0x00,0x01}, {0x28,0x00}, 0x01, 0x00, 0xF2, 1, 500, 1,  0},
  {"2732",   0x000F, 1, 1, {0x20,0x00}, 0x01, 0x00, {0x20,0x00,0x05}, {0x20,0x00,0x07}, {0x20,0x00,0x03}, {0x20,0x00,0x05}, {0x20,0x00}, 0x01, 0x00, 0x42, 1, 500, 1,  0},
  {"2764",   0x001F, 1, 1, {0xC0,0x02}, 0x01, 0x00, {0xC0,0x02,0x05}, {0xC0,0x02,0x21}, {0x80,0x02,0x21}, {0xC0,0x02,0x25}, {0xC0,0x02}, 0x21, 0x20, 0x26, 3, 10,  25, 3},
  {"27128",  0x003F, 1, 1, {0xC0,0x02}, 0x01, 0x00, {0xC0,0x02,0x05}, {0xC0,0x02,0x25}, {0x80,0x02,0x21}, {0xC0,0x02,0x25}, {0xC0,0x02}, 0x25, 0x20, 0x26, 3, 10,  25, 3},
  {"27256",  0x007F, 1, 1, {0x80,0x02}, 0x01, 0x00, {0x80,0x02,0x05}, {0x80,0x02,0x25}, {0x80,0x02,0x21}, {0x80,0x02,0x25}, {0x80,0x02}, 0x25, 0x24, 0x26, 3, 10,  25, 3},
  {"27512",  0x00FF, 1, 1, {0x00,0x02}, 0x01, 0x00, {0x00,0x02,0x05}, {0x00,0x02,0x07}, {0x00,0x02,0x03}, {0x00,0x02,0x05}, {0x00,0x02}, 0x01, 0x00, 0x06, 3, 10,  25, 3},
  {"27010",  0x01FF, 1, 1, {0x00,0x2C}, 0x01, 0x00, {0x00,0x2C,0x05}, {0x00,0x3C,0x01}, {0x00,0x38,0x01}, {0x00,0x3C,0x05}, {0x00,0x3C}, 0x01, 0x00, 0x8E, 4, 1,   25, 0},
  {"27020",  0x03FF, 1, 1, {0x00,0x2C}, 0x01, 0x00, {0x00,0x2C,0x05}, {0x00,0x3C,0x01}, {0x00,0x38,0x01}, {0x00,0x3C,0x05}, {0x00,0x3C}, 0x01, 0x00, 0x8E, 4, 1,   25, 0},
  {"8741",   0x0003, 3, 3, {0,0},       0,    0,    {0,0,0},          {0,0,0},          {0,0,0},          {0,0,0},          {0,0},       0,    0,    0xF2, 1, 500, 1,  0},
  {"8748",   0x0003, 3, 3, {0,0},       0,    0,    {0,0,0},          {0,0,0},          {0,0,0},          {0,0,0},          {0,0},       0,    0,    0x42, 1, 500, 1,  0},
  {"8749",   0x0007, 3, 3, {0,0},       0,    0,    {0,0,0},          {0,0,0},          {0,0,0},          {0,0,0},          {0,0},       0,    0,    0x42, 1, 500, 1,  0},
  {"8751",   0x000F, 3, 4, {0,0},       0,    0,    {0,0,0},          {0,0,0},          {0,0,0},          {0,0,0},          {0,0},       0,    0,    0x82, 4, 1,   25, 0},
  {"8752",   0x001F, 3, 4, {0,0},       0,    0,    {0,0,0},          {0,0,0},          {0,0,0},          {0,0,0},          {0,0},       0,    0,    0x82, 4, 1,   25, 0},
  {"2816",   0x0007, 2, 1, {0x28,0x00}, 0x01, 0x00, {0x28,0x00,0x05}, {0x28,0x00,0x01}, {0x20,0x00,0x01}, {0x28,0x00,0x05}, {0x28,0x00}, 0x01, 0x00, 0x02, 7, 2,   1,  0},
  {"2864",   0x001F, 2, 1, {0x40,0x02}, 0x01, 0x00, {0x40,0x02,0x05}, {0x40,0x02,0x01}, {0x00,0x02,0x01}, {0x40,0x02,0x05}, {0x40,0x02}, 0x01, 0x00, 0x02, 7, 2,   1,  0},
  {"28C16",  0x0007, 2, 1, {0x28,0x00}, 0x01, 0x00, {0x28,0x00,0x05}, {0x28,0x00,0x01}, {0x20,0x00,0x01}, {0x28,0x00,0x05}, {0x28,0x00}, 0x01, 0x00, 0x02, 7, 2,   1,  0},
  {"28C64",  0x001F, 2, 1, {0x40,0x02}, 0x01, 0x00, {0x40,0x02,0x05}, {0x40,0x02,0x01}, {0x00,0x02,0x01}, {0x40,0x02,0x05}, {0x40,0x02}, 0x01, 0x00, 0x02, 7, 2,   1,  0},
  {"28C256", 0x007F, 2, 1, {0x40,0x02}, 0x01, 0x00, {0x40,0x02,0x05}, {0x40,0x02,0x01}, {0x00,0x02,0x01}, {0x40,0x02,0x05}, {0x40,0x02}, 0x01, 0x00, 0x02, 7, 2,   1,  0},
};
// clang-format on

inline const Row& RowOf(const std::string& type) {
  for (const Row& r : kRows) {
    if (type == r.Type) return r;
  }
  // An unknown name yields the 2716 row, so callers must pass a type from the table.
  return kRows[0];
}

// The sequences, timed on the given clock as the pulse timer would time them.
class Driver {
 public:
  // Ports, clock and row are held by reference and must outlive the driver. PulseWidth is a copy,
  // so it can be stretched without touching the row.
  Driver(Ports& ports, Clock& clock, const Row& row, uint16_t base = 0x300)
      : Ports_(ports), Clock_(clock), R(row), Base(base), PulseWidth(row.PulseWidth) {}

  void Out(unsigned offset, uint8_t value) { Ports_.Out(static_cast<uint16_t>(Base + offset), value); }
  uint8_t In(unsigned offset) { return Ports_.In(static_cast<uint16_t>(Base + offset)); }
  void ShortWait() { Clock_.DelayMicros(21); }
  // Units of 119 timer clocks of 1 193 182 Hz (99,7 us), at least as long as the pulse
  // timer waits: rounded up to the microsecond.
  void PulseDelay(uint32_t n) { Clock_.DelayMicros((uint64_t{n} * 119'000'000 + 1'193'181) / 1'193'182); }
  void Delay(unsigned ms) { Clock_.DelayMs(ms); }

  // ---- Address split and group writes ----
  void Split(uint32_t a) {
    // On a 2764 address 0x1234 splits into Low 0x34, Mid 0x12 and High 0.
    Low = a & 0xFF;
    Mid = (a >> 8) & 0xFF & (R.AddressMask & 0xFF);
    High = (a >> 16) & 0xFF & (R.AddressMask >> 8);
    // Bit 6 of port 1 is a control line in the 28C256's select values (0x40), so the address bit
    // must move out of its way. Address 0x4500 has Mid 0x45, which becomes 0x85.
    if (R.Kind == 2 && Mid > 0x3F) Mid = (Mid & 0xBF) | 0x80;  // A14 of an EEPROM on bit 7
  }
  void Split8751(uint32_t a) {
    // Each entry is its index with the four bits in reverse order.
    static constexpr uint8_t reverse[16] = {0x0, 0x8, 0x4, 0xC, 0x2, 0xA, 0x6, 0xE,
                                            0x1, 0x9, 0x5, 0xD, 0x3, 0xB, 0x7, 0xF};
    Low = a & 0xFF;
    // Address 0x0234 has page 2, which reverses to 4 and gives Mid 0x40. Higher address bits go
    // out through Port2ByRange.
    Mid = static_cast<uint8_t>(reverse[(a >> 8) & 0xF] << 4);
  }
  void Single(const uint8_t g[3]) {
    // The address bits are ORed in before the XOR. For a 2764 at address 0, Idle leaves as 0x6A,
    // 0xB8 and 0x3F.
    Out(1, (Mid | g[0]) ^ 0xAA);
    // Bit 7 is set after the XOR, so it is 1 on the port whatever the logical value; Gang leaves
    // it out.
    Out(2, ((High | g[1]) ^ 0x3A) | 0x80);
    Out(3, g[2] ^ 0x3A);
  }
  void Gang(const uint8_t g[3]) {
    Out(1, (Mid | g[0]) ^ 0xAA);
    Out(2, (High | g[1]) ^ 0x3A);
    // Logical bit 2 is held high here because the gang adapter carries that signal per socket on
    // port 6.
    Out(3, (g[2] | 0x04) ^ 0x3A);
  }

  // ---- Power ----
  void PowerDown() {
    // Ports 1 to 3 receive the port form of logical zero: 0xAA, 0x3A with bit 7 set, and 0x3A.
    Out(0, 0x00); Out(1, 0xAA); Out(2, 0xBA); Out(3, 0x3A); Out(4, 0x03); Out(5, 0x00); Out(6, 0x00);
  }
  void PowerUp(uint8_t adapter) {
    if (adapter == 1 || adapter == 2) {
      Out(4, 0x02);
      Delay(50);
      // Idle levels go out without address bits, so what an earlier Split left behind has no
      // effect.
      Out(1, R.Idle[0] ^ 0xAA);
      Out(2, (R.Idle[1] ^ 0x3A) | 0x80);
      Out(3, R.Idle[2] ^ 0x3A);
    } else if (adapter == 3) {
      // Controllers get the upper four bits of the row's code from power-up on, while the 8-bit
      // socket starts at plain 0x02.
      Out(4, (R.Code & 0xF0) | 0x02);
      Delay(50);
      Out(1, 0x00); Out(2, 0xBA); Out(3, 0x3F);
      Delay(1000);
      // Leaves port 3 at 0x1F, the level from which Setup8748 starts each access.
      Out(3, 0x1F);
      Delay(100);
    } else if (adapter == 4) {
      Out(4, (R.Code & 0xF0) | 0x02);
      Delay(50);
      // 0xA7 is logical 0x0D, the resting level that ReadByte8751 returns to.
      Out(2, 0x9A); Out(1, 0xA7); Out(3, 0x3F);
      Delay(1000);
    }
    Out(0, 0x00); Out(5, 0xFF); Out(6, 0xFF);
    Delay(50);
  }
  void PowerUp() { PowerUp(R.Adapter); }
  // ProgramDevice's step 2: the programming voltage on.
  void VppOn() {
    Delay(100);
    // Needs a socket already powered by PowerUp, as ProgramPass does it.
    Out(4, (R.Code & 0xFC) | 0x02);
    Delay(100);
  }

  // ---- 8-bit socket ----
  uint8_t ReadByte(uint32_t a) {
    Split(a);
    // Plain 0x02 replaces the programming code, so this read also takes the programming voltage
    // away; VerifyRead keeps it.
    Out(4, 0x02);
    Out(0, Low);
    Out(1, (Mid | R.ReadSelect[0]) ^ 0xAA);
    Out(2, ((High | R.ReadSelect[1]) ^ 0x3A) | 0x80);
    ShortWait(); Out(3, R.ReadPrepare ^ 0x3A);
    ShortWait(); Out(3, R.ReadStrobe ^ 0x3A);
    ShortWait();
    const uint8_t r = In(5);
    Single(R.Idle);
    return r;
  }
  unsigned ProgramByte(uint32_t a, uint8_t b) {
    // The byte is latched before port 4 turns the drivers on, so no old byte reaches the part.
    Out(5, b);
    Out(4, (R.Code & 0xFC) | 0x03);
    Split(a);
    Out(0, Low);
    Single(R.Setup); ShortWait();
    // Pulse differs from Setup in the lines that form the pulse. On a 2764 logical bit 6 of port 1
    // falls from 0xC0 to 0x80 for the pulse width.
    Single(R.Pulse); PulseDelay(PulseWidth);
    Single(R.Setup);
    if (std::string(R.Type) == "2816") Delay(15);
    unsigned polls = 0;
    if (R.Kind == 2) {
      // Setup[2] is 0x01 on the EEPROM rows, so this writes logical 0x00, their read strobe, and
      // the part can be polled.
      Out(3, (R.Setup[2] & 0xFE) ^ 0x3A);
      Out(4, (R.Code & 0xF0) | 0x02);
      uint8_t r;
      // Ends when the byte reads back or after 10001 reads, about 210 ms of waiting, so a return
      // value of 10001 can mean that the byte never appeared. Other kinds return 0.
      do {
        ShortWait();
        ++polls;
        r = In(5);
      } while (r != b && polls <= 10000);
      Out(4, (R.Code & 0xF0) | 0x02);
    }
    ShortWait(); Single(R.Hold); ShortWait();
    Out(4, (R.Code & 0xFC) | 0x02);
    return polls;
  }
  uint8_t VerifyRead() {
    // Port 0, Mid and High still hold the address of the last ProgramByte, so this must follow it
    // directly.
    Out(5, 0xFF);
    Out(4, (R.Code & 0xFC) | 0x02);
    Out(1, (Mid | R.VerifySelect[0]) ^ 0xAA);
    Out(2, ((High | R.VerifySelect[1]) ^ 0x3A) | 0x80);
    ShortWait(); Out(3, R.VerifyPrepare ^ 0x3A);
    ShortWait(); Out(3, R.VerifyStrobe ^ 0x3A);
    ShortWait();
    const uint8_t r = In(5);
    Single(R.Hold);
    return r;
  }
  // The adaptive loop of the fast algorithms with the closing pulse; returns the byte
  // read back last and leaves the pulse count in Pulses.
  uint8_t ProgramAdaptive(uint32_t a, uint8_t b) {
    PulseWidth = R.PulseWidth;
    Pulses = 0;
    uint8_t back;
    // Gives at least one pulse and at most MaxPulses, checking the byte after each.
    do {
      ProgramByte(a, b);
      back = VerifyRead();
      ++Pulses;
    } while (back != b && Pulses < R.MaxPulses);
    if (R.Algorithm == 2 || R.Algorithm == 3) {
      // A 2764 that took 2 pulses gets 10 * 2 * 3 = 60 units, about 6 ms; at the limit of 25
      // pulses it is 750 units, about 75 ms.
      PulseWidth = static_cast<uint16_t>(PulseWidth * Pulses * R.Overprogram);
      ProgramByte(a, b);
      back = VerifyRead();
    }
    // Restores the normal width for later calls of ProgramByte.
    PulseWidth = R.PulseWidth;
    return back;
  }
  // A byte by the row's own algorithm (8-bit socket): blank bytes of an EPROM skipped.
  uint8_t ProgramOne(uint32_t a, uint8_t b) {
    if (R.Algorithm == 1 || R.Algorithm == 7) {
      // An EEPROM cell may hold older data, so 0xFF has to be written there; an erased EPROM cell
      // already reads 0xFF.
      if (b != 0xFF || R.Kind == 2) ProgramByte(a, b);
      return b;
    }
    if (b == 0xFF) return b;
    return ProgramAdaptive(a, b);
  }
  // EPROM/Clear of a single EEPROM, on a powered socket.
  void ClearEeprom() {
    Out(5, 0x00);
    Out(4, 0x03);
    Out(0, 0x00);
    Out(1, R.Setup[0] ^ 0xAA);
    Out(2, (R.Setup[1] ^ 0x3A) | 0x80);
    Out(3, 0x3D); ShortWait(); Out(3, 0x39); ShortWait();
    Out(1, R.Pulse[0] ^ 0xAA);
    Out(2, (R.Pulse[1] ^ 0x3A) | 0x80);
    // About 10 ms.
    PulseDelay(100);
    Out(1, R.Setup[0] ^ 0xAA);
    Out(2, (R.Setup[1] ^ 0x3A) | 0x80);
    ShortWait();
    Out(3, 0x3D); ShortWait(); Out(3, 0x3F);
    // The socket ends switched off, so a caller must power up again before reading.
    PowerDown();
  }

  // ---- Gang adapter ----
  bool Is2716() const { return std::string(R.Type) == "2716"; }
  void SocketLines(uint8_t c, uint8_t m) {
    Out(3, (c | 0x04) ^ 0x3A);
    // Bit 2 of the control value moves to port 6, one line per socket. The 2716 pulses its chosen
    // sockets high and rests at 0x00. The other types rest at 0xFF and pull the chosen ones low:
    // mask 0x0F gives 0xF0.
    if (Is2716()) Out(6, (c & 0x04) ? m : 0x00);
    else Out(6, (c & 0x04) ? 0xFF : static_cast<uint8_t>(~m));
  }
  void GangProgram(uint32_t a, uint8_t b) {
    Out(4, (R.Code & 0xFC) | 0x03);
    Split(a);
    // Sockets 1 to 4 are pulsed first, then 5 to 8, so a byte takes two pulse times. Active is not
    // consulted here.
    for (uint8_t m : {uint8_t{0x0F}, uint8_t{0xF0}}) {
      Out(5, b); ShortWait();
      Out(0, Low);
      Out(1, (Mid | R.Setup[0]) ^ 0xAA); Out(2, (High | R.Setup[1]) ^ 0x3A); SocketLines(R.Setup[2], m);
      ShortWait();
      Out(1, (Mid | R.Pulse[0]) ^ 0xAA); Out(2, (High | R.Pulse[1]) ^ 0x3A); SocketLines(R.Pulse[2], m);
      PulseDelay(PulseWidth);
      Out(1, (Mid | R.Setup[0]) ^ 0xAA); Out(2, (High | R.Setup[1]) ^ 0x3A); SocketLines(R.Setup[2], m);
      ShortWait();
    }
    // Releases the eight lines for both polarities: Hold gives 0x00 for the 2716 and 0xFF for the
    // others.
    Out(1, (Mid | R.Hold[0]) ^ 0xAA); Out(2, (High | R.Hold[1]) ^ 0x3A); SocketLines(R.Hold[2], 0xFF);
    ShortWait();
    Out(4, (R.Code & 0xFC) | 0x02);
  }
  // One low bit selects one socket: index 2 is 0xFB, socket 3.
  static constexpr uint8_t kSocketMask[8] = {0xFE, 0xFD, 0xFB, 0xF7, 0xEF, 0xDF, 0xBF, 0x7F};
  bool GangVerify(uint8_t b) {
    bool all = true;
    // Like VerifyRead, relies on the address that GangProgram left on port 0 and in Mid and High.
    Out(6, 0xFF); Out(5, 0xFF); Out(4, (R.Code & 0xFC) | 0x02);
    Out(1, (Mid | R.VerifySelect[0]) ^ 0xAA); Out(2, (High | R.VerifySelect[1]) ^ 0x3A);
    ShortWait(); Out(3, (R.VerifyPrepare | 0x04) ^ 0x3A);
    for (int s = 0; s < 8; ++s) {
      if (Active[s]) {
        ShortWait(); Out(6, kSocketMask[s]); ShortWait();
        Out(3, (R.VerifyStrobe | 0x04) ^ 0x3A); ShortWait();
        if (In(5) != b) {
          // Counts failed verifies, so a byte that is retried can add several.
          ++FailCount[s];
          all = false;
        }
      }
      // The strobe ends and the socket is deselected before the next one is chosen, so two parts
      // do not drive the bus together.
      Out(3, (R.VerifyPrepare | 0x04) ^ 0x3A); Out(6, 0xFF);
    }
    Gang(R.Hold);
    return all;
  }
  void GangSelect(uint32_t a) {
    Split(a);
    Out(6, 0xFF); Out(5, 0xFF); Out(4, 0x02);
    Out(0, Low);
    Out(1, (Mid | R.ReadSelect[0]) ^ 0xAA); Out(2, (High | R.ReadSelect[1]) ^ 0x3A);
    ShortWait(); Out(3, (R.ReadPrepare | 0x04) ^ 0x3A); ShortWait();
  }
  void GangCompare(uint32_t a, uint8_t e) {
    GangSelect(a);
    for (int s = 0; s < 8; ++s) {
      if (Active[s]) {
        Out(6, kSocketMask[s]); ShortWait();
        Out(3, (R.ReadStrobe | 0x04) ^ 0x3A); ShortWait();
        // A socket that differs once is left out of later compares and verifies.
        if (In(5) != e) Active[s] = false;
      }
      Out(3, (R.ReadPrepare | 0x04) ^ 0x3A); Out(6, 0xFF);
    }
    Gang(R.Idle);
  }
  uint8_t GangReadSocket1(uint32_t a) {
    GangSelect(a);
    Out(6, 0xFE); ShortWait();
    Out(3, (R.ReadStrobe | 0x04) ^ 0x3A); ShortWait();
    const uint8_t r = In(5);
    ShortWait(); Out(3, (R.ReadPrepare | 0x04) ^ 0x3A); ShortWait();
    Out(6, 0xFF);
    Gang(R.Idle);
    return r;
  }

  // ---- 8748 socket ----
  void Setup8748(uint32_t a) {
    Out(3, 0x1F); Out(1, 0x00); ShortWait();
    Split(a);
    // The low address byte travels over port 5, the data port, so it must go out before the data.
    Out(0, Mid); Out(5, Low);
    Out(4, (R.Code & 0xF0) | 0x03);
  }
  uint8_t ReadByte8748(uint32_t a) {
    Setup8748(a); ShortWait();
    Out(1, 0x05); ShortWait();
    // The card's drivers are switched off before the part's byte is sampled.
    Out(5, 0xFF); Out(4, (R.Code & 0xF0) | 0x02); ShortWait();
    const uint8_t r = In(5);
    ShortWait(); Out(1, 0x00); ShortWait();
    return r;
  }
  uint8_t ProgramByte8748(uint32_t a, uint8_t b) {
    Setup8748(a); ShortWait();
    Out(1, 0x06); ShortWait();
    Out(5, b); ShortWait();
    Out(3, 0x0F); ShortWait(); ShortWait();
    // The pulse begins with port 1, then port 3, and is undone in the opposite order below.
    Out(1, 0x04); Out(3, 0x07);
    PulseDelay(PulseWidth);
    Out(3, 0x0F); Out(1, 0x06); ShortWait();
    Out(3, 0x1F); Delay(1);
    Out(4, (R.Code & 0xF0) | 0x02); ShortWait();
    Out(1, 0x05); ShortWait();
    // Reads back the byte just written without a new address setup.
    const uint8_t r = In(5);
    ShortWait(); Out(1, 0x00); ShortWait();
    return r;
  }

  // ---- 8751 socket ----
  void Port2ByRange(uint32_t a) {
    // Tested from the top down, so the first match is the right range: 0x1234 gives 0x1B.
    if (a >= 0x3000) Out(2, 0x19);
    else if (a >= 0x2000) Out(2, 0x18);
    else if (a >= 0x1000) Out(2, 0x1B);
  }
  uint8_t ReadByte8751(uint32_t a) {
    Split8751(a);
    Out(4, (R.Code & 0xF0) | 0x02);
    Out(3, 0x3F);
    Out(0, Low);
    Out(1, (Mid | 0x0D) ^ 0xAA); ShortWait();
    Port2ByRange(a);
    // Dropping logical bit 0 of port 1 from 0x0D to 0x0C is the read strobe.
    Out(1, (Mid | 0x0C) ^ 0xAA); ShortWait();
    const uint8_t r = In(5);
    Out(1, (Mid | 0x0D) ^ 0xAA); ShortWait();
    return r;
  }
  void ProgramByte8751(uint32_t a, uint8_t b) {
    if (b == 0xFF) return;
    Split8751(a);
    Out(5, b);
    Out(4, (R.Code & 0xF0) | 0x03);
    Out(0, Low);
    Out(1, (Mid | 0x0D) ^ 0xAA);
    Port2ByRange(a);
    ShortWait(); Out(3, 0x3D); ShortWait();
    if (R.Algorithm == 4) {
      // A fixed 25 pulses of about 0.1 ms with no check in between; the other branch gives one
      // pulse of about 50 ms.
      for (int i = 0; i < 25; ++i) {
        Out(3, 0x39); PulseDelay(1); Out(3, 0x3D); ShortWait();
      }
    } else {
      Out(3, 0x39); PulseDelay(500); Out(3, 0x3D);
    }
    ShortWait();
  }
  void Security8751() {
    PowerUp(4);
    Out(1, 0xA5); PulseDelay(1);
    Out(3, 0x3D); PulseDelay(15);
    for (int i = 0; i < R.MaxPulses; ++i) {
      Out(3, 0x39); PulseDelay(PulseWidth); Out(3, 0x3D); PulseDelay(1);
    }
    // The second train of pulses differs from the first in the port 1 level: logical 0x03 instead
    // of 0x0F.
    Out(1, 0xA9); PulseDelay(2);
    for (int i = 0; i < R.MaxPulses; ++i) {
      Out(3, 0x39); PulseDelay(PulseWidth); Out(3, 0x3D); PulseDelay(1);
    }
    Out(3, 0x3F); PulseDelay(500);
    Out(3, 0x3E); PulseDelay(50);
    PowerDown();
  }

  // ---- Whole passes, as the operations frame them ----
  uint8_t Read(uint32_t a) {
    switch (R.Adapter) {
      case 3: return ReadByte8748(a);
      case 4: return ReadByte8751(a);
      default: return ReadByte(a);
    }
  }
  // Programs `data` at the given addresses with the row's algorithm, from power-up to
  // switch-off.
  void ProgramPass(const std::vector<std::pair<uint32_t, uint8_t>>& data) {
    PowerUp();
    VppOn();
    if (R.Adapter == 4) {
      Out(3, 0x3D);
      Delay(500);
    }
    // The bytes returned by the programming calls are dropped, so a caller has to read the part
    // back to check it.
    for (auto [a, b] : data) {
      switch (R.Adapter) {
        case 3:
          // This socket skips 0x00 rather than 0xFF, since its erased cells read 0x00.
          if (b != 0x00) ProgramByte8748(a, b);
          break;
        case 4: ProgramByte8751(a, b); break;
        default: ProgramOne(a, b); break;
      }
    }
    if (R.Adapter == 4) {
      Out(3, 0x3F);
      Delay(500);
    }
    PowerDown();
  }

  // ---- Detection ----
  bool DetectCard() {
    bool present = false;
    // Up to six attempts, each from the switched-off state.
    for (int attempts = 0; !present && attempts <= 5; ++attempts) {
      PowerDown(); Delay(50);
      Out(4, 0x03); Out(5, 0x55);
      // 0x55 and 0xAA together show each data bit as both 0 and 1; an absent card that reads 0xFF
      // fails the first comparison.
      if (In(5) == 0x55) {
        Out(5, 0xAA);
        present = In(5) == 0xAA;
      }
      if (present) {
        Out(2, 0x3A); Out(6, 0x55);
        // Port 6 counts against the card only if it echoes 0x55 and then fails 0xAA; without the
        // first echo the port 5 result stands.
        if (In(6) == 0x55) {
          Out(6, 0xAA);
          present = In(6) == 0xAA;
        }
      }
    }
    PowerDown(); Delay(50);
    return present;
  }
  // The adapter kind 0..4 and whether the 8751 socket said 0xE7 twice.
  uint8_t DetectAdapter(bool* variant) {
    uint8_t kind = 0;
    *variant = false;
    for (int attempts = 0; kind == 0 && attempts <= 5; ++attempts) {
      PowerDown(); Delay(50);
      Out(4, 0x02);
      const uint8_t code = In(6);
      // Each kind pulls one bit of port 6 low; a reading of 0xFF matches none and leads to another
      // attempt.
      if (code == 0xFD) kind = 1;
      if (code == 0xFE) kind = 2;
      if (code == 0xFB) kind = 3;
      if (code == 0xF7) {
        kind = 4;
        In(6);
      }
      // 0xE7 is 0xF7 with bit 4 low as well. The kind is 4 either way, but the variant is reported
      // only if a second read repeats the code.
      if (code == 0xE7) {
        kind = 4;
        *variant = In(6) == 0xE7;
      }
    }
    PowerDown(); Delay(100);
    return kind;
  }

  Ports& Ports_;
  Clock& Clock_;
  const Row& R;
  uint16_t Base;
  uint16_t PulseWidth;
  // Address parts from the last split, shared by the group writes and the verify reads.
  uint8_t Low = 0, Mid = 0, High = 0;
  unsigned Pulses = 0;
  // Starts with eight sockets in use; GangCompare clears entries and the driver does not set them
  // again.
  std::array<bool, 8> Active{true, true, true, true, true, true, true, true};
  std::array<unsigned, 8> FailCount{};
};

}  // namespace viradav::simtest
