// The command line's Operator: what it answers, what it collects, and the progress line
// it draws only on a terminal.
#include "cli/cli_operator.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/messages.h"
#include "core/run_values.h"
#include "platform/files/text_sink.h"
#include "platform/headless/headless.h"

namespace viradav {
namespace {

using ::testing::HasSubstr;

// Drives a CliOperator directly, with no engine: the fixture tests call it with questions, errors,
// mismatches or progress steps and then look at what it stored or wrote. The run state, the error
// sink, the clock and the interrupt flag belong to the fixture, so a test can change them after
// the operator is made. The last test needs no operator and checks the text of the progress line
// alone.
struct CliOperatorTest : ::testing::Test {
  RunValues run;
  StringSink err;
  VirtualClock clock;
  bool interrupted = false;
  // The callback reads interrupted anew at each poll, so a test may flip it after Make; it holds
  // the fixture's this, so the operator must not outlive the fixture.
  CliOperator Make(bool terminal) {
    return CliOperator(run, err, terminal, clock, [this] { return interrupted; });
  }
};

TEST_F(CliOperatorTest, GoesOnWhereARunWouldAnswerYesAndRefusesToChangeHardware) {
  CliOperator person = Make(false);
  const struct {
    uint8_t question;
    bool yes;
  } rows[] = {
      {QuestionReady, true},         {QuestionMismatch, true},  {QuestionNoBlankTest, true},
      {QuestionSecurity, true},      {QuestionChangeTo, false}, {QuestionWrongAdapter, false},
      {QuestionChooseTarget, false}, {QuestionBadVpp, false},   {QuestionQuit, false},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(person.Confirm(row.question, "8748-Sockel"), row.yes) << int(row.question);
  }
  EXPECT_EQ(person.HardwareChange, "8748-Sockel");
  EXPECT_EQ(person.Declined.size(), 5u);
  EXPECT_FALSE(run.AbortFlag);  // a no is not an Esc
  person.ReportError(ErrorNotBlank, "12 Bytes");
  EXPECT_TRUE(run.AbortFlag);
  ASSERT_EQ(person.Errors.size(), 1u);
  EXPECT_EQ(person.Errors[0].Number, ErrorNotBlank);
  EXPECT_EQ(person.Errors[0].Detail, "12 Bytes");
}

TEST_F(CliOperatorTest, AnswersTheDeviceRangeFromTheJobAndNoOtherRange) {
  CliOperator person = Make(false);
  person.SetDeviceRange({.Start = 0x10, .End = 0xFF, .Offset = 0x100, .FillValue = 0, .Width = 3});
  RangeAnswer answer;
  ASSERT_TRUE(person.AskRange(RangeQuestion::DeviceRange, answer));
  EXPECT_EQ(answer.Start, 0x10);
  EXPECT_EQ(answer.End, 0xFF);
  EXPECT_EQ(answer.Offset, 0x100);
  EXPECT_EQ(answer.Width, 3);
  EXPECT_FALSE(person.AskRange(RangeQuestion::FileRange, answer));
}

TEST_F(CliOperatorTest, CountsEveryDifferenceAndKeepsTheFirst) {
  CliOperator person = Make(false);
  for (int32_t a = 0; a < 40; ++a) person.ShowMismatch(a, 0x00, 0xFF);
  EXPECT_EQ(person.DifferenceCount, 40u);
  ASSERT_EQ(person.Differences.size(), CliOperator::KeptDifferences);
  // Entry 15 holding address 15 shows that the list fills in order and that later calls only raise
  // the count.
  EXPECT_EQ(person.Differences[15].Address, 15);
  // Programming takes bits from 1 to 0 only.
  EXPECT_TRUE((Difference{0, 0x00, 0x01}.NeedsErase()));
  EXPECT_FALSE((Difference{0, 0xFF, 0x12}.NeedsErase()));
  // The low nibble is 0 and has to become 1, so the byte needs an erase although its high nibble
  // could be programmed.
  EXPECT_TRUE((Difference{0, 0xF0, 0x0F}.NeedsErase()));
}

TEST_F(CliOperatorTest, CtrlCIsSeenAtThePollAndStays) {
  CliOperator person = Make(false);
  EXPECT_FALSE(person.AbortRequested());
  interrupted = true;
  EXPECT_TRUE(person.AbortRequested());
  // With the flag false again, the next yes can only come from what the operator remembered.
  interrupted = false;
  EXPECT_TRUE(person.AbortRequested());
  EXPECT_TRUE(person.Interrupted);
}

TEST_F(CliOperatorTest, DrawsTheProgressLineOnlyOnATerminalAndClearsIt) {
  {
    CliOperator person = Make(false);
    person.BeginProgress(ProgressKind::Device, "Program   ", 0);
    person.ShowProgress(0x100);
    person.EndProgress();
    EXPECT_EQ(err.Text, "");
  }
  CliOperator person = Make(true);
  person.SetDeviceRange({.Start = 0, .End = 0x1FFF, .Offset = 0, .FillValue = 0, .Width = 1});
  person.BeginProgress(ProgressKind::Device, "Program   ", 0);
  // The rate needs elapsed time: 0x1000 of 0x2000 bytes in 1 s is 50% at 4096 B/s, and the 4096
  // bytes left take 1 s more.
  clock.DelayMicros(1'000'000);
  person.ShowProgress(0x1000);
  EXPECT_THAT(err.Text, HasSubstr("\rProgram   001000   50%  4.0 kB/s  0:01 left\x1B[K"));
  const size_t drawn = err.Text.size();
  person.ShowProgress(0x1010);  // no time has passed: not redrawn
  EXPECT_EQ(err.Text.size(), drawn);
  person.EndProgress();
  EXPECT_EQ(err.Text.substr(drawn), "\r\x1B[K");
  // A file's progress is not drawn.
  err.Text.clear();
  person.BeginProgress(ProgressKind::File, "    Loading File...", 0);
  person.EndProgress();
  EXPECT_EQ(err.Text, "");
}

TEST(ProgressText, ShowsAddressPercentRateAndTimeLeft) {
  // With no time elapsed there is no rate, so the line ends after the percentage.
  EXPECT_EQ(ProgressText("Verify    ", 0, 0, 0x1FFF, 0), "Verify    000000    0%");
  // 2048 bytes in 2 s give 1024 B/s, so the 6144 left of 8192 take 6 s; the short label is padded
  // to ten columns.
  EXPECT_EQ(ProgressText("Verify", 0x0800, 0, 0x1FFF, 2'000'000),
            "Verify    000800   25%  1.0 kB/s  0:06 left");
  EXPECT_EQ(ProgressText("Read      ", 0x40, 0, 0x7F, 1'000'000),
            "Read      000040   50%  64 B/s  0:01 left");
}

}  // namespace
}  // namespace viradav
