/*
 * Answers the engine from two independent first-in, first-out queues, one for yes/no questions and
 * one for ranges, so the script must hold each kind in the order it will be asked. Most calls
 * first append a text line and then take their reply, which keeps the log in call order even when
 * the script has run out. Replies and errors also write the run's shared AbortFlag.
 */
#include "core/scripted_operator.h"

#include <cstdio>

#include "core/run_values.h"

namespace viradav {
namespace {

// Upper-case hex digits, as the screens show them: two for a byte, six for the 24 bits
// of an address.
std::string Hex(uint32_t value, int digits) {
  // The width is a minimum, so a 32-bit value may take eight digits plus the terminator, which
  // still fits.
  char text[12];
  std::snprintf(text, sizeof text, "%0*X", digits, value);
  return text;
}

// The mask keeps the column six digits wide for negative values too: -1 gives FFFFFF, not
// FFFFFFFF.
std::string Address(int32_t a) { return Hex(static_cast<uint32_t>(a) & 0xFFFFFF, 6); }

std::string Trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  // A title of blanks alone becomes empty, so Line adds no trailing space after the word.
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(' ');
  return std::string(text.substr(first, last - first + 1));
}

// "word" or "word detail" when there is a detail.
std::string Line(std::string word, std::string_view detail) {
  if (!detail.empty()) {
    word += ' ';
    word += detail;
  }
  return word;
}

}  // namespace

std::string_view RangeQuestionName(RangeQuestion question) {
  switch (question) {
    case RangeQuestion::FileRange:
      return "FileRange";
    case RangeQuestion::FillRange:
      return "FillRange";
    case RangeQuestion::DeviceRange:
      return "DeviceRange";
    case RangeQuestion::FileOffset:
      return "FileOffset";
    case RangeQuestion::DataRange:
      return "DataRange";
    case RangeQuestion::IoRange:
      return "IoRange";
  }
  return "?";
}

bool ScriptedOperator::Confirm(uint8_t question, std::string_view parameter) {
  Calls.push_back(Line("confirm " + std::to_string(question), parameter));
  ScriptedAnswer answer = WhenEmpty;
  if (Answers_.empty()) {
    ++Unanswered;
  } else {
    answer = Answers_.front();
    Answers_.pop_front();
  }
  // Assigned rather than only set, so a Yes or No also clears a flag left by an earlier error.
  Run_.AbortFlag = answer == ScriptedAnswer::Abandoned;
  return answer == ScriptedAnswer::Yes;
}

void ScriptedOperator::ReportError(uint8_t error, std::string_view detail) {
  Calls.push_back(Line("error " + std::to_string(error), detail));
  Run_.AbortFlag = true;
}

void ScriptedOperator::ShowNotice(uint8_t notice) {
  Calls.push_back("notice " + std::to_string(notice));
}

bool ScriptedOperator::AskRange(RangeQuestion question, RangeAnswer& answer) {
  // Built before the reply is stored, because answer still holds the proposed values here.
  std::string line = "range " + std::string(RangeQuestionName(question)) + " " +
                     Address(answer.Start) + " " + Address(answer.End) + " " +
                     Address(answer.Offset);
  if (question == RangeQuestion::FillRange) line += " " + Hex(answer.FillValue, 2);
  Calls.push_back(line);
  // WhenEmpty is not consulted for ranges: an exhausted script declines and leaves answer as
  // proposed.
  if (Ranges_.empty()) {
    ++Unanswered;
    Run_.AbortFlag = true;
    return false;
  }
  const ScriptedRange reply = Ranges_.front();
  Ranges_.pop_front();
  // The dialogs leave AbortFlag set exactly when they were declined.
  Run_.AbortFlag = reply.Reply == RangeReply::Decline;
  // Only scripted values overwrite answer; an accepted range returns true with the proposal
  // untouched.
  if (reply.Reply == RangeReply::Values) answer = reply.Values;
  return reply.Reply != RangeReply::Decline;
}

void ScriptedOperator::BeginProgress(ProgressKind, std::string_view title, int32_t address) {
  Calls.push_back(Line("progress", Trimmed(title)));
  InProgress = true;
  LastProgress = address;
}

void ScriptedOperator::ShowProgress(int32_t address) {
  ++ProgressShown;
  LastProgress = address;
}

void ScriptedOperator::EndProgress() {
  Calls.push_back("progress end");
  InProgress = false;
}

void ScriptedOperator::ShowMismatch(int32_t address, uint8_t device, uint8_t expected) {
  Calls.push_back("mismatch " + Address(address) + " " + Hex(device, 2) + " " + Hex(expected, 2));
}

void ScriptedOperator::ShowSockets(const SocketStates& active) {
  std::string line = "sockets";
  for (const bool ok : active) line += ok ? " OK" : " ?";
  Calls.push_back(line);
}

bool ScriptedOperator::AbortRequested() {
  ++Polls;
  // With AbortAt_ 3, polls 1 and 2 return false; poll 3 and later ones return true, each logging
  // another line.
  const bool abort = AbortAt_ != 0 && Polls >= AbortAt_;
  if (abort) Calls.push_back("abort");
  return abort;
}

void ScriptedOperator::Beep() { Calls.push_back("beep"); }

void ScriptedOperator::ShowAdapter(std::string_view line) { Adapter = std::string(line); }

void ScriptedOperator::ShowRange() { ++RangesShown; }

void ScriptedOperator::ChooseTarget() {
  Calls.push_back("choose target");
  // Calling an empty std::function would throw, so without a handler the target simply stays
  // unchanged.
  if (OnChooseTarget) OnChooseTarget();
}

}  // namespace viradav
