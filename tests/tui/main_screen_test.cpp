/*
 * Runs the program's main screen against a headless display and a scripted keyboard. SetUp draws
 * the screen and keeps a snapshot; a test then queues keys, calls Choose, which runs the menu bar
 * until a command is picked, and compares the (menu, item) pair it gets back. Since the bar and
 * pull-downs are gone by then, tests that need to see them record a snapshot before each key is
 * read and look into those shots afterwards. Keys must be queued before Choose, because control
 * doesn't return to the test in between.
 */
#include "tui/main_screen.h"

#include <gtest/gtest.h>

#include <string>

#include "core/run_values.h"
#include "platform/headless/dos_memory.h"
#include "platform/headless/headless.h"
#include "platform/terminal/pc_video.h"
#include "support/screen_stack.h"
#include "support/screen_text.h"
#include "tui/input.h"
#include "tui/menus.h"
#include "tui/messages.h"
#include "tui/video.h"
#include "tui/windows.h"

namespace viradav {
namespace {

using testing::CellAttr;
using testing::CellChar;
using testing::RowText;
using testing::Snapshot;

// Scan codes of the keys the tests press.
constexpr uint8_t ScanF1 = 0x3B, ScanF2 = 0x3C, ScanF7 = 0x41, ScanF9 = 0x43, ScanF10 = 0x44;
constexpr uint8_t ScanLeft = 0x4B, ScanRight = 0x4D, ScanDown = 0x50, ScanAltD = 0x20;
constexpr uint8_t Highlight = 0x4F;  // white on red
constexpr uint8_t Normal = 0x1E;     // yellow on blue

// The order of the members matters: main takes a reference to messages, and messages takes one to
// dos, so each has to be declared after what it uses. The leading colons in ::testing::Test are
// needed because viradav has a testing namespace too.
struct MainScreenTest : testing::ScreenStack<::testing::Test> {
  DosMemory dos;
  Messages messages{Win, In, dos, Run};
  MainScreen main{Vid, Win, MenuEngine, In, messages};
  std::string mainScreen;  // the screen right after InitMainScreen

  void SetUp() override {
    StartScreen(true);
    main.InitMainScreen();
    // Taken before any menu opens, so comparing with it later proves that a menu has put back all
    // it covered.
    mainScreen = Snapshot(Screen);
  }

  // Runs the bar from (menu, item) and gives the command chosen.
  std::pair<int, int> Choose(uint8_t menu, uint8_t item) {
    // RunMenuBar takes both arguments by reference: they go in as the place to open and come out
    // as the command chosen.
    main.RunMenuBar(menu, item);
    // The script must hold all keys the run needs. Without this check a run could end on a key the
    // test never typed.
    EXPECT_EQ(Keys.ReadsPastEnd, 0u);
    return {menu, item};
  }

