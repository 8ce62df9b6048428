// The menu engine: turns a list of texts into a Menu, a window with one item per text,
// a highlight the user moves with the keyboard and a table of key bindings that decides
// what every key does. Serves the horizontal menu bar, its pull-downs and the small
// choosers. Keys are bound by KeyNumber, so hot letters match the typed character
// whatever the keyboard layout.
//
// Owns every Menu, MenuItem and KeyBinding record it hands out, and each menu's window.
// Records carry a tag ("M", "I", "K"); every operation checks the records it is given
// and fails with MenuError set, never touching a pointer it did not hand out or has
// already disposed of. Never shows a message; failures return none or false and leave
// existing records unchanged. Draws only through the window module.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/interfaces/keyboard.h"
#include "platform/interfaces/speaker.h"
#include "tui/key_codes.h"
#include "tui/menu_style.h"
#include "tui/video.h"
#include "tui/windows.h"

namespace viradav {

// How a key moves the highlight.
enum class MenuAction : uint8_t {
  None = 0,
  MoveUp = 1,     // nearest selectable item above, same column, wrapping
  MoveDown = 2,   // nearest below, same column, wrapping
  MoveRight = 3,  // nearest to the right, same row, wrapping
  MoveLeft = 4,   // nearest to the left, same row, wrapping
  NextItem = 5,   // next selectable in list order, after the last the first
  PrevItem = 6,   // previous selectable in list order, before the first the last
  GoFirst = 7,    // first selectable in list order
  GoLast = 8,     // last selectable in list order
  HotLetter = 9,  // next item (after the current one, wrapping) with the typed hot letter
  GoTarget = 10,  // the binding's TargetItem, if it is selectable
};

// The BindFlags of a KeyBinding.
struct BindFlags {
  static constexpr uint8_t Select = 1;  // ends the selection with the current item
  static constexpr uint8_t Cancel = 2;  // ends it with no item
  static constexpr uint8_t Click = 4;   // sound the click when the key is pressed
  static constexpr uint8_t Ignore = 8;  // the binding counts as absent
};

// Flags of one MenuSelect call; a caller combines them.
struct MenuSelectFlags {
  static constexpr uint16_t HideWhenDone = 1;      // HideMenu at the end
  static constexpr uint16_t KeepHighlight = 2;     // leave the chosen item highlighted
  static constexpr uint16_t ConfirmTone = 4;       // sound the confirm tone at the end
  static constexpr uint16_t BeepUnbound = 8;       // error tone for an unbound key
  static constexpr uint16_t EndOnUnbound = 16;     // an unbound key ends, with the current item
  static constexpr uint16_t AnyBoundKeyEnds = 32;  // every bound key ends the selection
  static constexpr uint16_t KeepCursor = 64;       // show the cursor meanwhile (else hidden)
  static constexpr uint16_t NoKeyRead = 128;       // highlight the start item and return it
};

// Values of MenuError. Nothing but InitMenus clears it.
struct MenuErrors {
  static constexpr uint8_t None = 0;
  static constexpr uint8_t NotAMenu = 1;
  static constexpr uint8_t BadItem = 2;      // invalid, missing, foreign, or does not fit
  static constexpr uint8_t BadBinding = 3;   // invalid or missing
  static constexpr uint8_t BadWindow = 4;    // missing, or cannot be shown, raised or hidden
  static constexpr uint8_t NoItems = 5;      // no items, or none selectable
  static constexpr uint8_t NoEndingKey = 6;  // no binding can end a selection
};

struct MenuItem {
  char Tag = 'I';
  std::string Text;    // code page 437, at most 80 characters, drawn unchanged
  uint8_t HotPos = 0;  // 1-based position of the hot letter in Text, 0 none
  uint8_t HotFg = 0, HotBg = 0;
  bool Disabled = false;  // drawn in the disabled colours, cannot be chosen
  bool Visible = true;    // inside the interior; recomputed by every DrawMenu
  MenuItem* Prev = nullptr;
  MenuItem* Next = nullptr;
  uint8_t Column = 0, Row = 0;  // interior position of the first character
};

struct KeyBinding {
  char Tag = 'K';
  uint8_t BindFlags = 0;
  MenuAction Action = MenuAction::None;
  MenuItem* TargetItem = nullptr;  // for GoTarget; none in the global list
  KeyBinding* Next = nullptr;
  KeyCode Code = 0;  // KeyCodeTable[KeyNumber] at binding time
};

struct Menu {
  char Tag = 'M';                 // a blank once disposed
  Window* MenuWindow = nullptr;   // owned by the menu
  MenuItem* FirstItem = nullptr;  // in the order the items were added
  MenuItem* LastItem = nullptr;
  MenuItem* CurrentItem = nullptr;  // the highlighted item, kept between selections
  KeyBinding* Bindings = nullptr;   // the menu's own list
  uint8_t HighlightFg = 0, HighlightBg = 0;
  uint8_t DisabledFg = 0, DisabledBg = 0;
};

struct MenuTone {
  unsigned Hertz = 0;
  unsigned Milliseconds = 0;
};

class Menus {
 public:
  Menus(Video& video, Windows& windows, Keyboard& keyboard, Speaker& speaker);
  Menus(const Menus&) = delete;
  Menus& operator=(const Menus&) = delete;

  // Clears MenuError, sets the 17 default global bindings, the tones and the default
  // style for the display class. Call after InitWindows, before building any menu.
  void InitMenus();

