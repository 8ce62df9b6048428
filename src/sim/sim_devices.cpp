#include "sim/sim_devices.h"

#include <cctype>
#include <string>

namespace viradav {
namespace {

// ---- Pinouts, written as the data sheets draw them ----
//
// A pinout is the pin names from pin 1 upwards: down the left side of the package, then
// up the right side. Parsed at compile time; an unknown name stops the build.

constexpr bool AllDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

constexpr uint8_t Number(std::string_view s) {
  unsigned n = 0;
  for (char c : s) n = n * 10 + unsigned(c - '0');
  return static_cast<uint8_t>(n);
}

constexpr PinDef ParsePin(std::string_view t) {
  struct Named {
    std::string_view Text;
    PinFn Fn;
  };
  constexpr Named names[] = {
      {"NC", PinFn::Nc},
      {"GND", PinFn::Gnd},
      {"VSS", PinFn::Gnd},
      {"VCC", PinFn::Vcc},
      {"CE", PinFn::Ce},
      {"OE", PinFn::Oe},
      {"OE/VPP", PinFn::OeVpp},
      {"CE/PGM", PinFn::CePgm},
      {"PGM", PinFn::Pgm},
      {"VPP", PinFn::Vpp},
      {"WE", PinFn::We},
      {"T0", PinFn::T0},
      {"XTAL1", PinFn::Xtal},
      {"XTAL2", PinFn::Xtal},
      {"RESET", PinFn::Reset},
      {"EA", PinFn::Ea},
      {"PROG", PinFn::Prog},
      {"VDD", PinFn::Vdd},
      {"RST", PinFn::Rst},
      {"ALE/PROG", PinFn::AleProg},
      {"EA/VPP", PinFn::EaVpp},
      {"PSEN", PinFn::Psen},
      {"P2.6", PinFn::P26},
      {"P2.7", PinFn::P27},
      {"P3.6", PinFn::P36},
      {"P3.7", PinFn::P37},
      // Pins of the controllers that no programming mode uses.
      {"SS", PinFn::Port},
      {"INT", PinFn::Port},
      {"RD", PinFn::Port},
      {"WR", PinFn::Port},
      {"ALE", PinFn::Port},
      {"T1", PinFn::Port},
      {"CS", PinFn::Port},
      {"CMD", PinFn::Port},
      {"SYNC", PinFn::Port},
  };
  for (const Named& n : names) {
    if (n.Text == t) return {n.Fn, 0};
  }
  if (t.size() >= 2 && t[0] == 'A' && AllDigits(t.substr(1)))
    return {PinFn::Addr, Number(t.substr(1))};
  if (t.size() >= 2 && t[0] == 'D' && AllDigits(t.substr(1)))
    return {PinFn::Data, Number(t.substr(1))};
  if (t.size() >= 3 && t.substr(0, 2) == "DB" && AllDigits(t.substr(2))) {
    return {PinFn::Data, Number(t.substr(2))};
  }
  // MCS-48 ports without a dot: P20..P22 carry A8..A10 in program mode, the rest idles.
  if (t.size() == 3 && t[0] == 'P' && (t[1] == '1' || t[1] == '2') && AllDigits(t.substr(1))) {
    if (t[1] == '2' && t[2] <= '2') return {PinFn::Addr, static_cast<uint8_t>(8 + (t[2] - '0'))};
    return {PinFn::Port, 0};
  }
  // MCS-51 ports: P1 = A0..A7, P2.0..P2.5 = A8..A13, P0 = data, P3.0..P3.5 idle.
  if (t.size() == 4 && t[0] == 'P' && t[2] == '.' && AllDigits(t.substr(3)) && t[3] <= '7') {
    const uint8_t bit = static_cast<uint8_t>(t[3] - '0');
    if (t[1] == '1') return {PinFn::Addr, bit};
    if (t[1] == '2' && bit <= 5) return {PinFn::Addr, static_cast<uint8_t>(8 + bit)};
    if (t[1] == '0') return {PinFn::Data, bit};
    if (t[1] == '3' && bit <= 5) return {PinFn::Port, 0};
  }
  throw "unknown pin name in a pinout";  // only ever evaluated at compile time
}

template <size_t N>
constexpr std::array<PinDef, N> Pinout(std::string_view text) {
  std::array<PinDef, N> pins{};
  size_t n = 0;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && text[i] == ' ') ++i;
    if (i == text.size()) break;
    size_t j = i;
    while (j < text.size() && text[j] != ' ') ++j;
    if (n == N) throw "more pin names than pins";
    pins[n++] = ParsePin(text.substr(i, j - i));
    i = j;
  }
  if (n != N) throw "fewer pin names than pins";
  return pins;
}

