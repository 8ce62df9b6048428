/*
 * Exercises the menu engine on a headless PC display: building menus, binding keys, drawing, and
 * the selection loop. Rig joins the screen, video layer, windows, scripted keyboard and recording
 * speaker to one engine. A test queues its keys, calls MenuSelect and then looks at the item
 * returned, the last key, the cell attributes, the tones and the keys left over. Keys must be
 * queued first, because the loop doesn't return to the test between them. MenuError keeps a
 * failure until InitMenus clears it, so many tests call InitMenus between steps; menus already
 * built survive that call.
 */
#include "tui/menus.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "platform/terminal/pc_video.h"
#include "support/screen_text.h"
#include "tui/video.h"
#include "tui/windows.h"

namespace viradav {
namespace {

using testing::CellAttr;
using testing::CellChar;
using testing::RowText;
using testing::Snapshot;

// Scan codes of the extended keys the tests press.
constexpr uint8_t ScanHome = 0x47, ScanUp = 0x48, ScanLeft = 0x4B, ScanRight = 0x4D, ScanEnd = 0x4F,
                  ScanDown = 0x50, ScanShiftTab = 0x0F;
// Alt with a letter arrives as an extended key: character 0 and the scan code of the letter's own
// key.
constexpr uint8_t ScanAltD = 0x20, ScanAltL = 0x26;

// Attributes of the default colour style: items 14 on 1, highlight 15 on 4, hot letters
// 15 on 1, disabled 7 on 1, frame 0 on 7.
constexpr uint8_t Normal = 0x1E, Highlight = 0x4F, Hot = 0x1F, Dimmed = 0x17, FrameAttr = 0x70;

// The blanks belong to the texts and count for the layout: with a gap of 2, " File " takes 6
// columns and puts " Type " at column 9.
const std::vector<std::string> BarTexts = {" File ", " Type ",    " EPROM ",
                                           " Data ", " Options ", " Quit "};
// Two of the three share the letter D, which the shared hot letter test needs. All are 15
// characters long and so fill the window from column 13 to 27.
const std::vector<std::string> TypeTexts = {" Device Select ", " Device List   ",
                                            " Module Select "};

// A whole headless interface: PC display, windows, menu engine, keys and speaker.
struct Rig {
  // The start-up order follows the layers: the screen first, then the windows drawn on it, then
  // the menus, which live in windows. The hook is set last, so it holds for the keys the tests
  // type.
  explicit Rig(VideoHardware hardware = {})
      : Pc(hardware), Vid(Pc), Win(Vid), Engine(Vid, Win, Keys, Beeper) {
    Vid.InitScreen();
    Win.InitWindows();
    Engine.InitMenus();
    // A selection that wants more keys than the script holds is a test fault; throwing
    // gets it out of the key loop instead of hanging on the keyboard's stand-in Esc.
    Keys.BeforeRead = [this] {
      // Checked before the key is taken, so the last scripted key still passes and the read after
      // it throws. Googletest reports the exception as a failure of that test, and the other tests
      // go on.
      if (Keys.Pending() == 0) throw std::runtime_error("key read past the end of the script");
      if (OnRead) OnRead();
    };
  }

  // A count of -1 stands for all the texts. Passing another number lets a test ask for more or
  // fewer items than the array holds.
  Menu* Build(uint8_t left, uint8_t top, uint8_t right, uint8_t bottom,
              const std::vector<std::string>& texts, MenuStyle style, int count = -1) {
    return Engine.BuildMenu(left, top, right, bottom, "", style, texts,
                            static_cast<uint8_t>(count < 0 ? texts.size() : count));
  }
  Menu* Build(uint8_t left, uint8_t top, uint8_t right, uint8_t bottom,
              const std::vector<std::string>& texts) {
    return Build(left, top, right, bottom, texts, Engine.DefaultStyle);
  }
  // In these tests a window of one row gives a horizontal bar and a higher one a vertical menu.
  // The style is copied before the gap is set, so the engine's default stays as it was for menus
  // built later.
  Menu* BuildBar() {
    MenuStyle bar = Engine.DefaultStyle;
    bar.ItemGap = 2;
    return Build(5, 3, 76, 3, BarTexts, bar);
  }

  // LastKey is filled by the call: the number of the key that ended the selection, or 0 when no
  // key was read.
  MenuItem* Select(Menu* menu, MenuItem* start, uint16_t flags) {
    return Engine.MenuSelect(menu, start, flags, LastKey);
  }

  // Attribute of each cell of an item on the screen; all equal to `attr`, except the
  // hot letter cell which must be `hotAttr`.
  ::testing::AssertionResult Painted(const Menu* menu, const MenuItem* item, uint8_t attr,
                                     uint8_t hotAttr) {
    // Item positions count from 1 inside the window, so the screen column is Left + Column - 1.
    // Type in the bar stands at 5 + 9 - 1 = 13. Only the cells of the text are looked at, not the
    // blanks up to the window's edge.
    const Window& w = *menu->MenuWindow;
    for (int k = 0; k < static_cast<int>(item->Text.size()); ++k) {
      const int col = w.Left + item->Column - 1 + k;
      const int row = w.Top + item->Row - 1;
      // HotPos counts from 1 and k from 0. An item with HotPos 0 has no hot cell, as no k + 1
      // equals 0.
      const uint8_t want = (k + 1 == item->HotPos) ? hotAttr : attr;
      if (CellAttr(Pc, col, row) != want) {
        return ::testing::AssertionFailure()
               << "item '" << item->Text << "' cell " << k + 1 << " has attribute 0x" << std::hex
               << int(CellAttr(Pc, col, row)) << ", want 0x" << int(want);
      }
    }
    return ::testing::AssertionSuccess();
  }
  ::testing::AssertionResult Lit(const Menu* menu, const MenuItem* item) {
    // The highlight covers the hot letter as well, so both attributes are the same here.
    return Painted(menu, item, Highlight, Highlight);
  }
  ::testing::AssertionResult Plain(const Menu* menu, const MenuItem* item) {
    return Painted(menu, item, Normal, Hot);
  }

