// An Operator that answers from a script and writes down what it was asked: for the
// tests, and for faces whose answers are known before the work starts (the command
// line's options). Questions take their answers from one queue, range questions from
// another; AbortRequested turns true at a chosen poll. Every call but the frequent
// ShowProgress and AbortRequested becomes one line of Calls:
//
//   confirm 16 Lesen                  question 16 with its parameter
//   error 29 12 Bytes                 error 29 with its detail
//   notice 3
//   range DeviceRange 000000 001FFF 000000   the question and the values it proposed
//   progress Verify                   BeginProgress, the title without its blanks
//   progress end
//   mismatch 000010 FF 12             address, device byte, expected byte
//   sockets OK ? OK OK OK OK OK OK     the gang sockets as the status shows them
//   beep
//   abort                             AbortRequested answered true
//   choose target                     Device Select; OnChooseTarget plays the person
//
// ShowAdapter keeps its line in Adapter, ShowRange counts in RangesShown.
//
// AbortFlag is left as the full-screen boxes leave it: an error sets it, a question sets
// it exactly when it was abandoned. A question or range the script holds no answer for
// is answered with WhenEmpty (declined for a range) and counted in Unanswered.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "core/operator.h"

namespace viradav {

struct RunValues;

enum class ScriptedAnswer : uint8_t { Yes, No, Abandoned };

// The name of a range question as Calls writes it ("DeviceRange").
std::string_view RangeQuestionName(RangeQuestion question);

class ScriptedOperator : public Operator {
 public:
  explicit ScriptedOperator(RunValues& run) : Run_(run) {}

  // --- The script ---
  // The answers to the next questions, in order.
  void Answer(ScriptedAnswer answer) { Answers_.push_back(answer); }
  void Answer(std::initializer_list<ScriptedAnswer> answers) {
    Answers_.insert(Answers_.end(), answers);
  }
  // The values the next range question is answered with.
  void Range(const RangeAnswer& answer) { Ranges_.push_back({RangeReply::Values, answer}); }
  // The next range question is answered with the values it proposed (Enter throughout).
  void AcceptRange() { Ranges_.push_back({RangeReply::Accept, {}}); }
  // The next range question is declined (as an Esc in its dialog).
  void DeclineRange() { Ranges_.push_back({RangeReply::Decline, {}}); }
  // AbortRequested is true at its n-th call (1 for the first) and every one after;
  // 0 never.
  void AbortAtPoll(uint32_t n) { AbortAt_ = n; }

  ScriptedAnswer WhenEmpty = ScriptedAnswer::Abandoned;

  // --- What happened ---
  std::vector<std::string> Calls;
  uint32_t Unanswered = 0;  // questions and ranges the script held no answer for
  uint32_t Polls = 0;       // calls of AbortRequested
  uint32_t ProgressShown = 0;
  int32_t LastProgress = -1;  // the last address BeginProgress or ShowProgress gave
  bool InProgress = false;    // between BeginProgress and EndProgress
  std::string Adapter;        // the last adapter line
  uint32_t RangesShown = 0;
  // Runs at ChooseTarget: a test sets the run's Target there as a person would.
  std::function<void()> OnChooseTarget;
  // Answers and ranges the script holds that were never asked for.
  size_t AnswersLeft() const { return Answers_.size() + Ranges_.size(); }

  // --- Operator ---
  bool Confirm(uint8_t question, std::string_view parameter) override;
  void ReportError(uint8_t error, std::string_view detail) override;
  void ShowNotice(uint8_t notice) override;
  bool AskRange(RangeQuestion question, RangeAnswer& answer) override;
  void BeginProgress(ProgressKind kind, std::string_view title, int32_t address) override;
  void ShowProgress(int32_t address) override;
  void EndProgress() override;
  void ShowMismatch(int32_t address, uint8_t device, uint8_t expected) override;
  void ShowSockets(const SocketStates& active) override;
  bool AbortRequested() override;
  void Beep() override;
  void ShowAdapter(std::string_view line) override;
  void ShowRange() override;
  void ChooseTarget() override;

 private:
  enum class RangeReply : uint8_t { Values, Accept, Decline };
  struct ScriptedRange {
    RangeReply Reply;
    RangeAnswer Values;
  };

  RunValues& Run_;
  std::deque<ScriptedAnswer> Answers_;
  std::deque<ScriptedRange> Ranges_;
  uint32_t AbortAt_ = 0;
};

}  // namespace viradav
