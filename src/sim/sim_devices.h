// The simulated card's own knowledge of the parts it can hold, written from the data
// sheets and not from the program's catalogue: package pinouts, memory size, the value
// of an erased cell, how a part is strobed for programming, the window of programming
// voltage it takes and how much pulse time its cells need, and the write cycle of the
// EEPROMs. The program's catalogue is deliberately not used here: when the two
// disagree, the simulated part does not answer, as a real one would not.
// Owns nothing but constant tables. Units: volts, bytes, 100 us pulse units, us.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace viradav {

// What a package pin does, as the data sheet names it.
enum class PinFn : uint8_t {
  Nc,
  Gnd,
  Vcc,
  Addr,     // address input, Index = bit
  Data,     // data line, Index = bit
  Ce,       // chip enable, active low
  Oe,       // output enable, active low
  OeVpp,    // output enable that takes the programming voltage (2732, 27512)
  CePgm,    // 2716: chip enable, and the programming pulse (active high) under Vpp
  Pgm,      // programming pulse, active low
  Vpp,      // programming voltage
  We,       // write enable, active low (EEPROMs)
  T0,       // MCS-48: test 0, low selects programming, high verifying
  Xtal,     // MCS-48: crystal input (the adapter's oscillator)
  Reset,    // MCS-48: reset, latches the address on its rising edge
  Ea,       // MCS-48: external access, 18 V enters program/verify mode
  Prog,     // MCS-48: the 18 V programming pulse
  Vdd,      // MCS-48: program memory supply, raised to the programming voltage
  Rst,      // MCS-51: reset, high in every programming mode
  AleProg,  // MCS-51: ALE/PROG, the programming pulse is low
  EaVpp,    // MCS-51: EA/Vpp, takes the programming voltage
  Psen,     // MCS-51: program store enable, held low by the adapter
  P26,      // MCS-51: mode select pins
  P27,
  P36,
  P37,
  Port,  // a pin none of the programming modes uses
};

struct PinDef {
  PinFn Fn = PinFn::Nc;
  uint8_t Index = 0;
};

enum class SimFamily : uint8_t { UvEprom, Eeprom, Mcs48, Mcs51 };

// How an EPROM takes its programming pulse (Vpp on and OE high in every case).
enum class SimStrobe : uint8_t {
  CeLow,        // CE pulsed low (2732, 27256, 27512)
  CeLowPgmLow,  // CE low, PGM pulsed low (2764, 27128, 27010, 27020)
  CePgmHigh,    // CE/PGM pulsed high (2716)
  None,         // not an EPROM
};

struct SimDeviceSpec {
  std::string_view Name;  // "2764", "28C256", "8751"
  SimFamily Family;
  uint32_t Size;   // bytes
  uint8_t Erased;  // value of an erased cell
  uint8_t PinCount;
  const PinDef* Pinout;  // PinCount entries, pin 1 first
  SimStrobe Strobe;
  bool VerifyCeHigh;     // program verify with CE high, OE low (27256)
  double VppMin;         // below this the programming pin does not program
  double VppMax;         // above this the part is overstressed
  uint16_t NeedMin;      // pulse time a cell needs, 100 us units, spread over
  uint16_t NeedMax;      //   NeedMin..NeedMax cell by cell
  uint32_t WriteMicros;  // EEPROM byte write cycle
};

// Every part the simulated card knows, in catalogue order of the data books.
std::span<const SimDeviceSpec> SimDevices();
// The part named `name` (upper or lower case, blanks around it ignored); nullptr when
// the card does not know it.
const SimDeviceSpec* FindSimDevice(std::string_view name);

// "EPROM", "EEPROM", "MCS-48 controller", "MCS-51 controller".
std::string_view SimFamilyText(SimFamily family);
// The data sheet name of a pin function, for messages ("A11", "OE/Vpp", "Vcc").
std::string PinFnText(PinDef pin);

// Voltages the card's checks use.
inline constexpr double LogicHigh = 2.0;        // an input reads 1 from here
inline constexpr double LogicLow = 0.8;         // and 0 below this
inline constexpr double VccMin = 4.5;           // a part is powered from here
inline constexpr double LogicPinMax = 7.0;      // absolute maximum of an ordinary pin
inline constexpr double EepromOeMax = 13.5;     // EEPROM OE pin in chip-clear mode
inline constexpr double EepromClearMin = 11.0;  // OE from here clears the whole chip
inline constexpr double Mcs48HighMin = 17.5;    // EA and PROG of the 8748 (18 V +- 0,5)
inline constexpr double Mcs48HighMax = 19.0;

}  // namespace viradav
