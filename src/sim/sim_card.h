// The simulated interface card ("RE-Vader") with the programmer and its socket
// adapters: what answers at the ports when no real card is there.
//  - The card answers only at its jumper address (eight ports); elsewhere reads give
//    0xFF and writes are lost. Without the card (a fault) nothing answers at all.
//  - Port 5 reads the card's own latch while port-4 bit 0 drives the data lines, and
//    the parts' data lines otherwise (0xFF, the pull-ups, when no part drives them).
//  - Port 6 reads the fitted adapter's code: 8-bit EPROM socket 0xFD, gang adapter
//    0xFE, 8748 socket 0xFB, 8751 socket 0xF7, 8751/52 socket 0xE7, none 0xFF.
//  - Port 4: bit 0 drives the data lines, bit 1 enables the programming-voltage
//    regulator, bits 4-7 set its level (bit 6: the 21 V range, +2 V each for bits 4 and
//    7; otherwise 12,5 V, +0,2 V for bit 4 or 7); bits 2, 3 and 5 do not change it. The
//    voltage reaches a pin only through the switches in the port 1-3 control bits.
//  - Ports 1-3 (written XOR 0xAA, 0x3A, 0x3A) drive the socket's lines; the adapters wire
//    them to the parts' pins (see sim_card.cpp for the wiring of each adapter). The gang
//    adapter's eight sockets share every line but CE, which port-6 bit (socket - 1)
//    drives; the same line, low, lets the socket's outputs onto the data lines.
// The parts (SimChip) see only their pins. The card records every protocol violation it
// can see, with the time: overvoltage on a pin, the programming voltage on a part without
// supply across a wait, a pulse without data driven, a write outside the part's range,
// a PROG pulse into the 8748 socket's clamp, two gang sockets driving the data lines at
// once, and a part or adapter changed while the socket is powered. And the rules whose
// breach destroys real parts, each naming the pin: the programming voltage applied
// before Vcc or left on after it, the programming voltage outside the modes that take
// it (a controller's programming modes; on an EPROM no outputs switched on under an
// active pulse pin), a pulse longer than any algorithm of the part's data sheets gives,
// and address or data changed while a pulse is on.
// Owns the parts in its eight sockets. Never touches a file: OnSocketOff lets the host
// swap parts and store images whenever the program switches the socket off.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/text_sink.h"
#include "platform/interfaces/clock.h"
#include "platform/interfaces/ports.h"
#include "sim/sim_chip.h"
#include "sim/sim_devices.h"
#include "sim/sim_wave.h"

namespace viradav {

enum class SimAdapter : uint8_t { None, Eprom, Gang, Socket8748, Socket8751, Socket8752 };

uint8_t AdapterCode(SimAdapter adapter);                           // what port 6 reads
std::string_view AdapterText(SimAdapter adapter);                  // "8-bit EPROM socket", ...
unsigned AdapterSockets(SimAdapter adapter);                       // sockets it has: 0, 1 or 8
bool AdapterTakes(SimAdapter adapter, const SimDeviceSpec& spec);  // the part fits it

struct SimViolation {
  uint64_t Micros = 0;
  std::string Text;
  std::string ToString() const;  // "12345 us: socket 1 (2764): ..."
};

class SimCard : public Ports {
 public:
  explicit SimCard(Clock& clock, uint16_t jumper = 0x300);
  SimCard(const SimCard&) = delete;
  SimCard& operator=(const SimCard&) = delete;

  uint8_t In(uint16_t port) override;
  void Out(uint16_t port, uint8_t value) override;

  // ---- The user's hands ----
  // A change of part or adapter while the socket is powered is made, and recorded.
  void SetJumper(uint16_t base) { Jumper_ = base; }
  uint16_t Jumper() const { return Jumper_; }
  void SetPresent(bool present) { Present_ = present; }  // false: no card at all
  bool Present() const { return Present_; }
  void FitAdapter(SimAdapter adapter);
  SimAdapter Adapter() const { return Adapter_; }
  // Puts an erased part into socket 1..8 (replacing what was there). Returns it, or
  // nullptr for a socket number outside 1..8 or a type the card does not know.
  SimChip* Insert(unsigned socket, const SimDeviceSpec& spec);
  SimChip* Insert(unsigned socket, std::string_view type);
  void Remove(unsigned socket);
  // The part in socket 1..8, nullptr when it is empty.
  SimChip* Chip(unsigned socket);
  const SimChip* Chip(unsigned socket) const;

