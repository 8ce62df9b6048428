/*
 * Puts the message boxes on a simulated screen, feeds them scripted keys and checks what was
 * shown, what the call returned and what state it left behind. A box waits for a key inside the
 * call and has gone by the time the call returns, so a test queues its keys first and looks at the
 * box from Keys.BeforeRead, which runs while the box is still up. Snapshots taken before and after
 * show that the screen under a box comes back. Run.AbortFlag carries the user's Esc out of the
 * error boxes and questions, and several tests preset it to prove that a call writes it or leaves
 * it alone.
 */
#include "tui/messages.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "core/run_values.h"
#include "platform/headless/dos_memory.h"
#include "platform/headless/headless.h"
#include "platform/terminal/pc_video.h"
#include "support/screen_stack.h"
#include "support/screen_text.h"
#include "tui/input.h"
#include "tui/video.h"
#include "tui/windows.h"

namespace viradav {
namespace {

using testing::CellAttr;
using testing::CellChar;
using testing::RowText;
using testing::Snapshot;

constexpr ToneRecord ErrorBeep{880, 100};

// Members are built in the order they are declared, so dos must stay above messages, whose
// constructor takes it.
struct MessagesTest : testing::ScreenStack<::testing::Test> {
  DosMemory dos;
  Messages messages{Win, In, dos, Run};

  // What row `row` showed, columns col.., when the first key was read.
  std::string seen;
  // One attribute byte for each watched column, index 0 being the first one. Watch appends to it,
  // so a test that watches a second box has to clear both strings first.
  std::string seenAttrs;

  void SetUp() override { Start(); }

  // The screen and the windows without the menus; the line input's screen state.
  void Start() {
    StartScreen();
    In.SaveScreenState();
  }

