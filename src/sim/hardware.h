// The hardware description (VIRADAV.HW): which backend answers at the ports, the card's
// jumper address, the fitted adapter, the clock the pulses run on, the trace and
// waveform files, and for each of the eight sockets the part in it, its image file, its
// faults and its lock bits. Pure functions from text to a description and back; the file
// itself is read and written by the host (platform/hardware_host.h).
//
// The text is plain `key = value` lines, `#` starts a comment, `[socket N]` (N = 1..8)
// opens a socket's section:
//     card = sim            # sim | direct | none
//     jumper = 300          # hexadecimal, a multiple of 8 up to 3F8
//     adapter = eprom       # eprom | gang | 8748 | 8751 | 8752 | none
//     clock = virtual       # virtual | real
//     trace = off           # off, or a file name
//     wave = off            # off, or a file name: the simulated card's pins as VCD
//     fault = nocard        # the simulated card does not answer at all
//     violation = TEXT      # what the simulated card saw broken in the last run, one each
//     [socket 1]
//     type = 2764           # a part the simulated card knows
//     image = socket1.bin   # its contents; without it the part lives in memory only
//     fault = cell 0123     # also: stuck ADDR BIT 0|1, need UNITS, busy
//     lockbits = 3          # 8751/8752: bit 0 lock bit 1, bit 1 lock bit 2
// File names are relative to the description's folder and stay inside it: no absolute
// paths, no "..". The writer gives a canonical text (comments of a hand-edited file are
// not kept).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/sim_card.h"
#include "sim/sim_chip.h"

namespace viradav {

enum class CardBackend : uint8_t { Sim, Direct, None };
enum class ClockSpeed : uint8_t { Virtual, Real };

struct SocketSetup {
  std::string Type;   // canonical part name ("28C256"); empty: the socket is empty
  std::string Image;  // image file; empty: the part is kept in memory for the run
  SimFaults Faults;
  uint8_t LockBits = 0;
  friend bool operator==(const SocketSetup&, const SocketSetup&) = default;
};

struct HardwareDescription {
  CardBackend Card = CardBackend::Sim;
  uint16_t Jumper = 0x300;
  SimAdapter Adapter = SimAdapter::Eprom;
  ClockSpeed Clock = ClockSpeed::Virtual;
  std::string Trace;                    // trace file; empty: off
  std::string Wave;                     // waveform file (VCD) of the simulated card; empty: off
  bool NoCard = false;                  // fault: the simulated card is missing
  std::vector<std::string> Violations;  // the simulated card's record of the last run
  std::array<SocketSetup, 8> Sockets;
  friend bool operator==(const HardwareDescription&, const HardwareDescription&) = default;
};

// Without a file: the simulated card at 300, the 8-bit EPROM socket, an erased 2764 in
// socket 1 kept in memory.
HardwareDescription DefaultHardware();

struct HardwareParse {
  HardwareDescription Hardware;     // valid only when Errors is empty
  std::vector<std::string> Errors;  // "line 3: ...", in line order
  bool Ok() const { return Errors.empty(); }
};

// Never fails on any input: every bad line gives an error, all of them are collected.
HardwareParse ParseHardware(std::string_view text);
// The canonical text; ParseHardware gives the description back.
std::string FormatHardware(const HardwareDescription& hardware);

// ---- Single values, shared with viradav-hw ----
std::optional<CardBackend> CardFromWord(std::string_view word);
std::string_view CardWord(CardBackend card);
std::optional<SimAdapter> AdapterFromWord(std::string_view word);
std::string_view AdapterWord(SimAdapter adapter);
std::optional<ClockSpeed> ClockFromWord(std::string_view word);
std::string_view ClockWord(ClockSpeed clock);
// Hexadecimal ("300", "0x300", "300h"), a multiple of 8 from 0 to 3F8.
bool ParseJumper(std::string_view text, uint16_t* jumper, std::string* error);
// One fault of a socket: "cell ADDR", "stuck ADDR BIT 0|1", "need UNITS", "busy" (ADDR
// hexadecimal). Adds it to `faults`; false with the reason otherwise.
bool ParseFault(std::string_view text, SimFaults* faults, std::string* error);
// The faults, one text each, as ParseFault reads them.
std::vector<std::string> FaultTexts(const SimFaults& faults);
// The problems of a socket's setup against its part: faults outside it, lock bits on a
// part without them, an EEPROM fault on an EPROM. Empty when fine.
std::vector<std::string> CheckSocket(const SocketSetup& socket);

}  // namespace viradav
