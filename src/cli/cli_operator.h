// The person at the programmer as the command line sees them: the options have given
// every answer before the work starts. The questions a full-screen run answers with yes
// to go on ("Fertig zum @?", "Vergleichsfehler. WEITER?", "Kein Blanktest. WEITER?",
// "Leseschutz aktivieren?") are answered yes; a question that asks the person to change
// the hardware ("Nach @ wechseln: FERTIG?", "Falscher Adapter. WECHSELN?") or to choose
// a target is answered no, since nobody is there to do it. The device range comes from
// the job. What the operation reports is collected for the result: the errors and
// notices by number, the differences of a verify, the gang sockets.
//
// Progress goes to standard error only when it is a terminal: one line with the
// operation, the address, the percentage, the rate and the time left, redrawn in place
// at most ten times a second and cleared at the end. Ctrl-C (the interrupted probe)
// makes AbortRequested true.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/operator.h"

namespace viradav {

class Clock;
class TextSink;
struct RunValues;

struct Difference {
  int32_t Address = 0;
  uint8_t Device = 0;
  uint8_t Expected = 0;
  // Programming can only take bits from 1 to 0: an expected 1 where the device holds 0
  // needs an erase first.
  bool NeedsErase() const { return (Expected & ~Device) != 0; }
};

// The progress line without its redrawing: "Program   001230   45%   1.2 kB/s   0:07 left".
// elapsedMicros since the start at address start; the range start .. end.
std::string ProgressText(std::string_view title, int32_t address, int32_t start, int32_t end,
                         uint64_t elapsedMicros);

class CliOperator : public Operator {
 public:
  static constexpr size_t KeptDifferences = 16;

  CliOperator(RunValues& run, TextSink& err, bool errIsTerminal, Clock& clock,
              std::function<bool()> interrupted)
      : Run_(run),
        Err_(err),
        Terminal_(errIsTerminal),
        Clock_(clock),
        Interrupted_(std::move(interrupted)) {}

  // The device range of the job: the answer to the range question and the span the
  // progress percentage counts over.
  void SetDeviceRange(const RangeAnswer& range) { Range_ = range; }

  bool Confirm(uint8_t question, std::string_view parameter) override;
  void ReportError(uint8_t error, std::string_view detail) override;
  void ShowNotice(uint8_t notice) override;
  bool AskRange(RangeQuestion question, RangeAnswer& answer) override;
  void BeginProgress(ProgressKind kind, std::string_view title, int32_t address) override;
  void ShowProgress(int32_t address) override;
  void EndProgress() override;
  void ShowMismatch(int32_t address, uint8_t device, uint8_t expected) override;
  void ShowSockets(const SocketStates& active) override;
  // The adapter line and the range are the full-screen program's to show; the target is
  // the options', never chosen on the way.
  void ShowAdapter(std::string_view) override {}
  void ShowRange() override {}
  void ChooseTarget() override {}
  bool AbortRequested() override;
  void Beep() override {}

  // True while a programming pass runs: it polls AbortRequested between bytes, so a
  // Ctrl-C is best left to it; any other pass is stopped by the host.
  bool InProgramPass() const { return InProgramPass_; }

  // --- What the operation reported ---
  struct Report {
    uint8_t Number;
    std::string Detail;
  };
  std::vector<Report> Errors;
  std::vector<uint8_t> Notices;
  std::vector<uint8_t> Declined;        // the questions answered no
  std::string HardwareChange;           // what question 11 asked to change to, if it was asked
  uint32_t DifferenceCount = 0;         // every difference a verify showed ...
  std::vector<Difference> Differences;  // ... and the first KeptDifferences of them
  std::optional<SocketStates> Sockets;  // the gang sockets as last shown
  bool Interrupted = false;             // AbortRequested answered true

 private:
  void Draw(int32_t address);

  RunValues& Run_;
  TextSink& Err_;
  bool Terminal_;
  Clock& Clock_;
  std::function<bool()> Interrupted_;
  RangeAnswer Range_;
  std::string Title_;
  bool Drawing_ = false;
  bool InProgramPass_ = false;
  int32_t ProgressStart_ = 0;
  uint64_t StartMicros_ = 0;
  uint64_t LastDraw_ = 0;
};

}  // namespace viradav
