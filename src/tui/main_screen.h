// The program's face: the fixed main screen (title line, frame, divider, function-key
// line), the menu bar with its six menus and five pull-downs, the function-key
// shortcuts, and RunMenuBar, the one call through which the command loop asks for the
// next Command. Also the standing windows other modules use (the key lines and the
// file-name dialog window), the running command's name in the top frame line, and the
// release of all of them at the end. Owns those menus and windows from InitMainScreen
// to ReleaseInterface. The layout is fixed for 80 x 25; only the file-name dialog
// window follows the number of rows.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tui/key_codes.h"

namespace viradav {

class Input;
class Menus;
class Messages;
class Video;
class Windows;
struct Menu;
struct MenuItem;
struct Window;

// Texts of the bar and the pull-downs, code page 437, padded to their menu's width.
// The bar array's seventh entry is the title of the HEX format chooser.
extern const std::array<std::string, 7> BarTexts;
extern const std::array<std::vector<std::string>, 6> PullDownTexts;  // index 0 = menu 1
extern const std::string TitleLine;                                  // 80 characters
extern const std::string FunctionKeyLine;                            // 80 characters

constexpr uint8_t QuitMenu = 6;

class MainScreen {
 public:
  MainScreen(Video& video, Windows& windows, Menus& menus, Input& input, Messages& messages)
      : Video_(video), Windows_(windows), Menus_(menus), Input_(input), Messages_(messages) {}

  // Builds bar and pull-downs with their bindings, draws the main screen and creates
  // the standing windows. Nothing of the menus is shown yet.
  void InitMainScreen();
  // Lets the user choose a command. In: the last command (item above 0 reopens its
  // pull-down at once). Out: menu 6 to quit (item 0), or a pull-down item.
  void RunMenuBar(uint8_t& menu, uint8_t& item);
  // The running command's name in the top frame line; (0, 0) draws the plain line.
  void ShowMenuTitle(uint8_t menu, uint8_t item);
  // Disposes of the standing windows, the bar and the pull-downs.
  void ReleaseInterface();

  // -1 for Left, +1 for Right (both key blocks), 0 for every other key.
  static int ArrowStep(KeyNumber key);

  Window* KeyLine = nullptr;
  Window* SecondKeyLine = nullptr;
  Window* FileDialogWindow = nullptr;
  Menu* Bar() const { return Bar_; }
  Menu* PullDown(uint8_t menu) const {
    return menu >= 1 && menu <= 6 ? PullDowns_[menu - 1] : nullptr;
  }
  MenuItem* BarItem(uint8_t menu) const {
    return menu >= 1 && menu <= 6 ? BarItems_[menu - 1] : nullptr;
  }

 private:
  MenuItem* RunPullDown(uint8_t& m);
  // Applies the function-key map to LastKeyNumber_: a command's pull-down item, or quit.
  void MapFunctionKey(uint8_t& m);

  Video& Video_;
  Windows& Windows_;
  Menus& Menus_;
  Input& Input_;
  Messages& Messages_;

  Menu* Bar_ = nullptr;
  std::array<Menu*, 6> PullDowns_{};
  std::array<MenuItem*, 6> BarItems_{};
  // State of RunMenuBar between its steps.
  MenuItem* Chosen_ = nullptr;
  KeyNumber LastKeyNumber_ = 0;
  bool PullDownMode_ = false;
  bool QuitRequest_ = false;
};

}  // namespace viradav