  // Members are constructed in this order, whatever the initializer list says. Engine holds on to
  // the video layer, windows, keyboard and speaker, so it must come after all four.
  PcVideo Pc;
  Video Vid;
  Windows Win;
  ScriptedKeyboard Keys;
  RecordingSpeaker Beeper;
  Menus Engine;
  // Starts on a number that is no key, so a test that expects 0 proves the engine has written it.
  KeyNumber LastKey = 999;
  std::function<void()> OnRead;  // runs before each key is taken, to look at the screen
};

// Bindings store key codes, while tests name keys by number, so the number is turned into its code
// through KeyCodeTable first. Returns the first match or null; the key must be a valid index into
// the table.
const KeyBinding* BindingFor(const KeyBinding* list, KeyNumber key) {
  for (const KeyBinding* b = list; b != nullptr; b = b->Next) {
    if (b->Code == KeyCodeTable[key]) return b;
  }
  return nullptr;
}

int CountOf(const KeyBinding* list) {
  int n = 0;
  for (const KeyBinding* b = list; b != nullptr; b = b->Next) ++n;
  return n;
}

// Follows the Next links, so the result has the order of the item list, which need not be the
// order on the screen.
std::vector<MenuItem*> ItemsOf(const Menu* menu) {
  std::vector<MenuItem*> items;
  for (MenuItem* i = menu->FirstItem; i != nullptr; i = i->Next) items.push_back(i);
  return items;
}

// Each is hertz, then milliseconds. They repeat the engine's default tones, which the first
// start-up test checks, so changing a default means changing both places.
const ToneRecord ErrorBeep{880, 100}, Click{110, 20}, Confirm{440, 150};

// ---- start-up ------------------------------------------------------------------------

TEST(InitMenus, SetsTheSeventeenDefaultBindingsInOrder) {
  Rig rig;
  struct Row {
    KeyNumber Key;
    uint8_t Flags;
    MenuAction Action;
  };
  // The order counts, not just the set: the list is walked in step with this table, and menus copy
  // it in the same order.
  const Row expected[] = {
      {162, 0, MenuAction::MoveUp},
      {146, 0, MenuAction::MoveUp},
      {167, 0, MenuAction::MoveDown},
      {154, 0, MenuAction::MoveDown},
      {165, 0, MenuAction::MoveRight},
      {151, 0, MenuAction::MoveRight},
      {164, 0, MenuAction::MoveLeft},
      {149, 0, MenuAction::MoveLeft},
      {161, 0, MenuAction::GoFirst},
      {145, 0, MenuAction::GoFirst},
      {166, 0, MenuAction::GoLast},
      {153, 0, MenuAction::GoLast},
      {131, 0, MenuAction::NextItem},
      {171, 0, MenuAction::PrevItem},
      {129, BindFlags::Cancel, MenuAction::None},
      {128, BindFlags::Select, MenuAction::None},
      {159, BindFlags::Select, MenuAction::None},
  };
  const KeyBinding* b = rig.Engine.GlobalKeyBindings();
  for (const Row& row : expected) {
    // Stops the test on a list that is too short, before the null pointer is used. A list that is
    // too long is caught after the loop, where b must have reached the end.
    ASSERT_NE(b, nullptr) << "list ends before key " << row.Key;
    EXPECT_EQ(b->Tag, 'K');
    EXPECT_EQ(b->Code, KeyCodeTable[row.Key]) << "key " << row.Key;
    EXPECT_EQ(b->BindFlags, row.Flags) << "key " << row.Key;
    EXPECT_EQ(b->Action, row.Action) << "key " << row.Key;
    EXPECT_EQ(b->TargetItem, nullptr);
    b = b->Next;
  }
  EXPECT_EQ(b, nullptr);
  EXPECT_EQ(rig.Engine.MenuError, 0);
  EXPECT_EQ(rig.Engine.ClickTone.Hertz, 110u);
  EXPECT_EQ(rig.Engine.ClickTone.Milliseconds, 20u);
  EXPECT_EQ(rig.Engine.ErrorTone.Hertz, 880u);
  EXPECT_EQ(rig.Engine.ErrorTone.Milliseconds, 100u);
  EXPECT_EQ(rig.Engine.ConfirmTone.Hertz, 440u);
  EXPECT_EQ(rig.Engine.ConfirmTone.Milliseconds, 150u);
}

TEST(InitMenus, StartsAgainFromTheDefaults) {
  Rig rig;
  // One binding added and one removed leave 17 again, so the count alone couldn't show that
  // InitMenus did something. That is why F2 and Tab are looked up one by one as well.
  rig.Engine.BindGlobalKey(KeyNumbers::F2, BindFlags::Select, MenuAction::None);
  rig.Engine.UnbindGlobalKey(KeyNumbers::Tab);
  rig.Engine.UnbindGlobalKey(KeyNumbers::Tab);  // fails: MenuError 3
  ASSERT_EQ(rig.Engine.MenuError, MenuErrors::BadBinding);
  rig.Engine.InitMenus();
  EXPECT_EQ(rig.Engine.MenuError, 0);
  EXPECT_EQ(CountOf(rig.Engine.GlobalKeyBindings()), 17);
  EXPECT_EQ(BindingFor(rig.Engine.GlobalKeyBindings(), KeyNumbers::F2), nullptr);
  EXPECT_NE(BindingFor(rig.Engine.GlobalKeyBindings(), KeyNumbers::Tab), nullptr);
}

// Only the active card is filled in; the other members keep their defaults.
VideoHardware Hardware(Adapter card, bool colour, uint8_t mode, bool emulation) {
  VideoHardware h;
  h.Active = {card, colour};
  h.StartMode = mode;
  h.CursorEmulation = emulation;
  return h;
}

// The menu window's cursor shape and the default style follow the display.
TEST(InitMenus, StyleAndCursorShapeFollowTheDisplay) {
  struct Case {
    const char* Name;
    VideoHardware Hardware;
    uint8_t CursorStart, CursorEnd;
    MenuStyle Style;
  };
  const Case cases[] = {
      {"VGA colour, emulation on", Hardware(Adapter::VGA, true, 3, true), 6, 7,
       DefaultMenuStyle(2)},
      {"VGA colour, emulation off", Hardware(Adapter::VGA, true, 3, false), 11, 12,
       DefaultMenuStyle(2)},
      {"CGA", Hardware(Adapter::CGA, true, 3, true), 6, 7, DefaultMenuStyle(2)},
      {"MDA", Hardware(Adapter::MDA, false, 7, true), 12, 13, DefaultMenuStyle(1)},
  };
  for (const Case& c : cases) {
    // The hardware goes in through the constructor, so each case needs a new rig.
    Rig rig(c.Hardware);
    EXPECT_EQ(rig.Engine.DefaultStyle.TextFg, c.Style.TextFg) << c.Name;
    EXPECT_EQ(rig.Engine.DefaultStyle.TextBg, c.Style.TextBg) << c.Name;
    EXPECT_EQ(rig.Engine.DefaultStyle.HighlightFg, c.Style.HighlightFg) << c.Name;
    EXPECT_EQ(rig.Engine.DefaultStyle.HighlightBg, c.Style.HighlightBg) << c.Name;
    EXPECT_EQ(rig.Engine.DefaultStyle.HotBg, c.Style.HotBg) << c.Name;
    // The cursor shape can be seen only on a window, so a menu is built just to look at it. The
    // same VGA card gives 6 to 7 or 11 to 12, depending on cursor emulation alone, while the
    // monochrome card gives 12 to 13 and the other default style.
    Menu* menu = rig.Build(10, 5, 20, 6, {" One", " Two"});
    ASSERT_NE(menu, nullptr) << c.Name;
    EXPECT_EQ(menu->MenuWindow->CursorStart, c.CursorStart) << c.Name;
    EXPECT_EQ(menu->MenuWindow->CursorEnd, c.CursorEnd) << c.Name;
  }
}

// ---- building ------------------------------------------------------------------------

TEST(BuildMenu, VerticalMenuPutsOneTextPerRowAndLeavesGapsForEmptyOnes) {
  Rig rig;
  // The coordinates are those of the interior; the frame lies one cell outside, from column 9 to
  // 18 and from row 4. The empty text makes no item but uses up row 2, so Save stands on row 3
  // while the list holds only two items.
  Menu* menu = rig.Engine.BuildMenu(10, 5, 17, 7, " Breite ", rig.Engine.DefaultStyle,
                                    std::vector<std::string>{" Load ", "", " Save "}, 3);
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->Tag, 'M');
  EXPECT_EQ(rig.Engine.MenuError, 0);
  const auto items = ItemsOf(menu);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0]->Text, " Load ");
  EXPECT_EQ(items[0]->Column, 1);
  EXPECT_EQ(items[0]->Row, 1);
  EXPECT_EQ(items[0]->HotPos, 2);
  EXPECT_EQ(items[1]->Text, " Save ");
  EXPECT_EQ(items[1]->Row, 3);
  EXPECT_EQ(menu->LastItem, items[1]);
  EXPECT_EQ(items[1]->Prev, items[0]);

  ASSERT_TRUE(rig.Engine.DrawMenu(menu));
  // The title has 8 characters and the interior is 8 wide, so it fills the top line between the
  // two corners.
  EXPECT_EQ(RowText(rig.Pc, 4, 9, 10),
            "\xDA"
            " Breite "
            "\xBF");
  EXPECT_EQ(CellAttr(rig.Pc, 9, 4), FrameAttr);
  EXPECT_EQ(RowText(rig.Pc, 5, 10, 8), " Load   ");
  EXPECT_EQ(RowText(rig.Pc, 6, 10, 8), "        ");
  EXPECT_EQ(RowText(rig.Pc, 7, 10, 8), " Save   ");
  EXPECT_EQ(CellAttr(rig.Pc, 10, 5), Normal);
  EXPECT_EQ(CellAttr(rig.Pc, 11, 5), Hot);  // L
  EXPECT_EQ(CellAttr(rig.Pc, 12, 5), Normal);
  EXPECT_EQ(CellAttr(rig.Pc, 11, 7), Hot);  // S
  EXPECT_EQ(CellAttr(rig.Pc, 11, 6), Normal);
}

TEST(BuildMenu, HorizontalBarSpacesItemsByTheirLengthAndTheGap) {
  Rig rig;
  MenuStyle gap2 = rig.Engine.DefaultStyle;
  gap2.ItemGap = 2;
  Menu* two = rig.Build(5, 3, 76, 3, {" File ", " Type "}, gap2);
  ASSERT_NE(two, nullptr);
  const auto twoItems = ItemsOf(two);
  ASSERT_EQ(twoItems.size(), 2u);
  EXPECT_EQ(twoItems[0]->Column, 1);
  EXPECT_EQ(twoItems[1]->Column, 9);

  Menu* bar = rig.BuildBar();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(rig.Engine.MenuError, 0);
  std::vector<int> columns;
  for (const MenuItem* i : ItemsOf(bar)) {
    columns.push_back(i->Column);
    EXPECT_EQ(i->Row, 1);
  }
  // Each column is the one before plus the text length plus the gap of 2: 1 + 6 + 2 = 9, then 17,
  // and after the 7 characters of " EPROM " 17 + 7 + 2 = 26.
  EXPECT_EQ(columns, (std::vector<int>{1, 9, 17, 26, 34, 45}));
  ASSERT_TRUE(rig.Engine.DrawMenu(bar));
  // 46 columns from 5 on end at 50. Quit starts at 5 + 45 - 1 = 49 with its blank, so the Q is the
  // last character read.
  EXPECT_EQ(RowText(rig.Pc, 3, 5, 46), " File    Type    EPROM    Data    Options    Q");
  EXPECT_EQ(CellAttr(rig.Pc, 14, 3), Hot);  // T of Type at screen column 13 + 1
}

TEST(BuildMenu, TooLowVerticalMenuPlacesOneItemBelowTheInterior) {
  Rig rig;
  // Three rows for five texts. Four is still made an item, on row 4 just below the interior, while
  // Five gets none, and MenuError reports it although a menu comes back. DrawMenu then marks Four
  // as not visible, and selection passes over it.
  Menu* menu = rig.Build(10, 5, 16, 7, {" One", " Two", " Three", " Four", " Five"});
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(rig.Engine.MenuError, MenuErrors::BadItem);
  const auto items = ItemsOf(menu);
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[3]->Text, " Four");
  EXPECT_EQ(items[3]->Row, 4);

  ASSERT_TRUE(rig.Engine.DrawMenu(menu));
  EXPECT_TRUE(items[2]->Visible);
  EXPECT_FALSE(items[3]->Visible);
  EXPECT_EQ(RowText(rig.Pc, 7, 10, 7), " Three ");
  EXPECT_EQ(RowText(rig.Pc, 8, 9, 9), "\xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xD9");  // frame kept

  // End goes to the last item that can be chosen, never the hidden one.
  rig.Keys.PressExt(ScanEnd);
  rig.Keys.Type("\r");
  EXPECT_EQ(rig.Select(menu, nullptr, 0), items[2]);
  // Neither does its hot letter reach it.
  rig.Keys.Type("f\r");
  // The f leaves the highlight on One, so Enter returns One.
  EXPECT_EQ(rig.Select(menu, items[0], 0), items[0]);
  EXPECT_EQ(rig.Engine.MenuError, MenuErrors::BadItem);  // only InitMenus clears it
}