  // Records the box line while the box waits for its first key.
  void Watch(int row, int col, int count) {
    Keys.BeforeRead = [this, row, col, count] {
      // The hook runs again for later keys. Without this guard a second key would overwrite the
      // text and append the attributes a second time, and the indexes into seenAttrs would still
      // describe the first pass only.
      if (!seen.empty()) return;
      seen = RowText(Screen, row, col, count);
      for (int c = col; c < col + count; ++c)
        seenAttrs += static_cast<char>(CellAttr(Screen, c, row));
    };
  }
};

TEST_F(MessagesTest, ErrorBoxLayoutColoursAndOnlyEscCloses) {
  const std::string before = Snapshot(Screen);
  const std::string line = " Fehler mit VIRADAV.$$$. Abbruch mit <ESC> ";  // 43 characters
  const int x = 39 - 43 / 2;                                               // 18
  Watch(12, x, 43);
  // Enter comes first to show that it does not close the box: it is read, beeps, and the box goes
  // on waiting for the Esc behind it.
  Keys.Type("\r");
  Keys.Type("\x1B");
  messages.ReportError(3, "");

  EXPECT_EQ(seen, line);
  // k is the column of "<" in the line, counted from 1. The text before the full stop has 23
  // characters and ". Abbruch mit " has 14, so "<" is character 23 + 15 = 38. The loop counts from
  // 0, hence i + 1: indexes 37 to 41 carry the highlight.
  const int k = static_cast<int>(std::string(" Fehler mit VIRADAV.$$$").size()) + 15;
  for (int i = 0; i < 43; ++i) {
    const bool esc = i + 1 >= k && i + 1 < k + 5;
    EXPECT_EQ(static_cast<uint8_t>(seenAttrs[i]), esc ? 0x4E : 0x4F) << "column " << i + 1;
  }
  EXPECT_EQ(line.substr(k - 1, 5), "<ESC>");
  EXPECT_EQ(Speaker.Tones, std::vector<ToneRecord>{ErrorBeep});  // Enter beeped
  EXPECT_TRUE(Run.AbortFlag);
  EXPECT_EQ(Snapshot(Screen), before);
  EXPECT_EQ(Keys.ReadsPastEnd, 0u);
}

TEST_F(MessagesTest, ErrorBoxHasDoubleFrameAndTitle) {
  // Expectations inside a hook that never runs would pass unnoticed, so the flag proves that the
  // box did ask for a key.
  bool checked = false;
  Keys.BeforeRead = [&] {
    // Interior 18..60 on row 12: the frame lies one cell outside.
    EXPECT_EQ(CellChar(Screen, 17, 11), 0xC9);
    EXPECT_EQ(CellChar(Screen, 61, 13), 0xBC);
    // The 43 interior columns plus two corners make 45, the whole top border from column 17 to 61.
    // The title is searched for, so its exact place in the border is left open.
    EXPECT_NE(RowText(Screen, 11, 17, 45).find(" Fehler "), std::string::npos);
    checked = true;
  };
  Keys.Type("\x1B");
  messages.ReportError(3, "");
  EXPECT_TRUE(checked);
}

TEST_F(MessagesTest, DetailIsDroppedWhenTheLineWouldBeTooLong) {
  struct Case {
    uint8_t n;
    size_t detailLength;
    bool shown;
  };
  // Each text comes with the longest detail that is kept and with one character more. For error 37
  // the sums are 31 + 26 + 18 = 75 and 31 + 27 + 18 = 76.
  const Case cases[] = {
      {1, 46, true},                    // "Lesefehler", 10 characters: 11 + 46 + 18 = 75
      {1, 47, false},                   // 76 is not below 76
      {30, 38, true},                   // "Fehlerhafte Bytes:", 18 characters: 19 + 38 + 18 = 75
      {30, 39, false}, {37, 26, true},  // a 30-character text: the limit is 26
      {37, 27, false},
  };
  for (const Case& c : cases) {
    // A box that never read a key would otherwise be judged by the line left over from the
    // previous case.
    seen.clear();
    seenAttrs.clear();
    const std::string detail(c.detailLength, 'x');
    Keys.BeforeRead = [&] { seen = RowText(Screen, 12, 1, 80); };
    Keys.Type("\x1B");
    messages.ReportError(c.n, detail);
    EXPECT_EQ(seen.find(detail) != std::string::npos, c.shown)
        << "error " << int(c.n) << " detail " << c.detailLength;
  }
}

// The longest lines the boxes take would start in column 1 or 0, where a window has no
// room for its frame; they start in column 2 and keep frame and title.
TEST_F(MessagesTest, LongestBoxesKeepFrameTitleAndWholeLine) {
  // 46 characters: 3 for the drive, four directories of 9 with their backslash, and 7 for the
  // name.
  const std::string path = "C:\\AAAAAAAA\\BBBBBBBB\\CCCCCCCC\\DDDDDDDD\\ZZZ.BIN";
  struct Case {
    const char* name;
    std::function<void()> show;
    std::string line;  // what the interior shows from its first column
    const char* title;
  };
  const Case cases[] = {
      {"error 4 with a 46-character path", [&] { messages.ReportError(4, path); },
       " Kein File: " + path + ". Abbruch mit <ESC> ", " Fehler "},
      {"error 1 with the longest detail kept",
       [&] { messages.ReportError(1, std::string(46, 'x')); },
       " Lesefehler " + std::string(46, 'x') + ". Abbruch mit <ESC> ", " Fehler "},
      {"the longest question", [&] { messages.AskYesNo(0, std::string(68, 'q')); },
       std::string(68, 'q') + " Ja/Nein  ", " Hinweis "},
  };
  for (const Case& c : cases) {
    // 78 is the 80-column screen less the two frame columns. This checks the table itself before a
    // box is judged by it: 12 characters in front, 46 of detail and 20 for the Esc prompt, or 68
    // of question and 10 of answer prompt.
    ASSERT_EQ(c.line.size(), 78u) << c.name;
    bool checked = false;
    Keys.BeforeRead = [&] {
      if (checked) return;
      checked = true;
      EXPECT_EQ(RowText(Screen, 12, 2, 78), c.line) << c.name;
      EXPECT_EQ(CellChar(Screen, 1, 11), 0xC9) << c.name;
      EXPECT_EQ(CellChar(Screen, 80, 11), 0xBB) << c.name;
      EXPECT_EQ(CellChar(Screen, 1, 12), 0xBA) << c.name;
      EXPECT_EQ(CellChar(Screen, 80, 12), 0xBA) << c.name;
      EXPECT_EQ(CellChar(Screen, 1, 13), 0xC8) << c.name;
      EXPECT_EQ(CellChar(Screen, 80, 13), 0xBC) << c.name;
      EXPECT_NE(RowText(Screen, 11, 1, 80).find(c.title), std::string::npos) << c.name;
    };
    // Esc closes error boxes and questions alike, so one key serves every case here.
    Keys.Type("\x1B");
    c.show();
    EXPECT_TRUE(checked) << c.name;
  }
}

TEST_F(MessagesTest, DetailAloneKeepsItsEndWhenTooLongForTheBox) {
  // 3 + 70 + 9 = 82 characters, more than the whole interior holds. Number 42 has no text of its
  // own, so the detail stands alone and is shortened instead of dropped.
  const std::string detail = "C:\\" + std::string(70, 'A') + "\\ENDE.BIN";
  uint8_t corner = 0;
  Keys.BeforeRead = [&] {
    seen = RowText(Screen, 12, 1, 80);
    corner = CellChar(Screen, 1, 11);
  };
  Keys.Type("\x1B");
  messages.ReportError(42, detail);
  // The 78 columns are shared out as 3 dots, 55 characters of detail and 20 of prompt. The end of
  // the path is what stays, so the file name can still be read.
  const std::string expected = "..." + detail.substr(detail.size() - 55) + ". Abbruch mit <ESC> ";
  // seen starts at screen column 1, which is the frame here, so index 1 is the first interior
  // column.
  EXPECT_EQ(seen.substr(1, 78), expected) << seen;
  EXPECT_EQ(corner, 0xC9);
}

TEST_F(MessagesTest, NumbersOutsideTheTableFallBack) {
  Keys.BeforeRead = [&] { seen = RowText(Screen, 12, 1, 80); };
  Keys.Type("\x1B");
  messages.ReportError(42, "");
  EXPECT_NE(seen.find(" Fehler Nr.42. Abbruch mit <ESC> "), std::string::npos) << seen;

  // An unknown number with a detail shows the detail only; the number appears just when there is
  // nothing else to say.
  Keys.Type("\x1B");
  messages.ReportError(42, "nur dies");
  EXPECT_NE(seen.find("nur dies. Abbruch mit <ESC> "), std::string::npos) << seen;
  EXPECT_EQ(seen.find("Fehler Nr."), std::string::npos);
}

TEST_F(MessagesTest, QuestionPutsTheParameterInPlaceOfTheAt) {
  const std::string line = " File TEST.BIN auf Disk. OVERWRITE?  Ja/Nein ";
  // The line has 45 characters, so the box text starts at 39 - 22 = 17. One column more is watched
  // to catch the blank behind the text.
  const int x = 39 - static_cast<int>(line.size()) / 2;
  Watch(12, x, static_cast<int>(line.size()) + 1);
  Keys.Type("j");
  EXPECT_TRUE(messages.AskYesNo(9, "TEST.BIN"));
  EXPECT_EQ(seen, line + " ");  // the interior is one column wider than the text
  // p is the index of the blank before "Ja/Nein", 45 - 9 = 36. That puts J at 37 and N at 40.
  const size_t p = line.size() - std::string(" Ja/Nein ").size();
  EXPECT_EQ(static_cast<uint8_t>(seenAttrs[p + 1]), 0x74);  // J
  EXPECT_EQ(static_cast<uint8_t>(seenAttrs[p + 4]), 0x74);  // N
  EXPECT_EQ(static_cast<uint8_t>(seenAttrs[p + 2]), 0x70);
  EXPECT_FALSE(Run.AbortFlag);
}

TEST_F(MessagesTest, LongParameterLeavesTwoBlanksWhereTheAtStood) {
  Keys.BeforeRead = [&] { seen = RowText(Screen, 12, 1, 80); };
  Keys.Type("n");
  // A parameter of 30 characters is left out altogether, not cut. The marker goes too, and the
  // blanks on both sides of it now meet.
  messages.AskYesNo(9, std::string(30, 'L'));
  EXPECT_NE(seen.find(" File  auf Disk. OVERWRITE?  Ja/Nein "), std::string::npos) << seen;
}

TEST_F(MessagesTest, QuestionAnswers) {
  struct Case {
    const char* keys;
    bool result;
    bool abort;
    size_t beeps;
  };
  const Case cases[] = {
      {"J", true, false, 0},    {"j", true, false, 0},
      {"N", false, false, 0},   {"n", false, false, 0},
      {"\x1B", false, true, 0}, {"x\rj", true, false, 2},  // other keys beep and are ignored
  };
  for (const Case& c : cases) {
    Speaker.Tones.clear();
    // The flag starts as the opposite of what is expected, so a call that failed to write it would
    // fail the case, whether the answer should set it or clear it.
    Run.AbortFlag = !c.abort;
    Keys.Type(c.keys);
    EXPECT_EQ(messages.AskYesNo(14, ""), c.result) << c.keys;
    EXPECT_EQ(Run.AbortFlag, c.abort) << c.keys;
    EXPECT_EQ(Speaker.Tones.size(), c.beeps) << c.keys;
    EXPECT_EQ(Keys.Pending(), 0u) << c.keys;
  }
}

TEST_F(MessagesTest, EmptyQuestionShowsNothingAndReadsNoKey) {
  const std::string before = Snapshot(Screen);
  // Even a question that is not shown resets the flag, which only a preset true can reveal. The
  // queued "j" would turn the result into true if it were read.
  Run.AbortFlag = true;
  Keys.Type("j");
  EXPECT_FALSE(messages.AskYesNo(0, ""));
  EXPECT_FALSE(Run.AbortFlag);
  EXPECT_EQ(Keys.Pending(), 1u);
  EXPECT_EQ(Snapshot(Screen), before);
}

TEST_F(MessagesTest, QuestionTooLongIsNotShown) {
  Keys.Type("j");
  // 69 characters plus the 10 of the answer prompt make 79, one more than the interior holds. The
  // "j" left unread here is the answer to the 68-character question below.
  EXPECT_FALSE(messages.AskYesNo(0, std::string(69, 'q')));
  EXPECT_EQ(Keys.Pending(), 1u);
  Keys.BeforeRead = [&] { seen = RowText(Screen, 12, 1, 80); };
  EXPECT_TRUE(messages.AskYesNo(0, std::string(68, 'q')));  // the parameter is the question
  EXPECT_NE(seen.find(std::string(68, 'q') + " Ja/Nein "), std::string::npos);
}

TEST_F(MessagesTest, Notices) {
  const std::string before = Snapshot(Screen);
  // Notice 6 leaves this key in the queue, and notice 4 then takes it as its closing key.
  Keys.Type("x");
  messages.ShowNotice(6);
  EXPECT_EQ(Keys.Pending(), 1u);  // notice 6 does nothing

  Keys.BeforeRead = [&] { seen = RowText(Screen, 12, 1, 80); };
  Run.AbortFlag = true;
  messages.ShowNotice(4);
  EXPECT_NE(seen.find(" Datei im Buffer. Weiter mit beliebiger Taste "), std::string::npos);
  EXPECT_TRUE(Run.AbortFlag);  // notices leave it alone
  EXPECT_EQ(Keys.Pending(), 0u);
  EXPECT_EQ(Snapshot(Screen), before);

  Keys.PressExt(0x3B);  // an extended key closes it too, and leaves nothing behind
  messages.ShowNotice(1);
  EXPECT_FALSE(Keys.KeyPressed());
}

TEST_F(MessagesTest, BoxesStandInTheMiddleRowOfTallerScreens) {
  ASSERT_EQ(Vid.SetVideoMode(3, 43), 0);
  Win.InitWindows();
  // The text row is half the screen height rounded down: 43 / 2 = 21 here, and 25 / 2 = 12 in the
  // other tests.
  Keys.BeforeRead = [&] { seen = RowText(Screen, 21, 1, 80); };
  Keys.Type("\x1B");
  messages.ReportError(3, "");
  EXPECT_NE(seen.find("Fehler mit VIRADAV.$$$"), std::string::npos) << seen;
}

TEST_F(MessagesTest, IOCheckReportsTheLastFileOperation) {
  // The file does not exist, so the open fails and leaves DOS error 2 pending. IOCheck fetches
  // that code, shows it in brackets and keeps it in Run.LastIOError.
  DosFile f = dos.Reset("C:\\TEST.HEX", 1, DosOpenMode::ReadOnly);
  EXPECT_FALSE(f.IsOpen());
  Keys.BeforeRead = [&] { seen = RowText(Screen, 12, 1, 80); };
  Keys.Type("\x1B");
  EXPECT_TRUE(messages.IOCheck(7, "C:\\TEST.HEX"));
  // The literal is split after \x99 because a hex escape takes in every hex digit that follows,
  // and the next letters are "ff".
  EXPECT_NE(seen.find(" Fehler beim \x99"
                      "ffnen von  C:\\TEST.HEX (2). Abbruch mit <ESC> "),
            std::string::npos)
      << seen;
  EXPECT_EQ(Run.LastIOError, 2);
  EXPECT_TRUE(Run.AbortFlag);

  // The first call set the flag, so it is cleared to show that a check without an error does not
  // set it again.
  Run.AbortFlag = false;
  EXPECT_FALSE(messages.IOCheck(7, "C:\\TEST.HEX"));  // reading IOResult cleared it
  EXPECT_EQ(Run.LastIOError, 0);
  EXPECT_FALSE(Run.AbortFlag);
}

TEST_F(MessagesTest, KeyLineHighlightsKeyNamesAndRestores) {
  Window* line = Win.CreateWindow(3, 25, 78, 25, 0, 0, 0, 7, 0, 0, 7);
  ASSERT_NE(line, nullptr);
  const std::string before = Snapshot(Screen);
  // The two strings are laid over each other column by column: the first holds the descriptions,
  // the second the key names, each blank where the other has text. Key names get the highlight
  // attribute. In the checks below, 3 is the window's first column and the number added is the
  // index into the strings.
  messages.ShowKeyLine(line, "     -HEX            -Exit", "    $      <\xC4\xD9  <ESC>     ");
  EXPECT_EQ(RowText(Screen, 25, 3, 26), "    $-HEX  <\xC4\xD9  <ESC>-Exit");
  EXPECT_EQ(CellAttr(Screen, 3 + 4, 25), 0x74);   // "$"
  EXPECT_EQ(CellAttr(Screen, 3 + 5, 25), 0x70);   // "-"
  EXPECT_EQ(CellAttr(Screen, 3 + 16, 25), 0x74);  // "<" of <ESC>
  EXPECT_EQ(CellAttr(Screen, 3 + 21, 25), 0x70);  // "-Exit"
  messages.RestoreKeyLine(line);
  EXPECT_EQ(Snapshot(Screen), before);
}

TEST_F(MessagesTest, KeyLineWithoutItsWindowWritesNothing) {
  // With a dialog as the current window, a call that selected or drew on some other window would
  // show up in the snapshot or in CurrentWindow.
  Window* dialog = Win.CreateWindow(10, 5, 40, 8, 0, 0, 14, 1, 0, 7, 1);
  ASSERT_TRUE(Win.ShowWindow(dialog));
  const std::string before = Snapshot(Screen);
  messages.ShowKeyLine(nullptr, "     -HEX", "    $");
  messages.RestoreKeyLine(nullptr);
  EXPECT_EQ(Snapshot(Screen), before);
  EXPECT_EQ(Win.CurrentWindow(), dialog);
}

}  // namespace
}  // namespace viradav
