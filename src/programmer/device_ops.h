// The device operations that only read the device - blank test, verify and read - and
// the frame every device operation shares: the gate, the EPROM-action range (asked
// through the Operator, or given as values), the question "Fertig zum @?" before the
// socket is powered (ConfirmStart), the mapping of device addresses onto buffer
// addresses by data width, the progress of a pass and the gang sockets' status.
// Commands EPROM/Blanktest, EPROM/Verify and EPROM/Read.
//
// Speaks to the person only through the Operator: questions, errors, notices, the
// range, progress, mismatches, the sockets' status. Each command runs from the same
// code whether its range is asked (the full-screen menu) or given (the command line),
// so both write the same port sequence, and returns what it found as a DeviceResult.
//
// Owns DeviceAddress, AddressStep, MismatchCount, the gang sockets' SocketActive and
// SocketFailCount, BufferFromDevice and the Result of the running command. The buffer
// address is the Cursor of the store's CurrentBuffer; the EPROM-action range is the
// store's SecondBuffer (Start .. End the device addresses, inclusive; Offset the buffer
// address of the first one). Buffer bytes are reached only through the store's byte
// interface. Talks to the card only through the detected adapter's SocketAdapter and
// ModulePort, and waits only through its pulse timer. Every operation starts from the switched-off
// socket, powers it up only after the person confirmed, and switches it off on every way out
// (errors, no and Esc included). Reports its failures itself (errors 3, 23, 28, 29, 30) and leaves
// AbortFlag as the Operator leaves it. Never polls for an abort during a pass.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/operator.h"
#include "programmer/catalogue.h"
#include "programmer/module_port.h"
#include "programmer/socket_adapter.h"

namespace viradav {

class BufferStore;
class Detection;
struct RunValues;

// The EPROM-action range as values: device addresses Start .. End inclusive, the
// buffer address of Start (Offset), and the data width (1 BYTE, 2 WORD odd, 3 WORD
// even; only an EPROM uses it).
struct ActionRange {
  int32_t Start = 0;
  int32_t End = 0;
  int32_t Offset = 0;
  uint8_t Width = 1;
};

// One byte a verify found different.
struct Mismatch {
  int32_t Address = 0;   // device address
  uint8_t Device = 0;    // what the device holds
  uint8_t Expected = 0;  // what the buffer holds there (the FillByte above its end)
  friend bool operator==(const Mismatch&, const Mismatch&) = default;
};
// The first mismatches of a verify are kept; all are counted.
constexpr size_t MismatchesKept = 16;

// The pulses each programmed byte needed before it read back (a single-pulse algorithm
// gives one; bytes left erased are not counted).
struct PulseStats {
  uint32_t Bytes = 0;
  uint16_t Least = 0;
  uint16_t Most = 0;
  uint64_t Total = 0;
  void Add(uint16_t pulses);
  double Mean() const { return Bytes == 0 ? 0.0 : static_cast<double>(Total) / Bytes; }
};

enum class DeviceOutcome : uint8_t {
  Declined,     // never started: the gate, a range, a question said no (socket never on)
  Passed,       // finished, and the device is as it should be
  Failed,       // not blank, bytes that differ, a byte that would not program, sockets lost
  Stopped,      // the person stopped it (no to a mismatch, a key while programming)
  BufferError,  // the buffer's swap file failed
};

// What a device command did and found.
struct DeviceResult {
  DeviceOutcome Outcome = DeviceOutcome::Declined;
  uint8_t Error = 0;                 // the last error the command reported itself, 0 none
  uint32_t Failures = 0;             // blank test: bytes not erased; verify: bytes that differ
  std::vector<Mismatch> Mismatches;  // the first MismatchesKept of the verify's
  bool Gang = false;                 // run on the gang adapter; then Sockets:
  SocketStates Sockets{};            // the sockets still taking part at the end
  // The device address at which each gang socket dropped out, -1 for one that did not.
  std::array<int32_t, 8> SocketDroppedAt = {-1, -1, -1, -1, -1, -1, -1, -1};
  PulseStats Pulses;         // program and auto
  int32_t LastAddress = -1;  // the last device address a pass reached
  bool Passed() const { return Outcome == DeviceOutcome::Passed; }
};

// What a read does with data already in the buffer.
enum class ReadInto : uint8_t {
  Ask,        // question 15 "Daten im Speicher. OVERWRITE?"
  Overwrite,  // the buffer is emptied once the read starts; buffer start 0 proposed
  Append,     // the data stays; buffer start behind it proposed
};

// Titles of the progress line, ten characters each.
inline constexpr std::string_view BlanktestTitle = "Blanktest ";
inline constexpr std::string_view VerifyTitle = "Verify    ";
inline constexpr std::string_view ReadTitle = "Read      ";
inline constexpr std::string_view ProgramTitle = "Program   ";

// Address mapping by data width, for one pass over the EPROM-action range. With an
// EPROM and WORD odd (2) or WORD even (3) a device address covers every second buffer
// byte; EEPROMs and controllers ignore the width.
constexpr uint8_t AddressStepFor(uint8_t memoryKind, uint8_t dataWidth) {
  return memoryKind == 1 && (dataWidth == 2 || dataWidth == 3) ? 2 : 1;
}
// The buffer address of the range's first device address: Offset, + 1 for WORD odd.
constexpr int32_t FirstBufferAddress(int32_t offset, uint8_t memoryKind, uint8_t dataWidth) {
  return memoryKind == 1 && dataWidth == 2 ? offset + 1 : offset;
}
// The buffer address of device address a in a range that starts at device address
// start: FirstBufferAddress + (a - start) * AddressStep. 64 bits: the last one may lie
// beyond the 16 MB of the buffer.
constexpr int64_t BufferAddressOf(int32_t a, int32_t start, int32_t offset, uint8_t memoryKind,
                                  uint8_t dataWidth) {
  return int64_t{FirstBufferAddress(offset, memoryKind, dataWidth)} +
         (int64_t{a} - start) * AddressStepFor(memoryKind, dataWidth);
}

class DeviceOps {
 public:
  DeviceOps(ModulePort& port, Detection& detection, BufferStore& store, Operator& person,
            RunValues& run);
  DeviceOps(const DeviceOps&) = delete;
  DeviceOps& operator=(const DeviceOps&) = delete;

