/*
 * Keeps menus as linked lists of items and key bindings on top of the window layer, and runs the
 * selection loop. InitMenus fills the global bindings; NewMenu copies them into each menu,
 * BuildMenu adds items and hot-letter keys, DrawMenu shows the result, and MenuSelect turns keys
 * into movement until a binding ends it. Maps own the records while the lists link them by raw
 * pointer, so a pointer from a caller is looked up before it is used. Failures leave a code in
 * MenuError, which successful calls do not reset; only InitMenus clears it.
 */
#include "tui/menus.h"

#include <algorithm>

namespace viradav {

namespace {

constexpr std::size_t MaxItemText = 80;

// Window edges are inclusive interior positions: columns 5 to 76 give 72.
int InteriorWidth(const Window& w) { return w.Right - w.Left + 1; }
int InteriorHeight(const Window& w) { return w.Bottom - w.Top + 1; }

uint8_t UpCase(uint8_t ch) { return (ch >= 'a' && ch <= 'z') ? static_cast<uint8_t>(ch - 32) : ch; }

// DrawMenu works out Visible, so a menu has to be drawn before MenuSelect can rely on it.
bool Selectable(const MenuItem* item) { return item->Visible && !item->Disabled; }

struct DefaultBinding {
  KeyNumber Key;
  uint8_t Flags;
  MenuAction Action;
};

// The bindings every menu starts with, in this order: both cursor blocks move, Tab
// steps, Esc cancels, the two Enter keys choose.
constexpr DefaultBinding DefaultBindings[] = {
    {KeyNumbers::BlockUp, 0, MenuAction::MoveUp},
    {KeyNumbers::Up, 0, MenuAction::MoveUp},
    {KeyNumbers::BlockDown, 0, MenuAction::MoveDown},
    {KeyNumbers::Down, 0, MenuAction::MoveDown},
    {KeyNumbers::BlockRight, 0, MenuAction::MoveRight},
    {KeyNumbers::Right, 0, MenuAction::MoveRight},
    {KeyNumbers::BlockLeft, 0, MenuAction::MoveLeft},
    {KeyNumbers::Left, 0, MenuAction::MoveLeft},
    {KeyNumbers::BlockHome, 0, MenuAction::GoFirst},
    {KeyNumbers::Home, 0, MenuAction::GoFirst},
    {KeyNumbers::BlockEnd, 0, MenuAction::GoLast},
    {KeyNumbers::End, 0, MenuAction::GoLast},
    {KeyNumbers::Tab, 0, MenuAction::NextItem},
    {KeyNumbers::ShiftTab, 0, MenuAction::PrevItem},
    {KeyNumbers::Esc, BindFlags::Cancel, MenuAction::None},
    {KeyNumbers::Enter, BindFlags::Select, MenuAction::None},
    {KeyNumbers::KeypadEnter, BindFlags::Select, MenuAction::None},
};

// Stops numbers cast to MenuAction from entering a binding; Move would answer an unknown one with
// null.
bool ValidAction(MenuAction action) { return static_cast<uint8_t>(action) <= 10; }

}  // namespace

// Positions count from 1 and 0 means no hot letter: " File " gives 2. Only the first character
// that is not a blank or tab counts, so a text starting with a sign has none. The 255 limit keeps
// the result within a byte.
uint8_t HotLetterPosition(const std::string& text) {
  for (std::size_t i = 0; i < text.size() && i < 255; ++i) {
    const auto ch = static_cast<uint8_t>(text[i]);
    if (ch == ' ' || ch == '\t') continue;
    const bool alnum =
        (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9');
    return alnum ? static_cast<uint8_t>(i + 1) : 0;
  }
  return 0;
}

Menus::Menus(Video& video, Windows& windows, Keyboard& keyboard, Speaker& speaker)
    : Video_(video), Windows_(windows), Keyboard_(keyboard), Speaker_(speaker) {}

void Menus::InitMenus() {
  MenuError = MenuErrors::None;
  // Starts from an empty list, so a repeated call also drops bindings added since. Menus already
  // built keep their copies.
  FreeBindings(GlobalBindings_);
  for (const DefaultBinding& d : DefaultBindings) BindGlobalKey(d.Key, d.Flags, d.Action);
  ClickTone = {110, 20};
  ErrorTone = {880, 100};
  ConfirmTone = {440, 150};
  DefaultStyle = DefaultMenuStyle(Video_.DisplayClass);
}

// ---- record checks -------------------------------------------------------------------

bool Menus::IsMenu(const Menu* menu) const {
  // The lookup comes before the tag is read, so a pointer to a record that is gone is never
  // followed.
  return menu != nullptr && LiveMenus_.contains(menu) && menu->Tag == 'M';
}

bool Menus::IsItem(const MenuItem* item) const {
  return item != nullptr && LiveItems_.contains(item) && item->Tag == 'I';
}

// An item belongs to the menu whose FirstItem its prev links lead to.
bool Menus::BelongsTo(const Menu* menu, const MenuItem* item) const {
  if (!IsItem(item)) return false;
  while (item->Prev != nullptr) item = item->Prev;
  return item == menu->FirstItem;
}

// Asks by pointer only, since the window may have been disposed of without its menu.
bool Menus::HasWindow(const Menu* menu) const { return Windows_.Contains(menu->MenuWindow); }

// ---- bindings ------------------------------------------------------------------------

KeyBinding* Menus::NewBinding(KeyCode code, uint8_t flags, MenuAction action, MenuItem* target) {
  auto record = std::make_unique<KeyBinding>();
  record->BindFlags = flags;
  record->Action = action;
  record->TargetItem = target;
  record->Code = code;
  // Taken before the record moves into LiveBindings_, which owns it from then on; the lists only
  // link it.
  KeyBinding* binding = record.get();
  LiveBindings_.emplace(binding, std::move(record));
  return binding;
}

KeyBinding* Menus::FindBinding(KeyBinding* list, KeyCode code) const {
  for (KeyBinding* b = list; b != nullptr; b = b->Next) {
    if (b->Code == code) return b;
  }
  return nullptr;
}

// Walks the links themselves, so an empty list needs no special case. The new binding must not be
// linked to another yet, or its followers would come along.
void Menus::AppendBinding(KeyBinding*& list, KeyBinding* binding) {
  KeyBinding** link = &list;
  while (*link != nullptr) link = &(*link)->Next;
  *link = binding;
}

void Menus::FreeBindings(KeyBinding*& list) {
  for (KeyBinding* b = list; b != nullptr;) {
    // Read before the erase, which destroys the record.
    KeyBinding* next = b->Next;
    b->Tag = ' ';
    LiveBindings_.erase(b);
    b = next;
  }
  list = nullptr;
}

// Affects only menus built afterwards, because NewMenu copies the list. GoTarget is refused here,
// as a global binding has no item to go to.
KeyBinding* Menus::BindGlobalKey(KeyNumber keyNumber, uint8_t flags, MenuAction action) {
  if (keyNumber >= KeyCodeCount || !ValidAction(action) || action == MenuAction::GoTarget) {
    MenuError = MenuErrors::BadBinding;
    return nullptr;
  }
  const KeyCode code = KeyCodeTable[keyNumber];
  // An existing binding for the code is changed in place, so a key has at most one meaning and
  // keeps its place in the list.
  if (KeyBinding* b = FindBinding(GlobalBindings_, code)) {
    b->BindFlags = flags;
    b->Action = action;
    return b;
  }
  KeyBinding* b = NewBinding(code, flags, action, nullptr);
  AppendBinding(GlobalBindings_, b);
  return b;
}

bool Menus::UnbindGlobalKey(KeyNumber keyNumber) {
  // The range is checked before the table is indexed.
  KeyBinding* found =
      keyNumber < KeyCodeCount ? FindBinding(GlobalBindings_, KeyCodeTable[keyNumber]) : nullptr;
  if (found == nullptr) {
    MenuError = MenuErrors::BadBinding;
    return false;
  }
  // The walk needs no end test, because FindBinding took found from this same list.
  KeyBinding** link = &GlobalBindings_;
  while (*link != found) link = &(*link)->Next;
  *link = found->Next;
  found->Tag = ' ';
  LiveBindings_.erase(found);
  return true;
}

KeyBinding* Menus::BindMenuKey(Menu* menu, MenuItem* target, KeyNumber keyNumber, uint8_t flags,
                               MenuAction action) {
  if (!IsMenu(menu)) {
    MenuError = MenuErrors::NotAMenu;
    return nullptr;
  }
  if (!HasWindow(menu)) {
    MenuError = MenuErrors::BadWindow;
    return nullptr;
  }
  // The target must be an item of this very menu, and GoTarget cannot do without one; other
  // actions accept a null target.
  if ((target != nullptr && !BelongsTo(menu, target)) ||
      (target == nullptr && action == MenuAction::GoTarget)) {
    MenuError = MenuErrors::BadItem;
    return nullptr;
  }
  if (keyNumber >= KeyCodeCount || !ValidAction(action)) {
    MenuError = MenuErrors::BadBinding;
    return nullptr;
  }
  const KeyCode code = KeyCodeTable[keyNumber];
  // Rebinding replaces flags, action and target together. When two items claim the same key, the
  // later one gets it.
  if (KeyBinding* b = FindBinding(menu->Bindings, code)) {
    b->BindFlags = flags;
    b->Action = action;
    b->TargetItem = target;
    return b;
  }
  KeyBinding* b = NewBinding(code, flags, action, target);
  AppendBinding(menu->Bindings, b);
  return b;
}

// ---- building ------------------------------------------------------------------------

Menu* Menus::NewMenu(Window* window, uint8_t highlightFg, uint8_t highlightBg, uint8_t disabledFg,
                     uint8_t disabledBg) {
  if (!Windows_.Contains(window)) {
    MenuError = MenuErrors::BadWindow;
    return nullptr;
  }
  auto record = std::make_unique<Menu>();
  Menu* menu = record.get();
  menu->MenuWindow = window;
  menu->HighlightFg = highlightFg;
  menu->HighlightBg = highlightBg;
  menu->DisabledFg = disabledFg;
  menu->DisabledBg = disabledBg;
  // A snapshot in the same order: binding or unbinding a global key later does not reach this
  // menu.
  for (const KeyBinding* g = GlobalBindings_; g != nullptr; g = g->Next) {
    AppendBinding(menu->Bindings, NewBinding(g->Code, g->BindFlags, g->Action, nullptr));
  }
  LiveMenus_.emplace(menu, std::move(record));
  return menu;
}

MenuItem* Menus::AddMenuItem(Menu* menu, uint8_t column, uint8_t row, uint8_t hotPos, uint8_t hotFg,
                             uint8_t hotBg, uint8_t disabled, const std::string& text) {
  if (!IsMenu(menu)) {
    MenuError = MenuErrors::NotAMenu;
    return nullptr;
  }
  if (!HasWindow(menu)) {
    MenuError = MenuErrors::BadWindow;
    return nullptr;
  }
  if (text.empty() || column == 0 || row == 0) {
    MenuError = MenuErrors::BadItem;
    return nullptr;
  }
  MenuItem* item = nullptr;
  // A position holds one item. Adding at a taken position rewrites the existing record, which
  // keeps its place in the list and the bindings that point to it.
  for (MenuItem* i = menu->FirstItem; i != nullptr; i = i->Next) {
    if (i->Column == column && i->Row == row) {
      item = i;
      break;
    }
  }
  if (item == nullptr) {
    auto record = std::make_unique<MenuItem>();
    item = record.get();
    item->Column = column;
    item->Row = row;
    // New items go to the end, so list order is the order of adding; Tab movement and the first
    // item rest on it.
    item->Prev = menu->LastItem;
    if (menu->LastItem != nullptr) {
      menu->LastItem->Next = item;
    } else {
      menu->FirstItem = item;
    }
    menu->LastItem = item;
    LiveItems_.emplace(item, std::move(record));
  }
  // A new string of exactly its own length: a replaced text gives back its old storage.
  std::string(text.substr(0, MaxItemText)).swap(item->Text);
  // The remainder keeps HotPos between 0 and the text length, so Text[HotPos - 1] stays inside the
  // text. For six characters, 2 stays 2 and 7 becomes 0, no hot letter.
  item->HotPos = static_cast<uint8_t>(hotPos % (item->Text.size() + 1));
  item->HotFg = hotFg % 16;
  item->HotBg = hotBg % 16;
  item->Disabled = disabled != 0;
  return item;
}

MenuItem* Menus::FindMenuItem(Menu* menu, uint8_t column, uint8_t row) {
  if (!IsMenu(menu)) {
    MenuError = MenuErrors::NotAMenu;
    return nullptr;
  }
  for (MenuItem* i = menu->FirstItem; i != nullptr; i = i->Next) {
    if (i->Column == column && i->Row == row) return i;
  }
  // A miss leaves an error code behind, even when the caller was only probing.
  MenuError = MenuErrors::BadItem;
  return nullptr;
}

Menu* Menus::BuildMenu(uint8_t left, uint8_t top, uint8_t right, uint8_t bottom,
                       const std::string& title, const MenuStyle& style,
                       std::span<const std::string> strings, uint8_t count) {
  const MenuStyle s = style;  // the caller may change its style while we build
  // The menu window's cursor: the bottom lines of the cell, in 8-line terms where the
  // BIOS scales them (CGA, or EGA/VGA with cursor emulation).
  uint8_t cursorStart = 11, cursorEnd = 12;
  if (Video_.DisplayClass == 1) {
    cursorStart = 12;
    cursorEnd = 13;
  } else if (Video_.DisplayOn(AdCGA) || Video_.CursorEmulationOn()) {
    cursorStart = 6;
    cursorEnd = 7;
  }
  Window* window = Windows_.CreateWindow(left, top, right, bottom, cursorStart, cursorEnd, s.TextFg,
                                         s.TextBg, s.Frame, s.FrameFg, s.FrameBg);
  // Null comes back only when the window, the menu record or an item cannot be made. Texts that do
  // not fit still give a usable menu, with BadItem left in MenuError.
  if (window == nullptr) {
    MenuError = MenuErrors::BadWindow;
    return nullptr;
  }
  if (!title.empty()) Windows_.SetWindowTitle(window, title, s.FrameFg, s.FrameBg, s.TitlePos);
  Menu* menu = NewMenu(window, s.HighlightFg, s.HighlightBg, s.DisabledFg, s.DisabledBg);
  if (menu == nullptr) {
    // No menu has taken over the window at this point, so it has to be released here.
    Windows_.DisposeWindow(window);
    return nullptr;
  }

  const int width = InteriorWidth(*window);
  const int height = InteriorHeight(*window);
  const bool vertical = s.ItemGap == 0;
  // Bounds the loop by the strings really present; a larger count is reported as BadItem at the
  // end.
  const int wanted = std::min<int>(count, static_cast<int>(strings.size()));
  // A vertical menu raises the row before each text, so it starts one lower; a bar stays on row 1.
  int row = vertical ? 0 : 1;
  int rowLimit = height;
  if (vertical) {
    if (height >= count) {
      rowLimit = count;
    } else {
      MenuError = MenuErrors::BadItem;
    }
  }
  int column = 1;
  int taken = 0;
  while (taken < wanted) {
    std::string text =
        strings[taken].substr(0, std::min<std::size_t>(s.StringCapacity, MaxItemText));
    ++taken;
    if (static_cast<int>(text.size()) > width) {
      text.resize(width);
      MenuError = MenuErrors::BadItem;
    }
    const int length = static_cast<int>(text.size());
    // Counts for an empty text too, which leaves a blank row and no item.
    if (vertical) ++row;
    if (!text.empty()) {
      const uint8_t hotPos = s.HotLetters ? HotLetterPosition(text) : 0;
      // The bar's last text, Quit, at column 45 with length 6 ends at 50, well inside a width of
      // 72.
      if (!vertical && column + length - 1 > width) {
        MenuError = MenuErrors::BadItem;  // past the bar's end: no item, no bindings
      } else {
        MenuItem* item = AddMenuItem(menu, static_cast<uint8_t>(column), static_cast<uint8_t>(row),
                                     hotPos, s.HotFg, s.HotBg, 0, text);
        // DisposeMenu also releases the window and the items added so far.
        if (item == nullptr) {
          DisposeMenu(menu);
          return nullptr;
        }
        if (s.HotLetters && hotPos != 0) {
          // The upper-case letter serves as a key number as it stands; the lower-case one is 32
          // higher. A digit needs only the first binding.
          const uint8_t c = UpCase(static_cast<uint8_t>(text[hotPos - 1]));
          const bool letter = c >= 'A' && c <= 'Z';
          // Typing the letter in either case steps to the next item that has it.
          BindMenuKey(menu, item, c, 0, MenuAction::HotLetter);
          if (letter)
            BindMenuKey(menu, item, static_cast<KeyNumber>(c + 32), 0, MenuAction::HotLetter);
          // A shared Alt key goes to the last item that claims it: with Device Select and Device
          // List, Alt-D chooses Device List. The plain letter still reaches both, because Move
          // searches by letter and not by target.
          if (s.AltKeys)
            BindMenuKey(menu, item, AltKeyNumber(c), BindFlags::Select, MenuAction::GoTarget);
        }
      }
    }
    // With a gap of 2, " File " at column 1 puts the next text at 1 + 2 + 6 = 9.
    if (!vertical) column += s.ItemGap + length;
    if (column > width) break;
    if (vertical && row > rowLimit) break;  // one string may land just below the interior
  }
  if (taken < count) MenuError = MenuErrors::BadItem;
  return menu;
}

// ---- drawing -------------------------------------------------------------------------

bool Menus::DrawMenu(Menu* menu) {
  if (!IsMenu(menu)) {
    MenuError = MenuErrors::NotAMenu;
    return false;
  }
  // Remembered so that the cursor ends up as it was, on the failure path as well.
  const bool cursorWasVisible = Video_.CursorVisible();
  Video_.HideCursor(true);
  if (!Windows_.ShowWindow(menu->MenuWindow)) {
    MenuError = MenuErrors::BadWindow;
    Video_.HideCursor(!cursorWasVisible);
    return false;
  }
  const Window& w = *menu->MenuWindow;
  const int width = InteriorWidth(w);
  const int height = InteriorHeight(w);
  for (MenuItem* i = menu->FirstItem; i != nullptr; i = i->Next) {
    const int length = static_cast<int>(i->Text.size());
    // Worked out anew on each drawing. An item below the last row, or one whose text would pass
    // the right edge, is left out and cannot be selected.
    i->Visible = i->Row <= height && i->Column + length - 1 <= width;
    if (!i->Visible) continue;
    // A disabled item gets one colour for its whole text, hot letter included.
    if (i->Disabled) {
      Windows_.WindowWrite(i->Column, i->Row, i->Text, menu->DisabledFg, menu->DisabledBg,
                           CharsWithAttr);
    } else {
      // The interior was just cleared in the window's text colours; keep them.
      Windows_.WindowWrite(i->Column, i->Row, i->Text, 0, 0, CharsOnly);
      if (i->HotPos != 0) {
        Windows_.WindowFillAttr(static_cast<uint8_t>(i->Column + i->HotPos - 1), i->Row, 1,
                                i->HotFg, i->HotBg);
      }
    }
  }
  Video_.HideCursor(!cursorWasVisible);
  return true;
}

bool Menus::HideMenu(Menu* menu) {
  if (!IsMenu(menu)) {
    MenuError = MenuErrors::NotAMenu;
    return false;
  }
  // HideWindow takes no argument and works on the front window, so the menu's window has to be
  // brought there first. The order of the conditions keeps a window that is gone or hidden from
  // being touched.
  if (!HasWindow(menu) || !menu->MenuWindow->Shown ||
      !Windows_.BringWindowToFront(menu->MenuWindow) || !Windows_.HideWindow()) {
    MenuError = MenuErrors::BadWindow;
    return false;
  }
  return true;
}

bool Menus::DisposeMenu(Menu*& menu) {
  if (!IsMenu(menu)) {
    MenuError = MenuErrors::NotAMenu;
    return false;
  }
  // Comes first, so that a failure leaves the menu, its items and its bindings as they were.
  if (!Windows_.DisposeWindow(menu->MenuWindow)) {
    MenuError = MenuErrors::BadWindow;
    return false;
  }
  for (MenuItem* i = menu->FirstItem; i != nullptr;) {
    MenuItem* next = i->Next;
    // The record moves to DeadItems_ instead of being freed. Its address therefore cannot be given
    // to a new item, and an old pointer fails the check in IsItem instead of matching a stranger.
    auto found = LiveItems_.find(i);
    i->Tag = ' ';
    std::string().swap(i->Text);
    i->Prev = i->Next = nullptr;
    DeadItems_.push_back(std::move(found->second));
    LiveItems_.erase(found);
    i = next;
  }
  // Bindings are freed outright, so a binding pointer must not be used after this.
  FreeBindings(menu->Bindings);
  auto found = LiveMenus_.find(menu);
  menu->Tag = ' ';
  menu->FirstItem = menu->LastItem = menu->CurrentItem = nullptr;
  DeadMenus_.push_back(std::move(found->second));
  LiveMenus_.erase(found);
  // Clears the caller's own variable, which is passed by reference; other copies of the pointer
  // stay behind and are caught by IsMenu.
  menu = nullptr;
  return true;
}

// Covers the whole text, hot letter included, and changes colours only.
void Menus::PaintHighlight(const Menu* menu, const MenuItem* item) {
  Windows_.WindowFillAttr(item->Column, item->Row, static_cast<uint16_t>(item->Text.size()),
                          menu->HighlightFg, menu->HighlightBg);
}

// Back to the interior colours, with the hot letter in its own.
void Menus::PaintNormal(const Menu* menu, const MenuItem* item) {
  const Window& w = *menu->MenuWindow;
  Windows_.WindowFillAttr(item->Column, item->Row, static_cast<uint16_t>(item->Text.size()),
                          w.TextFg, w.TextBg);
  // Has to follow the fill above, which painted over the hot letter's cell.
  if (item->HotPos != 0) {
    Windows_.WindowFillAttr(static_cast<uint8_t>(item->Column + item->HotPos - 1), item->Row, 1,
                            item->HotFg, item->HotBg);
  }
}

void Menus::Sound(const MenuTone& tone) { Speaker_.Tone(tone.Hertz, tone.Milliseconds); }

// ---- movement ------------------------------------------------------------------------

MenuItem* Menus::NextOf(const Menu* menu, MenuItem* item) const {
  // Together with PrevOf this makes the list a ring, so a search can stop when it is back at its
  // starting item.
  return item->Next != nullptr ? item->Next : menu->FirstItem;
}

MenuItem* Menus::PrevOf(const Menu* menu, MenuItem* item) const {
  return item->Prev != nullptr ? item->Prev : menu->LastItem;
}

// The nearest selectable item in the direction of the move, counting around the window
// edge: distance ((c - p) * s + span - 1) mod span, the neighbour at 0, the current item
// itself at span - 1, the first in list order on a tie.
MenuItem* Menus::MoveAlong(const Menu* menu, MenuItem* current, MenuAction action) {
  const Window& w = *menu->MenuWindow;
  const bool vertical = action == MenuAction::MoveUp || action == MenuAction::MoveDown;
  // The sign makes the wanted direction count upwards. Moving down from row 3 of 7, row 4 has
  // distance 0, row 2 has 5 and row 3 itself 6. From row 7, row 1 has (7 - 1) * -1 + 6 = 0, which
  // is the wrap to the top.
  const int sign = (action == MenuAction::MoveUp || action == MenuAction::MoveLeft) ? 1 : -1;
  const int span = vertical ? InteriorHeight(w) : InteriorWidth(w);
  const int c = vertical ? current->Row : current->Column;
  MenuItem* best = nullptr;
  int bestDistance = 0;
  for (MenuItem* i = menu->FirstItem; i != nullptr; i = i->Next) {
    if (!Selectable(i)) continue;
    // Up and down stay in the column, left and right in the row. In a one-column pull-down, Left
    // and Right therefore find only the current item.
    if (vertical ? i->Column != current->Column : i->Row != current->Row) continue;
    const int p = vertical ? i->Row : i->Column;
    const int distance = (((c - p) * sign + span - 1) % span + span) % span;
    if (best == nullptr || distance < bestDistance) {
      best = i;
      bestDistance = distance;
    }
  }
  return best;
}

// Returning current means no movement, while null makes MenuSelect record BadItem; in both cases
// the highlight stays where it is.
MenuItem* Menus::Move(const Menu* menu, MenuItem* current, const KeyBinding& binding,
                      KeyCode code) {
  switch (binding.Action) {
    case MenuAction::None:
      return current;
    case MenuAction::MoveUp:
    case MenuAction::MoveDown:
    case MenuAction::MoveRight:
    case MenuAction::MoveLeft:
      return MoveAlong(menu, current, binding.Action);
    case MenuAction::NextItem:
    case MenuAction::PrevItem: {
      const bool forward = binding.Action == MenuAction::NextItem;
      MenuItem* i = current;
      // Comes round to current after a full circle, so the loop ends even when nothing else can be
      // selected.
      do {
        i = forward ? NextOf(menu, i) : PrevOf(menu, i);
      } while (i != current && !Selectable(i));
      return Selectable(i) ? i : nullptr;
    }
    case MenuAction::GoFirst:
      for (MenuItem* i = menu->FirstItem; i != nullptr; i = i->Next) {
        if (Selectable(i)) return i;
      }
      return nullptr;
    case MenuAction::GoLast:
      for (MenuItem* i = menu->LastItem; i != nullptr; i = i->Prev) {
        if (Selectable(i)) return i;
      }
      return nullptr;
    case MenuAction::HotLetter: {
      const uint8_t typed = UpCase(static_cast<uint8_t>(code & 0xFF));
      // Starts behind the current item, so repeated typing visits all items with that letter. In
      // the Options menu, D goes from Default File to Default Prom, Data Modify and back to
      // Default File.
      for (MenuItem* i = NextOf(menu, current); i != current; i = NextOf(menu, i)) {
        if (i->HotPos != 0 && Selectable(i) &&
            UpCase(static_cast<uint8_t>(i->Text[i->HotPos - 1])) == typed) {
          return i;
        }
      }
      return current;
    }
    case MenuAction::GoTarget:
      if (binding.TargetItem == nullptr) return nullptr;
      // A target that is disabled or hidden leaves the highlight in place.
      return Selectable(binding.TargetItem) ? binding.TargetItem : current;
  }
  return nullptr;  // an action value outside the enumeration: no movement
}

// ---- selection -----------------------------------------------------------------------

MenuItem* Menus::MenuSelect(Menu* menu, MenuItem* start, uint16_t flags, KeyNumber& keyNumber) {
  // Set first, so each early failure below returns null with key number 0.
  keyNumber = 0;
  if (!IsMenu(menu)) {
    MenuError = MenuErrors::NotAMenu;
    return nullptr;
  }
  if (!(flags & MenuSelectFlags::AnyBoundKeyEnds)) {
    // The key loop could otherwise run without a key that ends it. The check applies even when no
    // key is going to be read.
    bool canEnd = false;
    for (const KeyBinding* b = menu->Bindings; b != nullptr && !canEnd; b = b->Next) {
      canEnd = !(b->BindFlags & BindFlags::Ignore) &&
               (b->BindFlags & (BindFlags::Select | BindFlags::Cancel));
    }
    if (!canEnd) {
      MenuError = MenuErrors::NoEndingKey;
      return nullptr;
    }
  }
  if (menu->FirstItem == nullptr) {
    MenuError = MenuErrors::NoItems;
    return nullptr;
  }
  // A stale record fails the tag check inside BelongsTo and is treated like an item
  // of another menu.
  if (start != nullptr && !BelongsTo(menu, start)) {
    Sound(ErrorTone);
    MenuError = MenuErrors::BadItem;
    return nullptr;
  }
  // Work on a local until the window is up, so a failure leaves the menu as it was.
  MenuItem* current = start != nullptr ? start : menu->FirstItem;
  if (!Selectable(current)) {
    // Looks onwards from the wanted item, round the ring, for the first one that can be selected.
    MenuItem* from = current;
    do {
      current = NextOf(menu, current);
    } while (current != from && !Selectable(current));
    if (!Selectable(current)) {
      MenuError = MenuErrors::NoItems;
      return nullptr;
    }
  }
  if (!HasWindow(menu) || !Windows_.BringWindowToFront(menu->MenuWindow)) {
    MenuError = MenuErrors::BadWindow;
    return nullptr;
  }
  // Stays set after the call, so a caller can pass CurrentItem back in to resume where the user
  // left off.
  menu->CurrentItem = current;

  const bool cursorWasVisible = Video_.CursorVisible();
  Video_.HideCursor(!(flags & MenuSelectFlags::KeepCursor));
  PaintHighlight(menu, current);

  // Stands in for a key when NoKeyRead skips the loop. The call then only moves the highlight to
  // start, or takes it off again if KeepHighlight is missing.
  KeyCode code = KeyCodeTable[KeyNumbers::CtrlTwo];
  const KeyBinding* ending = nullptr;
  if (!(flags & MenuSelectFlags::NoKeyRead)) {
    for (bool done = false; !done;) {
      code = ReadMenuKey();
      const KeyBinding* b = FindBinding(menu->Bindings, code);
      if (b != nullptr && !(b->BindFlags & BindFlags::Ignore)) {
        // Cancel is tested first and so wins over Select. A Select binding whose target is
        // disabled does not end the loop.
        if ((b->BindFlags & BindFlags::Cancel) || (flags & MenuSelectFlags::AnyBoundKeyEnds)) {
          done = true;
        } else if ((b->BindFlags & BindFlags::Select) &&
                   (b->TargetItem == nullptr || !b->TargetItem->Disabled)) {
          done = true;
        }
        if (done) ending = b;
        if (b->BindFlags & BindFlags::Click) Sound(ClickTone);
        // The action runs even when the key ends the loop. Alt plus a hot letter therefore moves
        // to its item and returns it, and an arrow bound with Select returns the item it moved to.
        if (b->Action != MenuAction::None) {
          MenuItem* next = Move(menu, menu->CurrentItem, *b, code);
          if (next == nullptr) {
            MenuError = MenuErrors::BadItem;
          } else if (next != menu->CurrentItem) {
            PaintHighlight(menu, next);
            PaintNormal(menu, menu->CurrentItem);
            menu->CurrentItem = next;
          }
        }
      } else {
        if (flags & MenuSelectFlags::BeepUnbound) Sound(ErrorTone);
        // ending stays null here, so the call returns the current item and not null; the caller
        // can tell by the key number.
        if (flags & MenuSelectFlags::EndOnUnbound) done = true;
      }
    }
  }

  // Only a Cancel binding gives null after the loop. Since failures give null too, a caller that
  // must tell them apart can look at the key number, which is 0 for a failure.
  MenuItem* result =
      (ending != nullptr && (ending->BindFlags & BindFlags::Cancel)) ? nullptr : menu->CurrentItem;
  if (!(flags & MenuSelectFlags::KeepHighlight)) PaintNormal(menu, menu->CurrentItem);
  if (flags & MenuSelectFlags::ConfirmTone) Sound(ConfirmTone);
  if (flags & MenuSelectFlags::HideWhenDone) HideMenu(menu);
  keyNumber = KeyNumberOf(code);
  Video_.HideCursor(!cursorWasVisible);
  return result;
}

// Goes through MenuKeyCodeOf so that the code can be compared with the table codes stored in the
// bindings.
KeyCode Menus::ReadMenuKey() { return MenuKeyCodeOf(Keyboard_.ReadKey()); }

}  // namespace viradav
