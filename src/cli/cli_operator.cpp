/*
 * Answers the engine's questions from fixed rules and gathers what it reports, so that an
 * operation can run unattended. The job's range must be set before the work starts, since it
 * answers the range question and scales the progress line. Each pass is bracketed by BeginProgress
 * and EndProgress, and ShowProgress draws only between them. Errors, notices, declined questions
 * and differences pile up in public members for the caller to read afterwards.
 */
#include "cli/cli_operator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/messages.h"
#include "core/run_values.h"
#include "platform/files/text_sink.h"
#include "platform/interfaces/clock.h"
#include "programmer/device_ops.h"

namespace viradav {

namespace {

constexpr uint64_t RedrawMicros = 100'000;

std::string Trim(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return "";
  return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

}  // namespace

std::string ProgressText(std::string_view title, int32_t address, int32_t start, int32_t end,
                         uint64_t elapsedMicros) {
  // The end is inclusive and address counts as not yet done. For 0 to 1FFF at address 1000, 4096
  // of 8192 bytes are done, which gives 50%; after 4 seconds the rate is 1.0 kB/s with 0:04 left.
  // At the last address the line shows 99%.
  const int64_t total = int64_t{end} - start + 1;
  const int64_t done = std::clamp<int64_t>(int64_t{address} - start, 0, total);
  const int percent = total > 0 ? static_cast<int>(done * 100 / total) : 100;
  std::string title10(Trim(title));
  title10.resize(10, ' ');
  char text[96];
  // Without progress or elapsed time there is no rate; leaving here also keeps the divisions below
  // from dividing by zero.
  if (done == 0 || elapsedMicros == 0) {
    std::snprintf(text, sizeof text, "%s%06X  %3d%%", title10.c_str(),
                  static_cast<unsigned>(address), percent);
    return text;
  }
  const double rate = static_cast<double>(done) * 1e6 / static_cast<double>(elapsedMicros);
  const auto left = static_cast<uint64_t>(std::llround(static_cast<double>(total - done) / rate));
  char rateText[24];
  if (rate >= 1024) {
    std::snprintf(rateText, sizeof rateText, "%.1f kB/s", rate / 1024);
  } else {
    std::snprintf(rateText, sizeof rateText, "%.0f B/s", rate);
  }
  std::snprintf(text, sizeof text, "%s%06X  %3d%%  %s  %u:%02u left", title10.c_str(),
                static_cast<unsigned>(address), percent, rateText, static_cast<unsigned>(left / 60),
                static_cast<unsigned>(left % 60));
  return text;
}

bool CliOperator::Confirm(uint8_t question, std::string_view parameter) {
  switch (question) {
    case QuestionReady:        // the command itself
    case QuestionMismatch:     // go on, so that every difference is counted
    case QuestionNoBlankTest:  // an EEPROM on the gang adapter: no blank test to make
    case QuestionSecurity:     // protect is the command
    case QuestionOverwriteBuffer:
    case QuestionEmptyBuffer:
      return true;
    case QuestionChangeTo:
      HardwareChange = std::string(parameter);
      break;
    // A question without a case above is declined, so a new one stops at no until it is given a
    // yes here.
    default:
      break;
  }
  Declined.push_back(question);
  return false;
}

void CliOperator::ReportError(uint8_t error, std::string_view detail) {
  Errors.push_back({error, std::string(detail)});
  // Unlike a notice, an error also raises the run's shared abort flag.
  Run_.AbortFlag = true;
}

void CliOperator::ShowNotice(uint8_t notice) { Notices.push_back(notice); }

bool CliOperator::AskRange(RangeQuestion question, RangeAnswer& answer) {
  if (question != RangeQuestion::DeviceRange) return false;
  answer = Range_;
  return true;
}

void CliOperator::BeginProgress(ProgressKind kind, std::string_view title, int32_t address) {
  Title_ = std::string(title);
  // Set even when nothing is drawn, because InProgramPass must be right without a terminal too.
  // Both titles are trimmed so that padding does not matter in the comparison.
  InProgramPass_ = kind == ProgressKind::Device && Trim(title) == Trim(ProgramTitle);
  Drawing_ = Terminal_ && kind == ProgressKind::Device;
  ProgressStart_ = address;
  StartMicros_ = Clock_.NowMicros();
  LastDraw_ = 0;
  if (Drawing_) Draw(address);
}

void CliOperator::ShowProgress(int32_t address) {
  if (!Drawing_) return;
  const uint64_t now = Clock_.NowMicros();
  // Draw stores the time of each drawing, so calls less than 100 ms after the last one are
  // dropped.
  if (now - LastDraw_ < RedrawMicros) return;
  Draw(address);
}

void CliOperator::Draw(int32_t address) {
  const uint64_t now = Clock_.NowMicros();
  LastDraw_ = now;
  // A pass over the whole device (the blank test) counts from its own start.
  const int32_t start = ProgressStart_ < Range_.Start ? ProgressStart_ : Range_.Start;
  const int32_t end = address > Range_.End ? address : Range_.End;
  // \r and erase-to-end-of-line redraw the one line in place.
  Err_.Write("\r" + ProgressText(Title_, address, start, end, now - StartMicros_) + "\x1B[K");
}

void CliOperator::EndProgress() {
  if (Drawing_) Err_.Write("\r\x1B[K");
  Drawing_ = false;
  InProgramPass_ = false;
}

void CliOperator::ShowMismatch(int32_t address, uint8_t device, uint8_t expected) {
  // The count stops at its maximum instead of wrapping to 0, and goes on after the list is full.
  if (DifferenceCount != UINT32_MAX) ++DifferenceCount;
  if (Differences.size() < KeptDifferences) Differences.push_back({address, device, expected});
}

void CliOperator::ShowSockets(const SocketStates& active) { Sockets = active; }

bool CliOperator::AbortRequested() {
  // Once the probe has answered true it is not asked again, so the request stays set for the rest
  // of the run. An empty probe counts as no interruption.
  if (!Interrupted && Interrupted_ && Interrupted_()) Interrupted = true;
  return Interrupted;
}

}  // namespace viradav
