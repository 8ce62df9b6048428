// Writing devices: the programming algorithms of the catalogue carried out byte by byte
// (ProgramAlgorithms: Standard, Fast 15/4, Fast 25/3, Intel Quick, AMD CMos with its
// second pass, EEPROM with data polling, on the 8-bit socket, the gang adapter with its
// per-socket bookkeeping, the 8748 and the 8751 sockets), the walk over the EPROM-action
// range (ProgramRange), power-up and programming voltage around it (ProgramDevice), and
// the commands EPROM/Auto, EPROM/Program, EPROM/Clear and EPROM/Security.
//
// Owns PulseCount, ReadBack and the poll count of the byte being programmed. The frame
// (range, confirmation, address mapping, progress line, blank test, verify, the gang
// sockets' SocketActive and SocketFailCount) belongs to DeviceOps. Writes the working
// PulseWidth of the TargetParams (closing pulses, the second pass, EEPROM clear); the
// next LoadTarget restores it. Talks to the card only through the detected adapter's
// SocketAdapter and ModulePort, and waits only through its pulse timer. Asks the Operator
// whether to stop between bytes, never during one: a stop ends programming after the current byte.
// The socket is switched off on every way out of every command. Reports its failures itself (errors
// 23, 31, 33, 34, 37, and 30 after the verify) through the Operator and leaves AbortFlag as it
// leaves it. Units: PulseWidth in 100 us units, addresses are device addresses.
#pragma once

#include <cstdint>
#include <string_view>

#include "programmer/catalogue.h"
#include "programmer/device_ops.h"
#include "programmer/module_port.h"
#include "programmer/socket_adapter.h"

namespace viradav {

class BufferStore;
class Detection;
class Operator;
struct RunValues;

// What ProgramRange is to do: an algorithm index of the catalogue, or the second pass
// that AMD CMos gives after a complete first pass.
enum class ProgramKind : uint8_t {
  Standard = 1,
  Fast15_4 = 2,
  Fast25_3 = 3,
  IntelQuick = 4,
  NecQuick = 5,  // listed in the catalogue, no mode uses it: nothing is programmed
  AmdCmos = 6,
  Eeprom = 7,
  AmdSecondPass = 8,
};
constexpr uint8_t ProgramKindCount = 8;

// The second pass of AMD CMos: one 2 ms pulse per byte.
constexpr uint16_t SecondPassPulseWidth = 20;
// EEPROM chip clear: one 10 ms strobe.
constexpr uint16_t ClearPulseWidth = 100;

// The algorithms on one byte. Reads the FillByte, MemoryKind and DeviceIndex of the run,
// MaxPulses and OverprogramFactor of the TargetParams; sets their PulseWidth.
class ProgramAlgorithms {
 public:
  ProgramAlgorithms(ModulePort& port, const RunValues& run, TargetParams& params,
                    GangFlags& socketActive, GangCounts& socketFailCount);
  ProgramAlgorithms(const ProgramAlgorithms&) = delete;
  ProgramAlgorithms& operator=(const ProgramAlgorithms&) = delete;

  // Programs byte b at device address a with kind (1..8) on the adapter; a kind
  // outside 1..8 programs nothing. PollCount is set (EEPROM data polls, 0 otherwise).
  // False when the byte is still wrong after the last allowed pulse (error 33): Fast
  // 15/4, Fast 25/3 and Intel Quick on the 8-bit socket, or the gang adapter with
  // every socket failed to the limit. Bytes equal to the FillByte are skipped, except
  // on an EEPROM in the 8-bit socket, which is written in full.
  bool ProgramOneByte(uint8_t kind, SocketAdapter& socket, uint32_t a, uint8_t b);
  // The same on this object's own adapter of that kind (over the gang books it was given).
  bool ProgramOneByte(uint8_t kind, AdapterKind adapter, uint32_t a, uint8_t b);