TEST(BuildMenu, TextsThatDoNotFitAreCutOrLeftOut) {
  Rig rig;
  // Vertical: a text wider than the interior is cut to its width.
  Menu* narrow = rig.Build(10, 5, 15, 6, {" Very long", " Ok"});
  ASSERT_NE(narrow, nullptr);
  EXPECT_EQ(rig.Engine.MenuError, MenuErrors::BadItem);
  EXPECT_EQ(narrow->FirstItem->Text, " Very ");

  // Horizontal: an item that would end past the interior gets no item and no keys.
  rig.Engine.InitMenus();
  MenuStyle gap2 = rig.Engine.DefaultStyle;
  gap2.ItemGap = 2;
  // The interior has 10 columns. Type would start at 9 and end at 14, so it is left out whole and
  // not cut, and neither its letter nor its Alt key is bound.
  Menu* bar = rig.Build(5, 3, 14, 3, {" File ", " Type "}, gap2);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(rig.Engine.MenuError, MenuErrors::BadItem);
  ASSERT_EQ(ItemsOf(bar).size(), 1u);
  EXPECT_EQ(BindingFor(bar->Bindings, 't'), nullptr);
  EXPECT_EQ(BindingFor(bar->Bindings, AltKeyNumber('t')), nullptr);
  EXPECT_NE(BindingFor(bar->Bindings, 'f'), nullptr);

  // More strings asked for than the array holds: the ones there are, and MenuError 2.
  rig.Engine.InitMenus();
  // The missing strings are not made up as empty items: the menu ends with the texts that exist.
  Menu* shortList = rig.Build(30, 5, 40, 10, {" One", " Two"}, rig.Engine.DefaultStyle, 4);
  ASSERT_NE(shortList, nullptr);
  EXPECT_EQ(ItemsOf(shortList).size(), 2u);
  EXPECT_EQ(rig.Engine.MenuError, MenuErrors::BadItem);

  // Fewer asked for than the array holds: only those.
  rig.Engine.InitMenus();
  Menu* firstTwo = rig.Build(50, 5, 60, 10, {" One", " Two", " Three"}, rig.Engine.DefaultStyle, 2);
  ASSERT_NE(firstTwo, nullptr);
  EXPECT_EQ(ItemsOf(firstTwo).size(), 2u);
  EXPECT_EQ(rig.Engine.MenuError, 0);
}

TEST(BuildMenu, StringCapacityCutsEachString) {
  Rig rig;
  MenuStyle style = rig.Engine.DefaultStyle;
  // The limit applies to each text before it becomes an item, leading blank included: " Load"
  // becomes " Lo" although the window has room for it all.
  style.StringCapacity = 3;
  Menu* menu = rig.Build(10, 5, 20, 6, {" Load", " Save"}, style);
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->FirstItem->Text, " Lo");
  EXPECT_EQ(menu->LastItem->Text, " Sa");
}

TEST(BuildMenu, BindsHotLettersAndAltKeysToTheirItems) {
  Rig rig;
  // The four texts cover the kinds of first character: a letter after a blank, a digit after a
  // tab, a dash, and a letter with nothing before it.
  Menu* menu = rig.Build(10, 5, 20, 8, {" Load", "\t2 Two", " -x", "save"});
  ASSERT_NE(menu, nullptr);
  const auto items = ItemsOf(menu);
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[1]->HotPos, 2);
  EXPECT_EQ(items[2]->HotPos, 0);  // a dash is no hot letter
  EXPECT_EQ(items[3]->HotPos, 1);

  struct Expect {
    KeyNumber Key;
    uint8_t Flags;
    MenuAction Action;
    const MenuItem* Target;
  };
  // The flags make the difference between the two kinds of key. The letter has none, so it only
  // moves the highlight; the Alt key has Select with GoTarget, so it goes to the item and ends the
  // selection there.
  const Expect bound[] = {
      {'L', 0, MenuAction::HotLetter, items[0]},
      {'l', 0, MenuAction::HotLetter, items[0]},
      {AltKeyNumber('l'), BindFlags::Select, MenuAction::GoTarget, items[0]},
      {'2', 0, MenuAction::HotLetter, items[1]},
      {AltKeyNumber('2'), BindFlags::Select, MenuAction::GoTarget, items[1]},
      {'S', 0, MenuAction::HotLetter, items[3]},
      {'s', 0, MenuAction::HotLetter, items[3]},
      {AltKeyNumber('s'), BindFlags::Select, MenuAction::GoTarget, items[3]},
  };
  for (const Expect& e : bound) {
    const KeyBinding* b = BindingFor(menu->Bindings, e.Key);
    ASSERT_NE(b, nullptr) << "key " << e.Key;
    EXPECT_EQ(b->BindFlags, e.Flags) << "key " << e.Key;
    EXPECT_EQ(b->Action, e.Action) << "key " << e.Key;
    EXPECT_EQ(b->TargetItem, e.Target) << "key " << e.Key;
  }
  // The 17 defaults, then these eight, and nothing for the digit's "lower case" or the dash.
  EXPECT_EQ(CountOf(menu->Bindings), 17 + 8);
  // '2' + 32 is the code of R. Adding 32 to a digit as if it were a letter would bind R to that
  // item.
  EXPECT_EQ(BindingFor(menu->Bindings, '2' + 32), nullptr);
  EXPECT_EQ(BindingFor(menu->Bindings, '-'), nullptr);
}

TEST(BuildMenu, StyleCanLeaveOutHotLettersOrAltKeys) {
  Rig rig;
  MenuStyle noHot = rig.Engine.DefaultStyle;
  noHot.HotLetters = 0;
  Menu* plain = rig.Build(10, 5, 20, 6, {" Load", " Save"}, noHot);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->FirstItem->HotPos, 0);
  // Without hot letters there are no Alt keys either, though AltKeys was left on in this style, so
  // only the 17 copied bindings remain.
  EXPECT_EQ(CountOf(plain->Bindings), 17);

  MenuStyle noAlt = rig.Engine.DefaultStyle;
  noAlt.AltKeys = 0;
  Menu* lettersOnly = rig.Build(30, 5, 40, 6, {" Load", " Save"}, noAlt);
  ASSERT_NE(lettersOnly, nullptr);
  // Two items with an upper and a lower case binding each make the 4; only the Alt keys are
  // missing.
  EXPECT_EQ(CountOf(lettersOnly->Bindings), 17 + 4);
  EXPECT_EQ(BindingFor(lettersOnly->Bindings, AltKeyNumber('l')), nullptr);
}

TEST(HotLetterPosition, SkipsBlanksAndTabsAndTakesOnlyLettersAndDigits) {
  struct Case {
    const char* Text;
    uint8_t Pos;
  };
  // The search passes blanks and tabs and then decides on the first other character. " -x"
  // therefore gives 0 and not 3, and a character above the ASCII range counts as no letter.
  const Case cases[] = {
      {" Load ", 2}, {" \t Path", 4}, {"9 Nine", 1}, {"zed", 1},
      {"", 0},       {"    ", 0},     {" -x", 0},    {" \x84rger", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(HotLetterPosition(c.Text), c.Pos) << "'" << c.Text << "'";
}

// ---- items, bindings and records -----------------------------------------------------

TEST(AddMenuItem, RedefinesTheItemAtTheSamePlace) {
  Rig rig;
  Menu* menu = rig.Build(10, 5, 20, 6, {" Load", " Save"});
  ASSERT_NE(menu, nullptr);
  MenuItem* first = menu->FirstItem;
  // The arguments are column, row, hot position, hot colours, disabled and text. The place is the
  // item's identity: calling again with the same column and row changes the existing record, so
  // pointers to it stay good. Values out of range are wrapped, not refused: 9 with a text of three
  // gives 1, and 31 gives colour 15.
  MenuItem* again = rig.Engine.AddMenuItem(menu, 1, 1, 9, 31, 18, 1, "abc");
  EXPECT_EQ(again, first);
  EXPECT_EQ(ItemsOf(menu).size(), 2u);
  EXPECT_EQ(first->Text, "abc");
  EXPECT_EQ(first->HotPos, 9 % 4);  // modulo length + 1
  EXPECT_EQ(first->HotFg, 15);      // modulo 16
  EXPECT_EQ(first->HotBg, 2);
  EXPECT_TRUE(first->Disabled);

  // The text is cut to 80 characters. The item counts as visible although it runs past the window,
  // because DrawMenu is what works out which items fit.
  MenuItem* added = rig.Engine.AddMenuItem(menu, 5, 2, 0, 0, 0, 0, std::string(100, 'x'));
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->Text.size(), 80u);
  EXPECT_EQ(menu->LastItem, added);
  EXPECT_TRUE(added->Visible);
  EXPECT_EQ(rig.Engine.FindMenuItem(menu, 5, 2), added);
}

TEST(AddMenuItem, RefusesEmptyTextAndPositionZero) {
  Rig rig;
  Menu* menu = rig.Build(10, 5, 20, 6, {" Load", " Save"});
  struct Case {
    uint8_t Col, Row;
    const char* Text;
  };
  for (const Case& c : {Case{1, 3, ""}, Case{0, 3, "x"}, Case{1, 0, "x"}}) {
    // Clears the error of the case before; otherwise a refusal that set no error would go
    // unnoticed.
    rig.Engine.InitMenus();
    EXPECT_EQ(rig.Engine.AddMenuItem(menu, c.Col, c.Row, 0, 0, 0, 0, c.Text), nullptr);
    EXPECT_EQ(rig.Engine.MenuError, MenuErrors::BadItem);
  }
  EXPECT_EQ(ItemsOf(menu).size(), 2u);
  EXPECT_EQ(rig.Engine.FindMenuItem(menu, 1, 3), nullptr);
  EXPECT_EQ(rig.Engine.MenuError, MenuErrors::BadItem);
}

TEST(BindMenuKey, ChecksTargetAndKeyAndRebindsInPlace) {
  Rig rig;
  Menu* a = rig.Build(10, 5, 20, 6, {" Load", " Save"});
  Menu* b = rig.Build(30, 5, 40, 6, {" Dump", " Edit"});
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);

  // GoTarget needs an item of the same menu, so the other menu's item and a null target are both
  // refused as BadItem. A bad key number or action gives BadBinding instead. KeyCodeCount is the
  // first number past the table, and 11 is no action the engine accepts.
  EXPECT_EQ(rig.Engine.BindMenuKey(a, b->LastItem, 'q', BindFlags::Select, MenuAction::GoTarget),
            nullptr);
  EXPECT_EQ(rig.Engine.MenuError, MenuErrors::BadItem);
  rig.Engine.InitMenus();
  EXPECT_EQ(rig.Engine.BindMenuKey(a, nullptr, 'q', BindFlags::Select, MenuAction::GoTarget),
            nullptr);
  EXPECT_EQ(rig.Engine.MenuError, MenuErrors::BadItem);
  rig.Engine.InitMenus();
  EXPECT_EQ(rig.Engine.BindMenuKey(a, nullptr, KeyCodeCount, 0, MenuAction::None), nullptr);
  EXPECT_EQ(rig.Engine.MenuError, MenuErrors::BadBinding);
  rig.Engine.InitMenus();
  EXPECT_EQ(rig.Engine.BindMenuKey(a, nullptr, 'q', 0, static_cast<MenuAction>(11)), nullptr);
  EXPECT_EQ(rig.Engine.MenuError, MenuErrors::BadBinding);
  EXPECT_EQ(BindingFor(a->Bindings, 'q'), nullptr);

  const int before = CountOf(a->Bindings);
  // Enter is bound already by the defaults, so the same record is changed and the list doesn't
  // grow. Menu b keeps its own Select binding for Enter, which shows that menus don't share their
  // records.
  KeyBinding* enter = rig.Engine.BindMenuKey(a, a->LastItem, KeyNumbers::Enter, BindFlags::Cancel,
                                             MenuAction::GoTarget);
  ASSERT_NE(enter, nullptr);
  EXPECT_EQ(enter, BindingFor(a->Bindings, KeyNumbers::Enter));
  EXPECT_EQ(CountOf(a->Bindings), before);
  EXPECT_EQ(enter->BindFlags, BindFlags::Cancel);
  EXPECT_EQ(enter->TargetItem, a->LastItem);
  EXPECT_EQ(BindingFor(b->Bindings, KeyNumbers::Enter)->BindFlags, BindFlags::Select);
}

