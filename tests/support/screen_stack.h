// The full-screen toolkit as the program builds it, on headless backends: video memory,
// windows, menus and line input, with the run's shared values. A test fixture
// (ScreenStack<::testing::Test>) or a benchmark rig (ScreenStack<>) derives from it and
// adds its drive, the message boxes and the modules it tries, as members: they are made
// after these and may use them. StartScreen() sets the screen up as start-up does.
#pragma once

#include "core/run_values.h"
#include "platform/headless/headless.h"
#include "platform/terminal/pc_video.h"
#include "tui/input.h"
#include "tui/menus.h"
#include "tui/video.h"
#include "tui/windows.h"

namespace viradav::testing {

struct NoBase {};

template <typename Base = NoBase>
struct ScreenStack : Base {
  PcVideo Screen;
  Video Vid{Screen};
  Windows Win{Vid};
  ScriptedKeyboard Keys;
  RecordingSpeaker Speaker;
  RunValues Run;
  Menus MenuEngine{Vid, Win, Keys, Speaker};
  Input In{Vid, Win, Keys, Speaker, Run};

  // The screen and the windows; with `menus` the menu engine too, and the screen state
  // the line input goes back to.
  void StartScreen(bool menus = false) {
    Vid.InitScreen();
    Win.InitWindows();
    if (!menus) return;
    MenuEngine.InitMenus();
    In.SaveScreenState();
  }
};

}  // namespace viradav::testing
