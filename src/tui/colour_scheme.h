// The program's colours by role, for a colour and for a monochrome display, and the
// application's menu style made from the menu engine's default. Plain data.
#pragma once

#include <cstdint>

#include "tui/menu_style.h"

namespace viradav {

// Colours of the program by role, 4-bit colour numbers.
struct ColourScheme {
  uint8_t ScreenFg, ScreenBg;                // outside any window, the command indicator, clearing
  uint8_t WindowFg, WindowBg;                // windows, dialogs, input fields at rest
  uint8_t ChangedFg;                         // a field's text once changed (on WindowBg)
  uint8_t BoxFg, BoxBg;                      // help line, notice and question boxes
  uint8_t BoxHighlight;                      // key names in the help line, marked letters in boxes
  uint8_t ErrorFg, ErrorHighlight, ErrorBg;  // the error box
};

constexpr ColourScheme ColourVariant{.ScreenFg = 7,
                                     .ScreenBg = 0,
                                     .WindowFg = 14,
                                     .WindowBg = 1,
                                     .ChangedFg = 15,
                                     .BoxFg = 0,
                                     .BoxBg = 7,
                                     .BoxHighlight = 4,
                                     .ErrorFg = 15,
                                     .ErrorHighlight = 14,
                                     .ErrorBg = 4};
constexpr ColourScheme MonochromeVariant{.ScreenFg = 7,
                                         .ScreenBg = 0,
                                         .WindowFg = 7,
                                         .WindowBg = 0,
                                         .ChangedFg = 15,
                                         .BoxFg = 0,
                                         .BoxBg = 7,
                                         .BoxHighlight = 0,
                                         .ErrorFg = 0,
                                         .ErrorHighlight = 0,
                                         .ErrorBg = 7};

// displayClass as Video::DisplayClass: 1 monochrome, 2 colour.
constexpr ColourScheme ColourSchemeFor(uint8_t displayClass) {
  return displayClass == 1 ? MonochromeVariant : ColourVariant;
}

// The menu engine's default style with the application's frame colours.
constexpr MenuStyle AppMenuStyleFor(uint8_t displayClass) {
  MenuStyle style = DefaultMenuStyle(displayClass);
  style.FrameFg = displayClass == 1 ? 15 : 7;
  style.FrameBg = displayClass == 1 ? 0 : 1;
  return style;
}

}  // namespace viradav