TEST(GlobalKeyBindings, ChangesReachOnlyMenusBuiltLater) {
  Rig rig;
  // Built before the changes, so it must keep Tab and know nothing of F2. A menu takes a copy of
  // the global list when it is built.
  Menu* before = rig.Build(10, 5, 20, 6, {" Load", " Save"});
  KeyBinding* f2 = rig.Engine.BindGlobalKey(KeyNumbers::F2, BindFlags::Select, MenuAction::None);
  ASSERT_NE(f2, nullptr);
  // The second call for the same key changes the record in place and returns it again, hence 18
  // bindings and not 19.
  EXPECT_EQ(rig.Engine.BindGlobalKey(KeyNumbers::F2, BindFlags::Cancel, MenuAction::None), f2);
  EXPECT_EQ(f2->BindFlags, BindFlags::Cancel);
  EXPECT_EQ(CountOf(rig.Engine.GlobalKeyBindings()), 18);
  ASSERT_TRUE(rig.Engine.UnbindGlobalKey(KeyNumbers::Tab));
  Menu* after = rig.Build(30, 5, 40, 6, {" Dump", " Edit"});

  EXPECT_EQ(BindingFor(before->Bindings, KeyNumbers::F2), nullptr);
  EXPECT_NE(BindingFor(before->Bindings, KeyNumbers::Tab), nullptr);
  const KeyBinding* copy = BindingFor(after->Bindings, KeyNumbers::F2);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, f2);  // a copy, not the global record
  EXPECT_EQ(copy->BindFlags, BindFlags::Cancel);
  EXPECT_EQ(BindingFor(after->Bindings, KeyNumbers::Tab), nullptr);
  // The copies come first, in the global order (F2 last of them), then the hot keys.
  std::vector<KeyCode> codes;
  for (const KeyBinding* b = after->Bindings; b != nullptr; b = b->Next) codes.push_back(b->Code);
  // The 17 are the defaults without Tab plus F2; the 6 are three hot keys for each of the two
  // items. F2 sits at index 16, and the upper case letter of the first item follows it.
  ASSERT_EQ(codes.size(), 17u + 6u);
  EXPECT_EQ(codes[0], KeyCodeTable[KeyNumbers::BlockUp]);
  EXPECT_EQ(codes[16], KeyCodeTable[KeyNumbers::F2]);
  EXPECT_EQ(codes[17], KeyCodeTable['D']);
  EXPECT_EQ(BindingFor(after->Bindings, 'd')->TargetItem, after->FirstItem);
}

TEST(GlobalKeyBindings, RefuseTargetsBadKeysAndMissingBindings) {
  Rig rig;
  // The global list belongs to no menu, so there is no item that GoTarget could go to. The refused
  // call must leave the existing binding of Home as it was.
  EXPECT_EQ(rig.Engine.BindGlobalKey(KeyNumbers::Home, 0, MenuAction::GoTarget), nullptr);
  EXPECT_EQ(rig.Engine.MenuError, MenuErrors::BadBinding);
  EXPECT_EQ(BindingFor(rig.Engine.GlobalKeyBindings(), KeyNumbers::Home)->Action,
            MenuAction::GoFirst);
  rig.Engine.InitMenus();
  EXPECT_EQ(rig.Engine.BindGlobalKey(500, 0, MenuAction::None), nullptr);
  EXPECT_EQ(rig.Engine.MenuError, MenuErrors::BadBinding);
  rig.Engine.InitMenus();
  EXPECT_FALSE(rig.Engine.UnbindGlobalKey(KeyNumbers::F9));
  EXPECT_EQ(rig.Engine.MenuError, MenuErrors::BadBinding);
  rig.Engine.InitMenus();
  EXPECT_FALSE(rig.Engine.UnbindGlobalKey(500));
  EXPECT_EQ(rig.Engine.MenuError, MenuErrors::BadBinding);
  EXPECT_EQ(CountOf(rig.Engine.GlobalKeyBindings()), 17);
}

TEST(NewMenu, NeedsAWindowOfTheWindowList) {
  Rig rig;
  // A window that was made directly and not by CreateWindow isn't in the window list, so it is
  // refused in the same way as null.
  Window stray;
  EXPECT_EQ(rig.Engine.NewMenu(&stray, 15, 4, 7, 1), nullptr);
  EXPECT_EQ(rig.Engine.MenuError, MenuErrors::BadWindow);
  EXPECT_EQ(rig.Engine.NewMenu(nullptr, 15, 4, 7, 1), nullptr);

  Window* w = rig.Win.CreateWindow(10, 5, 30, 8, 6, 7, 14, 1, 0, 0, 7);
  // The four numbers are the highlight colours and then the disabled colours. The new menu has no
  // items and no current item, but already has its copy of the global bindings.
  Menu* menu = rig.Engine.NewMenu(w, 15, 4, 7, 1);
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->MenuWindow, w);
  EXPECT_EQ(menu->FirstItem, nullptr);
  EXPECT_EQ(menu->CurrentItem, nullptr);
  EXPECT_EQ(CountOf(menu->Bindings), 17);
  EXPECT_EQ(menu->HighlightFg, 15);
  EXPECT_EQ(menu->DisabledBg, 1);
}

// A stale pointer (to a disposed menu or item) and one the engine never handed out are
// refused by every operation, and newer records never take their place.
TEST(TagCheck, StaleAndForeignRecordsAreRefused) {
  Rig rig;
  Menu* menu = rig.Build(10, 5, 20, 6, {" Load", " Save"});
  ASSERT_NE(menu, nullptr);
  // DisposeMenu takes the pointer by reference and sets it to null, so the old address has to be
  // kept beforehand. The test goes on reading Tag through it: a disposed record stays readable and
  // is marked by a blank tag.
  Menu* stale = menu;
  MenuItem* staleItem = menu->FirstItem;
  ASSERT_TRUE(rig.Engine.DisposeMenu(menu));
  EXPECT_EQ(menu, nullptr);
  EXPECT_EQ(stale->Tag, ' ');
  EXPECT_EQ(staleItem->Tag, ' ');
  std::vector<Menu*> newer;
  // Enough new menus that a freed record would have a good chance of being handed out again; no
  // new menu or item may have an old address.
  for (int i = 0; i < 20; ++i) newer.push_back(rig.Build(10, 5, 20, 6, {" Load", " Save"}));
  for (Menu* m : newer) {
    EXPECT_NE(m, stale);
    for (MenuItem* item : ItemsOf(m)) EXPECT_NE(item, staleItem);
  }

  Menu foreign;  // tagged "M" but not one of the engine's records
  for (Menu* bad : {stale, &foreign, static_cast<Menu*>(nullptr)}) {
    const std::vector<std::pair<const char*, std::function<bool()>>> calls = {
        {"AddMenuItem",
         [&] { return rig.Engine.AddMenuItem(bad, 1, 3, 0, 0, 0, 0, "x") != nullptr; }},
        {"FindMenuItem", [&] { return rig.Engine.FindMenuItem(bad, 1, 1) != nullptr; }},
        {"BindMenuKey",
         [&] { return rig.Engine.BindMenuKey(bad, nullptr, 'x', 0, MenuAction::None) != nullptr; }},
        {"DrawMenu", [&] { return rig.Engine.DrawMenu(bad); }},
        {"HideMenu", [&] { return rig.Engine.HideMenu(bad); }},
        {"MenuSelect", [&] { return rig.Select(bad, nullptr, 0) != nullptr; }},
        {"DisposeMenu",
         [&] {
           // Passes a copy, so that the loop variable isn't changed. The call counts as refused
           // only if it returns false and also leaves the pointer as it was.
           Menu* copy = bad;
           return rig.Engine.DisposeMenu(copy) || copy != bad;
         }},
    };
    for (const auto& [name, call] : calls) {
      // Resets MenuError, so that the NotAMenu checked below comes from this call and not from the
      // one before.
      rig.Engine.InitMenus();
      EXPECT_FALSE(call()) << name;
      EXPECT_EQ(rig.Engine.MenuError, MenuErrors::NotAMenu) << name;
    }
  }
  EXPECT_EQ(rig.Keys.KeysRead, 0u);

  // A stale item given to a live menu.
  Menu* live = newer.back();
  ASSERT_TRUE(rig.Engine.DrawMenu(live));
  rig.Engine.InitMenus();
  // Here the menu is good and the item is not, so the error is BadItem. MenuSelect also sounds the
  // error tone and returns before it reads a key.
  EXPECT_EQ(rig.Select(live, staleItem, 0), nullptr);
  EXPECT_EQ(rig.Engine.MenuError, MenuErrors::BadItem);
  EXPECT_EQ(rig.Beeper.Tones, (std::vector<ToneRecord>{ErrorBeep}));
  rig.Engine.InitMenus();
  EXPECT_EQ(rig.Engine.BindMenuKey(live, staleItem, 'x', 0, MenuAction::GoTarget), nullptr);
  EXPECT_EQ(rig.Engine.MenuError, MenuErrors::BadItem);
  EXPECT_EQ(rig.Keys.KeysRead, 0u);
}