// 24 pins.
constexpr auto k2716 = Pinout<24>(
    "A7 A6 A5 A4 A3 A2 A1 A0 D0 D1 D2 GND "
    "D3 D4 D5 D6 D7 CE/PGM A10 OE VPP A9 A8 VCC");
constexpr auto k2732 = Pinout<24>(
    "A7 A6 A5 A4 A3 A2 A1 A0 D0 D1 D2 GND "
    "D3 D4 D5 D6 D7 CE A10 OE/VPP A11 A9 A8 VCC");
constexpr auto k2816 = Pinout<24>(  // also the 28C16
    "A7 A6 A5 A4 A3 A2 A1 A0 D0 D1 D2 GND "
    "D3 D4 D5 D6 D7 CE A10 OE WE A9 A8 VCC");
// 28 pins.
constexpr auto k2764 = Pinout<28>(
    "VPP A12 A7 A6 A5 A4 A3 A2 A1 A0 D0 D1 D2 GND "
    "D3 D4 D5 D6 D7 CE A10 OE A11 A9 A8 NC PGM VCC");
constexpr auto k27128 = Pinout<28>(
    "VPP A12 A7 A6 A5 A4 A3 A2 A1 A0 D0 D1 D2 GND "
    "D3 D4 D5 D6 D7 CE A10 OE A11 A9 A8 A13 PGM VCC");
constexpr auto k27256 = Pinout<28>(
    "VPP A12 A7 A6 A5 A4 A3 A2 A1 A0 D0 D1 D2 GND "
    "D3 D4 D5 D6 D7 CE A10 OE A11 A9 A8 A13 A14 VCC");
constexpr auto k27512 = Pinout<28>(
    "A15 A12 A7 A6 A5 A4 A3 A2 A1 A0 D0 D1 D2 GND "
    "D3 D4 D5 D6 D7 CE A10 OE/VPP A11 A9 A8 A13 A14 VCC");
constexpr auto k2864 = Pinout<28>(  // also the 28C64 (pin 1 RDY/BUSY is left open)
    "NC A12 A7 A6 A5 A4 A3 A2 A1 A0 D0 D1 D2 GND "
    "D3 D4 D5 D6 D7 CE A10 OE A11 A9 A8 NC WE VCC");
constexpr auto k28C256 = Pinout<28>(
    "A14 A12 A7 A6 A5 A4 A3 A2 A1 A0 D0 D1 D2 GND "
    "D3 D4 D5 D6 D7 CE A10 OE A11 A9 A8 A13 WE VCC");
// 32 pins.
constexpr auto k27010 = Pinout<32>(
    "VPP A16 A15 A12 A7 A6 A5 A4 A3 A2 A1 A0 D0 D1 D2 GND "
    "D3 D4 D5 D6 D7 CE A10 OE A11 A9 A8 A13 A14 NC PGM VCC");
constexpr auto k27020 = Pinout<32>(
    "VPP A16 A15 A12 A7 A6 A5 A4 A3 A2 A1 A0 D0 D1 D2 GND "
    "D3 D4 D5 D6 D7 CE A10 OE A11 A9 A8 A13 A14 A17 PGM VCC");
