// Video output: finds out at start-up which display adapters the PC has and which text
// mode is active, then writes characters and attributes straight into video memory,
// saves and restores rectangles of cells, scrolls and clears areas, draws frames and
// controls the hardware cursor. Cursor, scrolling and mode switching go through the
// video BIOS (interrupt 10h) of the Screen; everything else goes to video memory.
// Owns the screen state; never shows a message. Columns and rows count from 1.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <span>

#include "platform/screen.h"

namespace viradav {

// Write modes of a run of cells. Any other number acts as CharsOnly.
enum WriteMode : uint8_t { CharsOnly = 0, CharsWithAttr = 1, Cells = 2, AttrOnly = 3 };

// Index into AdapterState.
enum AdapterIndex : uint8_t { AdMDA = 0, AdCGA = 1, AdEGA = 2, AdHercules = 3, AdVGA = 4, AdMCGA = 5 };

struct CursorInfo {
  uint8_t Col = 1, Row = 1;         // counted from 1
  uint8_t FirstLine = 0, LastLine = 0;
};

class Video {
 public:
  explicit Video(Screen& screen) : Screen_(screen) {}

  // Screen state, filled by InitScreen and refreshed by SetVideoMode.
  uint8_t VideoMode = 3;
  uint8_t ScreenCols = 80;
  uint8_t ScreenRows = 25;
  uint8_t DisplayClass = 2;         // 1 monochrome (mode 7 or 15), 2 colour
  uint16_t VideoBase = 0xB800;      // segment of video memory
  uint8_t OutputPage = 0;
  uint8_t BiosPage = 0;
  uint8_t MaxScanLine = 15;
  std::array<uint8_t, 6> AdapterState{};  // 0 absent, 1 mono display, 2 colour display
  bool TwoDisplays = false;
  uint8_t EgaSwitches = 0;
  std::bitset<24> ColourModes, MonoModes;
  std::bitset<56> ColourRows, MonoRows;   // indexed by row count (24..55 used)

  void InitScreen();
  void WriteRun(int col, int row, const uint8_t* source, int count, uint8_t fg, uint8_t bg,
                uint8_t mode);
  void FillAttrRun(int col, int row, int count, uint8_t fg, uint8_t bg);
  void FillRun(int col, int row, uint8_t ch, int count, uint8_t fg, uint8_t bg);
  // The buffer holds the rows one after another, 2 bytes per cell.
  void SaveRect(int left, int top, int right, int bottom, uint8_t* buffer);
  void RestoreRect(int left, int top, int right, int bottom, const uint8_t* buffer);
  void ScrollRect(int left, int top, int right, int bottom, int lines, uint8_t fg, uint8_t bg,
                  bool up);
  void ClearScreen(uint8_t fg, uint8_t bg);
  void DrawFrame(int left, int top, int right, int bottom, uint8_t style, uint8_t fg, uint8_t bg);
  void SetCursorPos(int col, int row);
  CursorInfo GetCursorPos();
  bool CursorVisible();
  void HideCursor(bool hide);
  void SetCursorShape(uint8_t first, uint8_t last);
  void SetCursorType(uint8_t type);   // 0 underline, 2 block, 6 hide, 7 show
  bool CursorEmulationOn();
  // mode 255: the mode the BIOS equipment word names. Returns 0 when done, else the check's code.
  uint8_t SetVideoMode(uint8_t mode, uint8_t rows);

  // True when the display belongs to the adapter (DisplayClass equals its AdapterState).
  bool DisplayOn(AdapterIndex adapter) const { return DisplayClass == AdapterState[adapter]; }
  Screen& Hardware() { return Screen_; }

 private:
  Screen& Screen_;
  // (helpers of the implementation go here)
};

}  // namespace viradav
