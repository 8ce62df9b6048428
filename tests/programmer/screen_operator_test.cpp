/*
 * Runs the operator interface against a headless screen and a scripted keyboard. Each test queues
 * its keys, calls one operation and compares the screen, the answer and AbortFlag. Boxes and the
 * socket status are gone again when their call returns, so a hook on the key reads copies them
 * while they wait. Leftover keys are checked too, since one key too many or too few would mean
 * that a dialog asked something else.
 */
#include "tui/screen_operator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "buffer/screen/range_dialog.h"
#include "core/messages.h"
#include "core/text.h"
#include "platform/headless/dos_memory.h"
#include "support/screen_stack.h"
#include "support/screen_text.h"
#include "tui/main_screen.h"
#include "tui/messages.h"

namespace viradav {
namespace {

using testing::RowText;

constexpr uint8_t ScDown = 0x50;

// The full-screen toolkit on headless backends with a ScreenOperator over it. Row 12
// (where the boxes stand) and rows 10 to 13 are kept at every key read.
struct ScreenOperatorTest : testing::ScreenStack<::testing::Test> {
  // The order matters: members are constructed as declared, and each object here takes references
  // to those above it, with op last.
  DosMemory dos;
  Messages messages{Win, In, dos, Run};
  MainScreen face{Vid, Win, MenuEngine, In, messages};
  RangeDialogs ranges{Win, In, MenuEngine, messages, face, Run};
  ScreenOperator op{messages, ranges, face, Vid, In, Keys, Run};
  std::vector<std::string> boxes;    // row 12 inside the frame
  std::vector<std::string> sockets;  // rows 10, 11 and 13 from column 15