  // A menu on a new window with the given interior, one item per non-empty string
  // (each cut to style.StringCapacity and to 80), placed one per row from row 1 (ItemGap
  // 0) or along row 1 with ItemGap blanks between them; an empty string leaves a gap.
  // Hot letters and Alt keys are bound as the style asks. Returns none only when no
  // menu could be made; strings that did not fit set MenuError 2 but the menu stands.
  Menu* BuildMenu(uint8_t left, uint8_t top, uint8_t right, uint8_t bottom,
                  const std::string& title, const MenuStyle& style,
                  std::span<const std::string> strings, uint8_t count);
  // A menu without items on an existing window, which it then owns. Receives a copy of
  // the global bindings. None (MenuError 4) when the window is not in the window list.
  Menu* NewMenu(Window* window, uint8_t highlightFg, uint8_t highlightBg, uint8_t disabledFg,
                uint8_t disabledBg);
  // Adds an item, or redefines the one already at (column, row). None for an empty text,
  // column 0 or row 0 (MenuError 2), or when the menu's window is gone (4).
  MenuItem* AddMenuItem(Menu* menu, uint8_t column, uint8_t row, uint8_t hotPos, uint8_t hotFg,
                        uint8_t hotBg, uint8_t disabled, const std::string& text);
  // The item at (column, row), or none (MenuError 2).
  MenuItem* FindMenuItem(Menu* menu, uint8_t column, uint8_t row);
  // Binds a key in one menu, or rebinds it (flags, action and target replaced). The
  // target must be an item of this menu; GoTarget needs one. None on failure.
  KeyBinding* BindMenuKey(Menu* menu, MenuItem* target, KeyNumber keyNumber, uint8_t flags,
                          MenuAction action);
  // Binds or rebinds a key in the global list that menus built later copy. GoTarget is
  // refused (MenuError 3): a global binding has no target.
  KeyBinding* BindGlobalKey(KeyNumber keyNumber, uint8_t flags, MenuAction action);
  // Removes a global binding; false (MenuError 3) when there is none for that key.
  bool UnbindGlobalKey(KeyNumber keyNumber);

  // Shows the menu's window (saving what it covers the first time) and draws the items
  // that fit its interior. False (MenuError 4) when the window cannot be shown.
  bool DrawMenu(Menu* menu);
  // Raises and hides the menu's window. False when it is not shown.
  bool HideMenu(Menu* menu);
  // Disposes of the window, the items and the bindings; the variable becomes none.
  // False, and nothing freed, when the window cannot be disposed of.
  bool DisposeMenu(Menu*& menu);

  // One selection on a drawn menu. Returns the chosen item, or none when the user
  // cancelled or the call failed (MenuError set); keyNumber is the KeyNumber of the key
  // that ended it (0 with NoKeyRead or on failure). Without a start item the selection
  // begins on the first item. Leaves CurrentItem on the item the highlight ended on.
  MenuItem* MenuSelect(Menu* menu, MenuItem* start, uint16_t flags, KeyNumber& keyNumber);
  // The KeyCode of the next key (MenuKeyCodeOf).
  KeyCode ReadMenuKey();

  const KeyBinding* GlobalKeyBindings() const { return GlobalBindings_; }

  uint8_t MenuError = MenuErrors::None;
  MenuStyle DefaultStyle;
  MenuTone ClickTone, ErrorTone, ConfirmTone;

 private:
  bool IsMenu(const Menu* menu) const;
  bool IsItem(const MenuItem* item) const;
  bool BelongsTo(const Menu* menu, const MenuItem* item) const;
  bool HasWindow(const Menu* menu) const;
  KeyBinding* NewBinding(KeyCode code, uint8_t flags, MenuAction action, MenuItem* target);
  KeyBinding* FindBinding(KeyBinding* list, KeyCode code) const;
  void AppendBinding(KeyBinding*& list, KeyBinding* binding);
  void FreeBindings(KeyBinding*& list);
  MenuItem* NextOf(const Menu* menu, MenuItem* item) const;
  MenuItem* PrevOf(const Menu* menu, MenuItem* item) const;
  MenuItem* Move(const Menu* menu, MenuItem* current, const KeyBinding& binding, KeyCode code);
  MenuItem* MoveAlong(const Menu* menu, MenuItem* current, MenuAction action);
  void PaintHighlight(const Menu* menu, const MenuItem* item);
  void PaintNormal(const Menu* menu, const MenuItem* item);
  void Sound(const MenuTone& tone);

  Video& Video_;
  Windows& Windows_;
  Keyboard& Keyboard_;
  Speaker& Speaker_;
  KeyBinding* GlobalBindings_ = nullptr;

  // Live records, keyed by the pointer handed out. A pointer is used only after it was
  // found here, so a foreign pointer is never dereferenced.
  std::unordered_map<const Menu*, std::unique_ptr<Menu>> LiveMenus_;
  std::unordered_map<const MenuItem*, std::unique_ptr<MenuItem>> LiveItems_;
  std::unordered_map<const KeyBinding*, std::unique_ptr<KeyBinding>> LiveBindings_;
  // Disposed menus and items stay allocated, tag blanked and text freed, so their
  // addresses are never reused: a stale pointer can never come to name a newer record.
  // Bindings need no such care, since no operation takes a binding back.
  std::vector<std::unique_ptr<Menu>> DeadMenus_;
  std::vector<std::unique_ptr<MenuItem>> DeadItems_;
};

// Position (1-based) of the first character that is not a blank or a tab when it is
// A-Z, a-z or 0-9; 0 otherwise.
uint8_t HotLetterPosition(const std::string& text);

}  // namespace viradav