  // --- The frame (Auto, Program and Verify use all of it) ---

  // PowerDown; asks question 16 "Fertig zum @?" with the title. Yes: beforePowerUp
  // (when given) runs with the socket still off, and its false ends here; then 100 ms,
  // and the detected adapter is powered up; true. No or Esc: false, the socket off
  // (AbortFlag set after Esc).
  bool ConfirmStart(std::string_view title, const std::function<bool()>& beforePowerUp = {});
  // Error 28 when the buffer holds neither loaded nor modified data; then the gate
  // (CheckTargetReady with the gang adapter allowed, which loads the TargetParams);
  // then the EPROM-action range: reset to the whole device with its Offset kept and
  // asked (DeviceRange, with the width for EPROMs), or the given one, checked against
  // the device (error 20 for an end before the start, 21 for addresses beyond the
  // device or the buffer, 19 for a width outside 1 to 3). The range and its width are
  // stored (SecondBuffer, DataWidth). True when the range was confirmed with End >=
  // Start or the given one is sound; all eight SocketActive are then true. The socket
  // is off whatever the result.
  bool PrepareAction(const std::optional<ActionRange>& given = std::nullopt);
  // Pre: the EPROM-action range is set. DeviceAddress <- Start, the buffer address
  // (CurrentBuffer.Cursor) <- Offset (+ 1 for an EPROM with WORD odd), AddressStep by
  // memory kind and width; the progress begins with the ten-character title.
  void StartProgress(std::string_view title);
  // The expected byte at the buffer address: the buffer's byte, or the FillByte above
  // the CurrentBuffer's End (the buffer is not touched then). False, b untouched, when
  // the page cannot be read (LastIOError tells why); nothing is shown.
  bool ExpectedByte(uint8_t& b);
  // After one device address: the buffer address grows by AddressStep, DeviceAddress
  // by 1; the progress address is shown when its low four bits become 0.
  void Advance();
  // At the end of a pass: the last address processed (DeviceAddress - 1).
  void ShowLastAddress();
  void ShowProgressAddress(int32_t address);
  void ClearProgress();
  int32_t BufferAddress() const;

  // The adapter of the last detection (the gate reads it again before every operation),
  // the object that carries out its steps; and the catalogue row of the Target (nullptr
  // when none is chosen).
  SocketAdapter& Socket();
  const DeviceEntry* Device() const;
  Operator& Person() { return Operator_; }

  // --- Passes ---

