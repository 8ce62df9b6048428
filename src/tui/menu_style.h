// The look of a menu: frame, colours, layout and key options, a 16-byte record passed
// to BuildMenu. The menu engine sets up a default for the display class; the
// application keeps its own copy (AppMenuStyle).
#pragma once

#include <cstdint>

namespace viradav {

struct MenuStyle {
  uint8_t Frame = 0;    // FrameStyle of the menu window
  uint8_t FrameFg = 0;  // frame and title colours
  uint8_t FrameBg = 7;
  uint8_t TextFg = 14;  // interior (normal items)
  uint8_t TextBg = 1;
  uint8_t HighlightFg = 15;  // highlighted item
  uint8_t HighlightBg = 4;
  uint8_t DisabledFg = 7;  // disabled items
  uint8_t DisabledBg = 1;
  uint8_t HotFg = 15;  // hot letter cell
  uint8_t HotBg = 1;
  uint8_t ItemGap = 0;  // 0 vertical menu; n > 0 horizontal bar with n blank columns between items
  uint8_t StringCapacity = 80;  // capacity of each string of the caller's array
  uint8_t TitlePos = 0;         // TitlePosition of the menu title
  uint8_t HotLetters = 1;       // bind each item's hot letter
  uint8_t AltKeys = 1;          // also bind Alt + hot letter to choose at once
};

// The default style for a display class (1 monochrome, 2 colour).
constexpr MenuStyle DefaultMenuStyle(uint8_t displayClass) {
  if (displayClass == 1) {
    return MenuStyle{.Frame = 0,
                     .FrameFg = 0,
                     .FrameBg = 7,
                     .TextFg = 7,
                     .TextBg = 0,
                     .HighlightFg = 0,
                     .HighlightBg = 7,
                     .DisabledFg = 7,
                     .DisabledBg = 0,
                     .HotFg = 15,
                     .HotBg = 0,
                     .ItemGap = 0,
                     .StringCapacity = 80,
                     .TitlePos = 0,
                     .HotLetters = 1,
                     .AltKeys = 1};
  }
  return MenuStyle{};
}

}  // namespace viradav
