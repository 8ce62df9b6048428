/*
 * Checks the text-mode window layer cell by cell on a modelled 80 by 25 screen. Each test builds a
 * fresh Rig, creates windows through it, shows, raises, selects, hides or disposes them, and then
 * compares screen snapshots, the output region, the text attribute and the cursor. The windows
 * share one screen and a stacking order, and each shown window holds the cells it covers, so
 * hiding must undo the stack exactly. That is why many tests take a snapshot before the first
 * ShowWindow and expect the same bytes after the last HideWindow.
 */
#include "tui/windows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/terminal/pc_video.h"
#include "support/screen_text.h"

namespace viradav {
namespace {

using testing::CellAttr;
using testing::CellChar;
using testing::RowText;
using testing::Snapshot;

// The member order matters: C++ initialises members as declared, and Vid is built on Pc and Win on
// Vid. InitScreen runs before InitWindows, and the pattern is written last so that neither call
// can wipe it.
struct Rig {
  Rig() : Pc(VideoHardware{}), Vid(Pc), Win(Vid) {
    Vid.InitScreen();
    Win.InitWindows();
    // A screen full of distinct cells, so any cell put back wrongly shows.
    for (int row = 1; row <= 25; ++row)
      for (int col = 1; col <= 80; ++col) {
        // Characters run from 0x21 to 0x7A, so the pattern holds neither a space nor a
        // line-drawing character, and a cleared interior or a frame always stands out from it.
        // Attributes stay below 128. The cell at column 1, row 1 gets character 0x21 + 8 = 0x29
        // and attribute 2.
        uint8_t cell[2] = {static_cast<uint8_t>(0x21 + (row * 7 + col) % 90),
                           static_cast<uint8_t>((row + col) % 128)};
        Vid.WriteRun(col, row, cell, 1, 0, 0, Cells);
      }
  }
  Window* Make(uint8_t l, uint8_t t, uint8_t r, uint8_t b, uint8_t frame = 0, uint8_t fg = 14,
               uint8_t bg = 1) {
    return Win.CreateWindow(l, t, r, b, 6, 7, fg, bg, frame, 15, bg);
  }
  PcVideo Pc;
  Video Vid;
  Windows Win;
};

// Screen cells outside a rectangle, for "nothing else changed" checks.
std::string Outside(const std::string& snap, int l, int t, int r, int b) {
  // A snapshot holds two bytes per cell, character then attribute, row after row; column 9 of row
  // 4 starts at (3 * 80 + 8) * 2 = 496. The bounds are inclusive and skipped cells leave no gap,
  // so two results are comparable only when taken with the same rectangle.
  std::string out;
  for (int row = 1; row <= 25; ++row)
    for (int col = 1; col <= 80; ++col)
      if (col < l || col > r || row < t || row > b)
        out += snap.substr(((row - 1) * 80 + col - 1) * 2, 2);
  return out;
}

// Writes a label into every interior row of the current window.
void Label(Windows& win, char ch) {
  // Deliberately too much: 30 rows of 40 characters exceed every window labelled here, the largest
  // being 36 wide and 11 high. The helper relies on WindowWrite clipping to the interior, so
  // broken clipping would also upset the tests that use it.
  for (uint8_t row = 1; row <= 30; ++row)
    win.WindowWrite(1, row, std::string(40, ch), 15, 4, CharsWithAttr);
}

// A frame lies one cell outside the rectangle, so it is possible only when the clamped rectangle
// touches no screen edge. Otherwise CreateWindow still succeeds, but with NoFrame.
TEST(CreateWindow, ClampsTheRectangleAndDropsFramesAtTheEdge) {
  struct Case {
    const char* Name;
    uint8_t L, T, R, B;
    uint8_t ExpL, ExpT, ExpR, ExpB;
    bool Framed;
    uint16_t SaveSize;
  };
  // SaveSize counts two bytes per cell and includes the frame: the 20 by 5 inner window needs 22 *
  // 7 * 2 = 308. A left edge past column 79 is pulled back to 79, while a right or bottom edge
  // before its opposite is raised to it, giving one cell plus frame, 3 * 3 * 2 = 18.
  const Case cases[] = {
      {"whole screen", 1, 1, 80, 25, 1, 1, 80, 25, false, 4000},
      {"inner", 10, 5, 29, 9, 10, 5, 29, 9, true, 22 * 7 * 2},
      {"left on the last column", 80, 5, 80, 9, 79, 5, 80, 9, false, 2 * 5 * 2},
      {"zeros", 0, 0, 0, 0, 1, 1, 1, 1, false, 2},
      {"right left of left", 20, 5, 10, 4, 20, 5, 20, 5, true, 3 * 3 * 2},
      {"beyond the screen", 90, 30, 99, 40, 79, 25, 80, 25, false, 2 * 1 * 2},
      {"touches the bottom", 10, 5, 20, 25, 10, 5, 20, 25, false, 11 * 21 * 2},
      {"touches the right", 10, 5, 80, 9, 10, 5, 80, 9, false, 71 * 5 * 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Rig rig;
    Window* w = rig.Win.CreateWindow(c.L, c.T, c.R, c.B, 6, 7, 14, 1, 15, 15, 2);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Left, c.ExpL);
    EXPECT_EQ(w->Top, c.ExpT);
    EXPECT_EQ(w->Right, c.ExpR);
    EXPECT_EQ(w->Bottom, c.ExpB);
    EXPECT_EQ(w->Frame, c.Framed ? 15 : NoFrame);
    EXPECT_EQ(w->SaveSize, c.SaveSize);
    EXPECT_FALSE(w->Shown);
    // The size is known from creation on, but the buffer is filled only by ShowWindow and emptied
    // again by HideWindow.
    EXPECT_TRUE(w->SaveArea.empty());
    EXPECT_EQ(w->CursorCol, 1);
    EXPECT_EQ(w->CursorRow, 1);
    EXPECT_TRUE(rig.Win.Contains(w));
    EXPECT_EQ(rig.Win.CurrentWindow(), nullptr) << "nothing is shown by creating";
  }
}

TEST(ShowWindow, DrawsFrameAndClearsInteriorThenHideGivesTheScreenBack) {
  Rig rig;
  std::string before = Snapshot(rig.Pc);
  Window* w = rig.Make(10, 5, 29, 9, 15, 14, 1);
  ASSERT_TRUE(rig.Win.ShowWindow(w));
  EXPECT_TRUE(w->Shown);
  EXPECT_EQ(w->SaveArea.size(), w->SaveSize);
  EXPECT_EQ(rig.Win.CurrentWindow(), w);
  // The corners 0xC9 and 0xBC belong to the double-line frame 15 and sit at (9, 4) and (30, 10),
  // one cell outside the interior 10..29 by 5..9.
  EXPECT_EQ(CellChar(rig.Pc, 9, 4), 0xC9);
  EXPECT_EQ(CellChar(rig.Pc, 30, 10), 0xBC);
  EXPECT_EQ(CellAttr(rig.Pc, 9, 4), 0x1F);
  EXPECT_EQ(RowText(rig.Pc, 5, 10, 20), std::string(20, ' '));
  EXPECT_EQ(CellAttr(rig.Pc, 29, 9), 0x1E);
  EXPECT_EQ(Outside(Snapshot(rig.Pc), 9, 4, 30, 10), Outside(before, 9, 4, 30, 10));
  EXPECT_EQ(rig.Win.RegionLeft, 10);
  EXPECT_EQ(rig.Win.RegionBottom, 9);
  EXPECT_EQ(rig.Win.TextAttr, 0x1E);
  // The hardware cursor is absolute, so the interior's position 1, 1 is column 10, row 5.
  CursorInfo c = rig.Vid.GetCursorPos();
  EXPECT_EQ(c.Col, 10);
  EXPECT_EQ(c.Row, 5);
  EXPECT_EQ(c.FirstLine, 6);
  EXPECT_EQ(c.LastLine, 7);

  rig.Win.WindowWrite(1, 1, "text", 0, 7, CharsWithAttr);
  ASSERT_TRUE(rig.Win.ShowWindow(w));  // shown again: redrawn and cleared, not saved again
  EXPECT_EQ(RowText(rig.Pc, 5, 10, 4), "    ");
  ASSERT_TRUE(rig.Win.HideWindow());
  // Equality also proves that the second ShowWindow did not store the window's own picture over
  // the cells saved by the first.
  EXPECT_EQ(Snapshot(rig.Pc), before);
  EXPECT_FALSE(w->Shown);
  EXPECT_TRUE(w->SaveArea.empty());
  EXPECT_TRUE(rig.Win.Contains(w)) << "a hidden window stays in the list";
  EXPECT_EQ(rig.Win.CurrentWindow(), nullptr);
}

TEST(ShowWindow, ShowingACoveredWindowAgainKeepsTheScreenRestorable) {
  Rig rig;
  std::string before = Snapshot(rig.Pc);
  Window* a = rig.Make(5, 3, 30, 12);
  Window* b = rig.Make(20, 8, 45, 18, 15);
  rig.Win.ShowWindow(a);
  Label(rig.Win, 'a');
  rig.Win.ShowWindow(b);
  Label(rig.Win, 'b');
  // Showing a window that is already shown raises it and clears it, unlike BringWindowToFront,
  // which keeps its contents. The save areas have to be reordered too: a must now hold b's cells,
  // and b must hold what lay under both.
  ASSERT_TRUE(rig.Win.ShowWindow(a));
  EXPECT_EQ(rig.Win.CurrentWindow(), a);
  EXPECT_EQ(CellChar(rig.Pc, 25, 10), ' ') << "a on top, its interior cleared";
  EXPECT_EQ(CellChar(rig.Pc, 40, 15), 'b');
  ASSERT_TRUE(rig.Win.HideWindow());
  EXPECT_EQ(CellChar(rig.Pc, 25, 10), 'b') << "b comes back whole under a";
  ASSERT_TRUE(rig.Win.HideWindow());
  EXPECT_EQ(Snapshot(rig.Pc), before);
}

// Only the low four bits of the foreground may reach the attribute: 0x1E mod 16 = 14, plus 2 * 16,
// gives 0x2E. Plain addition would give 0x3E and so change the background from 2 to 3.
TEST(ShowWindow, TakesTheFrameFgWithHighBitsOfTheTextColour) {
  Rig rig;
  Window* w = rig.Win.CreateWindow(10, 5, 20, 8, 0, 0, 0x1E, 2, 0, 7, 0);
  rig.Win.ShowWindow(w);
  EXPECT_EQ(rig.Win.TextAttr, 0x2E) << "TextBg * 16 + TextFg mod 16";
}

TEST(BringWindowToFront, RepairsTheScreenAroundARaisedWindow) {
  Rig rig;
  std::string before = Snapshot(rig.Pc);
  Window* a = rig.Make(5, 3, 30, 12, 0, 14, 1);
  Window* b = rig.Make(20, 8, 45, 18, 15, 10, 2);
  Window* c = rig.Make(25, 2, 60, 10, 5, 11, 3);
  ASSERT_TRUE(rig.Win.ShowWindow(a));
  Label(rig.Win, 'a');
  ASSERT_TRUE(rig.Win.ShowWindow(b));
  Label(rig.Win, 'b');
  ASSERT_TRUE(rig.Win.ShowWindow(c));
  Label(rig.Win, 'c');
  std::string stacked = Snapshot(rig.Pc);

  // What a looks like on a screen of its own: shown alone on a fresh rig.
  Rig alone;
  Window* a2 = alone.Make(5, 3, 30, 12, 0, 14, 1);
  alone.Win.ShowWindow(a2);
  Label(alone.Win, 'a');
  std::string aLook = Snapshot(alone.Pc);

  // Raising must bring back the parts of a that b and c covered, label included, and leave all
  // three save areas matching the new order b, c, a from bottom to top.
  ASSERT_TRUE(rig.Win.BringWindowToFront(a));
  EXPECT_EQ(rig.Win.CurrentWindow(), a);
  std::string raised = Snapshot(rig.Pc);
  EXPECT_EQ(Outside(raised, 4, 2, 31, 13), Outside(stacked, 4, 2, 31, 13))
      << "only the raised window's rectangle changes";
  // Columns 4 to 31, the framed width of a, are 28 cells or 56 bytes; in row 2 they start at (80 +
  // 3) * 2 = 166. The lone copy is a valid reference because it has the same colours and label.
  for (int row = 2; row <= 13; ++row)
    EXPECT_EQ(raised.substr(((row - 1) * 80 + 3) * 2, 56),
              aLook.substr(((row - 1) * 80 + 3) * 2, 56))
        << "row " << row;

  // a is on top now: its interior gets the output.
  rig.Win.WindowWrite(1, 1, "A", 15, 0, CharsWithAttr);
  EXPECT_EQ(CellChar(rig.Pc, 5, 3), 'A');

  // Hiding topmost first each time gives back the screen of before.
  ASSERT_TRUE(rig.Win.HideWindow());
  EXPECT_EQ(rig.Win.CurrentWindow(), c);
  ASSERT_TRUE(rig.Win.HideWindow());
  EXPECT_EQ(rig.Win.CurrentWindow(), b);
  ASSERT_TRUE(rig.Win.HideWindow());
  EXPECT_EQ(rig.Win.CurrentWindow(), nullptr);
  EXPECT_EQ(Snapshot(rig.Pc), before);
  EXPECT_FALSE(rig.Win.HideWindow()) << "no current window left";
}

TEST(BringWindowToFront, RaisingTheMiddleWindowKeepsTheOthersRight) {
  Rig rig;
  std::string before = Snapshot(rig.Pc);
  Window* a = rig.Make(5, 3, 30, 12);
  Window* b = rig.Make(20, 8, 45, 18, 15);
  Window* c = rig.Make(25, 2, 60, 10, 5);
  Window* far = rig.Make(65, 15, 75, 20, 0);  // above b, not touching it
  // The order of the list is the stacking order, as each ShowWindow puts its window on top.
  for (Window* w : {a, b, c, far}) {
    rig.Win.ShowWindow(w);
    // The comparisons add 0, 1, 2 or 3, so the windows are labelled a, b, c and d in list order.
    Label(rig.Win, static_cast<char>('a' + (w == b) + 2 * (w == c) + 3 * (w == far)));
  }
  // A copy is needed here, since the point is to compare the buffer before and after the raise.
  // The frame of b ends at column 46 and that of far starts at 64, so far has no reason to change.
  std::vector<uint8_t> farSave = far->SaveArea;
  ASSERT_TRUE(rig.Win.BringWindowToFront(b));
  EXPECT_EQ(far->SaveArea, farSave) << "a window that does not overlap keeps its save area";
  // Column 30, row 9 lies inside a, b and c, so it shows who is on top; column 50, row 5 lies in c
  // alone.
  EXPECT_EQ(CellChar(rig.Pc, 30, 9), 'b');
  EXPECT_EQ(CellChar(rig.Pc, 50, 5), 'c');
  // Take them all off, each time the current one; the screen must come back whole.
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(rig.Win.HideWindow());
  EXPECT_EQ(Snapshot(rig.Pc), before);
}

// Raising the current window counts as success although nothing has to be done, while a window
// that is not shown is refused. SelectWindow refuses it as well and does not show it on demand.
TEST(BringWindowToFront, CurrentOrHiddenWindowChangesNothing) {
  Rig rig;
  Window* a = rig.Make(5, 3, 30, 12);
  Window* b = rig.Make(20, 8, 45, 18);
  Window* hidden = rig.Make(2, 2, 70, 20);
  rig.Win.ShowWindow(a);
  rig.Win.ShowWindow(b);
  std::string snap = Snapshot(rig.Pc);
  EXPECT_TRUE(rig.Win.BringWindowToFront(b));
  EXPECT_FALSE(rig.Win.BringWindowToFront(hidden));
  EXPECT_FALSE(rig.Win.SelectWindow(hidden));
  EXPECT_EQ(Snapshot(rig.Pc), snap);
  EXPECT_EQ(rig.Win.CurrentWindow(), b);
}

// The two windows do not overlap, so changing the current one needs no repair. Region, text
// attribute and cursor still have to follow, and each window keeps its own cursor relative to its
// interior.
TEST(SelectWindow, MakesAShownWindowCurrentWithoutDrawing) {
  Rig rig;
  Window* a = rig.Make(5, 3, 30, 12, 0, 14, 1);
  Window* b = rig.Make(40, 8, 70, 18, 0, 10, 2);
  rig.Win.ShowWindow(a);
  rig.Win.WindowGotoXY(4, 3);
  rig.Win.ShowWindow(b);
  rig.Win.WindowGotoXY(2, 2);
  std::string snap = Snapshot(rig.Pc);
  ASSERT_TRUE(rig.Win.SelectWindow(a));
  EXPECT_EQ(Snapshot(rig.Pc), snap);
  EXPECT_EQ(rig.Win.CurrentWindow(), a);
  EXPECT_EQ(rig.Win.TextAttr, 0x1E);
  EXPECT_EQ(rig.Win.RegionLeft, 5);
  uint8_t col, row, start, end;
  rig.Win.WindowWhereXY(col, row, start, end);
  EXPECT_EQ(col, 4) << "a's cursor comes back where it was left";
  EXPECT_EQ(row, 3);
  ASSERT_TRUE(rig.Win.SelectWindow(b));
  rig.Win.WindowWhereXY(col, row, start, end);
  EXPECT_EQ(col, 2);
  EXPECT_EQ(row, 2);
}

TEST(HideWindow, PutsTheDesktopStateBack) {
  Rig rig;
  // These values must be set before the first ShowWindow, because they are the desktop state that
  // the last HideWindow is expected to return.
  rig.Vid.SetCursorPos(33, 12);
  rig.Vid.SetCursorShape(2, 5);
  rig.Win.TextAttr = 0x4B;
  Window* a = rig.Make(5, 3, 30, 12, 0, 14, 1);
  Window* b = rig.Win.CreateWindow(20, 8, 45, 18, 0, 7, 10, 2, 0, 15, 2);
  rig.Win.ShowWindow(a);
  rig.Win.WindowGotoXY(7, 2);
  rig.Win.ShowWindow(b);
  EXPECT_EQ(rig.Vid.GetCursorPos().FirstLine, 0);
  EXPECT_EQ(rig.Vid.GetCursorPos().LastLine, 7);
  EXPECT_EQ(rig.Win.TextAttr, 0x2A);

  ASSERT_TRUE(rig.Win.HideWindow());  // back to a, its cursor and colours
  CursorInfo c = rig.Vid.GetCursorPos();
  // Interior position 7, 2 of a becomes absolute column 11, row 4: the left or top edge minus 1
  // plus the relative position.
  EXPECT_EQ(c.Col, 5 - 1 + 7);
  EXPECT_EQ(c.Row, 3 - 1 + 2);
  EXPECT_EQ(c.FirstLine, 6);
  EXPECT_EQ(rig.Win.TextAttr, 0x1E);

  ASSERT_TRUE(rig.Win.HideWindow());  // back to the desktop
  c = rig.Vid.GetCursorPos();
  EXPECT_EQ(c.Col, 33);
  EXPECT_EQ(c.Row, 12);
  EXPECT_EQ(c.FirstLine, 2);
  EXPECT_EQ(c.LastLine, 5);
  EXPECT_EQ(rig.Win.TextAttr, 0x4B);
  EXPECT_EQ(rig.Win.RegionLeft, 1);
  EXPECT_EQ(rig.Win.RegionTop, 1);
  EXPECT_EQ(rig.Win.RegionRight, 80);
  EXPECT_EQ(rig.Win.RegionBottom, 25);
  rig.Win.WindowWrite(1, 1, "D", 7, 0, CharsWithAttr);  // desktop: absolute positions
  EXPECT_EQ(CellChar(rig.Pc, 1, 1), 'D');
}

TEST(DisposeWindow, TakesACoveredWindowOffAndForgetsIt) {
  Rig rig;
  std::string before = Snapshot(rig.Pc);
  Window* a = rig.Make(5, 3, 30, 12);
  Window* b = rig.Make(20, 8, 45, 18, 15);
  rig.Win.ShowWindow(a);
  Label(rig.Win, 'a');
  rig.Win.ShowWindow(b);
  Label(rig.Win, 'b');

  // b alone over the original screen, for comparison.
  Rig alone;
  Window* b2 = alone.Make(20, 8, 45, 18, 15);
  alone.Win.ShowWindow(b2);
  Label(alone.Win, 'b');

  // DisposeWindow sets the caller's variable to null on success. Passing a second variable keeps
  // the old address in a, which the later lookups need.
  Window* gone = a;
  ASSERT_TRUE(rig.Win.DisposeWindow(gone));
  EXPECT_EQ(gone, nullptr);
  EXPECT_FALSE(rig.Win.Contains(a));
  // With a gone from below, b must look as if a had never been there, and its save area must have
  // taken over the original cells that a held; the HideWindow below tests the latter.
  EXPECT_EQ(Snapshot(rig.Pc), Snapshot(alone.Pc));
  EXPECT_EQ(rig.Win.CurrentWindow(), b);
  ASSERT_TRUE(rig.Win.HideWindow());
  EXPECT_EQ(Snapshot(rig.Pc), before);

  Window* again = a;  // already disposed: refused, variable left alone
  EXPECT_FALSE(rig.Win.DisposeWindow(again));
  EXPECT_EQ(again, a);
}

TEST(Windows, UnknownWindowsAreRefused) {
  Rig rig;
  Window stranger;
  Window* none = nullptr;
  std::string snap = Snapshot(rig.Pc);
  EXPECT_FALSE(rig.Win.ShowWindow(&stranger));
  EXPECT_FALSE(rig.Win.SelectWindow(&stranger));
  EXPECT_FALSE(rig.Win.BringWindowToFront(&stranger));
  EXPECT_FALSE(rig.Win.SetWindowTitle(&stranger, "x", 7, 0, 0));
  // DisposeWindow needs a variable it can change, so the address goes through p, which must come
  // back unchanged when the call is refused.
  Window* p = &stranger;
  EXPECT_FALSE(rig.Win.DisposeWindow(p));
  EXPECT_EQ(p, &stranger);
  EXPECT_FALSE(rig.Win.ShowWindow(none));
  EXPECT_FALSE(rig.Win.SelectWindow(none));
  EXPECT_FALSE(rig.Win.BringWindowToFront(none));
  EXPECT_FALSE(rig.Win.DisposeWindow(none));
  EXPECT_FALSE(rig.Win.HideWindow());
  EXPECT_EQ(Snapshot(rig.Pc), snap);
}

// Positions 0, 1 and 2 mean centred, right and left on the top frame row, 3, 4 and 5 the same on
// the bottom row. For five characters in 20 columns the offsets are (20 - 5) / 2 = 7 and 20 - 5 =
// 15. The 26-character title is cut to 20 first, so right alignment leaves it at offset 0.
TEST(Titles, ArePlacedOnTheFrameRowAndCutToTheInterior) {
  struct Case {
    uint8_t Pos;
    const char* Title;
    int Row, Col;  // where the first character stands; row 0: not drawn
  };
  // Interior 10..29 (20 wide), rows 5..9; frame rows 4 and 10.
  const Case cases[] = {
      {0, "Titel", 4, 10 + 7},   {1, "Titel", 4, 10 + 15},
      {2, "Titel", 4, 10},       {3, "Titel", 10, 10 + 7},
      {4, "Titel", 10, 10 + 15}, {5, "Titel", 10, 10},
      {6, "Titel", 0, 0},        {1, " Ein viel zu langer Titel ", 4, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.Pos) + c.Title);
    Rig rig;
    Window* w = rig.Make(10, 5, 29, 9, 0);
    rig.Win.ShowWindow(w);
    ASSERT_TRUE(rig.Win.SetWindowTitle(w, c.Title, 0, 7, c.Pos));
    std::string title = std::string(c.Title).substr(0, 20);
    std::string top = RowText(rig.Pc, 4, 9, 22), bottom = RowText(rig.Pc, 10, 9, 22);
    // An unknown position is not an error: the call still returns true, but both frame rows must
    // stay unbroken lines.
    if (c.Row == 0) {
      EXPECT_EQ(top, "\xDA" + std::string(20, '\xC4') + "\xBF");
      EXPECT_EQ(bottom, "\xC0" + std::string(20, '\xC4') + "\xD9");
      continue;
    }
    EXPECT_EQ(RowText(rig.Pc, c.Row, c.Col, static_cast<int>(title.size())), title);
    EXPECT_EQ(CellAttr(rig.Pc, c.Col, c.Row), 0x70);
    EXPECT_EQ(CellChar(rig.Pc, 9, c.Row), c.Row == 4 ? 0xDA : 0xC0) << "corners stay";
    EXPECT_EQ(CellChar(rig.Pc, 30, c.Row), c.Row == 4 ? 0xBF : 0xD9);
  }
}

// The full-screen window lost its frame at creation, so it has no row for a title and does not
// store one either.
TEST(Titles, RefusedWithoutFrameAndShownLaterWhenNotCurrent) {
  Rig rig;
  Window* plain = rig.Make(1, 1, 80, 25, 0);
  EXPECT_FALSE(rig.Win.SetWindowTitle(plain, "x", 7, 0, 0));
  EXPECT_TRUE(plain->Title.empty());

  Window* a = rig.Make(10, 5, 29, 9, 0);
  Window* b = rig.Make(40, 5, 59, 9, 0);
  rig.Win.ShowWindow(a);
  rig.Win.ShowWindow(b);
  ASSERT_TRUE(rig.Win.SetWindowTitle(a, "AAA", 7, 0, 2));
  EXPECT_EQ(CellChar(rig.Pc, 10, 4), 0xC4) << "not current: not drawn yet";
  ASSERT_TRUE(rig.Win.SetWindowTitle(a, std::string(100, 'T'), 7, 0, 2));
  // Two limits apply: the stored title is cut to 80 characters, and drawing cuts it again to the
  // interior width, here 20.
  EXPECT_EQ(a->Title.size(), 80u);
  // The first call hides b and the second a, so that the next ShowWindow draws a afresh with its
  // new title.
  rig.Win.HideWindow();
  rig.Win.HideWindow();
  rig.Win.ShowWindow(a);
  EXPECT_EQ(RowText(rig.Pc, 4, 10, 20), std::string(20, 'T'));
}

// Columns past the width carry into rows, and rows past the height start again at the top. Column
// 25 in a width of 10 is column 5 two rows down, so row 1 becomes 3. Row 0 is raised to 1 only
// after the carry, hence 25, 0 gives row 2. Row 255 gives 254 mod 5 + 1 = 5.
TEST(Positioning, GotoXYClampsAndWrapsInTheInterior) {
  struct Case {
    uint8_t Col, Row;
    int ExpCol, ExpRow;  // relative to the interior
  };
  // Interior 10 wide (21..30) and 5 high (6..10).
  const Case cases[] = {
      {0, 0, 1, 1},  {3, 2, 3, 2},   {10, 5, 10, 5},
      {25, 1, 5, 3}, {11, 5, 1, 1},  // wraps to the next row, past the bottom onto the top
      {4, 7, 4, 2},  {1, 255, 1, 5}, {25, 0, 5, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.Col) + "," + std::to_string(c.Row));
    Rig rig;
    Window* w = rig.Make(21, 6, 30, 10, 0);
    rig.Win.ShowWindow(w);
    rig.Win.WindowGotoXY(c.Col, c.Row);
    CursorInfo info = rig.Vid.GetCursorPos();
    EXPECT_EQ(info.Col, 20 + c.ExpCol);
    EXPECT_EQ(info.Row, 5 + c.ExpRow);
    uint8_t col, row, start, end;
    rig.Win.WindowWhereXY(col, row, start, end);
    EXPECT_EQ(col, c.ExpCol);
    EXPECT_EQ(row, c.ExpRow);
    EXPECT_EQ(start, 6);
    EXPECT_EQ(end, 7);
  }
}

