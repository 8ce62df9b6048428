#include "core/scripted_operator.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/messages.h"
#include "core/run_values.h"

namespace viradav {
namespace {

using ::testing::ElementsAre;

// The operator is built on the run values, so run must stay declared ahead of op. Both are made
// afresh for each test; what the operator does to AbortFlag is read back through run.
struct ScriptedOperatorTest : ::testing::Test {
  RunValues run;
  ScriptedOperator op{run};
};

// Each answer gives its result and leaves AbortFlag as the full-screen box does; the
// flag an earlier call set does not survive the next question.
TEST_F(ScriptedOperatorTest, QuestionsTakeTheirAnswersInOrder) {
  struct Case {
    ScriptedAnswer answer;
    bool result;
    bool abort;
  };
  const Case cases[] = {
      {ScriptedAnswer::Yes, true, false},
      {ScriptedAnswer::Abandoned, false, true},
      {ScriptedAnswer::No, false, false},
      {ScriptedAnswer::Yes, true, false},
  };
  // The whole script is queued before the first question, so the second loop proves that answers
  // come out in the order they went in.
  for (const Case& c : cases) op.Answer(c.answer);
  for (const Case& c : cases) {
    // The flag starts as the opposite of what is expected. For Yes it is true beforehand and must
    // come back false, so a Confirm that left it alone would fail.
    run.AbortFlag = !c.abort;
    EXPECT_EQ(op.Confirm(QuestionReady, "Lesen"), c.result);
    EXPECT_EQ(run.AbortFlag, c.abort);
  }
  EXPECT_EQ(op.Unanswered, 0u);
  EXPECT_EQ(op.AnswersLeft(), 0u);
  EXPECT_EQ(op.Calls.size(), 4u);
  EXPECT_EQ(op.Calls[0], "confirm 16 Lesen");
}

// With no answer queued, WhenEmpty decides, and it can be changed between questions. Unanswered
// counts both calls, whether the fallback was yes or abandon, so a test can tell that its script
// was too short. An empty argument leaves no trailing blank in the recorded call.
TEST_F(ScriptedOperatorTest, AQuestionBeyondTheScriptTakesWhenEmptyAndIsCounted) {
  EXPECT_FALSE(op.Confirm(QuestionMismatch, ""));
  EXPECT_TRUE(run.AbortFlag) << "an unscripted question is abandoned by default";
  op.WhenEmpty = ScriptedAnswer::Yes;
  EXPECT_TRUE(op.Confirm(QuestionNoBlankTest, ""));
  EXPECT_FALSE(run.AbortFlag);
  EXPECT_EQ(op.Unanswered, 2u);
  EXPECT_THAT(op.Calls, ElementsAre("confirm 17", "confirm 12"));
}

TEST_F(ScriptedOperatorTest, ErrorsSetAbortFlagNoticesLeaveIt) {
  op.ReportError(ErrorNotBlank, "12 Bytes");
  EXPECT_TRUE(run.AbortFlag);
  // Cleared by hand, since the error has just set it; otherwise the notice could not be shown to
  // leave it false.
  run.AbortFlag = false;
  op.ShowNotice(NoticeVerifyOk);
  EXPECT_FALSE(run.AbortFlag);
  op.ReportError(ErrorNoData, "");
  EXPECT_TRUE(run.AbortFlag);
  EXPECT_THAT(op.Calls, ElementsAre("error 29 12 Bytes", "notice 3", "error 28"));
}

// The line shows what was proposed; the answer is the scripted values, the proposal
// itself, or a decline with AbortFlag set.
TEST_F(ScriptedOperatorTest, RangesAreAnsweredAcceptedOrDeclined) {
  // Range, AcceptRange and DeclineRange queue one answer apiece, used up by the next three
  // AskRange calls in this order.
  op.Range({.Start = 0x10, .End = 0x1F, .Offset = 0x200, .FillValue = 0, .Width = 2});
  op.AcceptRange();
  op.DeclineRange();

  // The argument is both proposal and result: 0 to 1FFF goes in, 10 to 1F with width 2 comes out.
  RangeAnswer a{.Start = 0, .End = 0x1FFF, .Offset = 0, .FillValue = 0, .Width = 1};
  ASSERT_TRUE(op.AskRange(RangeQuestion::DeviceRange, a));
  EXPECT_FALSE(run.AbortFlag);
  EXPECT_EQ(a.Start, 0x10);
  EXPECT_EQ(a.End, 0x1F);
  EXPECT_EQ(a.Offset, 0x200);
  EXPECT_EQ(a.Width, 2);

  RangeAnswer fill{.Start = 0x100, .End = 0x1FF, .Offset = 0, .FillValue = 0xA5, .Width = 0};
  ASSERT_TRUE(op.AskRange(RangeQuestion::FillRange, fill));
  EXPECT_EQ(fill.Start, 0x100);
  EXPECT_EQ(fill.End, 0x1FF);
  EXPECT_EQ(fill.FillValue, 0xA5);

  RangeAnswer declined{.Start = 1, .End = 2, .Offset = 3, .FillValue = 0, .Width = 0};
  EXPECT_FALSE(op.AskRange(RangeQuestion::DataRange, declined));
  EXPECT_TRUE(run.AbortFlag);

  // The decline left the flag set, so it is cleared to show that the unscripted question sets it
  // again.
  run.AbortFlag = false;
  RangeAnswer unscripted{};
  EXPECT_FALSE(op.AskRange(RangeQuestion::IoRange, unscripted));
  EXPECT_TRUE(run.AbortFlag);
  EXPECT_EQ(op.Unanswered, 1u);

  // The lines hold the proposal, not the answer: the first says 001FFF although the script
  // answered 1F. The fill byte appears for FillRange alone, and the width in none of them.
  EXPECT_THAT(op.Calls, ElementsAre("range DeviceRange 000000 001FFF 000000",
                                    "range FillRange 000100 0001FF 000000 A5",
                                    "range DataRange 000001 000002 000003",
                                    "range IoRange 000000 000000 000000"));
}

// Polls are numbered from 1 over the operator's whole life, and AbortAtPoll takes that absolute
// number. Five polls are gone when 7 is set, so the next is refused and the one after it aborts.
// All 8 polls are counted, but only the two that returned true are written to Calls.
TEST_F(ScriptedOperatorTest, AbortComesAtTheScriptedPollAndStays) {
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(op.AbortRequested()) << "never without a script";
  op.AbortAtPoll(7);
  EXPECT_FALSE(op.AbortRequested());  // poll 6
  EXPECT_TRUE(op.AbortRequested());   // poll 7
  EXPECT_TRUE(op.AbortRequested());
  EXPECT_EQ(op.Polls, 8u);
  EXPECT_THAT(op.Calls, ElementsAre("abort", "abort"));
}

// BeginProgress sets LastProgress to its start value without counting as a step, so two
// ShowProgress calls give ProgressShown 2. The steps themselves are not written to Calls. Titles
// are recorded without their outer blanks.
TEST_F(ScriptedOperatorTest, ProgressMismatchesSocketsAndBeepsAreWrittenDown) {
  op.BeginProgress(ProgressKind::Device, "Verify    ", 0x100);
  EXPECT_TRUE(op.InProgress);
  EXPECT_EQ(op.LastProgress, 0x100);
  op.ShowProgress(0x110);
  op.ShowProgress(0x120);
  op.ShowMismatch(0x123, 0xFF, 0x12);
  op.Beep();
  op.EndProgress();
  EXPECT_FALSE(op.InProgress);
  EXPECT_EQ(op.ProgressShown, 2u);
  EXPECT_EQ(op.LastProgress, 0x120);
  SocketStates sockets;
  sockets.fill(true);
  // Indexes count from 0, so 1 and 7 turn the second and eighth entries into "?".
  sockets[1] = false;
  sockets[7] = false;
  op.ShowSockets(sockets);
  op.BeginProgress(ProgressKind::File, "    Loading File...", 0);
  EXPECT_THAT(op.Calls,
              ElementsAre("progress Verify", "mismatch 000123 FF 12", "beep", "progress end",
                          "sockets OK ? OK OK OK OK OK ?", "progress Loading File..."));
}

}  // namespace
}  // namespace viradav