  // Remembers what the screen showed when the n-th key (from 1) was read.
  std::vector<std::string> shots;
  // The hook runs before a key is taken, so shots[0] shows the screen before the first key, and
  // the effect of the n-th key is in shots[n]. The last key's effect is in none of them.
  void RecordShots() {
    Keys.BeforeRead = [this] { shots.push_back(Snapshot(Screen)); };
  }
  // A snapshot holds two bytes a cell, character then attribute, for rows of 80 cells. Column 5 of
  // row 3 starts at (2 * 80 + 4) * 2 = 328, so its attribute is byte 329.
  static uint8_t AttrIn(const std::string& shot, int col, int row) {
    return static_cast<uint8_t>(shot[((row - 1) * 80 + col - 1) * 2 + 1]);
  }
  // Takes the row first, unlike AttrIn, which takes the column first; both count from 1.
  static std::string TextIn(const std::string& shot, int row, int col, int count) {
    std::string text;
    for (int c = col; c < col + count; ++c) text += shot[((row - 1) * 80 + c - 1) * 2];
    return text;
  }
};

TEST_F(MainScreenTest, DrawsTitleFrameDividerAndFunctionKeyLine) {
  EXPECT_EQ(TitleLine.size(), 80u);
  EXPECT_EQ(RowText(Screen, 1), TitleLine);
  EXPECT_EQ(CellAttr(Screen, 1, 1), 0x70);
  EXPECT_EQ(CellChar(Screen, 1, 2), 0xDA);
  EXPECT_EQ(CellChar(Screen, 80, 2), 0xBF);
  EXPECT_EQ(CellChar(Screen, 1, 24), 0xC0);
  EXPECT_EQ(CellChar(Screen, 80, 24), 0xD9);
  EXPECT_EQ(CellChar(Screen, 1, 10), 0xB3);
  EXPECT_EQ(CellChar(Screen, 80, 20), 0xB3);
  EXPECT_EQ(RowText(Screen, 18), "\xC3" + std::string(78, '\xC4') + "\xB4");
  EXPECT_EQ(CellAttr(Screen, 40, 18), 0x07);
  EXPECT_EQ(RowText(Screen, 25), FunctionKeyLine);

  // Exactly the key names stand out.
  std::string marked;
  for (int col = 1; col <= 80; ++col) {
    const uint8_t attr = CellAttr(Screen, col, 25);
    ASSERT_TRUE(attr == 0x70 || attr == 0x74) << "column " << col;
    // Keeps the key names in their columns and puts blanks elsewhere, so the comparison catches a
    // name marked in the wrong place as well as a wrong one. 0x70 and 0x74 share the background
    // and differ in the text colour.
    marked += attr == 0x74 ? FunctionKeyLine[col - 1] : ' ';
  }
  EXPECT_EQ(marked,
            "  F2       F3       F4         F5       F6         F7       F8        F10       ");
}

TEST_F(MainScreenTest, FirstCallOpensFileWithLoadHighlightedWithoutAKey) {
  RecordShots();
  Keys.Type("\r");
  EXPECT_EQ(Choose(1, 1), std::make_pair(1, 1));
  // A single shot means that a single key was read, the Enter that chose Load. The pull-down seen
  // in it was therefore already open without a key. The assertion also guards the index below.
  ASSERT_EQ(shots.size(), 1u);
  const std::string& s = shots[0];
  EXPECT_EQ(TextIn(s, 3, 5, 50), " File    Type    EPROM    Data    Options    Quit ");
  EXPECT_EQ(TextIn(s, 5, 5, 8), " Load   ");
  EXPECT_EQ(AttrIn(s, 5, 5), Highlight);
  EXPECT_EQ(AttrIn(s, 5, 6), Normal);                                    // " Save   "
  EXPECT_EQ(AttrIn(s, 6, 6), 0x1F);                                      // its hot letter
  EXPECT_EQ(AttrIn(s, 5, 3), Highlight);                                 // File on the bar
  EXPECT_EQ(static_cast<uint8_t>(s[((4 - 1) * 80 + 4 - 1) * 2]), 0xDA);  // pull-down frame
  // Both are gone while the command runs.
  EXPECT_EQ(Snapshot(Screen), mainScreen);
}

TEST_F(MainScreenTest, PullDownsStandUnderTheirBarItems) {
  struct Case {
    uint8_t menu;
    int left, right, bottom;
  };
  // The left edges are the screen columns of the bar items: Type starts 8 columns after File, at
  // 13. The interior begins on row 5, so a bottom of 7 means three rows.
  const Case cases[] = {
      {1, 5, 12, 9}, {2, 13, 27, 7}, {3, 21, 31, 11}, {4, 30, 38, 9}, {5, 38, 51, 9}};
  for (const Case& c : cases) {
    Menu* pull = main.PullDown(c.menu);
    ASSERT_NE(pull, nullptr);
    EXPECT_EQ(pull->MenuWindow->Left, c.left) << int(c.menu);
    EXPECT_EQ(pull->MenuWindow->Right, c.right) << int(c.menu);
    EXPECT_EQ(pull->MenuWindow->Top, 5) << int(c.menu);
    EXPECT_EQ(pull->MenuWindow->Bottom, c.bottom) << int(c.menu);
  }
  // Quit has no pull-down, which is why choosing it gives item 0 in the tests below.
  EXPECT_EQ(main.PullDown(6), nullptr);
}

TEST_F(MainScreenTest, FunctionKeyFromTheBarThenPullDownReopensOnItsOwnItem) {
  Keys.Type("\x1B");      // close the File pull-down
  Keys.PressExt(ScanF7);  // Read
  // The function key gives its own command, Read, although the run was opened on File and no
  // pull-down was open any more.
  EXPECT_EQ(Choose(1, 1), std::make_pair(3, 5));

  RecordShots();
  Keys.Type("\r");
  // The item passed in is 5, yet Enter gives 1: the function key didn't move the highlight inside
  // the EPROM pull-down, and reopening follows that. Row 9 would be item 5.
  EXPECT_EQ(Choose(3, 5), std::make_pair(3, 1));  // EPROM opens on Auto, its own current item
  ASSERT_FALSE(shots.empty());
  EXPECT_EQ(AttrIn(shots[0], 21, 5), Highlight);
  EXPECT_EQ(AttrIn(shots[0], 21, 9), Normal);
}

TEST_F(MainScreenTest, FunctionKeyInAPullDownRunsItsCommandAndHidesBoth) {
  Keys.Type("\x1B");
  Keys.PressExt(ScanLeft);  // the bar: File -> Quit ...
  Keys.PressExt(ScanLeft);  // -> Options
  Keys.PressExt(ScanLeft);  // -> Data
  Keys.Type("\r");          // open Data
  Keys.PressExt(ScanDown);
  Keys.PressExt(ScanF2);
  // F2 wins over the place where it was pressed: the Data pull-down was open on its second item,
  // and the result is still File, Save.
  EXPECT_EQ(Choose(1, 1), std::make_pair(1, 2));
  EXPECT_EQ(Snapshot(Screen), mainScreen);
}

TEST_F(MainScreenTest, RightOntoQuitThenLeftReopensThePullDown) {
  RecordShots();
  Keys.PressExt(ScanRight);  // Options pull-down -> Quit on the bar
  Keys.PressExt(ScanLeft);   // straight back into the Options pull-down
  Keys.Type("\r");
  EXPECT_EQ(Choose(5, 1), std::make_pair(5, 1));
  // One shot for each key: before Right, before Left and before Enter. Left must therefore have
  // reopened the pull-down by itself, without an Enter.
  ASSERT_EQ(shots.size(), 3u);
  EXPECT_EQ(AttrIn(shots[1], 49, 3), Highlight);                          // Quit highlighted
  EXPECT_EQ(TextIn(shots[1], 5, 38, 14), TextIn(mainScreen, 5, 38, 14));  // no pull-down
  EXPECT_EQ(TextIn(shots[2], 5, 38, 14), " Default File ");
  EXPECT_EQ(AttrIn(shots[2], 38, 5), Highlight);
}

TEST_F(MainScreenTest, EscOnTheBarAsksAndNoKeepsQuitHighlighted) {
  RecordShots();
  Keys.Type("\x1B");  // close the pull-down
  Keys.Type("\x1B");  // question 14
  Keys.Type("n");
  Keys.Type("\r");  // Enter on Quit ends without asking
  EXPECT_EQ(Choose(1, 1), std::make_pair(6, 0));
  ASSERT_EQ(shots.size(), 4u);
  EXPECT_EQ(AttrIn(shots[1], 5, 3), Highlight);  // Esc in the pull-down: File still on the bar
  // The question is on the screen when the n is read. After the n the bar goes on with Quit
  // highlighted instead of File, so the last Enter lands on Quit.
  EXPECT_NE(TextIn(shots[2], 12, 1, 80).find("Wollen Sie wirklich beenden?"), std::string::npos);
  EXPECT_EQ(AttrIn(shots[3], 49, 3), Highlight);
  EXPECT_EQ(AttrIn(shots[3], 5, 3), Normal);
}

TEST_F(MainScreenTest, QuitQuestionYesEnds) {
  struct Case {
    const char* name;
    BiosKey key;
  };
  const Case cases[] = {{"Esc on the bar", {27, 0x01}}, {"F10", BiosKey::Ext(ScanF10)}};
  for (const Case& c : cases) {
    Keys.Type("\x1B");  // close File
    Keys.Press(c.key);
    Keys.Type("J");
    EXPECT_EQ(Choose(1, 1), std::make_pair(6, 0)) << c.name;
    // Both cases run on the same fixture, so a key left over from the first would be taken as the
    // start of the second.
    EXPECT_EQ(Keys.Pending(), 0u) << c.name;
  }
}

TEST_F(MainScreenTest, AltHotLetterChoosesTheLastItemWithThatLetter) {
  Keys.PressExt(ScanAltD);
  // No Enter is queued: Alt with the letter chooses at once, while the letter alone, tested below,
  // only moves.
  EXPECT_EQ(Choose(2, 1), std::make_pair(2, 2));  // Type: Device Select, Device List
  Keys.PressExt(ScanAltD);
  EXPECT_EQ(Choose(5, 1), std::make_pair(5, 3));  // Options: three D items
}

TEST_F(MainScreenTest, HotLetterAloneOnlyMovesTheHighlight) {
  RecordShots();
  Keys.Type("d");  // Type: Device Select -> Device List
  Keys.Type("d");  // -> Device Select again
  Keys.Type("\r");
  EXPECT_EQ(Choose(2, 1), std::make_pair(2, 1));
  ASSERT_EQ(shots.size(), 3u);
  EXPECT_EQ(AttrIn(shots[1], 13, 6), Highlight);
}

TEST_F(MainScreenTest, F1AndF9OnlyBeep) {
  Keys.PressExt(ScanF1);
  Keys.PressExt(ScanF9);
  Keys.Type("\r");
  EXPECT_EQ(Choose(1, 1), std::make_pair(1, 1));
  // The Enter after the two keys still chooses File, Load, so F1 and F9 have neither moved nor
  // closed the menu.
  const std::vector<ToneRecord> beeps(2, ToneRecord{880, 100});
  EXPECT_EQ(Speaker.Tones, beeps);
}

TEST_F(MainScreenTest, CommandNameInTheTopFrameLine) {
  main.ShowMenuTitle(1, 1);
  // The whole stretch of 26 columns is written each time: " File Load " has 11 characters and 15
  // line characters fill the rest. A shorter title after a longer one thus leaves no tail, and a
  // command without a title gives the plain frame line.
  EXPECT_EQ(RowText(Screen, 2, 3, 26), " File Load " + std::string(15, '\xC4'));
  EXPECT_EQ(CellAttr(Screen, 3, 2), 0x07);
  main.ShowMenuTitle(5, 5);
  EXPECT_EQ(RowText(Screen, 2, 3, 26), " Options IO - Adresse " + std::string(4, '\xC4'));
  main.ShowMenuTitle(4, 2);  // Edit opens a window with a title of its own
  EXPECT_EQ(RowText(Screen, 2, 3, 26), std::string(26, '\xC4'));
  main.ShowMenuTitle(4, 3);
  EXPECT_EQ(RowText(Screen, 2, 3, 26), " Data Fill " + std::string(15, '\xC4'));
  main.ShowMenuTitle(0, 0);
  EXPECT_EQ(RowText(Screen, 2, 3, 26), std::string(26, '\xC4'));
  main.ShowMenuTitle(2, 9);  // no such item
  EXPECT_EQ(RowText(Screen, 2, 3, 26), std::string(26, '\xC4'));
}

TEST_F(MainScreenTest, ReleaseInterfaceLeavesNoMenuOrWindow) {
  // The pointers must read as null afterwards, so a later use can be told from a live menu or
  // window.
  main.ReleaseInterface();
  EXPECT_EQ(main.Bar(), nullptr);
  EXPECT_EQ(main.PullDown(1), nullptr);
  EXPECT_EQ(main.KeyLine, nullptr);
  EXPECT_EQ(main.FileDialogWindow, nullptr);
}

}  // namespace
}  // namespace viradav