// Writing clips where WindowGotoXY wraps: from column 5 of 20 only 16 cells fit, and column 21 or
// row 6 writes nothing. Zero in either coordinate counts as 1.
TEST(Positioning, WriteIsClippedToTheInteriorRow) {
  struct Case {
    uint8_t Col, Row;
    uint16_t Count;
    int Written;  // cells from the (clamped) column
  };
  // Interior 20 wide (11..30), 5 high (6..10).
  const Case cases[] = {
      {5, 1, 30, 16}, {21, 1, 30, 0}, {0, 1, 3, 3},  {1, 0, 3, 3},
      {1, 6, 3, 0},   {1, 5, 0, 0},   {20, 5, 9, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.Col) + "," + std::to_string(c.Row) + " x" +
                 std::to_string(c.Count));
    Rig rig;
    Window* w = rig.Make(11, 6, 30, 10, 0);
    rig.Win.ShowWindow(w);
    std::string before = Snapshot(rig.Pc);
    std::string text(c.Count, 'W');
    rig.Win.WindowWrite(c.Col, c.Row, text, 12, 0, CharsWithAttr);
    std::string after = Snapshot(rig.Pc);
    int changed = 0;
    // Even offsets are characters. The snapshot was taken after ShowWindow had cleared the
    // interior to spaces, so each W written counts as one change.
    for (size_t i = 0; i < after.size(); i += 2) changed += after[i] != before[i];
    EXPECT_EQ(changed, c.Written);
    if (c.Written > 0) {
      int col = 10 + std::max<int>(c.Col, 1), row = 5 + std::max<int>(c.Row, 1);
      EXPECT_EQ(CellChar(rig.Pc, col, row), 'W');
      EXPECT_EQ(CellChar(rig.Pc, col + c.Written - 1, row), 'W');
      EXPECT_EQ(CellAttr(rig.Pc, col, row), 0x0C);
    }

    // An attribute made of colours 3 and 5 equals neither the 0x0C just written nor the window's
    // 0x1E, so each recoloured cell is counted at its odd offset. WindowFillAttr must clip exactly
    // as WindowWrite does.
    rig.Win.WindowFillAttr(c.Col, c.Row, c.Count, 3, 5);
    std::string filled = Snapshot(rig.Pc);
    int recoloured = 0;
    for (size_t i = 1; i < filled.size(); i += 2) recoloured += filled[i] != after[i];
    EXPECT_EQ(recoloured, c.Written);
  }
}