// 40 pins. The UPI-41's A0 (command/data select) is written CMD here.
constexpr auto k8741 = Pinout<40>(
    "T0 XTAL1 XTAL2 RESET SS CS EA RD CMD WR SYNC D0 D1 D2 D3 D4 D5 D6 D7 VSS "
    "P20 P21 P22 P23 PROG VDD P10 P11 P12 P13 P14 P15 P16 P17 P24 P25 P26 P27 T1 VCC");
constexpr auto k8748 = Pinout<40>(  // also the 8749
    "T0 XTAL1 XTAL2 RESET SS INT EA RD PSEN WR ALE DB0 DB1 DB2 DB3 DB4 DB5 DB6 DB7 VSS "
    "P20 P21 P22 P23 PROG VDD P10 P11 P12 P13 P14 P15 P16 P17 P24 P25 P26 P27 T1 VCC");
constexpr auto k8751 = Pinout<40>(  // also the 8752
    "P1.0 P1.1 P1.2 P1.3 P1.4 P1.5 P1.6 P1.7 RST P3.0 P3.1 P3.2 P3.3 P3.4 P3.5 P3.6 P3.7 "
    "XTAL2 XTAL1 VSS "
    "P2.0 P2.1 P2.2 P2.3 P2.4 P2.5 P2.6 P2.7 PSEN ALE/PROG EA/VPP "
    "P0.7 P0.6 P0.5 P0.4 P0.3 P0.2 P0.1 P0.0 VCC");

using F = SimFamily;
using S = SimStrobe;

// Programming voltage windows: the 2716 wants 25 V; the 2732, 2764, 27128 and 27256
// were made in 21 V and 12,5 V versions (the 2732 also in 25 V), so the model takes the
// whole span; the 27512 and the 1 and 2 Mbit parts are 12,5 V parts whose Vpp pin
// stands 14 V at most. The 8741/8748 take 21 V (H versions) or 25 V on Vdd, the 8749
// only 21 V; the 8751/8752 12,75 V (CMOS) or 21 V (H versions) on EA/Vpp.
// Pulse time a cell needs: the 2716 and the MCS-48 parts a good part of their single
// 50 ms pulse; the fast-programming parts a few of the 100 us steps of the quick-pulse
// algorithms, so the adaptive algorithms give each cell a different number of pulses.
// EEPROM write cycles: the NMOS 2816/2864 10 ms, the CMOS 28C16/28C64 1 ms, the 28C256
// 5 ms.
constexpr SimDeviceSpec kDevices[] = {
    // Name     Family     Size    Erased Pins Pinout          Strobe          CEhi   VppMin VppMax
    // Need       Write
    {"2716", F::UvEprom, 2048, 0xFF, 24, k2716.data(), S::CePgmHigh, false, 24.0, 26.0, 300, 450,
     0},
    {"2732", F::UvEprom, 4096, 0xFF, 24, k2732.data(), S::CeLow, false, 12.0, 26.0, 5, 150, 0},
    {"2764", F::UvEprom, 8192, 0xFF, 28, k2764.data(), S::CeLowPgmLow, false, 12.0, 22.0, 1, 12, 0},
    {"27128", F::UvEprom, 16384, 0xFF, 28, k27128.data(), S::CeLowPgmLow, false, 12.0, 22.0, 1, 12,
     0},
    {"27256", F::UvEprom, 32768, 0xFF, 28, k27256.data(), S::CeLow, true, 12.0, 22.0, 1, 12, 0},
    {"27512", F::UvEprom, 65536, 0xFF, 28, k27512.data(), S::CeLow, false, 12.0, 14.0, 1, 12, 0},
    {"27010", F::UvEprom, 131072, 0xFF, 32, k27010.data(), S::CeLowPgmLow, false, 12.0, 14.0, 1, 12,
     0},
    {"27020", F::UvEprom, 262144, 0xFF, 32, k27020.data(), S::CeLowPgmLow, false, 12.0, 14.0, 1, 12,
     0},
    {"8741", F::Mcs48, 1024, 0x00, 40, k8741.data(), S::None, false, 20.5, 26.0, 200, 450, 0},
    {"8748", F::Mcs48, 1024, 0x00, 40, k8748.data(), S::None, false, 20.5, 26.0, 200, 450, 0},
    {"8749", F::Mcs48, 2048, 0x00, 40, k8748.data(), S::None, false, 20.5, 22.0, 200, 450, 0},
    {"8751", F::Mcs51, 4096, 0xFF, 40, k8751.data(), S::None, false, 12.0, 21.5, 1, 20, 0},
    {"8752", F::Mcs51, 8192, 0xFF, 40, k8751.data(), S::None, false, 12.0, 21.5, 1, 20, 0},
    {"2816", F::Eeprom, 2048, 0xFF, 24, k2816.data(), S::None, false, 0.0, 0.0, 0, 0, 10000},
    {"2864", F::Eeprom, 8192, 0xFF, 28, k2864.data(), S::None, false, 0.0, 0.0, 0, 0, 10000},
    {"28C16", F::Eeprom, 2048, 0xFF, 24, k2816.data(), S::None, false, 0.0, 0.0, 0, 0, 1000},
    {"28C64", F::Eeprom, 8192, 0xFF, 28, k2864.data(), S::None, false, 0.0, 0.0, 0, 0, 1000},
    {"28C256", F::Eeprom, 32768, 0xFF, 28, k28C256.data(), S::None, false, 0.0, 0.0, 0, 0, 5000},
};

}  // namespace