TEST(DisposeMenu, GivesBackTheScreenAndFailsWhenTheWindowIsGone) {
  Rig rig;
  const std::string clean = Snapshot(rig.Pc);
  Menu* menu = rig.Build(10, 5, 20, 6, {" Load", " Save"});
  ASSERT_TRUE(rig.Engine.DrawMenu(menu));
  EXPECT_NE(Snapshot(rig.Pc), clean);
  ASSERT_TRUE(rig.Engine.DisposeMenu(menu));
  EXPECT_EQ(Snapshot(rig.Pc), clean);
  EXPECT_EQ(rig.Win.CurrentWindow(), nullptr);

  // Someone disposed of the menu's window behind its back.
  Menu* orphan = rig.Build(10, 5, 20, 6, {" Load", " Save"});
  Window* w = orphan->MenuWindow;
  // Works on a copy of the pointer, so the menu keeps the address of a window that is no longer in
  // the list. The menu record itself is still good, which is why the calls below report BadWindow
  // and not NotAMenu.
  ASSERT_TRUE(rig.Win.DisposeWindow(w));
  struct Call {
    const char* Name;
    std::function<bool()> Run;
  };
  const Call calls[] = {
      {"AddMenuItem",
       [&] { return rig.Engine.AddMenuItem(orphan, 1, 3, 0, 0, 0, 0, "x") != nullptr; }},
      {"BindMenuKey",
       [&] {
         return rig.Engine.BindMenuKey(orphan, nullptr, 'x', 0, MenuAction::None) != nullptr;
       }},
      {"DrawMenu", [&] { return rig.Engine.DrawMenu(orphan); }},
      {"HideMenu", [&] { return rig.Engine.HideMenu(orphan); }},
      {"MenuSelect", [&] { return rig.Select(orphan, nullptr, 0) != nullptr; }},
      {"DisposeMenu",
       [&] {
         Menu* copy = orphan;
         return rig.Engine.DisposeMenu(copy);
       }},
  };
  for (const Call& c : calls) {
    rig.Engine.InitMenus();
    EXPECT_FALSE(c.Run()) << c.Name;
    EXPECT_EQ(rig.Engine.MenuError, MenuErrors::BadWindow) << c.Name;
  }
  EXPECT_EQ(orphan->Tag, 'M');  // left unchanged
}

// ---- drawing -------------------------------------------------------------------------

TEST(DrawMenu, DrawsDisabledItemsDimmedAndKeepsTheCursorAsItWas) {
  for (bool cursorShown : {true, false}) {
    Rig rig;
    Menu* menu = rig.Build(10, 5, 20, 7, {" Load", " Save", " Path"});
    // Same place and text with the last number set to 1: this is how an item is disabled after it
    // was built.
    rig.Engine.AddMenuItem(menu, 1, 2, 2, 15, 1, 1, " Save");
    rig.Vid.HideCursor(!cursorShown);
    ASSERT_TRUE(rig.Engine.DrawMenu(menu));
    EXPECT_EQ(rig.Vid.CursorVisible(), cursorShown);
    EXPECT_EQ(RowText(rig.Pc, 6, 10, 5), " Save");
    // All five cells are dimmed, the hot letter at position 2 too, although the item still has hot
    // colours of its own.
    for (int col = 10; col < 15; ++col) EXPECT_EQ(CellAttr(rig.Pc, col, 6), Dimmed) << col;
    EXPECT_TRUE(rig.Plain(menu, menu->FirstItem));
    EXPECT_TRUE(rig.Plain(menu, menu->LastItem));
  }
}

TEST(DrawMenu, RecomputesWhichItemsFitTheInterior) {
  Rig rig;
  Menu* menu = rig.Build(10, 5, 19, 6, {" Load", " Save"});
  // Column 6 plus 6 characters ends at 11 in an interior of 10. With one character fewer, as
  // below, the item ends at 10 and fits.
  MenuItem* wide = rig.Engine.AddMenuItem(menu, 6, 1, 0, 0, 0, 0, "123456");  // ends at 11 > 10
  MenuItem* low = rig.Engine.AddMenuItem(menu, 1, 3, 0, 0, 0, 0, "below");
  ASSERT_TRUE(rig.Engine.DrawMenu(menu));
  EXPECT_FALSE(wide->Visible);
  EXPECT_FALSE(low->Visible);
  EXPECT_EQ(RowText(rig.Pc, 5, 10, 10), " Load     ");  // the wide item is not drawn
  EXPECT_EQ(CellChar(rig.Pc, 10, 7), 0xC4);             // bottom frame untouched

  // Changing the item doesn't paint it; the following DrawMenu checks the fit again and shows it.
  rig.Engine.AddMenuItem(menu, 6, 1, 0, 0, 0, 0, "12345");  // now it fits
  ASSERT_TRUE(rig.Engine.DrawMenu(menu));
  EXPECT_TRUE(wide->Visible);
  EXPECT_EQ(RowText(rig.Pc, 5, 10, 10), " Load12345");
}

TEST(HideMenu, PutsBackWhatTheMenuCoveredAndFailsWhenNotShown) {
  Rig rig;
  Menu* menu = rig.Build(10, 5, 20, 6, {" Load", " Save"});
  // A menu that was built but not yet drawn has nothing to hide. That gives false with BadWindow,
  // the same error as for a window that is gone.
  EXPECT_FALSE(rig.Engine.HideMenu(menu));
  EXPECT_EQ(rig.Engine.MenuError, MenuErrors::BadWindow);
  const std::string clean = Snapshot(rig.Pc);
  ASSERT_TRUE(rig.Engine.DrawMenu(menu));
  Menu* other = rig.Build(15, 6, 30, 9, {" Dump", " Edit"});
  ASSERT_TRUE(rig.Engine.DrawMenu(other));  // covers part of the first menu
  // The second menu overlaps this one at columns 15 to 20 of row 6. It has to stay whole while the
  // one below goes, and hiding both must give the exact screen from before.
  ASSERT_TRUE(rig.Engine.HideMenu(menu));   // raised first, so the screen stays whole
  EXPECT_EQ(RowText(rig.Pc, 6, 15, 5), " Dump");
  ASSERT_TRUE(rig.Engine.HideMenu(other));
  EXPECT_EQ(Snapshot(rig.Pc), clean);
}

// ---- selection -----------------------------------------------------------------------

// A vertical menu with a separator row: items on rows 1, 2, 4 and 5.
struct PullDown : Rig {
  PullDown() {
    menu = Build(10, 5, 19, 9, {" Alpha", " Beta", "", " Gamma", " Delta"});
    Engine.DrawMenu(menu);
  }
  // Gives null for row 3, the separator, and sets MenuError there, since FindMenuItem reports a
  // missing item as an error.
  MenuItem* At(uint8_t row) { return Engine.FindMenuItem(menu, 1, row); }
  Menu* menu = nullptr;
};

struct Press {
  uint8_t Char;  // 0: extended key with scan code Scan
  uint8_t Scan;
};
constexpr Press Key(char c) { return {static_cast<uint8_t>(c), 0}; }
constexpr Press Ext(uint8_t scan) { return {0, scan}; }

// Character 0 marks an extended key, so only its scan code is passed on; other keys are typed as
// characters.
void PressAll(ScriptedKeyboard& keys, const std::vector<Press>& presses) {
  for (const Press& p : presses) {
    if (p.Char == 0) {
      keys.PressExt(p.Scan);
    } else {
      keys.Type(std::string(1, static_cast<char>(p.Char)));
    }
  }
}

