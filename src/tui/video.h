// Video output: finds out at start-up which display adapters the PC has and which text
// mode is active, then writes characters and attributes straight into video memory,
// saves and restores rectangles of cells, scrolls and clears areas, draws frames and
// controls the hardware cursor. Cursor, scrolling and mode switching go through the
// video BIOS (interrupt 10h) of the Screen; everything else goes to video memory.
// Owns the screen state; never shows a message. Columns and rows count from 1.
// Writes outside the screen are cut or dropped, never wrapped past its last cell; in a
// graphics mode the text writes and rectangle copies do nothing. On a CGA every byte
// goes in during a horizontal retrace, so the screen shows no snow.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <span>

#include "platform/interfaces/screen.h"

namespace viradav {

// Write modes of a run of cells. Any other number acts as CharsOnly.
enum WriteMode : uint8_t { CharsOnly = 0, CharsWithAttr = 1, Cells = 2, AttrOnly = 3 };

// Index into AdapterState.
enum AdapterIndex : uint8_t {
  AdMDA = 0,
  AdCGA = 1,
  AdEGA = 2,
  AdHercules = 3,
  AdVGA = 4,
  AdMCGA = 5
};

struct CursorInfo {
  uint8_t Col = 1, Row = 1;  // counted from 1
  uint8_t FirstLine = 0, LastLine = 0;
};

class Video {
 public:
  explicit Video(Screen& screen) : Screen_(screen) {}

  // Screen state, filled by InitScreen and refreshed by SetVideoMode.
  uint8_t VideoMode = 3;
  uint8_t ScreenCols = 80;
  uint8_t ScreenRows = 25;
  uint8_t DisplayClass = 2;     // 1 monochrome (mode 7 or 15), 2 colour
  uint16_t VideoBase = 0xB800;  // segment of video memory
  uint8_t OutputPage = 0;
  uint8_t BiosPage = 0;
  uint8_t MaxScanLine = 15;
  std::array<uint8_t, 6> AdapterState{};  // 0 absent, 1 mono display, 2 colour display
  bool TwoDisplays = false;
  uint8_t EgaSwitches = 0;
  std::bitset<24> ColourModes, MonoModes;
  std::bitset<56> ColourRows, MonoRows;  // indexed by row count (24..55 used)

  // Detects the adapters, reads the mode in force; OutputPage becomes 0.
  void InitScreen();
  // A run of count cells from (col, row), wrapping into the next rows, cut at the screen's
  // last cell. source: count characters, or count character/attribute pairs for Cells,
  // not read for AttrOnly.
  void WriteRun(int col, int row, const uint8_t* source, int count, uint8_t fg, uint8_t bg,
                uint8_t mode);
  void FillAttrRun(int col, int row, int count, uint8_t fg, uint8_t bg);
  void FillRun(int col, int row, uint8_t ch, int count, uint8_t fg, uint8_t bg);
  // The buffer holds the rows one after another, 2 bytes per cell. Both clamp the
  // rectangle to the screen; the buffer must hold the clamped rectangle.
  void SaveRect(int left, int top, int right, int bottom, uint8_t* buffer);
  void RestoreRect(int left, int top, int right, int bottom, const uint8_t* buffer);
  // lines at or above the height clear the rectangle. Through the BIOS when OutputPage
  // is the displayed page, by moving cells in video memory otherwise.
  void ScrollRect(int left, int top, int right, int bottom, int lines, uint8_t fg, uint8_t bg,
                  bool up);
  void ClearScreen(uint8_t fg, uint8_t bg);
  // style 0-15: single/double sides (bit 0 left, 1 top, 2 right, 3 bottom); 16-255: that
  // character all round. The cursor is hidden while drawing and left where it was.
  void DrawFrame(int left, int top, int right, int bottom, uint8_t style, uint8_t fg, uint8_t bg);
  void SetCursorPos(int col, int row);
  CursorInfo GetCursorPos();
  bool CursorVisible();
  void HideCursor(bool hide);
  void SetCursorShape(uint8_t first, uint8_t last);
  void SetCursorType(uint8_t type);  // 0 underline, 2 block, 6 hide, 7 show
  bool CursorEmulationOn();
  // mode 255: the mode the BIOS equipment word names. Returns 0 when done, else the check's code.
  uint8_t SetVideoMode(uint8_t mode, uint8_t rows);

  // True when the display belongs to the adapter (DisplayClass equals its AdapterState).
  bool DisplayOn(AdapterIndex adapter) const { return DisplayClass == AdapterState[adapter]; }
  Screen& Hardware() { return Screen_; }

 private:
  Screen& Screen_;

  void DetectAdapters();
  void BuildModeSets();
  void AddColourSets(AdapterIndex adapter);
  void AddMonoSets(AdapterIndex adapter);
  void ReadVideoState();
  bool GraphicsMode() const { return VideoMode > 3 && VideoMode != 7; }
  bool CrtAnswers(uint16_t indexPort);
  void WaitRetrace();
  // Video memory of count cells from the 0-based cell index on OutputPage, cut to the
  // memory there is; empty when none.
  std::span<uint8_t> PageCells(size_t cell, size_t count);
  bool ClampRect(int& left, int& top, int& right, int& bottom) const;
  uint8_t CheckMode(uint8_t mode, uint8_t rows) const;
  VideoRegs CursorRegs();
};

}  // namespace viradav