std::span<const SimDeviceSpec> SimDevices() { return kDevices; }

const SimDeviceSpec* FindSimDevice(std::string_view name) {
  while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  for (const SimDeviceSpec& d : kDevices) {
    if (d.Name.size() != name.size()) continue;
    bool same = true;
    for (size_t i = 0; i < name.size(); ++i) {
      if (std::toupper(static_cast<unsigned char>(name[i])) != d.Name[i]) same = false;
    }
    if (same) return &d;
  }
  return nullptr;
}

std::string_view SimFamilyText(SimFamily family) {
  switch (family) {
    case SimFamily::UvEprom:
      return "EPROM";
    case SimFamily::Eeprom:
      return "EEPROM";
    case SimFamily::Mcs48:
      return "MCS-48 controller";
    case SimFamily::Mcs51:
      return "MCS-51 controller";
  }
  return "";
}

std::string PinFnText(PinDef pin) {
  switch (pin.Fn) {
    case PinFn::Nc:
      return "NC";
    case PinFn::Gnd:
      return "GND";
    case PinFn::Vcc:
      return "Vcc";
    case PinFn::Addr:
      return "A" + std::to_string(pin.Index);
    case PinFn::Data:
      return "D" + std::to_string(pin.Index);
    case PinFn::Ce:
      return "CE";
    case PinFn::Oe:
      return "OE";
    case PinFn::OeVpp:
      return "OE/Vpp";
    case PinFn::CePgm:
      return "CE/PGM";
    case PinFn::Pgm:
      return "PGM";
    case PinFn::Vpp:
      return "Vpp";
    case PinFn::We:
      return "WE";
    case PinFn::T0:
      return "T0";
    case PinFn::Xtal:
      return "XTAL";
    case PinFn::Reset:
      return "RESET";
    case PinFn::Ea:
      return "EA";
    case PinFn::Prog:
      return "PROG";
    case PinFn::Vdd:
      return "Vdd";
    case PinFn::Rst:
      return "RST";
    case PinFn::AleProg:
      return "ALE/PROG";
    case PinFn::EaVpp:
      return "EA/Vpp";
    case PinFn::Psen:
      return "PSEN";
    case PinFn::P26:
      return "P2.6";
    case PinFn::P27:
      return "P2.7";
    case PinFn::P36:
      return "P3.6";
    case PinFn::P37:
      return "P3.7";
    case PinFn::Port:
      return "port pin";
  }
  return "";
}

}  // namespace viradav