TEST(MenuSelect, MovesTheHighlightInAVerticalMenu) {
  struct Case {
    const char* Name;
    uint8_t StartRow;
    std::vector<Press> Keys;
    uint8_t EndRow;
  };
  // Down and Up go by rows and pass over the empty row 3: from 2 to 4 and back. Right and Left
  // find no item beside them in a single column and leave the highlight where it is. An unbound
  // letter does nothing, as these runs don't ask for a beep.
  const Case cases[] = {
      {"Down", 1, {Ext(ScanDown)}, 2},
      {"Down skips the separator", 2, {Ext(ScanDown)}, 4},
      {"Down wraps", 5, {Ext(ScanDown)}, 1},
      {"Up wraps to the last", 1, {Ext(ScanUp)}, 5},
      {"Up skips the separator", 4, {Ext(ScanUp)}, 2},
      {"Right has no neighbour", 2, {Ext(ScanRight)}, 2},
      {"Left has no neighbour", 2, {Ext(ScanLeft)}, 2},
      {"Home", 4, {Ext(ScanHome)}, 1},
      {"End", 1, {Ext(ScanEnd)}, 5},
      {"Tab", 2, {Key('\t')}, 4},
      {"Tab wraps", 5, {Key('\t')}, 1},
      {"Shift-Tab wraps", 1, {Ext(ScanShiftTab)}, 5},
      {"hot letter, either case", 1, {Key('g')}, 4},
      {"hot letter upper case", 1, {Key('D')}, 5},
      {"no item with that letter", 2, {Key('z')}, 2},
      {"several moves", 1, {Ext(ScanDown), Ext(ScanDown), Ext(ScanDown), Ext(ScanUp)}, 4},
  };
  for (const Case& c : cases) {
    PullDown rig;
    PressAll(rig.Keys, c.Keys);
    rig.Keys.Type("\r");
    MenuItem* start = rig.At(c.StartRow);
    // KeepHighlight leaves the final item lit after the call, so the screen can be checked
    // afterwards. Without it the item would get its normal look back.
    MenuItem* got = rig.Select(rig.menu, start, MenuSelectFlags::KeepHighlight);
    ASSERT_NE(got, nullptr) << c.Name;
    EXPECT_EQ(got->Row, c.EndRow) << c.Name;
    EXPECT_EQ(rig.menu->CurrentItem, got) << c.Name;
    EXPECT_EQ(rig.LastKey, KeyNumbers::Enter) << c.Name;
    EXPECT_TRUE(rig.Lit(rig.menu, got)) << c.Name;
    // Together with the check above this proves that exactly one item is lit, so each move must
    // also have repainted the item it left.
    for (MenuItem* other : ItemsOf(rig.menu)) {
      if (other != got) {
        EXPECT_TRUE(rig.Plain(rig.menu, other)) << c.Name << ", row " << int(other->Row);
      }
    }
    EXPECT_EQ(rig.Keys.Pending(), 0u) << c.Name;
  }
}

TEST(MenuSelect, PassesOverDisabledItems) {
  struct Case {
    const char* Name;
    uint8_t StartRow;
    Press Key;
    uint8_t EndRow;
  };
  // Alpha (row 1) and Gamma (row 4) disabled: Beta and Delta remain.
  const Case cases[] = {
      {"Down", 2, Ext(ScanDown), 5},
      {"Up", 2, Ext(ScanUp), 5},
      {"Home", 5, Ext(ScanHome), 2},
      {"End", 2, Ext(ScanEnd), 5},
      {"Tab", 5, Key('\t'), 2},
      {"Shift-Tab", 2, Ext(ScanShiftTab), 5},
      {"hot letter of a disabled item", 2, Key('g'), 2},
      {"start on a disabled item", 4, Key('x'), 5},
  };
  for (const Case& c : cases) {
    PullDown rig;
    rig.Engine.AddMenuItem(rig.menu, 1, 1, 2, 15, 1, 1, " Alpha");
    rig.Engine.AddMenuItem(rig.menu, 1, 4, 2, 15, 1, 1, " Gamma");
    // Drawn again after the change, so the screen agrees with the items before the selection
    // starts.
    rig.Engine.DrawMenu(rig.menu);
    PressAll(rig.Keys, {c.Key, Key('\r')});
    MenuItem* got = rig.Select(rig.menu, rig.At(c.StartRow), 0);
    ASSERT_NE(got, nullptr) << c.Name;
    EXPECT_EQ(got->Row, c.EndRow) << c.Name;
  }
}

TEST(MenuSelect, MovesAlongTheBarWithWrapping) {
  struct Case {
    const char* Name;
    int Start;  // index into the bar items
    Press Key;
    int End;
  };
  // The items share one row, so Up and Down find no other item in the column and stay. Left on the
  // first item wraps to index 5, and the letter o jumps to Options at index 4.
  const Case cases[] = {
      {"Right", 0, Ext(ScanRight), 1},
      {"Right on the last wraps", 5, Ext(ScanRight), 0},
      {"Left on the first wraps", 0, Ext(ScanLeft), 5},
      {"Down stays", 1, Ext(ScanDown), 1},
      {"Up stays", 1, Ext(ScanUp), 1},
      {"End", 1, Ext(ScanEnd), 5},
      {"Home", 4, Ext(ScanHome), 0},
      {"hot letter", 0, Key('o'), 4},
  };
  for (const Case& c : cases) {
    Rig rig;
    Menu* bar = rig.BuildBar();
    ASSERT_TRUE(rig.Engine.DrawMenu(bar));
    const auto items = ItemsOf(bar);
    PressAll(rig.Keys, {c.Key, Key('\r')});
    MenuItem* got = rig.Select(bar, items[c.Start], MenuSelectFlags::KeepHighlight);
    EXPECT_EQ(got, items[c.End]) << c.Name;
    EXPECT_TRUE(rig.Lit(bar, items[c.End])) << c.Name;
    // In the rows that stay, start and end are the same lit item, so there is nothing to check for
    // a normal look.
    if (c.End != c.Start) {
      EXPECT_TRUE(rig.Plain(bar, items[c.Start])) << c.Name;
    }
  }
}

// The nearest item in the direction of the move wins, whatever the list order.
TEST(MenuSelect, MovesToTheNearestItemInTheSameColumnOrRow) {
  struct Case {
    const char* Name;
    uint8_t StartCol, StartRow;
    Press Key;
    uint8_t EndCol, EndRow;
  };
  const Case cases[] = {
      {"Down takes the nearer, later-listed item", 1, 1, Ext(ScanDown), 1, 2},
      {"Down from the bottom wraps to the top", 1, 4, Ext(ScanDown), 1, 1},
      {"Up wraps to the farthest below", 1, 1, Ext(ScanUp), 1, 4},
      {"Down in a column with one other item", 11, 1, Ext(ScanDown), 11, 4},
      {"Right in the same row", 1, 1, Ext(ScanRight), 11, 1},
      {"Right wraps", 11, 1, Ext(ScanRight), 1, 1},
      {"Right with nothing in the row", 1, 2, Ext(ScanRight), 1, 2},
  };
  for (const Case& c : cases) {
    Rig rig;
    Window* w = rig.Win.CreateWindow(10, 5, 29, 8, 6, 7, 14, 1, 0, 0, 7);
    // Built by hand with NewMenu and AddMenuItem, as the cases need items in two columns and in an
    // order of their own.
    Menu* grid = rig.Engine.NewMenu(w, 15, 4, 7, 1);
    rig.Engine.AddMenuItem(grid, 1, 1, 0, 15, 1, 0, "A1");
    rig.Engine.AddMenuItem(grid, 11, 1, 0, 15, 1, 0, "B1");
    // The item on row 4 is listed before the one on row 2. A search that took the first match in
    // the list would go from row 1 to row 4, while the nearest is row 2.
    rig.Engine.AddMenuItem(grid, 1, 4, 0, 15, 1, 0, "A4");
    rig.Engine.AddMenuItem(grid, 1, 2, 0, 15, 1, 0, "A2");
    rig.Engine.AddMenuItem(grid, 11, 4, 0, 15, 1, 0, "B4");
    ASSERT_TRUE(rig.Engine.DrawMenu(grid));
    PressAll(rig.Keys, {c.Key, Key('\r')});
    // Up from row 1 has nothing above it and so wraps to the farthest item below, row 4. Right
    // from the item on row 2 finds no other item in its row and stays.
    MenuItem* got = rig.Select(grid, rig.Engine.FindMenuItem(grid, c.StartCol, c.StartRow), 0);
    ASSERT_NE(got, nullptr) << c.Name;
    EXPECT_EQ(got->Column, c.EndCol) << c.Name;
    EXPECT_EQ(got->Row, c.EndRow) << c.Name;
  }
}

TEST(MenuSelect, SharedHotLetterAlternatesAndAltChoosesTheLaterItem) {
  Rig rig;
  Menu* type = rig.Build(13, 5, 27, 7, TypeTexts);
  ASSERT_TRUE(rig.Engine.DrawMenu(type));
  const auto items = ItemsOf(type);
  // Look at the screen before each key is taken: the highlight moves, nothing is chosen.
  std::vector<int> litRow;
  rig.OnRead = [&] {
    for (int row = 5; row <= 7; ++row) {
      // Column 14 is the hot letter's cell, 13 + 2 - 1. In the normal look it has a colour of its
      // own, so only a lit item matches.
      if (CellAttr(rig.Pc, 14, row) == Highlight) litRow.push_back(row);
    }
  };
  rig.Keys.Type("ddD\r");
  EXPECT_EQ(rig.Select(type, items[0], 0), items[1]);
  // Four keys are read, so there are four entries: row 5 at the start, then 6, 5 and 6 after the
  // three letters, in either case of the D. The Enter then takes row 6, which is the second item.
  EXPECT_EQ(litRow, (std::vector<int>{5, 6, 5, 6}));
  EXPECT_EQ(rig.LastKey, KeyNumbers::Enter);

  rig.OnRead = nullptr;
  rig.Keys.PressExt(ScanAltD);
  // One key can have only one binding in a menu, and the later item with the same letter has taken
  // it over. Alt-D therefore gives the second item and ends at once.
  EXPECT_EQ(rig.Select(type, items[0], 0), items[1]);
  EXPECT_EQ(rig.LastKey, AltKeyNumber('d'));
  EXPECT_EQ(rig.Keys.Pending(), 0u);

  rig.Keys.Type("M");  // the other letter: moves only, then Esc
  rig.Keys.Type("\x1B");
  EXPECT_EQ(rig.Select(type, items[0], MenuSelectFlags::KeepHighlight), nullptr);
  // Esc returns null, but the menu still remembers where the highlight stood.
  EXPECT_EQ(type->CurrentItem, items[2]);
}

