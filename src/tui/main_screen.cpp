/*
 * Builds the menu bar and its pull-downs, paints the fixed screen and runs the dialogue in which
 * the user picks a command. InitMainScreen has to come first, since RunMenuBar works on the menus
 * and items it stores. RunMenuBar reads keys on the bar and hands over to RunPullDown when a
 * pull-down is open; both pass their findings through LastKeyNumber_, PullDownMode_ and Chosen_.
 * MapFunctionKey can then replace the choice with a shortcut's command. ReleaseInterface gives up
 * the windows and menus and clears the bar items.
 */
#include "tui/main_screen.h"

#include "core/messages.h"
#include "core/text.h"
#include "tui/input.h"
#include "tui/menus.h"
#include "tui/messages.h"
#include "tui/video.h"
#include "tui/windows.h"

namespace viradav {

// InitMainScreen passes a count of 6 to BuildMenu, so the seventh text never becomes a bar item.
const std::array<std::string, 7> BarTexts = {
    " File ", " Type ", " EPROM ", " Data ", " Options ", " Quit ", " HEX-Files ",
};

// The position of a text is the item number RunMenuBar reports, because BuildMenu puts each text
// on its own row. Reordering the texts changes command numbers and must be matched in
// FunctionKeyMap.
const std::array<std::vector<std::string>, 6> PullDownTexts = {{
    {" Load   ", " Save   ", " Path   ", " Delete ", " Rename "},
    {" Device Select ", " Device List   ", " Module Select "},
    {" Auto      ", " Blanktest ", " Program   ", " Verify    ", " Read      ", " Clear     ",
     " Security  "},
    {" Dump    ", " Edit    ", " Fill    ", " Move    ", " Compare "},
    {" Default File ", " Default Prom ", " Data Modify  ", " Save Options ", " IO - Adresse "},
    {},
}};

// 53 characters of the program's name and version (0x84 is "ä"), then the maker's
// notice of 27.
const std::string TitleLine =
    "    KYR OMNIBRENNER   EPROM-Programmierger\x84t V1.37   "
    "(C) 2026 viradav-Projekt   ";

// InitMainScreen finds the key names by the pattern blank, name, "-", and writes a fixed 80
// characters, so a changed text has to keep both.
const std::string FunctionKeyLine =
    "  F2-Save  F3-Load  F4-Select  F5-Auto  F6-Verify  F7-Read  F8-Blank  F10-Quit  ";

namespace {

// Key numbers the bar and pull-downs get while they are built.
constexpr KeyNumber RightKeys[] = {KeyNumbers::BlockRight, KeyNumbers::Right};
constexpr KeyNumber LeftKeys[] = {KeyNumbers::BlockLeft, KeyNumbers::Left};
// F10 is bound here but missing from FunctionKeyMap, because MapFunctionKey treats it as a request
// to quit.
constexpr KeyNumber CommandKeys[] = {KeyNumbers::F2, KeyNumbers::F3, KeyNumbers::F4,
                                     KeyNumbers::F5, KeyNumbers::F6, KeyNumbers::F7,
                                     KeyNumbers::F8, KeyNumbers::F10};

// Menu counts from 1 like the bar, and Item is the row in that pull-down: {3, 4} is the fourth
// text of the third menu, Verify.
struct FunctionKeyCommand {
  KeyNumber Key;
  uint8_t Menu, Item;
};
constexpr FunctionKeyCommand FunctionKeyMap[] = {
    {KeyNumbers::F2, 1, 2},  // Save
    {KeyNumbers::F3, 1, 1},  // Load
    {KeyNumbers::F4, 2, 1},  // Device Select
    {KeyNumbers::F5, 3, 1},  // Auto
    {KeyNumbers::F6, 3, 4},  // Verify
    {KeyNumbers::F7, 3, 5},  // Read
    {KeyNumbers::F8, 3, 2},  // Blanktest
};

// Walks the bar as a ring of 1 to 6: Step(6, 1) gives 1 and Step(1, -1) gives 6.
uint8_t Step(uint8_t m, int d) {
  const int next = m + d;
  return static_cast<uint8_t>(next > 6 ? 1 : next < 1 ? 6 : next);
}

}  // namespace

int MainScreen::ArrowStep(KeyNumber key) {
  if (key == KeyNumbers::Left || key == KeyNumbers::BlockLeft) return -1;
  if (key == KeyNumbers::Right || key == KeyNumbers::BlockRight) return 1;
  return 0;
}

void MainScreen::InitMainScreen() {
  // A new menu copies the global bindings, so these must be set before the first BuildMenu. The
  // Select flag makes an arrow end MenuSelect as well as move, which is how RunMenuBar and
  // RunPullDown get to see it.
  for (KeyNumber k : RightKeys) Menus_.BindGlobalKey(k, BindFlags::Select, MenuAction::MoveRight);
  for (KeyNumber k : LeftKeys) Menus_.BindGlobalKey(k, BindFlags::Select, MenuAction::MoveLeft);
  for (KeyNumber k : CommandKeys) Menus_.BindGlobalKey(k, BindFlags::Select, MenuAction::None);

  MenuStyle& style = Input_.AppMenuStyle;
  // This is the application's shared style, so the gap that makes the bar horizontal goes back to
  // 0 before the pull-downs, which must be vertical, are built.
  style.ItemGap = 2;
  Bar_ = Menus_.BuildMenu(5, 3, 76, 3, "", style, BarTexts, 6);
  style.ItemGap = 0;
  if (Bar_ != nullptr) {
    MenuItem* item = Bar_->FirstItem;
    for (size_t k = 0; k < BarItems_.size() && item != nullptr; ++k, item = item->Next) {
      BarItems_[k] = item;
    }
  }
  for (uint8_t m = 1; m <= 5; ++m) {
    if (BarItems_[m - 1] == nullptr) continue;
    const std::vector<std::string>& texts = PullDownTexts[m - 1];
    // Column 1 of the bar is screen column 5, hence the 4. Type has bar column 9, so its pull-down
    // starts at column 13, right under the bar text. The first text alone sets the width.
    const int left = 4 + BarItems_[m - 1]->Column;
    const int right = left + static_cast<int>(texts.front().size()) - 1;
    PullDowns_[m - 1] = Menus_.BuildMenu(static_cast<uint8_t>(left), 5, static_cast<uint8_t>(right),
                                         static_cast<uint8_t>(4 + texts.size()), "", style, texts,
                                         static_cast<uint8_t>(texts.size()));
  }

  // The finished menus keep their own copies. Unbinding removes the entries altogether, default
  // Left and Right bindings included, so menus built afterwards start without them.
  for (KeyNumber k : RightKeys) Menus_.UnbindGlobalKey(k);
  for (KeyNumber k : LeftKeys) Menus_.UnbindGlobalKey(k);
  for (KeyNumber k : CommandKeys) Menus_.UnbindGlobalKey(k);

  const ColourScheme& c = Input_.Colours;
  Video_.DrawFrame(1, 2, 80, 24, 0, c.ScreenFg, c.ScreenBg);
  // The end characters join the line to the frame at columns 1 and 80, so the divider has to be
  // written after the frame.
  std::string divider = "\xC3" + Replicate(0xC4, 78) + "\xB4";
  Video_.WriteRun(1, 18, reinterpret_cast<const uint8_t*>(divider.data()), 80, c.ScreenFg,
                  c.ScreenBg, CharsWithAttr);
  Video_.WriteRun(1, 1, reinterpret_cast<const uint8_t*>(TitleLine.data()), 80, c.BoxFg, c.BoxBg,
                  CharsWithAttr);
  Video_.WriteRun(1, 25, reinterpret_cast<const uint8_t*>(FunctionKeyLine.data()), 80, c.BoxFg,
                  c.BoxBg, CharsWithAttr);
  // Key names: a blank switches marking on, a "-" off; marked non-blanks are recoloured.
  bool marking = false;
  for (int col = 1; col <= 80; ++col) {
    const char ch = FunctionKeyLine[col - 1];
    if (ch == ' ') {
      marking = true;
    } else if (ch == '-') {
      marking = false;
    } else if (marking) {
      Video_.FillAttrRun(col, 25, 1, c.BoxHighlight, c.BoxBg);
    }
  }

  // Both key lines cover the same columns of row 25; here they are only created, not shown.
  KeyLine = Windows_.CreateWindow(3, 25, 78, 25, 0, 0, c.BoxFg, c.BoxBg, NoFrame, c.BoxFg, c.BoxBg);
  SecondKeyLine =
      Windows_.CreateWindow(3, 25, 78, 25, 0, 0, c.BoxFg, c.BoxBg, NoFrame, c.BoxFg, c.BoxBg);
  // Integer arithmetic: 25 rows give 18 - 1 = 17, 50 rows give 37 - 1 = 36.
  const auto row = static_cast<uint8_t>(Video_.ScreenRows * 3 / 4 - 1);
  FileDialogWindow = Windows_.CreateWindow(6, row, 68, row, 0, 0, c.WindowFg, c.WindowBg, 0,
                                           c.WindowFg, c.WindowBg);
}

// A key outside the map leaves m and Chosen_ alone, so RunMenuBar can call this after a pull-down
// without losing the item chosen there. For a mapped key it replaces the highlighted item that
// MenuSelect returned.
void MainScreen::MapFunctionKey(uint8_t& m) {
  if (LastKeyNumber_ == KeyNumbers::F10) {
    QuitRequest_ = true;
    return;
  }
  for (const FunctionKeyCommand& f : FunctionKeyMap) {
    if (f.Key != LastKeyNumber_) continue;
    m = f.Menu;
    Chosen_ = Menus_.FindMenuItem(PullDown(m), 1, f.Item);
    return;
  }
}

void MainScreen::RunMenuBar(uint8_t& menu, uint8_t& item) {
  Video_.HideCursor(true);
  Chosen_ = nullptr;
  MenuItem* barItem = nullptr;
  PullDownMode_ = false;
  uint8_t m = menu >= 1 && menu <= 6 ? menu : 1;
  // Set before drawing, so that a bar that cannot be drawn is reported as menu 6.
  menu = QuitMenu;
  if (!Menus_.DrawMenu(Bar_)) {
    Video_.HideCursor(false);
    return;
  }
  KeyNumber ignored = 0;
  for (;;) {
    QuitRequest_ = false;
    if (item > 0) {
      // Coming back from a command, no key is read. MenuSelect then reports a key that is no
      // arrow, so the pull-down opens at once; clearing item makes later passes read keys.
      barItem = Menus_.MenuSelect(Bar_, BarItem(m),
                                  MenuSelectFlags::NoKeyRead | MenuSelectFlags::KeepHighlight,
                                  LastKeyNumber_);
      item = 0;
    } else {
      barItem = Menus_.MenuSelect(Bar_, BarItem(m),
                                  MenuSelectFlags::KeepHighlight | MenuSelectFlags::BeepUnbound,
                                  LastKeyNumber_);
    }
    // Tested before barItem, because a function key also returns the highlighted bar item, which
    // is not what the user asked for.
    if (LastKeyNumber_ >= KeyNumbers::F1 && LastKeyNumber_ <= KeyNumbers::F10) {
      MapFunctionKey(m);
    } else if (barItem == nullptr) {
      QuitRequest_ = true;
    } else {
      // The menu whose bar item came back, searched from m on.
      for (int n = 0; n < 6 && BarItem(m) != barItem; ++n) m = Step(m, 1);
      // Left and Right only move along the bar until a pull-down has been opened; from then on
      // PullDownMode_ makes each arrow open the next one. Esc in a pull-down ends that mode.
      if (PullDown(m) != nullptr && (PullDownMode_ || ArrowStep(LastKeyNumber_) == 0)) {
        PullDownMode_ = true;
        Chosen_ = RunPullDown(m);
        if (PullDown(m) != nullptr) Menus_.HideMenu(PullDown(m));
      }
      MapFunctionKey(m);
    }
    if (QuitRequest_) {
      // Without KeepHighlight this call only takes the highlight off the old bar item. The key
      // goes to ignored, since the test further down still needs LastKeyNumber_.
      Menus_.MenuSelect(Bar_, BarItem(m), MenuSelectFlags::NoKeyRead, ignored);
      m = QuitMenu;
      Chosen_ = nullptr;
      Menus_.MenuSelect(Bar_, BarItem(m),
                        MenuSelectFlags::NoKeyRead | MenuSelectFlags::KeepHighlight, ignored);
      QuitRequest_ = Messages_.AskYesNo(QuestionQuit, "");
    }
    if (QuitRequest_ || Chosen_ != nullptr) break;
    // Enter on a bar item without a pull-down, such as Quit, ends the loop with item 0 and without
    // the question.
    if (barItem != nullptr && PullDown(m) == nullptr &&
        (LastKeyNumber_ == KeyNumbers::Enter || LastKeyNumber_ == KeyNumbers::KeypadEnter)) {
      break;
    }
  }
  Menus_.HideMenu(Bar_);
  if (QuitRequest_) m = QuitMenu;
  menu = m;
  item = Chosen_ != nullptr ? Chosen_->Row : 0;
  Video_.HideCursor(false);
}

// Returns the chosen item with its pull-down still shown, for RunMenuBar to hide, or null after a
// cancel or a move onto a bar item without a pull-down. Starting from CurrentItem brings each
// pull-down back on the item it was left on.
MenuItem* MainScreen::RunPullDown(uint8_t& m) {
  KeyNumber ignored = 0;
  for (;;) {
    Menu* pull = PullDown(m);
    if (!pull->MenuWindow->Shown) Menus_.DrawMenu(pull);
    MenuItem* r = Menus_.MenuSelect(pull, pull->CurrentItem,
                                    MenuSelectFlags::KeepHighlight | MenuSelectFlags::BeepUnbound,
                                    LastKeyNumber_);
    const int d = ArrowStep(LastKeyNumber_);
    if (d == 0) {
      if (r == nullptr) {
        Menus_.HideMenu(pull);
        PullDownMode_ = false;
      }
      return r;
    }
    Menus_.MenuSelect(Bar_, BarItem(m), MenuSelectFlags::NoKeyRead, ignored);
    Menus_.HideMenu(pull);
    // Passes over disabled bar items, and gives up after one full round.
    for (int n = 0; n < 6; ++n) {
      m = Step(m, d);
      if (BarItem(m) == nullptr || !BarItem(m)->Disabled) break;
    }
    if (PullDown(m) == nullptr) return nullptr;
    Menus_.MenuSelect(Bar_, BarItem(m), MenuSelectFlags::NoKeyRead | MenuSelectFlags::KeepHighlight,
                      ignored);
  }
}

void MainScreen::ShowMenuTitle(uint8_t menu, uint8_t item) {
  std::string line;
  // Items 1 and 2 of the Data menu, Dump and Edit, get the plain line.
  if (menu >= 1 && menu <= 5 && item >= 1 && !(menu == 4 && item < 3)) {
    const std::vector<std::string>& texts = PullDownTexts[menu - 1];
    if (item <= texts.size()) {
      const std::string name = Trim(texts[item - 1]);
      if (!name.empty()) line = BarTexts[menu - 1] + name + " ";
    }
  }
  // The 30 line characters guarantee the 26 that are written, and they wipe out a longer name from
  // before: " EPROM Verify " takes 14 cells and the frame line fills the other 12.
  line += Replicate(0xC4, 30);
  Video_.WriteRun(3, 2, reinterpret_cast<const uint8_t*>(line.data()), 26, 7, 0, CharsWithAttr);
}

void MainScreen::ReleaseInterface() {
  Windows_.DisposeWindow(FileDialogWindow);
  Windows_.DisposeWindow(SecondKeyLine);
  Windows_.DisposeWindow(KeyLine);
  if (Bar_ != nullptr) Menus_.DisposeMenu(Bar_);
  for (Menu*& pull : PullDowns_) {
    if (pull != nullptr) Menus_.DisposeMenu(pull);
  }
  // These pointers refer to items of the bar that has just been disposed of.
  BarItems_.fill(nullptr);
}

}  // namespace viradav