  // ---- What can be seen from outside ----
  // Ports 1-3 not at the switched-off state (logical zero).
  bool SocketPowered() const;
  // The regulator's output now.
  double ProgrammingVolts() const;
  uint8_t Register(unsigned offset) const { return Reg_[offset & 7]; }  // last value written
  const std::vector<SimViolation>& Violations() const { return Violations_; }
  std::string ViolationText() const;  // one line each, "" when none
  void ClearViolations() {
    Violations_.clear();
    DroppedViolations_ = 0;
  }

  // ---- The waveform recording (sim_wave.h) ----
  // Starts a recording of the live sockets' pins into `out`, its time 0 now; nullptr
  // ends it. Every violation recorded meanwhile is marked in it. Costs nothing while off.
  void RecordWave(TextSink* out);
  bool RecordingWave() const { return Wave_ != nullptr; }

  // Called when the program has written the switched-off state to port 3 (every
  // PowerDown): the moment parts may be changed. Also for a switch-off written while
  // the card is missing or to a port 3 at another base, so that the host can put those
  // right from the description.
  std::function<void()> OnSocketOff;

 private:
  struct Socket {
    std::unique_ptr<SimChip> Part;
    SocketInputs Inputs;
    uint64_t StrayPins = 0;  // ZIF pins whose address line the part has no pin for
    uint64_t OverPins = 0;   // pins already reported over their voltage
    // A state that breaks a rule once it stands across a wait (not for the microseconds
    // between two port writes). Pin and WasPowered are what the report names; it is
    // worded only when made, so that the port write that begins the state stays cheap.
    struct Standing {
      bool On = false;
      uint64_t Since = 0;
      bool Reported = false;
      unsigned Pin = 0;         // the pin with the programming voltage
      bool WasPowered = false;  // the part had its supply just before
    };
    Standing Unpowered;                 // programming voltage on a part without supply
    Standing StrayVpp;                  // programming voltage outside the modes that take it
    bool WasPowered = false;            // the part's supply at the last look
    uint64_t LongPulse = ~uint64_t{0};  // start of the pulse reported too long
  };

  // Socket index 0..7 is in use by the adapter and holds a part that fits it.
  bool Live(unsigned index) const { return (LiveMask_ >> index) & 1; }
  void Relive();
  // `now` below: nanoseconds of the clock, the parts' time base.
  void Tick(uint64_t now);
  void Update(uint64_t now, uint8_t sockets = 0xFF);  // sockets: a bit per socket to look at
  void BuildInputs(unsigned index, const std::array<double, 33>& zif, double rail);
  void Check(unsigned index, uint64_t now);
  // The words of a standing rule's report.
  std::string UnpoweredWhy(unsigned index) const;
  std::string StrayVppWhy(unsigned index) const;
  // The address or data moved under a pulse that was on before the pins changed.
  void CheckPulseHeld(unsigned index, uint32_t target, uint8_t data, uint64_t start, uint64_t now);
  // Sets the rule's state; true when it has just come on (the caller then words Why).
  bool Stand(Socket::Standing& rule, bool on, uint64_t now);
  uint8_t ReadBus(uint64_t now);
  void Record(std::string text);
  std::string SocketName(unsigned index) const;
  void WaveSocket(unsigned index, uint64_t now);

  Clock& Clock_;
  uint16_t Jumper_;
  bool Present_ = true;
  SimAdapter Adapter_ = SimAdapter::Eprom;
  // The switched-off state, as after PowerDown.
  std::array<uint8_t, 8> Reg_{0x00, 0xAA, 0xBA, 0x3A, 0x03, 0x00, 0x00, 0x00};
  // The ZIF socket's pin voltages (1-32) as the wires last set them; pins no wire reaches
  // (the data lines) stay at 0 V.
  std::array<double, 33> Zif_{};
  std::array<Socket, 8> Sockets_;
  uint8_t LiveMask_ = 0;
  bool ClampReported_ = false;
  std::vector<SimViolation> Violations_;
  size_t DroppedViolations_ = 0;
  std::unique_ptr<SimWave> Wave_;
};

}  // namespace viradav