TEST(MenuSelect, AltKeyOfADisabledItemNeitherEndsNorMoves) {
  Rig rig;
  Menu* menu = rig.Build(10, 5, 20, 7, {" Load", " Save", " Path"});
  rig.Engine.AddMenuItem(menu, 1, 1, 2, 15, 1, 1, " Load");
  ASSERT_TRUE(rig.Engine.DrawMenu(menu));
  rig.Keys.PressExt(ScanAltL);
  rig.Keys.Type("\r");
  // The Alt key has the Select flag, but its target can't be chosen, so the loop goes on and Enter
  // ends it. The start item stays current.
  MenuItem* got = rig.Select(menu, menu->LastItem, MenuSelectFlags::BeepUnbound);
  EXPECT_EQ(got, menu->LastItem);
  EXPECT_EQ(rig.LastKey, KeyNumbers::Enter);
  EXPECT_TRUE(rig.Beeper.Tones.empty());  // the key is bound, so no error tone
}

TEST(MenuSelect, EscReturnsNoneAndKeepHighlightDecidesTheLook) {
  for (bool keep : {true, false}) {
    PullDown rig;
    PressAll(rig.Keys, {Ext(ScanDown), Key('\x1B')});
    // Down moves to row 2 before Esc, so the test can tell the item where the selection stood from
    // the one it began on.
    MenuItem* got = rig.Select(rig.menu, rig.At(1), keep ? MenuSelectFlags::KeepHighlight : 0);
    EXPECT_EQ(got, nullptr);
    EXPECT_EQ(rig.LastKey, KeyNumbers::Esc);
    EXPECT_EQ(rig.menu->CurrentItem, rig.At(2));
    if (keep) {
      EXPECT_TRUE(rig.Lit(rig.menu, rig.At(2)));
    } else {
      EXPECT_TRUE(rig.Plain(rig.menu, rig.At(2)));
    }
    EXPECT_TRUE(rig.Plain(rig.menu, rig.At(1)));
  }
}

TEST(MenuSelect, WithoutStartItemBeginsOnTheFirstItem) {
  PullDown rig;
  rig.Keys.Type("\r");
  EXPECT_EQ(rig.Select(rig.menu, rig.At(4), 0), rig.At(4));
  rig.Keys.Type("\r");
  // The call before ended on row 4, yet null starts on row 1: a missing start item means the first
  // item, not the last one used.
  EXPECT_EQ(rig.Select(rig.menu, nullptr, 0), rig.At(1));
  // Reopening where it was left is the caller's choice: pass CurrentItem.
  rig.Keys.Type("g\r");
  rig.Select(rig.menu, nullptr, 0);
  rig.Keys.Type("\r");
  EXPECT_EQ(rig.Select(rig.menu, rig.menu->CurrentItem, 0), rig.At(4));
}

TEST(MenuSelect, NoKeyReadHighlightsTheStartItemAndReturnsIt) {
  PullDown rig;
  MenuItem* got =
      rig.Select(rig.menu, rig.At(4), MenuSelectFlags::NoKeyRead | MenuSelectFlags::KeepHighlight);
  EXPECT_EQ(got, rig.At(4));
  EXPECT_EQ(rig.LastKey, 0);
  EXPECT_EQ(rig.Keys.KeysRead, 0u);
  EXPECT_TRUE(rig.Lit(rig.menu, rig.At(4)));
  // 128 alone gives the item its normal look back.
  EXPECT_EQ(rig.Select(rig.menu, rig.At(4), MenuSelectFlags::NoKeyRead), rig.At(4));
  EXPECT_TRUE(rig.Plain(rig.menu, rig.At(4)));
  EXPECT_EQ(rig.Keys.KeysRead, 0u);
}

TEST(MenuSelect, HideWhenDoneAndConfirmTone) {
  Rig rig;
  // Fills the screen with something other than blanks, so that cells cleared instead of restored
  // would show in the comparison.
  for (int row = 1; row <= 25; ++row) rig.Vid.FillRun(1, row, 'x', 80, 2, 0);
  const std::string before = Snapshot(rig.Pc);
  Menu* menu = rig.Build(10, 5, 20, 6, {" Load", " Save"});
  ASSERT_TRUE(rig.Engine.DrawMenu(menu));
  rig.Keys.Type("\r");
  EXPECT_EQ(rig.Select(menu, nullptr, MenuSelectFlags::HideWhenDone | MenuSelectFlags::ConfirmTone),
            menu->FirstItem);
  EXPECT_FALSE(menu->MenuWindow->Shown);
  EXPECT_EQ(Snapshot(rig.Pc), before);
  EXPECT_EQ(rig.Beeper.Tones, (std::vector<ToneRecord>{Confirm}));

  // The confirm tone sounds on Esc too; without the flag there is none.
  ASSERT_TRUE(rig.Engine.DrawMenu(menu));
  rig.Keys.Type("\x1B");
  EXPECT_EQ(rig.Select(menu, nullptr, MenuSelectFlags::ConfirmTone), nullptr);
  EXPECT_EQ(rig.Beeper.Tones, (std::vector<ToneRecord>{Confirm, Confirm}));
  rig.Keys.Type("\r");
  rig.Select(menu, nullptr, 0);
  EXPECT_EQ(rig.Beeper.Tones.size(), 2u);
  EXPECT_TRUE(menu->MenuWindow->Shown);
}

TEST(MenuSelect, UnboundKeysBeepOrEndOnlyWhenAsked) {
  struct Case {
    const char* Name;
    uint16_t Flags;
    std::vector<ToneRecord> Tones;
    bool EndsOnX;
  };
  // The two flags work independently: one sounds the tone, the other ends the loop. With both set,
  // the x does both.
  const Case cases[] = {
      {"quiet", 0, {}, false},
      {"BeepUnbound", MenuSelectFlags::BeepUnbound, {ErrorBeep}, false},
      {"EndOnUnbound", MenuSelectFlags::EndOnUnbound, {}, true},
      {"both", MenuSelectFlags::BeepUnbound | MenuSelectFlags::EndOnUnbound, {ErrorBeep}, true},
  };
  for (const Case& c : cases) {
    PullDown rig;
    PressAll(rig.Keys, {Ext(ScanDown), Key('x'), Key('\x1B')});
    MenuItem* got = rig.Select(rig.menu, rig.At(1), c.Flags);
    EXPECT_EQ(rig.Beeper.Tones, c.Tones) << c.Name;
    if (c.EndsOnX) {
      // An unbound key that ends the loop returns the current item, here row 2 after the Down. The
      // caller has to look at LastKey to tell this from a choice made with Enter. The Esc is still
      // waiting in the script.
      EXPECT_EQ(got, rig.At(2)) << c.Name;
      EXPECT_EQ(rig.LastKey, 'x') << c.Name;
      EXPECT_EQ(rig.Keys.Pending(), 1u) << c.Name;
    } else {
      EXPECT_EQ(got, nullptr) << c.Name;
      EXPECT_EQ(rig.LastKey, KeyNumbers::Esc) << c.Name;
    }
  }
}

TEST(MenuSelect, IgnoredBindingCountsAsUnbound) {
  PullDown rig;
  // Rebinds Down with the same move, so the Ignore flag is the only difference. The key then
  // doesn't move the highlight and sounds the error tone like a key without a binding.
  rig.Engine.BindMenuKey(rig.menu, nullptr, KeyNumbers::Down, BindFlags::Ignore,
                         MenuAction::MoveDown);
  PressAll(rig.Keys, {Ext(ScanDown), Key('\r')});
  EXPECT_EQ(rig.Select(rig.menu, rig.At(1), MenuSelectFlags::BeepUnbound), rig.At(1));
  EXPECT_EQ(rig.Beeper.Tones, (std::vector<ToneRecord>{ErrorBeep}));
}

TEST(MenuSelect, ClickSoundsForKeysBoundWithIt) {
  PullDown rig;
  rig.Engine.BindMenuKey(rig.menu, nullptr, KeyNumbers::Down, BindFlags::Click,
                         MenuAction::MoveDown);
  PressAll(rig.Keys, {Ext(ScanDown), Ext(ScanDown), Key('\r')});
  EXPECT_EQ(rig.Select(rig.menu, rig.At(1), 0), rig.At(4));
  // One click for each press, two in all; the moves go from row 1 to 2 and then past the separator
  // to 4. The Enter has no Click flag and is silent.
  EXPECT_EQ(rig.Beeper.Tones, (std::vector<ToneRecord>{Click, Click}));
}

