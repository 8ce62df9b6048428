// The device catalogue: the built-in, constant tables of the 18 device types, the 7
// programming algorithms and the display names of memory kinds, voltages and socket
// adapters; and LoadTarget, which turns the chosen Target into the TargetParams the
// port protocol and the device operations read.
// Owns nothing mutable; it never touches the hardware and never shows a message.
//
// Index rule: the Target's bytes (MemoryKind, DeviceIndex, VppIndex, ModeIndex) may
// come unchecked from a hand-edited settings file, so any of them can hold any value
// 0..255. The tables are reached only through the checked accessors below, which
// answer nullptr, an empty text or "no target" for a value outside the table. Never
// index the tables or the arrays of a row (Modes, VppCode) directly with such a byte.
//
// Units: addresses are device byte addresses; PulseWidth counts 100 us units.
// Texts are code page 437 bytes, exactly as shown (blanks included).
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "buffer/buffer_descriptor.h"

namespace viradav {

struct RunValues;

enum class MemoryKind : uint8_t {
  None = 0,
  Eprom = 1,
  Eeprom = 2,
  Controller = 3,
};

enum class VppLevel : uint8_t {
  None = 0,
  V12_5 = 1,
  V12_7 = 2,
  V21_0 = 3,
  V23_0 = 4,
  V25_0 = 5,
};

enum class AdapterKind : uint8_t {
  None = 0,
  EpromSocket = 1,  // 8-bit EPROM socket
  GangAdapter = 2,  // eight sockets at once
  Socket8748 = 3,
  Socket8751 = 4,
};

// Algorithm indices of AlgorithmEntry rows; 0 in a ModeEntry marks an unused mode.
enum class AlgorithmId : uint8_t {
  None = 0,
  Standard = 1,
  Fast15_4 = 2,
  Fast25_3 = 3,
  IntelQuick = 4,
  NecQuick = 5,
  AmdCmos = 6,
  Eeprom = 7,
};

constexpr uint8_t MemoryKindCount = 3;
constexpr uint8_t VppLevelCount = 5;
constexpr uint8_t AdapterKindCount = 5;  // 0..4, "none" included
constexpr uint8_t AlgorithmCount = 7;
constexpr uint8_t DeviceCount = 18;
constexpr uint8_t ModeCount = 5;

// PString capacities of the catalogue's texts.
constexpr size_t NameCapacity = 12;
constexpr size_t SizeTextCapacity = 4;
constexpr size_t PulseTextCapacity = 6;
constexpr size_t AdapterNameCapacity = 14;

struct AlgorithmEntry {
  std::string_view Name;       // shown in the Modes window and the target line
  std::string_view PulseText;  // pulse width as shown in the Modes window
  uint16_t PulseWidth;         // programming pulse, 100 us units
  uint8_t MaxPulses;           // most pulses per byte
  uint8_t OverprogramFactor;   // multiplier of the closing overprogram pulse; 0 none
  // How much longer than nominal the parts' data sheets let a programming pulse be, in
  // percent (95 to 105 us for a 100 us pulse is 5); 0: they give no upper limit. The
  // card cannot tell a pulse the host held too long: this is what a run is checked by.
  uint8_t PulseTolerance;
};

// Whether a pulse of `nominal` that lasted `took` (any one unit) is still within the
// data sheets' limit of the algorithm.
constexpr bool PulseWithinDataSheet(const AlgorithmEntry& a, double nominal, double took) {
  return a.PulseTolerance == 0 || took * 100 <= nominal * (100 + a.PulseTolerance);
}

// Logical values for interface-card ports 1, 2 and 3 in one phase of an operation.
struct ControlValues {
  uint8_t Port1;
  uint8_t Port2;
  uint8_t Port3;
};

// Port-1 and port-2 control bits of a select group (its port-3 values stand apart).
struct SelectValues {
  uint8_t Port1;
  uint8_t Port2;
};

struct ModeEntry {
  uint8_t Algorithm;  // AlgorithmEntry index; 0 = no mode in this row
  // Port-4 value per VppLevel 1..5 (element 0 is level 1). Bit 0 set: this mode at
  // this voltage is not permitted. Read it through VppCodeFor.
  std::array<uint8_t, VppLevelCount> VppCode;
};

// What sets a device apart from the other devices of its adapter, for the few steps that
// depend on it. Everything else about a device is in its control values and modes.
struct DeviceQuirks {
  // The 2716: its gang socket line carries the programming pulse (active high) instead
  // of selecting the socket (active low).
  bool PulseOnGangLine = false;
  // An EEPROM with a write time of 15 ms: waited for after each byte, before the data
  // polling (the 2816).
  bool SlowWrite = false;
  // Read-protection bits that EPROM/Security sets (the 8751 and the 8752).
  bool LockBits = false;
  // Taken only by the 8751 socket's variant that also takes the 8752.
  bool Needs8752Socket = false;
};

struct DeviceEntry {
  std::string_view Name;      // type name with its blanks, e.g. "  2716", " 8748  "
  std::string_view SizeText;  // e.g. "  2k", "128k"
  uint16_t AddressMask;       // low byte masks A8..A15, high byte A16..A23
  uint16_t DevicePages;       // capacity in 256-byte pages
  uint8_t DataBits;
  uint8_t PinCount;   // no operation reads it
  uint8_t Attribute;  // 0 or 1; no operation reads it
  MemoryKind Kind;
  AdapterKind Adapter;
  uint8_t ErasedValue;  // what an erased cell reads; blank-test reference, FillByte
  SelectValues ReadSelect;
  uint8_t ReadStrobe;   // port 3 while read data is sampled
  uint8_t ReadPrepare;  // port 3 written before ReadStrobe
  ControlValues Idle;
  ControlValues ProgramSetup;
  ControlValues ProgramPulse;
  ControlValues ProgramHold;
  SelectValues VerifySelect;
  uint8_t VerifyStrobe;
  uint8_t VerifyPrepare;
  uint8_t DefaultVpp;                      // VppIndex proposed when the device is chosen
  std::array<ModeEntry, ModeCount> Modes;  // modes 1..5; read them through FindMode
  DeviceQuirks Quirks{};                   // none unless a row names them
};

// The user's choice. Complete when MemoryKind, DeviceIndex and ModeIndex are non-zero.
struct Target {
  uint8_t MemoryKind = 0;
  uint8_t DeviceIndex = 0;
  uint8_t VppIndex = 0;
  uint8_t ModeIndex = 0;
};

// Working parameters of the chosen device, filled by LoadTarget. Valid is false when
// the Target does not name a usable catalogue entry; then nothing else may be used.
struct TargetParams {
  bool Valid = false;
  uint16_t IoBase = 0;  // copy of the run's IoBase
  uint16_t AddressMask = 0;
  SelectValues ReadSelect{};
  uint8_t ReadStrobe = 0;
  uint8_t ReadPrepare = 0;
  ControlValues Idle{};
  ControlValues ProgramSetup{};
  ControlValues ProgramPulse{};
  ControlValues ProgramHold{};
  SelectValues VerifySelect{};
  uint8_t VerifyStrobe = 0;
  uint8_t VerifyPrepare = 0;
  uint8_t Algorithm = 0;    // AlgorithmEntry index of the chosen mode
  uint16_t PulseWidth = 0;  // working copy; programming may change it
  uint8_t MaxPulses = 0;
  uint8_t OverprogramFactor = 0;
  uint8_t Port4Code = 0;  // Port4CodeOf the VppCode (module_port.h)
  std::string_view Name;  // device Name, blanks included
  DeviceQuirks Quirks{};  // the row's
};

// --- Checked accessors (see the index rule above) ---

// Row 1..DeviceCount, else nullptr.
const DeviceEntry* FindDevice(uint8_t deviceIndex);
// Row 1..AlgorithmCount, else nullptr.
const AlgorithmEntry* FindAlgorithm(uint8_t algorithmIndex);
// Mode 1..ModeCount of the row, else nullptr. The entry may be unused (Algorithm 0).
const ModeEntry* FindMode(const DeviceEntry& device, uint8_t modeIndex);
// Mode 1..ModeCount whose Algorithm names a row of the algorithm table, else nullptr.
const ModeEntry* FindUsedMode(const DeviceEntry& device, uint8_t modeIndex);
// The VppCode of a level 1..VppLevelCount; false (code untouched) for another level.
bool VppCodeFor(const ModeEntry& mode, uint8_t vppIndex, uint8_t& code);
// Bit 0 of a VppCode marks a mode and voltage that are not permitted together.
constexpr bool VppPermitted(uint8_t vppCode) { return (vppCode & 0x01) == 0; }

// Display names; an empty text for a value outside the table.
std::string_view MemoryKindName(uint8_t memoryKind);  // " EPROM      " ...
std::string_view VppLevelName(uint8_t vppIndex);      // " 12,5 V " ...
std::string_view AdapterName(uint8_t adapter);        // 0..4, "Kein Sockel   " ...
// Shown for the 8751 socket when it also takes the 8752.
constexpr std::string_view Socket8752VariantName = "8751/52-Sockel";

constexpr bool TargetComplete(const Target& t) {
  return t.MemoryKind != 0 && t.DeviceIndex != 0 && t.ModeIndex != 0;
}
// The row of the Target when it is one of the catalogue's rows of the Target's memory
// kind, else nullptr: a row of another kind (an EPROM named as an EEPROM) is no target.
const DeviceEntry* TargetDevice(const Target& t);
// A Target the device operations can work with: complete, its row of its memory kind,
// a mode the row uses and a voltage level of the table. Any other Target counts as
// none chosen.
bool TargetUsable(const Target& t);
Target TargetOf(const RunValues& run);

// Fills params from the Target held in run. On success (true): params.Valid, the
// FillByte becomes the row's ErasedValue and, when the buffer holds neither loaded nor
// modified data, currentBuffer's range becomes the whole device.
// Returns false, with params reset to "no target" (IoBase still copied) and run and
// currentBuffer untouched, when the Target is not usable (TargetUsable); the caller
// must then not start a device operation.
bool LoadTarget(RunValues& run, BufferDescriptor& currentBuffer, TargetParams& params);

// d.Start <- 0, d.End <- DevicePages * 256 - 1 of the row. False, d untouched, for a
// row outside the catalogue.
bool ResetRangeToDevice(BufferDescriptor& d, uint8_t deviceIndex);

}  // namespace viradav
