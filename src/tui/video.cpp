/*
 * Drives the screen through BIOS video calls, CRT ports and direct access to video memory.
 * InitScreen comes first: it finds the adapters, works out which modes and row counts they can
 * show, and reads the current mode, size and page, on which the later methods depend. Cell output
 * ends in WriteRun, SaveRect or RestoreRect, which clip to the screen and reach the memory of
 * OutputPage through PageCells. The cursor shape methods read the BIOS state before changing it,
 * so that shape and visibility do not disturb each other. SetVideoMode checks a request against
 * the detected sets, then reads the state again.
 */
#include "tui/video.h"

#include <algorithm>
#include <vector>

namespace viradav {

namespace {

// Offsets into the BIOS data area at segment 0040h. The page size is a word, low byte first.
constexpr uint16_t BdaEquipment = 0x10;
constexpr uint16_t BdaPageSize = 0x4C;
constexpr uint16_t BdaCharHeight = 0x85;
constexpr uint16_t BdaEgaInfo = 0x87;  // bit 0 set: the BIOS does not scale cursor shapes

// Index ports; the data register belonging to each is at the next port up.
constexpr uint16_t MonoCrtIndex = 0x3B4;
constexpr uint16_t ColourCrtIndex = 0x3D4;
constexpr uint16_t MonoStatus = 0x3BA;    // bit 7: vertical retrace, on the Hercules card only
constexpr uint16_t ColourStatus = 0x3DA;  // bit 0: horizontal retrace (display disabled)

// Marks an adapter that has not been settled yet, as opposed to 0 for one found absent.
constexpr uint8_t Unknown = 255;

// Background in the high four bits, foreground in the low four: 7 on 1 gives 17h. The mask keeps a
// foreground above 15 from spilling into the background.
uint8_t Attribute(uint8_t fg, uint8_t bg) { return static_cast<uint8_t>((bg << 4) | (fg & 0x0F)); }

// Mode 7 is monochrome text, mode 15 the monochrome 640 x 350 graphics mode.
bool IsMonoMode(uint8_t mode) { return mode == 7 || mode == 15; }

struct FrameChars {
  uint8_t TopLeft, Top, TopRight, Left, Right, BottomLeft, Bottom, BottomRight;
};

// Below 16 the style is a set of bits, one for each side drawn double: 1 left, 2 top, 4 right, 8
// bottom. Style 10 has a double top and bottom with single sides, so its top left corner is D5h.
// From 16 on, the style is itself the character used for the whole frame.
FrameChars FrameFor(uint8_t style) {
  if (style >= 16) return {style, style, style, style, style, style, style, style};
  bool left = style & 1, top = style & 2, right = style & 4, bottom = style & 8;
  // Each corner by the two sides that meet in it: single/single, first double, second
  // double, both double.
  auto corner = [](bool first, bool second, uint8_t ss, uint8_t ds, uint8_t sd, uint8_t dd) {
    return first ? (second ? dd : ds) : (second ? sd : ss);
  };
  return {
      .TopLeft = corner(left, top, 0xDA, 0xD6, 0xD5, 0xC9),
      .Top = static_cast<uint8_t>(top ? 0xCD : 0xC4),
      .TopRight = corner(top, right, 0xBF, 0xB8, 0xB7, 0xBB),
      .Left = static_cast<uint8_t>(left ? 0xBA : 0xB3),
      .Right = static_cast<uint8_t>(right ? 0xBA : 0xB3),
      .BottomLeft = corner(left, bottom, 0xC0, 0xD3, 0xD4, 0xC8),
      .Bottom = static_cast<uint8_t>(bottom ? 0xCD : 0xC4),
      .BottomRight = corner(right, bottom, 0xD9, 0xBD, 0xBE, 0xBC),
  };
}

}  // namespace

// ---------------------------------------------------------------- start-up

void Video::InitScreen() {
  OutputPage = 0;
  // Detection comes first because ReadVideoState picks the cell height by the adapters found.
  DetectAdapters();
  ReadVideoState();
}

bool Video::CrtAnswers(uint16_t indexPort) {
  // Register 0Fh (cursor address low) can be read back on every CRT controller; an
  // absent one floats the bus. The old value goes back so the cursor does not move.
  Screen_.Out(indexPort, 0x0F);
  uint8_t kept = Screen_.In(indexPort + 1);
  // The index port still selects register 0Fh, so from here on the data port alone is used.
  Screen_.Out(indexPort + 1, 0x5A);
  bool answers = Screen_.In(indexPort + 1) == 0x5A;
  Screen_.Out(indexPort + 1, kept);
  return answers;
}

// Fills AdapterState with 0 for an absent adapter, 1 for one on a monochrome display and 2 for one
// on a colour display. The display codes of a VGA or MCGA BIOS are asked for first, then the EGA
// BIOS, and the CRT ports last, and these later probes settle just the entries that are still
// Unknown.
void Video::DetectAdapters() {
  AdapterState.fill(Unknown);
  EgaSwitches = 0;
  ColourModes.reset();
  MonoModes.reset();
  ColourRows.reset();
  MonoRows.reset();

  VideoRegs dcc{.AH = 0x1A, .AL = 0x00};
  Screen_.VideoBios(dcc);
  // A BIOS that knows the call echoes the function number in AL.
  if (dcc.AL == 0x1A) {
    // A VGA or MCGA BIOS names both displays; no probing needed.
    AdapterState.fill(0);
    for (int i = 0; i < 2; ++i) {
      bool active = i == 0;
      // BL holds the code of the active display, BH that of the other one.
      switch (active ? dcc.BL : dcc.BH) {
        case 1:
          AdapterState[AdMDA] = 1;
          break;
        case 2:
          AdapterState[AdCGA] = 2;
          break;
        case 4:
          AdapterState[AdEGA] = 2;
          break;
        case 5:
          AdapterState[AdEGA] = 1;
          break;
        // The class of a VGA's display is settled by the mode below.
        case 7:
        case 8:
          // Until the mode is read below, 1 and 2 stand here for active and inactive, not for the
          // display class.
          AdapterState[AdVGA] = active ? 1 : 2;
          break;
        case 11:
        case 12:
          AdapterState[AdMCGA] = 2;
          break;
        default:
          break;
      }
    }
  } else {
    AdapterState[AdVGA] = 0;
    AdapterState[AdMCGA] = 0;
  }

  VideoRegs ega{.AH = 0x12, .BH = 0xFF, .BL = 0x10, .CL = 0x0F};
  Screen_.VideoBios(ega);
  if (AdapterState[AdEGA] == Unknown) {
    // Without an EGA BIOS the registers come back as they went in (BL = 10h).
    if (ega.BL <= 3 && ega.BH <= 1 && ega.CL < 12) {
      // An EGA on a monochrome display uses the CRT ports of an MDA, on a colour display those of
      // a CGA. Ruling that adapter out here keeps CrtAnswers from finding the EGA a second time
      // under another name.
      if (ega.BH == 1) {
        AdapterState[AdMDA] = 0;
        AdapterState[AdEGA] = 1;
        EgaSwitches = 1;
      } else {
        AdapterState[AdCGA] = 0;
        AdapterState[AdEGA] = 2;
      }
    } else {
      AdapterState[AdEGA] = 0;
    }
  }
  // AddColourSets acts on the value 3 by allowing mode 16. Switch settings 3 and 9 both give 3,
  // while a setting of 8 gives 2 on a colour EGA and leaves the 1 set above on a monochrome one.
  if (AdapterState[AdEGA] != 0) {
    if ((ega.CL & 3) == 3 || (ega.CL & 9) == 9)
      EgaSwitches = 3;
    else if (EgaSwitches != 1)
      EgaSwitches = 2;
  }

  if (AdapterState[AdMDA] == Unknown) AdapterState[AdMDA] = CrtAnswers(MonoCrtIndex) ? 1 : 0;
  if (AdapterState[AdCGA] == Unknown) AdapterState[AdCGA] = CrtAnswers(ColourCrtIndex) ? 2 : 0;

  if (AdapterState[AdVGA] != 0) {
    VideoRegs state{.AH = 0x0F};
    Screen_.VideoBios(state);
    bool mono = IsMonoMode(state.AL & 0x7F);
    // The mode just read belongs to the active display. An active VGA takes that mode's class; an
    // inactive one gets the opposite class, because the other adapter is showing the mode.
    if (AdapterState[AdVGA] == 1)
      AdapterState[AdVGA] = mono ? 1 : 2;
    else
      AdapterState[AdVGA] = mono ? 2 : 1;
  }

  // One adapter adds at most 2, a monochrome and a colour one together 1 + 2 = 3. The Hercules
  // entry stays out of the sum because at this point that card is counted as an MDA.
  TwoDisplays = AdapterState[AdMDA] + AdapterState[AdCGA] + AdapterState[AdEGA] +
                    AdapterState[AdMCGA] + AdapterState[AdVGA] >
                2;
  // Has to run while a Hercules card is still recorded as an MDA: the code below clears AdMDA for
  // it, and BuildModeSets would then give it no monochrome modes.
  BuildModeSets();

  // The Hercules card answers like an MDA, but its status bit 7 follows the vertical
  // retrace; an MDA's stays put. 32768 reads cover several frames.
  uint8_t first = Screen_.In(MonoStatus) & 0x80;
  bool toggles = false;
  for (int i = 0; i < 32768 && !toggles; ++i) toggles = (Screen_.In(MonoStatus) & 0x80) != first;
  AdapterState[AdHercules] = toggles ? 1 : 0;
  if (toggles) AdapterState[AdMDA] = 0;
}

// Adds what the adapter can show in colour. Modes and row counts are kept as separate sets, so a
// pair that does not go together, such as mode 13 with 43 rows, has to be refused by CheckMode.
void Video::AddColourSets(AdapterIndex adapter) {
  auto modes = [this](std::initializer_list<int> list) {
    for (int m : list) ColourModes.set(m);
  };
  auto rows = [this](std::initializer_list<int> list) {
    for (int r : list) ColourRows.set(r);
  };
  switch (adapter) {
    case AdVGA:
      modes({0, 1, 2, 3, 4, 5, 6, 13, 14, 16, 17, 18, 19});
      rows({25, 30, 43, 50});
      break;
    case AdMCGA:
      modes({0, 1, 2, 3, 4, 5, 6, 17, 19});
      rows({25, 30});
      break;
    case AdCGA:
      modes({0, 1, 2, 3, 4, 5, 6});
      rows({25});
      break;
    case AdEGA:
      modes({0, 1, 2, 3, 4, 5, 6, 13, 14});
      if (EgaSwitches == 3) modes({16});  // 640 x 350 colour needs the enhanced display
      rows({25, 43});
      break;
    default:
      break;
  }
}

// Same scheme for the monochrome sets, which CheckMode consults for a mode that is not in
// ColourModes.
void Video::AddMonoSets(AdapterIndex adapter) {
  auto modes = [this](std::initializer_list<int> list) {
    for (int m : list) MonoModes.set(m);
  };
  auto rows = [this](std::initializer_list<int> list) {
    for (int r : list) MonoRows.set(r);
  };
  switch (adapter) {
    case AdVGA:
      modes({7, 15});
      rows({25, 43, 50});
      break;
    case AdMDA:
      modes({7});
      rows({25});
      break;
    case AdEGA:
      modes({7, 15});
      rows({25, 43});
      break;
    default:
      break;
  }
}

void Video::BuildModeSets() {
  const auto& a = AdapterState;
  if (!TwoDisplays) {
    // A lone VGA gets both sets whatever its present class, since SetVideoMode can switch it
    // between colour and monochrome.
    if (a[AdVGA] != 0) {
      AddColourSets(AdVGA);
      AddMonoSets(AdVGA);
    }
    if (a[AdMCGA] != 0) AddColourSets(AdMCGA);
    if (a[AdCGA] == 2) AddColourSets(AdCGA);
    if (a[AdMDA] == 1) AddMonoSets(AdMDA);
    if (a[AdEGA] == 2) AddColourSets(AdEGA);
    if (a[AdEGA] == 1) AddMonoSets(AdEGA);
    return;
  }
  // Two displays: each takes the sets of its own adapter. The MDA with the CGA (the
  // classic pair, also the Hercules card with the CGA) counts as a pair as well.
  if (a[AdVGA] == 1 && a[AdCGA] == 2) {
    AddMonoSets(AdVGA);
    AddColourSets(AdCGA);
  } else if (a[AdVGA] == 2 && a[AdMDA] == 1) {
    AddColourSets(AdVGA);
    AddMonoSets(AdMDA);
  } else if (a[AdEGA] == 1 && a[AdCGA] == 2) {
    AddMonoSets(AdEGA);
    AddColourSets(AdCGA);
  } else if (a[AdEGA] == 2 && a[AdMDA] == 1) {
    AddColourSets(AdEGA);
    AddMonoSets(AdMDA);
  } else if (a[AdMDA] == 1 && a[AdCGA] == 2 && a[AdEGA] == 0 && a[AdVGA] == 0 && a[AdMCGA] == 0) {
    AddMonoSets(AdMDA);
    AddColourSets(AdCGA);
  }
}

// Takes the geometry from the VGA state table or, without one, from the current mode and, on an
// EGA, the font call. Gaps are filled with usual values, so columns and rows end up nonzero and
// the cell height lies between 1 and 32.
void Video::ReadVideoState() {
  uint8_t mode, cols, page, rows = 0;
  int height = 0;
  std::array<uint8_t, 64> table{};
  VideoRegs state{.AH = 0x1B, .AL = 0x00, .BH = 0, .BL = 0};
  Screen_.VideoBios(state, table);
  bool vga = state.AL == 0x1B;
  if (vga) {
    // Fixed offsets in the table that function 1Bh fills in; the cell height is a word, low byte
    // first.
    mode = table[0x04];
    cols = table[0x05];
    page = table[0x1D];
    rows = table[0x22];
    height = table[0x23] | table[0x24] << 8;
  } else {
    VideoRegs current{.AH = 0x0F};
    Screen_.VideoBios(current);
    mode = current.AL & 0x7F;  // bit 7 only echoes a mode set that kept the memory
    cols = current.AH;
    page = current.BH;
  }

  VideoMode = mode;
  // The same numbering as in AdapterState: 1 monochrome, 2 colour.
  DisplayClass = IsMonoMode(mode) ? 1 : 2;
  // Segment of the video memory: B000h for monochrome text, B800h for the CGA modes, A000h for the
  // graphics modes from 13 up. PageCells works from this.
  VideoBase = mode == 7 ? 0xB000 : (mode < 13 ? 0xB800 : 0xA000);

  // These adapters have a fixed character cell, so their heights replace whatever was read above.
  if (DisplayOn(AdMDA) || DisplayOn(AdHercules))
    height = 14;
  else if (DisplayOn(AdCGA))
    height = 8;

  if (!vga) {
    if (DisplayOn(AdEGA)) {
      VideoRegs font{.AH = 0x11, .AL = 0x30, .BH = 0};
      Screen_.VideoBios(font);
      rows = static_cast<uint8_t>(font.DL + 1);
      if (rows == 25)
        height = 14;
      else if (rows == 43)
        height = 8;
    } else {
      rows = 25;
    }
  }
  // Nothing said how tall a cell is (an MCGA, an EGA with an unusual font): the EGA and
  // later BIOSes keep it at 0040:0085; failing that, the usual cell of the display class.
  if (height < 1 || height > 32) {
    int kept = Screen_.BiosData(BdaCharHeight);
    height = (kept >= 1 && kept <= 32) ? kept : (DisplayClass == 1 ? 14 : 8);
  }

  ScreenCols = cols != 0 ? cols : 80;
  ScreenRows = rows != 0 ? rows : 25;
  BiosPage = page;
  MaxScanLine = static_cast<uint8_t>(height - 1);
}

// ---------------------------------------------------------------- cell output

void Video::WaitRetrace() {
  // Wait for the end of a retrace in progress, then for the start of the next one, so a
  // whole retrace is left for the write. The bounds only guard against a dead port.
  // (Interrupts would be disabled around the write on the PC; here nothing interrupts.)
  for (int i = 0; i < 0x10000 && (Screen_.In(ColourStatus) & 1); ++i) {
  }
  for (int i = 0; i < 0x10000 && !(Screen_.In(ColourStatus) & 1); ++i) {
  }
}

// Returns the character and attribute bytes from `cell`, counted from 0, on OutputPage. With
// 4096-byte pages, cell 81 of page 1 starts at byte 4096 + 162 = 4258. Where video memory ends the
// span is shorter than asked for, or empty, so callers must go by its size and not by their own
// count.
std::span<uint8_t> Video::PageCells(size_t cell, size_t count) {
  std::span<uint8_t> memory = Screen_.VideoMemory(VideoBase);
  size_t pageSize = Screen_.BiosData(BdaPageSize) | Screen_.BiosData(BdaPageSize + 1) << 8;
  size_t offset = (OutputPage != 0 ? OutputPage * pageSize : 0) + cell * 2;
  if (offset >= memory.size()) return {};
  // Rounded down to an even number of bytes so that no character is separated from its attribute.
  size_t bytes = std::min(count * 2, (memory.size() - offset) & ~size_t{1});
  return memory.subspan(offset, bytes);
}

// Writes `count` cells from a position counted from 1, runs on into the next row at the right edge
// and stops at the end of the screen. On 80 x 25, a run of 10 from column 75 of row 25 has 2000 -
// 1994 = 6 cells left and is cut to those. A start off the screen, a graphics mode or a count
// below 1 writes nothing. `source` holds two bytes per cell for Cells and one for the character
// modes; AttrOnly does not read it.
void Video::WriteRun(int col, int row, const uint8_t* source, int count, uint8_t fg, uint8_t bg,
                     uint8_t mode) {
  if (count <= 0 || col < 1 || row < 1 || col > ScreenCols || row > ScreenRows || GraphicsMode())
    return;
  if (mode > AttrOnly) mode = CharsOnly;
  if (source == nullptr && mode != AttrOnly) return;
  uint8_t attr = Attribute(fg, bg);
  size_t first = static_cast<size_t>(row - 1) * ScreenCols + (col - 1);
  size_t last = static_cast<size_t>(ScreenCols) * ScreenRows;
  std::span<uint8_t> cells = PageCells(first, std::min<size_t>(count, last - first));
  // On a CGA, memory access that competes with the display shows as snow, so each cell waits for a
  // retrace of its own.
  bool snow = DisplayOn(AdCGA);
  for (size_t i = 0; i < cells.size() / 2; ++i) {
    uint8_t* cell = &cells[i * 2];
    if (snow) WaitRetrace();
    switch (mode) {
      case CharsOnly:
        cell[0] = source[i];
        break;
      case CharsWithAttr:
        cell[0] = source[i];
        cell[1] = attr;
        break;
      case Cells:
        cell[0] = source[i * 2];
        cell[1] = source[i * 2 + 1];
        break;
      case AttrOnly:
        cell[1] = attr;
        break;
      default:
        break;
    }
  }
}

void Video::FillAttrRun(int col, int row, int count, uint8_t fg, uint8_t bg) {
  WriteRun(col, row, nullptr, count, fg, bg, AttrOnly);
}

void Video::FillRun(int col, int row, uint8_t ch, int count, uint8_t fg, uint8_t bg) {
  uint8_t chars[256];
  std::fill(std::begin(chars), std::end(chars), ch);
  WriteRun(col, row, chars, std::min(count, 256), fg, bg, CharsWithAttr);
  // WriteRun has refused a start off the screen by itself. The test is repeated because the index
  // computed below could turn such a start into a valid position further on.
  if (count <= 256 || col < 1 || row < 1 || col > ScreenCols || row > ScreenRows) return;
  // A longer run than the buffer goes out in pieces instead of being cut short.
  for (int done = 256; done < count; done += 256) {
    // Counts cells from the top left corner to find where the next piece begins: from column 1 of
    // row 1 on 80 columns, 256 cells further is column 17 of row 4.
    long index = static_cast<long>(row - 1) * ScreenCols + (col - 1) + done;
    if (index >= static_cast<long>(ScreenCols) * ScreenRows) break;
    WriteRun(static_cast<int>(index % ScreenCols) + 1, static_cast<int>(index / ScreenCols) + 1,
             chars, std::min(count - done, 256), fg, bg, CharsWithAttr);
  }
}

// Changes the caller's coordinates in place. After a true result left <= right and top <= bottom
// hold, so a width or height computed from them is at least 1. False means there are no text cells
// to work on.
bool Video::ClampRect(int& left, int& top, int& right, int& bottom) const {
  if (GraphicsMode() || ScreenCols == 0 || ScreenRows == 0) return false;
  // Left and top are also kept on the screen, so a rectangle wholly beyond it shrinks
  // to its last column or row instead of reaching past the screen's end.
  left = std::clamp(left, 1, static_cast<int>(ScreenCols));
  top = std::clamp(top, 1, static_cast<int>(ScreenRows));
  right = std::max(std::min(right, static_cast<int>(ScreenCols)), left);
  bottom = std::max(std::min(bottom, static_cast<int>(ScreenRows)), top);
  return true;
}

// Copies the rectangle into a packed buffer, row after row, which takes width x height x 2 bytes:
// 60 for 10 columns by 3 rows. The width is the one after clamping, so RestoreRect needs the same
// coordinates and screen size for the rows to line up.
void Video::SaveRect(int left, int top, int right, int bottom, uint8_t* buffer) {
  if (buffer == nullptr || !ClampRect(left, top, right, bottom)) return;
  size_t width = static_cast<size_t>(right - left + 1);
  bool snow = DisplayOn(AdCGA);
  for (int row = top; row <= bottom; ++row) {
    std::span<uint8_t> cells =
        PageCells(static_cast<size_t>(row - 1) * ScreenCols + (left - 1), width);
    uint8_t* out = buffer + static_cast<size_t>(row - top) * width * 2;
    if (!snow) {
      std::copy(cells.begin(), cells.end(), out);
      continue;
    }
    for (size_t i = 0; i < cells.size(); i += 2) {
      WaitRetrace();
      out[i] = cells[i];
      out[i + 1] = cells[i + 1];
    }
  }
}

// Steps through the buffer by the clamped width, just as SaveRect filled it. An image stored with
// another row length would shift from its second row on.
void Video::RestoreRect(int left, int top, int right, int bottom, const uint8_t* buffer) {
  if (buffer == nullptr || !ClampRect(left, top, right, bottom)) return;
  size_t width = static_cast<size_t>(right - left + 1);
  bool snow = DisplayOn(AdCGA);
  for (int row = top; row <= bottom; ++row) {
    std::span<uint8_t> cells =
        PageCells(static_cast<size_t>(row - 1) * ScreenCols + (left - 1), width);
    const uint8_t* in = buffer + static_cast<size_t>(row - top) * width * 2;
    if (!snow) {
      std::copy(in, in + cells.size(), cells.begin());
      continue;
    }
    for (size_t i = 0; i < cells.size(); i += 2) {
      WaitRetrace();
      cells[i] = in[i];
      cells[i + 1] = in[i + 1];
    }
  }
}

void Video::ScrollRect(int left, int top, int right, int bottom, int lines, uint8_t fg, uint8_t bg,
                       bool up) {
  if (ScreenCols == 0 || ScreenRows == 0) return;
  // Kept on the screen: the BIOS takes the corners as bytes and would read a row or
  // column before the first as 255.
  left = std::clamp(left, 1, static_cast<int>(ScreenCols));
  top = std::clamp(top, 1, static_cast<int>(ScreenRows));
  right = std::max(std::min(right, static_cast<int>(ScreenCols)), left);
  bottom = std::max(std::min(bottom, static_cast<int>(ScreenRows)), top);
  int height = bottom - top + 1;
  // Zero lines blanks the whole rectangle, as the BIOS call defines it. A scroll by the full
  // height or more would leave nothing of the old content, so it is turned into the same request.
  if (lines < 0 || lines >= height) lines = 0;

  if (OutputPage == BiosPage) {
    VideoRegs regs{.AH = static_cast<uint8_t>(up ? 0x06 : 0x07),
                   .AL = static_cast<uint8_t>(lines),
                   .BH = Attribute(fg, bg),
                   .CH = static_cast<uint8_t>(top - 1),
                   .CL = static_cast<uint8_t>(left - 1),
                   .DH = static_cast<uint8_t>(bottom - 1),
                   .DL = static_cast<uint8_t>(right - 1)};
    Screen_.VideoBios(regs);
    return;
  }

  // The BIOS scrolls only the page it displays; another page is scrolled by hand.
  if (GraphicsMode()) return;
  int width = right - left + 1;
  int blankFrom = top, blankTo = bottom;
  if (lines > 0) {
    // Source and target rows can overlap, so the rows that stay go through a buffer. Scrolling
    // rows 5 to 10 up by 2 saves rows 7 to 10, writes them to 5 to 8 and leaves 9 and 10 to be
    // blanked.
    std::vector<uint8_t> moved(static_cast<size_t>(width) * (height - lines) * 2);
    if (up) {
      SaveRect(left, top + lines, right, bottom, moved.data());
      RestoreRect(left, top, right, bottom - lines, moved.data());
      blankFrom = bottom - lines + 1;
    } else {
      SaveRect(left, top, right, bottom - lines, moved.data());
      RestoreRect(left, top + lines, right, bottom, moved.data());
      blankTo = top + lines - 1;
    }
  }
  for (int row = blankFrom; row <= blankTo; ++row) FillRun(left, row, ' ', width, fg, bg);
}

void Video::ClearScreen(uint8_t fg, uint8_t bg) {
  // Scrolling by 0 lines blanks everything but does not move the cursor; callers that want it
  // elsewhere set it themselves.
  ScrollRect(1, 1, ScreenCols, ScreenRows, 0, fg, bg, true);
}

void Video::DrawFrame(int left, int top, int right, int bottom, uint8_t style, uint8_t fg,
                      uint8_t bg) {
  FrameChars f = FrameFor(style);
  CursorInfo cursor = GetCursorPos();
  bool visible = CursorVisible();
  if (visible) HideCursor(true);

  // Cells between the two corners. A rectangle of two columns or fewer has none, hence the tests
  // on `run`.
  int run = right - left - 1;
  FillRun(left, top, f.TopLeft, 1, fg, bg);
  if (run > 0) FillRun(left + 1, top, f.Top, run, fg, bg);
  FillRun(right, top, f.TopRight, 1, fg, bg);
  for (int row = top + 1; row < bottom; ++row) {
    FillRun(left, row, f.Left, 1, fg, bg);
    FillRun(right, row, f.Right, 1, fg, bg);
  }
  FillRun(left, bottom, f.BottomLeft, 1, fg, bg);
  if (run > 0) FillRun(left + 1, bottom, f.Bottom, run, fg, bg);
  FillRun(right, bottom, f.BottomRight, 1, fg, bg);

  SetCursorPos(cursor.Col, cursor.Row);
  if (visible) HideCursor(false);
}

// ---------------------------------------------------------------- cursor

VideoRegs Video::CursorRegs() {
  // Function 03h returns position and shape together: row and column from 0 in DH and DL, first
  // and last scan line in CH and CL.
  VideoRegs regs{.AH = 0x03, .BH = OutputPage};
  Screen_.VideoBios(regs);
  return regs;
}

// Column and row count from 1 here but from 0 in the BIOS.
void Video::SetCursorPos(int col, int row) {
  VideoRegs regs{.AH = 0x02,
                 .BH = OutputPage,
                 .DH = static_cast<uint8_t>(row - 1),
                 .DL = static_cast<uint8_t>(col - 1)};
  Screen_.VideoBios(regs);
}

// The mask drops the hide bit from the first line, so a caller that saves the cursor has to ask
// CursorVisible as well.
CursorInfo Video::GetCursorPos() {
  VideoRegs regs = CursorRegs();
  return {.Col = static_cast<uint8_t>(regs.DL + 1),
          .Row = static_cast<uint8_t>(regs.DH + 1),
          .FirstLine = static_cast<uint8_t>(regs.CH & 0x0F),
          .LastLine = static_cast<uint8_t>(regs.CL & 0x0F)};
}

// Bit 5 of the start line hides the cursor.
bool Video::CursorVisible() { return !(CursorRegs().CH & 0x20); }

// Changes the hide bit and writes both scan lines back as read, so showing the cursor brings back
// its earlier shape: a start of 06h becomes 26h and then 06h again.
void Video::HideCursor(bool hide) {
  VideoRegs regs = CursorRegs();
  uint8_t start = hide ? (regs.CH | 0x20) : (regs.CH & ~0x20);
  VideoRegs shape{.AH = 0x01, .CH = start, .CL = regs.CL};
  Screen_.VideoBios(shape);
}

// Fits the shape into the cell: with 8 lines, 12 to 13 becomes 7 to 7, and a last line smaller
// than the first is raised to it. The present hide bit is carried over, so setting a shape does
// not make a hidden cursor appear.
void Video::SetCursorShape(uint8_t first, uint8_t last) {
  first = std::min(first, MaxScanLine);
  if (last < first)
    last = first;
  else if (last > MaxScanLine)
    last = MaxScanLine;
  VideoRegs regs = CursorRegs();
  VideoRegs shape{.AH = 0x01, .CH = static_cast<uint8_t>((regs.CH & 0x20) | first), .CL = last};
  Screen_.VideoBios(shape);
}

// With emulation on, the BIOS takes cursor shapes as if the cell had 8 lines and scales them to
// the real cell. This matters for EGA and VGA alone.
bool Video::CursorEmulationOn() {
  return (DisplayOn(AdEGA) || DisplayOn(AdVGA)) && !(Screen_.BiosData(BdaEgaInfo) & 1);
}

void Video::SetCursorType(uint8_t type) {
  bool emulation = CursorEmulationOn();
  int h = emulation ? 7 : MaxScanLine;
  auto shape = [this](int first, int last) {
    SetCursorShape(static_cast<uint8_t>(std::max(first, 0)),
                   static_cast<uint8_t>(std::max(last, 0)));
  };
  switch (type) {
    case 0:
      if (DisplayOn(AdEGA) || DisplayOn(AdVGA)) {
        if (emulation) {
          if (ScreenRows == 25)
            shape(6, 7);
          else
            shape(h - 3, h - 1);
        } else {
          shape(h - 2, h);
        }
      } else {
        shape(h - 1, h);
      }
      break;
    case 2:
      shape(0, h);
      break;
    case 6:
      HideCursor(true);
      break;
    case 7:
      HideCursor(false);
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------- mode

uint8_t Video::CheckMode(uint8_t mode, uint8_t rows) const {
  if (mode == 11 || mode == 12 || mode >= 20) return 2;
  bool suits = false;
  switch (rows) {
    case 43:
      suits = mode <= 3 || mode == 7 || mode == 15 || mode == 16;
      break;
    case 30:
      suits = mode == 17 || mode == 18;
      break;
    case 25:
      suits = mode <= 16 || mode == 19;
      break;
    case 50:
      suits = mode <= 3 || mode == 7;
      break;
    default:
      break;
  }
  if (!suits) return 5;
  if (ColourModes[mode]) return ColourRows[rows] ? 0 : 5;
  if (MonoModes[mode]) return MonoRows[rows] ? 0 : 5;
  if (mode == 7 || mode == 15) return 4;
  if (mode >= 13) return 6;
  if (mode < 8) return 3;
  return 2;
}

uint8_t Video::SetVideoMode(uint8_t mode, uint8_t rows) {
  // 255 asks for the standard text mode of the display named in the equipment bits. If those bits
  // name none, 255 stays and CheckMode refuses it with 2.
  if (mode == 255) {
    switch (Screen_.BiosData(BdaEquipment) & 0x30) {
      case 0x10:
      case 0x20:
        mode = 3;
        break;
      case 0x30:
        mode = 7;
        break;
      default:
        break;
    }
  }
  uint8_t code = CheckMode(mode, rows);
  if (code != 0) return code;

  // The display bits of the equipment byte: 10h for 40-column colour, 20h for 80-column colour,
  // 30h for monochrome.
  uint8_t bits = 0x20, displayClass = 2;
  if (mode <= 1)
    bits = 0x10;
  else if (IsMonoMode(mode)) {
    bits = 0x30;
    displayClass = 1;
  }
  // A lone VGA can change class with the mode, so its entry has to follow before ReadVideoState
  // asks which display is on.
  if (!TwoDisplays && DisplayOn(AdVGA)) AdapterState[AdVGA] = displayClass;

  bool text = mode <= 3 || mode == 7;
  if (text || rows == 43) {
    // The scan line choice takes effect with the next mode set, so it has to come before it. So do
    // the equipment bits, which the BIOS consults when it sets the mode.
    VideoRegs lines{.AH = 0x12, .AL = static_cast<uint8_t>(rows == 43 ? 1 : 2), .BL = 0x30};
    Screen_.VideoBios(lines);  // 350 scan lines for 43 rows, 400 otherwise (VGA)
  }
  Screen_.SetBiosData(BdaEquipment,
                      static_cast<uint8_t>((Screen_.BiosData(BdaEquipment) & ~0x30) | bits));
  VideoRegs set{.AH = 0x00, .AL = mode};
  Screen_.VideoBios(set);

  // Comes after the mode set, which loads the default font. The 8-line font makes the row count:
  // 350 / 8 gives 43 rows, 400 / 8 gives 50. Graphics modes need a call of their own for it.
  if (rows == 43 || rows == 50) {
    VideoRegs font = text ? VideoRegs{.AH = 0x11, .AL = 0x12, .BL = 0}
                          : VideoRegs{.AH = 0x11, .AL = 0x23, .BL = 3};
    Screen_.VideoBios(font);
    VideoRegs print{.AH = 0x12, .BL = 0x20};  // the print-screen routine that knows the rows
    Screen_.VideoBios(print);
  }

  ScreenRows = rows;
  ReadVideoState();
  // A mode set starts on page 0, so both pages are put back there and scrolling goes through the
  // BIOS again.
  OutputPage = 0;
  BiosPage = 0;
  return 0;
}

}  // namespace viradav