TEST(Positioning, ScrollStaysInTheInteriorAndClearsAtFullHeight) {
  Rig rig;
  Window* w = rig.Make(11, 6, 30, 10, 0, 7, 1);
  rig.Win.ShowWindow(w);
  for (uint8_t row = 1; row <= 5; ++row)
    rig.Win.WindowWrite(1, row, std::string(20, static_cast<char>('0' + row)), 7, 1, CharsWithAttr);
  // The rectangle is the interior only, so the frame is part of what scrolling must not touch.
  std::string outside = Outside(Snapshot(rig.Pc), 11, 6, 30, 10);
  // Rows 1 2 3 4 5 become 2 3 4 5 blank, the new row taking attribute 2 * 16 + 14 = 0x2E.
  // Scrolling down by two then gives blank blank 2 3 4, which puts the 2s on screen row 8.
  rig.Win.WindowScroll(1, 14, 2, true);
  EXPECT_EQ(RowText(rig.Pc, 6, 11, 20), std::string(20, '2'));
  EXPECT_EQ(RowText(rig.Pc, 10, 11, 20), std::string(20, ' '));
  EXPECT_EQ(CellAttr(rig.Pc, 11, 10), 0x2E);
  rig.Win.WindowScroll(2, 7, 1, false);
  EXPECT_EQ(RowText(rig.Pc, 6, 11, 20), std::string(20, ' '));
  EXPECT_EQ(RowText(rig.Pc, 8, 11, 20), std::string(20, '2'));
  EXPECT_EQ(Outside(Snapshot(rig.Pc), 11, 6, 30, 10), outside);

  rig.Win.WindowScroll(5, 0, 3, true);  // the interior's height: cleared
  for (int row = 6; row <= 10; ++row) {
    EXPECT_EQ(RowText(rig.Pc, row, 11, 20), std::string(20, ' '));
    EXPECT_EQ(CellAttr(rig.Pc, 30, row), 0x30);
  }
  EXPECT_EQ(Outside(Snapshot(rig.Pc), 11, 6, 30, 10), outside);
}

// A repeated InitWindows drops even a window that is still shown and opens the output region to
// the full screen again. Window pointers obtained earlier are then no longer known to the list.
TEST(Windows, InitWindowsForgetsAllWindows) {
  Rig rig;
  Window* a = rig.Make(5, 3, 30, 12);
  rig.Win.ShowWindow(a);
  rig.Win.InitWindows();
  EXPECT_FALSE(rig.Win.Contains(a));
  EXPECT_EQ(rig.Win.CurrentWindow(), nullptr);
  EXPECT_EQ(rig.Win.RegionRight, 80);
  EXPECT_EQ(rig.Win.RegionBottom, 25);
}

}  // namespace
}  // namespace viradav
