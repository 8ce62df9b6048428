// The device operations that only read the device - blank test, verify and read - and
// the frame every device operation shares: the gate and the " EPROM-Aktion " range
// dialog (PrepareAction), the question "Fertig zum @?" before the socket is powered
// (ConfirmStart), the mapping of device addresses onto buffer addresses by data width,
// the progress line (row 16) and the gang sockets' status (rows 10 to 13). Commands
// EPROM/Blanktest, EPROM/Verify and EPROM/Read.
//
// Owns DeviceAddress, AddressStep, MismatchCount, the gang sockets' SocketActive and
// SocketFailCount, and BufferFromDevice. The buffer address is the Cursor of the store's
// CurrentBuffer; the EPROM-action range is the store's SecondBuffer (Start .. End the
// device addresses, inclusive; Offset the buffer address of the first one). Buffer
// bytes are reached only through the store's page operations.
// Talks to the card only through the detected adapter's SocketAdapter and ModulePort,
// and waits only through its pulse timer.
// Every operation starts from the switched-off socket, powers it up only after the
// user confirmed, and switches it off on every way out (errors, no and Esc included).
// Reports its failures itself (errors 3, 23, 28, 29, 30) and leaves AbortFlag as the
// boxes leave it. Never polls the keyboard during a pass.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "programmer/catalogue.h"
#include "programmer/module_port.h"
#include "programmer/socket_adapter.h"
#include "tui/screen_operator.h"

namespace viradav {

class BufferStore;
class Detection;
class FileNames;
class Input;
class Messages;
class RangeDialogs;
class TargetSelect;
class Video;
struct RunValues;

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
  DeviceOps(ModulePort& port, Detection& detection, TargetSelect& targets, RangeDialogs& ranges,
            BufferStore& store, FileNames& files, Messages& messages, Video& video, Input& input,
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
  // then the EPROM-action range reset to the whole device, its Offset kept, in the
  // " EPROM-Aktion " dialog (with the width chooser for EPROMs). True when the dialog
  // was confirmed with End >= Start; all eight SocketActive are then true. The socket
  // is off whatever the result.
  bool PrepareAction();
  // Pre: the EPROM-action range is set. DeviceAddress <- Start, the buffer address
  // (CurrentBuffer.Cursor) <- Offset (+ 1 for an EPROM with WORD odd), AddressStep by
  // memory kind and width; draws the progress line with the ten-character title.
  void StartProgress(std::string_view title);
  // The expected byte at the buffer address: the buffer's byte, or the FillByte above
  // the CurrentBuffer's End (the buffer is not touched then). False, b untouched, when
  // the page cannot be read (LastIOError tells why); nothing is shown.
  bool ExpectedByte(uint8_t& b);
  // After one device address: the buffer address grows by AddressStep, DeviceAddress
  // by 1; the progress address is redrawn when its low four bits become 0.
  void Advance();
  // At the end of a pass: the last address processed (DeviceAddress - 1).
  void ShowLastAddress();
  // The progress address: six hex digits at column 33 of row 16.
  void ShowProgressAddress(int32_t address);
  // 40 blanks at column 5 of row 16.
  void ClearProgress();
  int32_t BufferAddress() const;

  // The adapter of the last detection (the gate reads it again before every operation),
  // the object that carries out its steps; and the catalogue row of the Target (nullptr
  // when none is chosen).
  SocketAdapter& Socket();
  const DeviceEntry* Device() const;

  // --- Passes ---

  // Pre: the socket powered up (ConfirmStart) and the TargetParams loaded. The whole
  // device from address 0, whatever the EPROM-action range. Blank: every byte reads the
  // ErasedValue; an EEPROM reads 0x00 up to some address and 0xFF from there (a byte
  // that does not match is read a second time before it counts). The gang adapter drops
  // the sockets that differ and fails unless all eight stayed blank (their status is
  // shown); with an EEPROM it reads nothing and asks question 12 "Kein Blanktest.
  // WEITER?". A failing single socket: error 29 "Nicht gelöscht:" with the count.
  // Leaves the socket off, DeviceAddress and the EPROM-action range as it found them.
  bool BlankTest();
  // Pre: the socket powered up and the TargetParams loaded; the EPROM-action range set.
  // Compares the device with the buffer over the range (FillByte above the buffer's
  // End). A mismatch is counted into MismatchCount, shown on the progress line and
  // asks question 17 "Vergleichsfehler. WEITER?"; no or Esc ends with false. A buffer
  // page that cannot be read: error 23, false. The gang adapter drops differing sockets
  // instead of counting (their status is shown at the end) and ends with false when no
  // socket is left. True when the range was finished. The socket is off afterwards;
  // DeviceAddress stands one past the last address compared.
  bool VerifyRange();
  // The gang sockets' status ("OK", or "?" for a socket that dropped out) on rows 10
  // to 13; beeps, waits for one key and clears the rows again.
  void ShowSocketStatus();

  // --- Commands ---

  // EPROM/Blanktest: gate, "Fertig zum Leertest?", BlankTest; notice 2 "Blanktest OK".
  void BlanktestCommand();
  // EPROM/Verify: the dialog proposes buffer start 0; PrepareAction, "Fertig zum
  // Vergleichen?", VerifyRange; error 30 "Fehlerhafte Bytes:" with the count, or notice
  // 3 "Verify OK" (the gang adapter shows its socket status instead of either).
  void VerifyCommand();
  // EPROM/Read: with data in the buffer question 15 "Daten im Speicher. OVERWRITE?"
  // (yes: the buffer is emptied once the read starts, after the yes to "Fertig zum
  // Lesen?"; no: the dialog proposes to append behind the data; Esc: nothing changes). Then the
  // gate, the dialog, "Fertig zum Lesen?", and the device range goes into the buffer from the
  // dialog's buffer start (every second byte with WORD odd or even). Afterwards the buffer's Start
  // .. End enclose its old data and every byte read, and nothing else (see the source for how). A
  // swap-file error stops the read with error 3; the bytes read so far stay in the buffer.
  void ReadDevice();

  // --- State shared with the programming commands ---
  int32_t DeviceAddress = 0;      // the device cell being processed
  uint8_t AddressStep = 1;        // buffer bytes per device address
  uint32_t MismatchCount = 0;     // verify mismatches of the current action
  GangFlags SocketActive{};       // gang sockets still taking part (index s - 1)
  GangCounts SocketFailCount{};   // failed verifies per gang socket, current byte
  bool BufferFromDevice = false;  // set by a read; Auto and Program clear it

 private:
  bool AllSocketsActive() const;
  bool AnySocketActive() const;
  // A swap-file failure during the read: the socket off, error 3 unless the store has
  // shown it already, the progress line cleared.
  void BufferFileError(bool alreadyShown);
  void WriteScreen(int col, int row, std::string_view text);

  ModulePort& Port_;
  Detection& Detection_;
  TargetSelect& Targets_;
  RangeDialogs& Ranges_;
  BufferStore& Store_;
  FileNames& Files_;
  Messages& Messages_;
  Video& Video_;
  Input& Input_;
  RunValues& Run_;
  SocketAdapters Sockets_;  // over SocketActive and SocketFailCount
};

}  // namespace viradav
