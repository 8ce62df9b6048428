/*
 * Checks the error, question and notice tables in two ways. One test walks the tables for missing
 * or overlong texts; the other ties chosen names to the exact words they must select and the table
 * sizes to the last name.
 */
#include "core/messages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string_view>

namespace viradav {
namespace {

// Every numbered text is there, fits its box and carries at most one "@".
TEST(MessageTables, EveryNumberHasAText) {
  // Numbers start at 1, so entry 0 is left out here and may be empty.
  for (size_t n = 1; n < ErrorTexts.size(); ++n) {
    EXPECT_FALSE(ErrorTexts[n].empty()) << "error " << n;
    EXPECT_LE(ErrorTexts[n].size(), 30u) << "error " << n;
  }
  for (size_t n = 1; n < QuestionTexts.size(); ++n) {
    EXPECT_FALSE(QuestionTexts[n].empty()) << "question " << n;
    EXPECT_LE(QuestionTexts[n].size(), 35u) << "question " << n;
    // Of the three tables only this one is searched for "@".
    EXPECT_LE(std::count(QuestionTexts[n].begin(), QuestionTexts[n].end(), '@'), 1) << n;
  }
  for (size_t n = 1; n < NoticeTexts.size(); ++n) {
    EXPECT_FALSE(NoticeTexts[n].empty()) << "notice " << n;
    EXPECT_LE(NoticeTexts[n].size(), 20u) << "notice " << n;
  }
}

// The names land on the texts they stand for (a shifted row would move them all).
TEST(MessageTables, NamesIndexTheirTexts) {
  struct Case {
    std::string_view Text;
    std::string_view Expected;
  };
  const Case cases[] = {
      {ErrorTexts[ErrorRead], "Lesefehler"},
      {ErrorTexts[ErrorSwapFile], "Fehler mit VIRADAV.$$$"},
      {ErrorTexts[ErrorStartAboveEnd], "SpeicherStart > SpeicherEnde"},
      {ErrorTexts[ErrorBadBytes], "Fehlerhafte Bytes:"},
      {ErrorTexts[ErrorSecurity], "Security-Funktion nur bei 8751"},
      {QuestionTexts[QuestionMerge], "File hinzuladen?"},
      {QuestionTexts[QuestionReady], "Fertig zum @?"},
      {QuestionTexts[QuestionIoAdjusted], "IO-Adresse auf @ justiert. OK?"},
      {QuestionTexts[QuestionSecurity], "Leseschutz aktivieren?"},
      {NoticeTexts[NoticeCompareOk], "Compare OK"},
      {NoticeTexts[NoticeSecurityOn], "Leseschutz aktiviert"},
  };
  // The texts are compared by content, so a reworded message fails here just as a moved row does.
  for (const Case& c : cases) EXPECT_EQ(c.Text, c.Expected);
  // The extra one is entry 0. The loops above run to size() and would accept a text added without
  // moving the last number; these lines do not.
  EXPECT_EQ(ErrorTexts.size(), LastError + 1u);
  EXPECT_EQ(QuestionTexts.size(), LastQuestion + 1u);
  EXPECT_EQ(NoticeTexts.size(), LastNotice + 1u);
}

}  // namespace
}  // namespace viradav