  // Pre: the socket powered up (ConfirmStart) and the TargetParams loaded. The whole
  // device from address 0, whatever the EPROM-action range. Blank: every byte reads the
  // ErasedValue; an EEPROM reads 0x00 up to some address and 0xFF from there (a byte
  // that does not match is read a second time before it counts). The gang adapter drops
  // the sockets that differ and fails unless all eight stayed blank (their status is
  // shown); with an EEPROM it reads nothing and asks question 12 "Kein Blanktest.
  // WEITER?". A failing single socket: error 29 "Nicht gelöscht:" with the count.
  // Leaves the socket off, DeviceAddress and the EPROM-action range as it found them.
  // Result: Failures, Gang and Sockets.
  bool BlankTest();
  // Pre: the socket powered up and the TargetParams loaded; the EPROM-action range set.
  // Compares the device with the buffer over the range (FillByte above the buffer's
  // End). A mismatch is counted into MismatchCount, shown (ShowMismatch) and asks
  // question 17 "Vergleichsfehler. WEITER?"; no or Esc ends with false. A buffer page
  // that cannot be read: error 23, false. The gang adapter drops differing sockets
  // instead of counting (their status is shown at the end) and ends with false when no
  // socket is left. True when the range was finished. The socket is off afterwards;
  // DeviceAddress stands one past the last address compared. Result: Failures,
  // Mismatches, Gang, Sockets, LastAddress, and the outcome of a pass that ended early.
  bool VerifyRange();
  // The gang sockets' status ("OK", or "?" for a socket that dropped out), for the
  // person to see before going on.
  void ShowSocketStatus();

  // --- Commands ---
  // Each starts a fresh Result and returns it. A range given as values takes the place
  // of the range question; everything else is asked as in the full-screen menu, so a
  // face that answers yes gets the menu's port sequence.

  // EPROM/Blanktest: gate, "Fertig zum Leertest?", BlankTest; notice 2 "Blanktest OK".
  DeviceResult BlanktestCommand();
  // EPROM/Verify: the range proposes buffer start 0; PrepareAction, "Fertig zum
  // Vergleichen?", VerifyRange; error 30 "Fehlerhafte Bytes:" with the count, or notice
  // 3 "Verify OK" (the gang adapter shows its socket status instead of either).
  DeviceResult VerifyCommand(const std::optional<ActionRange>& given = std::nullopt);
  // EPROM/Read: with data in the buffer, into decides or question 15 "Daten im
  // Speicher. OVERWRITE?" asks (yes: the buffer is emptied once the read starts, after
  // the yes to "Fertig zum Lesen?"; no: the range proposes to append behind the data;
  // Esc: nothing changes). Then the gate, the range, "Fertig zum Lesen?", and the device
  // range goes into the buffer from the range's buffer start (every second byte with
  // WORD odd or even). Afterwards the buffer's Start .. End enclose its old data and
  // every byte read, and nothing else (see the source for how). A swap-file error stops
  // the read with error 3; the bytes read so far stay in the buffer.
  DeviceResult ReadDevice(const std::optional<ActionRange>& given = std::nullopt,
                          ReadInto into = ReadInto::Ask);

  // --- State shared with the programming commands ---
  int32_t DeviceAddress = 0;      // the device cell being processed
  uint8_t AddressStep = 1;        // buffer bytes per device address
  uint32_t MismatchCount = 0;     // verify mismatches of the current action
  GangFlags SocketActive{};       // gang sockets still taking part (index s - 1)
  GangCounts SocketFailCount{};   // failed verifies per gang socket, current byte
  bool BufferFromDevice = false;  // set by a read; Auto and Program clear it
  DeviceResult Result;            // what the running command found so far

  // The error box, remembered in Result.
  void Report(uint8_t error, std::string_view detail);
  // Result for a command that gets as far as its first question: Declined, the
  // adapter's gang flag.
  void BeginResult();
  // The outcome of a command whose verify or blank pass finished (true) or ended early.
  DeviceOutcome PassOutcome(bool finished) const;

 private:
  bool AllSocketsActive() const;
  bool AnySocketActive() const;
  // After the work at DeviceAddress: the gang sockets that dropped out there, into the
  // Result.
  void NoteDroppedSockets();
  // A swap-file failure during the read: the socket off, error 3, the progress ended.
  void BufferFileError();
  // The EPROM-action range reset to the whole device (Offset kept), then asked (shown
  // first when showFirst) or given; shown once taken. False when declined or unsound.
  bool TakeRange(const std::optional<ActionRange>& given, bool showFirst);
  // 0 when the given range suits the device and the buffer, else the error to report.
  uint8_t RangeError(const ActionRange& range) const;
  void KeepMismatch(uint8_t device, uint8_t expected);

  ModulePort& Port_;
  Detection& Detection_;
  BufferStore& Store_;
  Operator& Operator_;
  RunValues& Run_;
  SocketAdapters Sockets_;  // over SocketActive and SocketFailCount
};

}  // namespace viradav
