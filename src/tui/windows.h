// Windows: rectangles of text cells with an optional frame and title that remember the
// cells they cover, so hiding one puts the screen back exactly as it was. Keeps them in
// a stacking order, raises any shown window with the screen repaired around it, and
// makes one window, the CurrentWindow, the target of positioned output (coordinates
// relative to its interior). Owns every Window record from CreateWindow to
// DisposeWindow. Draws only through Video; never shows a message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "tui/video.h"

namespace viradav {

constexpr uint8_t NoFrame = 255;

struct Window {
  uint8_t Left = 1, Top = 1, Right = 1, Bottom = 1;  // interior, absolute, from 1
  uint8_t CursorCol = 1, CursorRow = 1;              // relative to the interior
  uint8_t CursorStart = 0, CursorEnd = 0;
  uint8_t TextFg = 7, TextBg = 0;
  uint8_t Frame = NoFrame;
  uint8_t FrameFg = 7, FrameBg = 0;
  uint8_t TitlePos = 0;
  std::string Title;  // code page 437, up to 80 characters
  uint8_t TitleFg = 7, TitleBg = 0;
  std::vector<uint8_t> SaveArea;  // empty unless shown
  uint16_t SaveSize = 0;
  bool Shown = false;
};

// All results of type bool report success. Operations on a window that is not in the
// list return false and change nothing; so do SelectWindow and BringWindowToFront on a
// hidden window, SetWindowTitle on a frameless one and HideWindow with no current window.
// Positioned output (GotoXY, Write, FillAttr, Scroll) is relative to the current
// interior, the whole screen while no window is current, and is clipped silently.
class Windows {
 public:
  explicit Windows(Video& video) : Video_(video) {}

  void InitWindows();
  Window* CreateWindow(uint8_t left, uint8_t top, uint8_t right, uint8_t bottom,
                       uint8_t cursorStart, uint8_t cursorEnd, uint8_t textFg, uint8_t textBg,
                       uint8_t frame, uint8_t frameFg, uint8_t frameBg);
  bool DisposeWindow(Window*& window);
  bool ShowWindow(Window* window);
  bool HideWindow();
  bool SelectWindow(Window* window);
  bool BringWindowToFront(Window* window);
  bool SetWindowTitle(Window* window, const std::string& title, uint8_t fg, uint8_t bg,
                      uint8_t pos);
  void WindowGotoXY(uint8_t col, uint8_t row);
  void WindowWhereXY(uint8_t& col, uint8_t& row, uint8_t& cursorStart, uint8_t& cursorEnd);
  void WindowWrite(uint8_t col, uint8_t row, const uint8_t* chars, uint16_t count, uint8_t fg,
                   uint8_t bg, uint8_t mode);
  void WindowWrite(uint8_t col, uint8_t row, const std::string& text, uint8_t fg, uint8_t bg,
                   uint8_t mode) {
    WindowWrite(col, row, reinterpret_cast<const uint8_t*>(text.data()),
                static_cast<uint16_t>(text.size()), fg, bg, mode);
  }
  void WindowFillAttr(uint8_t col, uint8_t row, uint16_t count, uint8_t fg, uint8_t bg);
  void WindowScroll(uint8_t lines, uint8_t fg, uint8_t bg, bool upward);

  Window* CurrentWindow() const { return Current_; }
  bool Contains(const Window* window) const;
  // The console's output region (absolute interior) and text attribute, kept equal to
  // the current window's interior and colours.
  uint8_t RegionLeft = 1, RegionTop = 1, RegionRight = 80, RegionBottom = 25;
  uint8_t TextAttr = 0x07;
  Video& Output() { return Video_; }

 private:
  Video& Video_;
  std::list<std::unique_ptr<Window>> WindowList_;  // front = bottom of the stacking order
  Window* Current_ = nullptr;
  Window Desktop_;  // the DesktopState
  // The current rectangle (absolute interior) that positioned output works in.
  uint8_t RectLeft_ = 1, RectTop_ = 1, RectRight_ = 80, RectBottom_ = 25;

  struct Rect {
    int Left, Top, Right, Bottom;
    size_t Cells() const { return static_cast<size_t>(Right - Left + 1) * (Bottom - Top + 1); }
  };
  std::list<std::unique_ptr<Window>>::iterator Find(const Window* window);
  Rect Outer(const Window& window) const;  // interior plus frame, kept on the screen
  void DrawTitle(const Window& window);
  void StoreCursor(Window& window);  // cursor position relative to its interior
  void ApplyEnvironment(const Window& env, int col, int row);
  void MoveToTop(Window* window);
};

}  // namespace viradav