  void SetUp() override {
    StartScreen(true);
    face.InitMainScreen();
    // Runs before a key is taken, when the screen shows what the user would be answering. The
    // outermost double frame characters on row 12 bound the box text; without two of them no box
    // is recorded, whereas the socket rows are copied at every read.
    Keys.BeforeRead = [this] {
      const std::string row = RowText(Screen, 12);
      const size_t left = row.find('\xBA');
      const size_t right = row.rfind('\xBA');
      if (left != std::string::npos && right > left) {
        boxes.push_back(Trim(row.substr(left + 1, right - left - 1)));
      }
      sockets.push_back(RowText(Screen, SocketStatusRow, SocketStatusCol, SocketStatusWidth) + "|" +
                        RowText(Screen, SocketStatusRow + 1, SocketStatusCol, SocketStatusWidth) +
                        "|" +
                        RowText(Screen, SocketStatusRow + 3, SocketStatusCol, SocketStatusWidth));
    };
  }
  std::string Progress() { return RowText(Screen, ProgressRow, ProgressCol, 66); }
};

TEST_F(ScreenOperatorTest, QuestionsErrorsAndNoticesAreTheBoxes) {
  Keys.Type("x");  // not an answer: beeps and waits
  Keys.Type("j");
  EXPECT_TRUE(op.Confirm(QuestionReady, "Lesen"));
  EXPECT_FALSE(Run.AbortFlag);
  Keys.Type("\x1B");
  EXPECT_FALSE(op.Confirm(QuestionMismatch, ""));
  EXPECT_TRUE(Run.AbortFlag) << "an Esc abandons the question";
  Keys.Type("n");
  EXPECT_FALSE(op.Confirm(QuestionMismatch, ""));
  // AbortFlag was still set by the Esc before, so this also shows that Confirm clears it. Both
  // answers return false, and the flag alone tells No from Esc.
  EXPECT_FALSE(Run.AbortFlag);
  Keys.Type("\x1B");
  op.ReportError(ErrorNotBlank, "12 Bytes");
  EXPECT_TRUE(Run.AbortFlag);
  Run.AbortFlag = false;
  Keys.Type(" ");
  op.ShowNotice(NoticeVerifyOk);
  EXPECT_FALSE(Run.AbortFlag);
  EXPECT_EQ(Keys.Pending(), 0u);
  // One entry per key read, which is why the first question stands twice: once for the x and once
  // for the j.
  const std::vector<std::string> expected{
      "Fertig zum Lesen?  Ja/Nein",
      "Fertig zum Lesen?  Ja/Nein",
      "Vergleichsfehler. WEITER?  Ja/Nein",
      "Vergleichsfehler. WEITER?  Ja/Nein",
      "Nicht gel\x94scht: 12 Bytes. Abbruch mit <ESC>",
      "Verify OK. Weiter mit beliebiger Taste",
  };
  EXPECT_EQ(boxes, expected);
  EXPECT_EQ(RowText(Screen, 12, 20, 40), std::string(40, ' ')) << "the boxes are gone";
}

TEST_F(ScreenOperatorTest, TheDeviceProgressLineIsRowSixteen) {
  op.BeginProgress(ProgressKind::Device, "Verify", 0x1230);
  EXPECT_EQ(Progress(), FitText("Verify      EPROM-Adresse: $001230", 66));
  op.ShowProgress(0x1240);
  EXPECT_EQ(Progress(), FitText("Verify      EPROM-Adresse: $001240", 66));
  op.ShowMismatch(0x1243, 0xFF, 0x12);
  EXPECT_EQ(Progress(),
            FitText("Verify      EPROM-Adresse: $001243: EPROM $FF <> Speicher $12", 66));
  // The address shown after the mismatch takes the rest of its line away.
  op.ShowProgress(0x1243);
  EXPECT_EQ(Progress(), FitText("Verify      EPROM-Adresse: $001243", 66));
  op.ShowProgress(0x1250);
  EXPECT_EQ(Progress(), FitText("Verify      EPROM-Adresse: $001250", 66));
  op.EndProgress();
  EXPECT_EQ(Progress(), std::string(66, ' '));
  // A title longer than ten characters is cut to them.
  op.BeginProgress(ProgressKind::Device, "Blanktest and more", 0);
  // The ten characters kept are "Blanktest " with its blank; two more blanks follow, so the
  // address text starts in the same column as after "Verify".
  EXPECT_EQ(Progress(), FitText("Blanktest   EPROM-Adresse: $000000", 66));
}

TEST_F(ScreenOperatorTest, AFileProgressIsTheKeyLine) {
  const std::string before = RowText(Screen, 25);
  op.BeginProgress(ProgressKind::File, "    Loading File...", 0);
  const std::string line = RowText(Screen, 25);
  EXPECT_NE(line.find("    Loading File..."), std::string::npos) << line;
  op.ShowProgress(0x4000);
  EXPECT_EQ(Progress(), std::string(66, ' ')) << "row 16 is not the file's";
  op.EndProgress();
  // Unlike row 16, which ends blank, the key line gets its former text back.
  EXPECT_EQ(RowText(Screen, 25), before);
}

TEST_F(ScreenOperatorTest, TheSocketStatusWaitsForOneKeyAndIsCleared) {
  SocketStates active;
  active.fill(true);
  // Index 2 is socket 3: the array counts from 0, the sockets from 1.
  active[2] = false;
  Keys.Type("a");
  const size_t tonesBefore = Speaker.Tones.size();
  op.ShowSockets(active);
  ASSERT_EQ(sockets.size(), 1u);
  std::string marks(SocketStatusWidth, ' ');
  for (unsigned s = 1; s <= 8; ++s) {
    const std::string mark = s == 3 ? "?" : "OK";
    // SocketMarkCol is a screen column, so subtracting SocketStatusCol gives the index into marks.
    // Replacing just as many characters as the mark has keeps the string at its full width, with a
    // blank after the single "?".
    marks.replace(static_cast<size_t>(SocketMarkCol(s) - SocketStatusCol), mark.size(), mark);
  }
  EXPECT_EQ(sockets[0], FitText(std::string(SocketHeader), SocketStatusWidth) + "|" + marks + "|" +
                            FitText(std::string(PressAnyKey), SocketStatusWidth));
  EXPECT_EQ(Speaker.Tones.size(), tonesBefore + 1) << "one beep before the key";
  for (int row = SocketStatusRow; row <= SocketStatusRow + 3; ++row) {
    EXPECT_EQ(RowText(Screen, row, SocketStatusCol, SocketStatusWidth),
              std::string(SocketStatusWidth, ' '));
  }
  EXPECT_EQ(Keys.Pending(), 0u);
}

// A waiting key asks to stop; the keys are taken, so none of them reaches a menu later.
TEST_F(ScreenOperatorTest, AWaitingKeyStopsTheWorkAndIsTaken) {
  EXPECT_FALSE(op.AbortRequested());
  EXPECT_EQ(Keys.KeysRead, 0u) << "the poll reads nothing while no key waits";
  Keys.Type("ab");
  Keys.PressExt(ScDown);
  // A stale key, to show that the poll resets LastKey as well as emptying the queue.
  In.LastKey = 'q';
  EXPECT_TRUE(op.AbortRequested());
  EXPECT_EQ(Keys.Pending(), 0u);
  EXPECT_EQ(In.LastKey, 0);
  EXPECT_FALSE(op.AbortRequested());
}

TEST_F(ScreenOperatorTest, TheDeviceRangeIsTheEpromActionDialogWithItsWidth) {
  Run.MemoryKind = 1;
  Run.DataWidth = 1;
  // The keys follow the order of the fields: start 100 and end 1FF in hex, one Down in the width
  // menu from 1 to 2, then offset 2000. The width must arrive both in the answer and in
  // Run.DataWidth.
  Keys.Type("100\r1FF\r");
  Keys.PressExt(ScDown);  // WORD odd
  Keys.Type("\r2000\r");
  RangeAnswer a{.Start = 0, .End = 0x1FFF, .Offset = 0, .FillValue = 0, .Width = 1};
  ASSERT_TRUE(op.AskRange(RangeQuestion::DeviceRange, a));
  EXPECT_EQ(a.Start, 0x100);
  EXPECT_EQ(a.End, 0x1FF);
  EXPECT_EQ(a.Offset, 0x2000);
  EXPECT_EQ(a.Width, 2);
  EXPECT_EQ(Run.DataWidth, 2);
  EXPECT_FALSE(Run.AbortFlag);

  // Esc in a field: declined, the proposal untouched, AbortFlag set.
  Keys.Type("3\x1B");
  // The 3 was typed into the start field before Esc, so a Start of 0x10 afterwards shows that a
  // half-finished entry is not written back.
  RangeAnswer b{.Start = 0x10, .End = 0x1FFF, .Offset = 0x40, .FillValue = 0, .Width = 0};
  EXPECT_FALSE(op.AskRange(RangeQuestion::DeviceRange, b));
  EXPECT_EQ(b.Start, 0x10);
  EXPECT_EQ(b.Offset, 0x40);
  EXPECT_TRUE(Run.AbortFlag);

  // The fill dialog gives the fill value back.
  Keys.Type("\r\rA5\r");
  RangeAnswer f{.Start = 0x100, .End = 0x1FF, .Offset = 0, .FillValue = 0, .Width = 0};
  ASSERT_TRUE(op.AskRange(RangeQuestion::FillRange, f));
  EXPECT_EQ(f.FillValue, 0xA5);
  EXPECT_EQ(f.End, 0x1FF);
  // Both counts at zero mean that the three dialogs together read exactly the scripted keys.
  EXPECT_EQ(Keys.Pending(), 0u);
  EXPECT_EQ(Keys.ReadsPastEnd, 0u);
}

}  // namespace
}  // namespace viradav