  uint16_t PulseCount = 0;  // pulses given to the current byte by the adaptive loop
  uint8_t ReadBack = 0;     // the byte read back after the last pulse
  uint16_t PollCount = 0;   // EEPROM data polls of the last ProgramByte
  // Pulses the last byte needed: the adaptive loop's count until it read back (on the
  // gang adapter the slowest socket's), 1 for a single pulse, 0 for a byte at the erased
  // value.
  uint16_t Pulses = 0;

 private:
  // Pulses until the byte reads back or MaxPulses are given.
  void AdaptiveLoop(uint8_t kind, SocketAdapter& socket, uint32_t a, uint8_t b);
  // One pulse of PulseWidth x PulseCount x OverprogramFactor, then a read back.
  void OverprogramPulse(SocketAdapter& socket, uint32_t a, uint8_t b);
  bool LimitReachedWrong(uint8_t b) const;
  // Pulses for a single-pulse algorithm's byte.
  void CountSinglePulse(const SocketAdapter& socket, uint8_t b);
  bool Blank(uint8_t b) const;
  // The algorithm table's pulse width of kind (the working copy may have changed).
  uint16_t TablePulseWidth(uint8_t kind) const;

  const RunValues& Run_;
  TargetParams& Params_;
  GangCounts& SocketFailCount_;
  SocketAdapters Sockets_;
};

class Programming {
 public:
  // Speaks through the Operator of ops.
  Programming(ModulePort& port, DeviceOps& ops, Detection& detection, BufferStore& store,
              RunValues& run, TargetParams& params);
  Programming(const Programming&) = delete;
  Programming& operator=(const Programming&) = delete;

  // Pre: StartProgress has set DeviceAddress and the buffer address; the socket is
  // powered with the programming voltage on. Programs every device address of the
  // EPROM-action range with kind, taking the bytes from the buffer (the FillByte above
  // its End). Returns 0 when finished (also when an EEPROM never answered its data
  // polling: the loop ends there without an error and the verify reports the bytes),
  // ErrorSwapNotOpened when a buffer page could not be read, ErrorAborted when the
  // person asked to stop (after the current byte), ErrorProgramFailed when a byte
  // failed. Shows nothing but the progress address; adds each byte's pulses to the
  // Result.
  uint8_t ProgramRange(uint8_t kind);
  // Pre: PrepareAction and ConfirmStart done. Programming voltage on, ProgramRange with
  // the mode's algorithm (and the AMD second pass), socket off. On a failure the beep
  // and its error box. True when every byte was programmed. Ends the progress.
  bool ProgramDevice();

  // The commands. Each starts a fresh Result of the DeviceOps and returns it; a range
  // given as values takes the place of the range question (see DeviceOps).

  // EPROM/Auto: blank test, programming, verify. Ends with the beep alone, or error 30
  // "Fehlerhafte Bytes:" with the count of differing bytes.
  DeviceResult AutoProgram(const std::optional<ActionRange>& given = std::nullopt);
  // EPROM/Program: as Auto without the blank test.
  DeviceResult ProgramCommand(const std::optional<ActionRange>& given = std::nullopt);
  // EPROM/Clear: erases a single EEPROM with one 10 ms strobe, then blank-tests it.
  // Error 34 "Clear nur für Einzel-EEPROM" for any other kind of device.
  DeviceResult ClearEeprom();
  // EPROM/Security: sets both read-protection bits of an 8751 or 8752 after question
  // 23 "Leseschutz aktivieren?"; notice 5 "Leseschutz aktiviert". Error 37
  // "Security-Funktion nur bei 8751" for another device or adapter.
  DeviceResult SetSecurity();

  ProgramAlgorithms Algorithms;

 private:
  // Auto and Program: blankTest tells whether Auto's blank test runs first.
  DeviceResult ProgramAndVerify(std::string_view title, bool blankTest,
                                const std::optional<ActionRange>& given);

  ModulePort& Port_;
  DeviceOps& Ops_;
  Detection& Detection_;
  BufferStore& Store_;
  Operator& Operator_;
  RunValues& Run_;
  TargetParams& Params_;
};

}  // namespace viradav
