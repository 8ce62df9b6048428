// The person at the programmer, as the engine's operations see them: the only way an
// operation (load, save, fill, move, compare, read, blank test, verify, program, auto,
// clear, security) asks, confirms, reports and shows progress. The full-screen program
// answers with its boxes, dialogs and progress line; the command line and the tests
// answer from their options or a script (ScriptedOperator).
//
// Messages travel by their numbers (the program's question, error and notice tables),
// so every face says the same thing for the same event.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace viradav {

// The ranges an operation asks for, by the dialog that asks them in the full-screen
// program.
enum class RangeQuestion : uint8_t {
  FileRange,    // what part of the buffer a save writes
  FillRange,    // what Fill writes, and with which value
  DeviceRange,  // the device addresses of a device operation, its buffer start, the width
  FileOffset,   // the buffer address a load starts at
  DataRange,    // source range and target address of Move and Compare
  IoRange,      // the card's I/O base
};

// The values of such a range: Start .. End inclusive, the second address (Offset) and
// the fill value, as the question uses them.
// DeviceRange also takes the data width (1 BYTE, 2 WORD odd, 3 WORD even): the
// full-screen dialog offers the run's DataWidth and keeps the chosen one there.
struct RangeAnswer {
  int32_t Start = 0;
  int32_t End = 0;
  int32_t Offset = 0;
  uint8_t FillValue = 0;
  uint8_t Width = 0;
};

// What a long piece of work goes over: device addresses (the title and the address
// reached, e.g. "Verify    " at 001230) or a file being loaded or saved (the title alone,
// "    Loading File...").
enum class ProgressKind : uint8_t { Device, File };

// The gang adapter's sockets: which are still taking part (index s - 1).
using SocketStates = std::array<bool, 8>;

class Operator {
 public:
  virtual ~Operator() = default;

  // Question n, "@" replaced by the parameter. True for yes; false for no and for an
  // abandoned question (which sets the run's AbortFlag, as an Esc does).
  virtual bool Confirm(uint8_t question, std::string_view parameter) = 0;
  // Error n with its detail (may be empty). Sets AbortFlag.
  virtual void ReportError(uint8_t error, std::string_view detail) = 0;
  // Notice n (a success the person should see).
  virtual void ShowNotice(uint8_t notice) = 0;
  // Asks for a range, proposing the values in answer. True with the chosen values in
  // answer; false when the person declined (answer then unspecified).
  virtual bool AskRange(RangeQuestion question, RangeAnswer& answer) = 0;

  // A long piece of work with its title, starting at address (Device kind; unused for
  // File), the address it has reached, and its end.
  virtual void BeginProgress(ProgressKind kind, std::string_view title, int32_t address) = 0;
  virtual void ShowProgress(int32_t address) = 0;
  virtual void EndProgress() = 0;
  // A verify found the device's byte at address differing from the expected one; shown
  // until the next ShowProgress.
  virtual void ShowMismatch(int32_t address, uint8_t device, uint8_t expected) = 0;
  // The gang sockets after a pass, for the person to see before going on.
  virtual void ShowSockets(const SocketStates& active) = 0;

  // The target and the card as the engine found them, for a face that shows them: the
  // adapter line's text after an identification (with the target and its range under
  // it), and the EPROM-action range after it was set.
  virtual void ShowAdapter(std::string_view line) = 0;
  virtual void ShowRange() = 0;
  // Device Select: the person chooses the target; the run's Target is left as they
  // chose it (maybe unchanged).
  virtual void ChooseTarget() = 0;

  // True when the person asked the running work to stop (a key in the full-screen
  // program, Ctrl-C on the command line). Polled between bytes, never inside a pulse.
  virtual bool AbortRequested() = 0;
  // The attention tone before a box.
  virtual void Beep() = 0;
};

}  // namespace viradav