TEST(MenuSelect, AnyBoundKeyEndsAfterItsMove) {
  PullDown rig;
  // Take away every key that could end a selection: the Alt keys, and the Esc and Enter
  // keys (ignored, so they no longer count).
  MenuStyle noAlt = rig.Engine.DefaultStyle;
  noAlt.AltKeys = 0;
  // The Alt keys are bound when a menu is built, so the menu has to be built again with the
  // changed style. Rig's constructor has already drawn the first one.
  rig.Engine.DisposeMenu(rig.menu);
  rig.menu = rig.Build(10, 5, 19, 9, {" Alpha", " Beta", "", " Gamma", " Delta"}, noAlt);
  ASSERT_TRUE(rig.Engine.DrawMenu(rig.menu));
  // The Select flag is left on to show that Ignore outweighs it: these keys no longer count as
  // ways to end the selection.
  for (KeyNumber k : {KeyNumbers::Esc, KeyNumbers::Enter, KeyNumbers::KeypadEnter}) {
    rig.Engine.BindMenuKey(rig.menu, nullptr, k, BindFlags::Ignore | BindFlags::Select,
                           MenuAction::None);
  }
  // The engine looks for an ending key before it reads the first one. Without that check the loop
  // could wait for a key that can't come.
  EXPECT_EQ(rig.Select(rig.menu, rig.At(1), 0), nullptr);
  EXPECT_EQ(rig.Engine.MenuError, MenuErrors::NoEndingKey);
  EXPECT_EQ(rig.Keys.KeysRead, 0u);

  // The x has no binding and so doesn't end the loop. Down does, but only after its move, so the
  // result is row 2 and the Enter is left unread.
  PressAll(rig.Keys, {Key('x'), Ext(ScanDown), Key('\r')});
  MenuItem* got = rig.Select(rig.menu, rig.At(1),
                             MenuSelectFlags::AnyBoundKeyEnds | MenuSelectFlags::KeepHighlight);
  EXPECT_EQ(got, rig.At(2));
  EXPECT_EQ(rig.LastKey, KeyNumbers::Down);
  EXPECT_TRUE(rig.Lit(rig.menu, rig.At(2)));
  EXPECT_TRUE(rig.Plain(rig.menu, rig.At(1)));
  EXPECT_EQ(rig.Keys.Pending(), 1u);
}

TEST(MenuSelect, KeepCursorShowsTheCursorWhileWaitingAndRestoresItAfter) {
  for (bool shownBefore : {true, false}) {
    for (bool keep : {true, false}) {
      PullDown rig;
      rig.Vid.HideCursor(!shownBefore);
      std::vector<bool> seen;
      rig.OnRead = [&] { seen.push_back(rig.Vid.CursorVisible()); };
      PressAll(rig.Keys, {Ext(ScanDown), Key('\r')});
      rig.Select(rig.menu, nullptr, keep ? MenuSelectFlags::KeepCursor : 0);
      // The cursor state is noted before each of the two reads. While the loop waits, the flag
      // alone decides it, whatever it was before; afterwards the earlier state is back. That gives
      // four combinations in all.
      EXPECT_EQ(seen, (std::vector<bool>{keep, keep})) << shownBefore << keep;
      EXPECT_EQ(rig.Vid.CursorVisible(), shownBefore) << shownBefore << keep;
    }
  }
}

TEST(MenuSelect, StartItemOfAnotherMenuSoundsTheErrorToneAndReadsNoKey) {
  PullDown rig;
  Menu* other = rig.Build(40, 5, 50, 6, {" Dump", " Edit"});
  rig.Keys.Type("\r");
  // The item is good but belongs to another menu, so it is refused before the loop starts. The
  // Enter stays in the script, and LastKey becomes 0 although the call failed.
  EXPECT_EQ(rig.Select(rig.menu, other->FirstItem, 0), nullptr);
  EXPECT_EQ(rig.Engine.MenuError, MenuErrors::BadItem);
  EXPECT_EQ(rig.Beeper.Tones, (std::vector<ToneRecord>{ErrorBeep}));
  EXPECT_EQ(rig.Keys.KeysRead, 0u);
  EXPECT_EQ(rig.LastKey, 0);
}

TEST(MenuSelect, FailsOnMenusThatCannotSelect) {
  Rig rig;
  // No items.
  Window* w = rig.Win.CreateWindow(10, 5, 20, 8, 6, 7, 14, 1, 0, 0, 7);
  Menu* empty = rig.Engine.NewMenu(w, 15, 4, 7, 1);
  rig.Engine.DrawMenu(empty);
  EXPECT_EQ(rig.Select(empty, nullptr, 0), nullptr);
  EXPECT_EQ(rig.Engine.MenuError, MenuErrors::NoItems);

  // Every item disabled.
  rig.Engine.InitMenus();
  Menu* dead = rig.Build(30, 5, 40, 6, {" Load", " Save"});
  // Adding at the same places again with disabled set to 1 leaves a menu that has items, none of
  // which can be chosen. It fails with the same error as the menu without items.
  rig.Engine.AddMenuItem(dead, 1, 1, 0, 0, 0, 1, " Load");
  rig.Engine.AddMenuItem(dead, 1, 2, 0, 0, 0, 1, " Save");
  rig.Engine.DrawMenu(dead);
  EXPECT_EQ(rig.Select(dead, nullptr, 0), nullptr);
  EXPECT_EQ(rig.Engine.MenuError, MenuErrors::NoItems);

  // Not drawn: the window cannot be raised; the menu keeps its CurrentItem.
  rig.Engine.InitMenus();
  Menu* hidden = rig.Build(50, 5, 60, 6, {" Load", " Save"});
  // The start item is good, but the menu was never drawn. CurrentItem must stay null, so the
  // window is checked before the start item is taken over.
  EXPECT_EQ(rig.Select(hidden, hidden->LastItem, 0), nullptr);
  EXPECT_EQ(rig.Engine.MenuError, MenuErrors::BadWindow);
  EXPECT_EQ(hidden->CurrentItem, nullptr);
  EXPECT_EQ(rig.Keys.KeysRead, 0u);
}

// How the menu bar is built: Left and Right choose as they move, function keys choose.
TEST(MenuSelect, BarBindingsMoveAndEndTogether) {
  Rig rig;
  // Binding globally, building the bar and then unbinding gives the bar keys that other menus
  // don't get, because each menu copies the list as it stands at that moment.
  rig.Engine.BindGlobalKey(KeyNumbers::Right, BindFlags::Select, MenuAction::MoveRight);
  rig.Engine.BindGlobalKey(KeyNumbers::F7, BindFlags::Select, MenuAction::None);
  Menu* bar = rig.BuildBar();
  rig.Engine.UnbindGlobalKey(KeyNumbers::Right);
  rig.Engine.UnbindGlobalKey(KeyNumbers::F7);
  Menu* chooser = rig.Build(10, 10, 20, 11, {" BYTE", " WORD"});
  ASSERT_TRUE(rig.Engine.DrawMenu(bar));
  const auto items = ItemsOf(bar);

  // Right has a move as well as the Select flag: the highlight goes from item 1 to 2 first, and
  // the selection then ends with the item reached.
  rig.Keys.PressExt(ScanRight);
  EXPECT_EQ(
      rig.Select(bar, items[1], MenuSelectFlags::KeepHighlight | MenuSelectFlags::BeepUnbound),
      items[2]);
  EXPECT_EQ(rig.LastKey, KeyNumbers::Right);
  rig.Keys.PressExt(0x41);  // F7
  // F7 is bound with Select but no move, so it returns the item it was pressed on. The caller
  // tells it from Enter by LastKey.
  EXPECT_EQ(rig.Select(bar, items[2], MenuSelectFlags::KeepHighlight), items[2]);
  EXPECT_EQ(rig.LastKey, KeyNumbers::F7);
  rig.Keys.PressExt(0x3B);  // F1: bound nowhere
  rig.Keys.Type("\x1B");
  EXPECT_EQ(rig.Select(bar, items[2], MenuSelectFlags::BeepUnbound), nullptr);
  EXPECT_EQ(rig.Beeper.Tones, (std::vector<ToneRecord>{ErrorBeep}));

  // Unbinding removes the key from the global list altogether: the chooser built
  // afterwards has neither Right nor F7, while Down is still there.
  EXPECT_EQ(BindingFor(chooser->Bindings, KeyNumbers::Right), nullptr);
  EXPECT_EQ(BindingFor(chooser->Bindings, KeyNumbers::F7), nullptr);
  EXPECT_NE(BindingFor(chooser->Bindings, KeyNumbers::Down), nullptr);
}

// ---- reading keys --------------------------------------------------------------------

TEST(ReadMenuKey, GivesTypedCharactersTheTablesScanCode) {
  struct Case {
    BiosKey Key;
    KeyCode Code;
  };
  // A code is the scan code in the high byte and the character in the low byte: a is 0x61, and
  // with scan code 0x1E this gives 0x1E61. For typed characters the scan code comes from the
  // table, so the first row gives the same code whatever the keyboard sent. Extended keys have
  // character 0, so 0x48 gives 0x4800.
  const Case cases[] = {
      {{'a', 0x00}, 0x1E61},  // the scan code the keyboard sent does not matter
      {{'A', 0x1E}, 0x1E41},        {{13, 0x1C}, 0x1C0D},         {{27, 0x01}, 0x011B},
      {{0x84, 0x28}, 0xA384},  // a German umlaut has no entry of its own
      {BiosKey::Ext(0x48), 0x4800}, {BiosKey::Ext(0x20), 0x2000},
  };
  Rig rig;
  // All keys are queued first and read back in the same order, so the second loop can walk the
  // same table.
  for (const Case& c : cases) rig.Keys.Press(c.Key);
  for (const Case& c : cases) EXPECT_EQ(rig.Engine.ReadMenuKey(), c.Code);
}

TEST(ReadMenuKey, AnUmlautMatchesNoBinding) {
  PullDown rig;
  // Binds key number 0 on purpose. The umlaut has no number and is reported as 0 as well, so
  // matching by number would take it for this binding and end without a tone.
  rig.Engine.BindMenuKey(rig.menu, nullptr, 0, BindFlags::Select, MenuAction::None);  // Ctrl-2
  rig.Keys.Press({0x84, 0x28});
  MenuItem* got =
      rig.Select(rig.menu, rig.At(2), MenuSelectFlags::BeepUnbound | MenuSelectFlags::EndOnUnbound);
  EXPECT_EQ(got, rig.At(2));
  EXPECT_EQ(rig.LastKey, 0);
  // The tone shows that the key was treated as unbound. The item returned couldn't show it alone,
  // since the binding of number 0 would have ended on row 2 as well.
  EXPECT_EQ(rig.Beeper.Tones, (std::vector<ToneRecord>{ErrorBeep}));
}

}  // namespace
}  // namespace viradav
