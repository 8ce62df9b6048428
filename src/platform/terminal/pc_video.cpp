/*
 * Models the video side of a PC in memory: one or two display adapters, their text memory, the
 * BIOS data area, the interrupt services that change them and the CRT ports. The constructor fits
 * the units and runs SetMode on each. From then on VideoBios sends requests to SetMode, LoadFont8
 * and Scroll, which keep the active unit's fields and the BIOS data area in step. Callers may also
 * write video memory and BIOS data directly, so Visible rebuilds the screen from both on each call
 * and checks offsets before using them.
 */
#include "platform/terminal/pc_video.h"

#include <algorithm>

namespace viradav {

namespace {

// BIOS data area, offsets from 0040:0000.
constexpr uint16_t BdaEquipment = 0x10;  // word; bits 4-5 initial video mode
constexpr uint16_t BdaMode = 0x49;
constexpr uint16_t BdaCols = 0x4A;       // word
constexpr uint16_t BdaPageSize = 0x4C;   // word, bytes of one display page
constexpr uint16_t BdaPageStart = 0x4E;  // word, offset of the displayed page
constexpr uint16_t BdaCursorPos = 0x50;  // 8 pages x (column, row)
constexpr uint16_t BdaCursorEnd = 0x60;
constexpr uint16_t BdaCursorStart = 0x61;
constexpr uint16_t BdaActivePage = 0x62;
constexpr uint16_t BdaCrtPort = 0x63;     // word, 3B4h or 3D4h
constexpr uint16_t BdaRowsMinus1 = 0x84;  // EGA and later
constexpr uint16_t BdaCharHeight = 0x85;  // word, EGA and later
constexpr uint16_t BdaEgaInfo = 0x87;     // bit 0 set: no cursor emulation
constexpr uint16_t BdaEgaSwitches = 0x88;

// Bytes held for each of the two text segments. Page starts are checked against this before cells
// are addressed.
constexpr size_t MemorySize = 0x8000;

bool IsTextMode(uint8_t mode) { return mode <= 3 || mode == 7; }
bool IsMonoMode(uint8_t mode) { return mode == 7 || mode == 15; }

// The default of 80 also covers unknown modes, so callers check the mode with CanShow first where
// it comes from outside.
uint8_t ColsOf(uint8_t mode) {
  switch (mode) {
    case 0:
    case 1:
    case 4:
    case 5:
    case 0x0D:
    case 0x13:
      return 40;
    default:
      return 80;
  }
}

// The monitor family decides the CRT address and where a mode set goes.
bool MonoFamily(const Display& d) {
  switch (d.Card) {
    case Adapter::MDA:
    case Adapter::Hercules:
      return true;
    case Adapter::CGA:
    case Adapter::MCGA:
      return false;
    case Adapter::EGA:
    case Adapter::VGA:
      return !d.Colour;
  }
  return false;
}

// Unlike the member EgaClassBios, this includes the MCGA; it is used to keep two such cards from
// being fitted together.
bool EgaClass(Adapter card) {
  return card == Adapter::EGA || card == Adapter::VGA || card == Adapter::MCGA;
}

// Forces the colour flag to match cards that exist with only one kind of monitor. EGA, VGA and
// MCGA keep the flag as given, and for EGA and VGA it then decides the monitor family.
Display Normalised(Display d) {
  if (d.Card == Adapter::MDA || d.Card == Adapter::Hercules) d.Colour = false;
  if (d.Card == Adapter::CGA) d.Colour = true;
  return d;
}

// Text pages are rounded up to a multiple of 256 bytes: 80x25 needs 4000 bytes and gets 4096,
// 80x43 needs 6880 and gets 6912, 80x50 needs 8000 and gets 8192. Graphics modes have fixed sizes,
// whatever the columns and rows.
uint16_t PageSizeOf(uint8_t mode, uint8_t cols, uint8_t rows) {
  if (IsTextMode(mode)) return static_cast<uint16_t>((cols * rows * 2 + 0xFF) & ~0xFF);
  switch (mode) {
    case 0x0D:
      return 0x2000;
    case 0x0F:
    case 0x10:
      return 0x8000;
    case 0x11:
    case 0x12:
      return 0xA000;
    case 0x13:
      return 0xFA00;
    default:
      return 0x4000;
  }
}

}  // namespace

PcVideo::PcVideo(VideoHardware hardware)
    : Hardware_(hardware), MonoMemory_(MemorySize, 0), ColourMemory_(MemorySize, 0) {
  // Normalising comes before any family test, because MonoFamily and DisplayCode read the colour
  // flag.
  Hardware_.Active = Normalised(Hardware_.Active);
  // The start display is unit 0 and the optional second one unit 1; SetMode, the switch settings
  // and the target choice in VideoBios depend on this order.
  Units_.push_back(Unit{.Kind = Hardware_.Active});
  if (Hardware_.Second) {
    Display second = Normalised(*Hardware_.Second);
    // A second display is kept only if it is of the other monitor family and the two are not both
    // EGA class. A colour VGA with a Hercules fits; a colour VGA with a monochrome EGA is of two
    // families but still refused, and the second display is then dropped.
    bool fits = MonoFamily(second) != MonoFamily(Hardware_.Active) &&
                !(EgaClass(second.Card) && EgaClass(Hardware_.Active.Card));
    if (fits) {
      Hardware_.Second = second;
      Units_.push_back(Unit{.Kind = second});
    } else {
      Hardware_.Second.reset();
    }
  }

  // This has to come before the first SetMode, which reads bit 0 of the EGA information byte to
  // choose the cursor shape, and after the units are in place, because SwitchSettings looks at
  // them.
  if (EgaClassBios()) {
    // 256 KiB fitted (bits 5-6), emulation as configured.
    BiosArea_[BdaEgaInfo] = static_cast<uint8_t>(0x60 | (Hardware_.CursorEmulation ? 0 : 1));
    BiosArea_[BdaEgaSwitches] = SwitchSettings() & 0x0F;
  }

  // The second display first, so that the BIOS data area ends up describing the active one.
  if (Units_.size() == 2) SetMode(1, MonoFamily(Units_[1].Kind) ? 7 : 3, true);

  Unit& active = Units_[0];
  uint8_t mode = Hardware_.StartMode;
  // A monochrome display must start in a monochrome mode even where CanShow would allow more: a
  // monochrome VGA asked for mode 3 starts in mode 7. A mode the card cannot show falls back to 7
  // or 3 by family.
  bool startable = CanShow(active, mode) && (!MonoFamily(active.Kind) || IsMonoMode(mode));
  if (!startable) mode = MonoFamily(active.Kind) ? 7 : 3;
  // Only 43 and 50 rows count as tall, and only in a text mode. An EGA gets 43 rows but not 50;
  // other cards ignore the request and keep 25.
  bool tall = IsTextMode(mode) && (Hardware_.StartRows == 43 || Hardware_.StartRows == 50);
  if (tall && active.Kind.Card == Adapter::VGA)
    active.ScanLines = Hardware_.StartRows == 43 ? 350 : 400;
  // The scan lines must be set before this call, since SetMode derives the VGA character height
  // from them. LoadFont8 must come after it, because it works on the active unit and its mode, and
  // SetMode would put the rows back to 25.
  SetMode(0, mode, true);
  if (tall && (active.Kind.Card == Adapter::VGA ||
               (active.Kind.Card == Adapter::EGA && Hardware_.StartRows == 43)))
    LoadFont8(true, 0);

  if (IsTextMode(mode) && Hardware_.StartPage > 0) {
    // The page size is read after the font load, so it already reflects the extra rows. With 80x50
    // a page is 8192 bytes, which leaves 4 pages, and a start page of 6 becomes page 3.
    uint16_t size = Word(BdaPageSize);
    uint8_t pages = static_cast<uint8_t>(std::min<size_t>(8, MemorySize / size));
    uint8_t page = std::min<uint8_t>(Hardware_.StartPage, pages - 1);
    BiosArea_[BdaActivePage] = page;
    SetWord(BdaPageStart, static_cast<uint16_t>(page * size));
  }

  // SetMode does not touch the equipment word, so the start mode is recorded here: 30h for
  // monochrome, 10h for 40 columns, 20h for 80. With two displays, the set-mode service later
  // reads these bits to decide which one is meant.
  uint8_t bits = IsMonoMode(mode) ? 0x30 : (ColsOf(mode) == 40 ? 0x10 : 0x20);
  BiosArea_[BdaEquipment] = static_cast<uint8_t>((BiosArea_[BdaEquipment] & ~0x30) | bits);
}

bool PcVideo::HasCard(Adapter card) const {
  return std::any_of(Units_.begin(), Units_.end(),
                     [card](const Unit& u) { return u.Kind.Card == card; });
}

// True if an EGA or VGA is fitted as either unit, not just the active one. An MCGA does not count,
// so services 11h and 12h do nothing with it alone.
bool PcVideo::EgaClassBios() const { return HasCard(Adapter::EGA) || HasCard(Adapter::VGA); }

// Tells whether the unit's card has the mode. SetMode does not check this itself, so modes that
// come from a caller are tested here first.
bool PcVideo::CanShow(const Unit& unit, uint8_t mode) const {
  switch (unit.Kind.Card) {
    case Adapter::MDA:
    case Adapter::Hercules:
      return mode == 7;
    case Adapter::CGA:
      return mode <= 6;
    case Adapter::EGA:
      if (!unit.Kind.Colour) return IsMonoMode(mode);
      return mode <= 6 || mode == 0x0D || mode == 0x0E || mode == 0x10;
    case Adapter::VGA:
      return mode <= 7 || (mode >= 0x0D && mode <= 0x13);
    case Adapter::MCGA:
      return mode <= 6 || mode == 0x11 || mode == 0x13;
  }
  return false;
}

// Depends on the unit's current mode for a VGA, so the answer can change with each SetMode, which
// must therefore store the mode before asking.
bool PcVideo::MonoPorts(const Unit& unit) const {
  // A VGA moves its CRT controller to 3B4h in the monochrome modes, whatever the monitor.
  if (unit.Kind.Card == Adapter::VGA) return IsMonoMode(unit.Mode);
  return MonoFamily(unit.Kind);
}

// Returns the first match in unit order. A VGA in mode 7 beside an MDA puts both units on the
// monochrome ports, and the start display then answers. Null means nothing is at those ports.
const PcVideo::Unit* PcVideo::UnitOnPorts(bool mono) const {
  for (const Unit& u : Units_)
    if (MonoPorts(u) == mono) return &u;
  return nullptr;
}

// Gives the display combination code that services 1Ah and 1Bh report. Here the MCGA's colour flag
// does matter, although MonoFamily treats that card as colour regardless.
uint8_t PcVideo::DisplayCode(const Unit& unit) const {
  switch (unit.Kind.Card) {
    case Adapter::MDA:
    case Adapter::Hercules:
      return 1;  // a VGA BIOS cannot tell the Hercules from the MDA
    case Adapter::CGA:
      return 2;
    case Adapter::EGA:
      return unit.Kind.Colour ? 4 : 5;
    case Adapter::VGA:
      return unit.Kind.Colour ? 8 : 7;
    case Adapter::MCGA:
      return unit.Kind.Colour ? 0x0C : 0x0B;
  }
  return 0;
}

// A configured value wins. Otherwise the setting follows from the first EGA or VGA found, by its
// monitor family and by whether it is the primary unit; with neither card it is 0.
uint8_t PcVideo::SwitchSettings() const {
  if (Hardware_.EgaSwitchSettings) return *Hardware_.EgaSwitchSettings;
  for (size_t i = 0; i < Units_.size(); ++i) {
    const Unit& u = Units_[i];
    if (u.Kind.Card != Adapter::EGA && u.Kind.Card != Adapter::VGA) continue;
    bool primary = i == 0;
    if (MonoFamily(u.Kind)) return primary ? 0x0B : 0x05;
    return primary ? 0x09 : 0x03;
  }
  return 0;
}

// Words are stored low byte first, as on the PC: 1000h is the bytes 00h, 10h. There is no range
// check, so the offset must leave room for two bytes.
uint16_t PcVideo::Word(uint16_t offset) const {
  return static_cast<uint16_t>(BiosArea_[offset] | (BiosArea_[offset + 1] << 8));
}

void PcVideo::SetWord(uint16_t offset, uint16_t value) {
  BiosArea_[offset] = static_cast<uint8_t>(value);
  BiosArea_[offset + 1] = static_cast<uint8_t>(value >> 8);
}

// Memory belongs to the mode, not to the unit: modes 7 and 0Fh use the monochrome buffer and the
// rest the colour one.
std::vector<uint8_t>& PcVideo::MemoryOf(uint8_t mode) {
  return IsMonoMode(mode) ? MonoMemory_ : ColourMemory_;
}

const std::vector<uint8_t>& PcVideo::MemoryOf(uint8_t mode) const {
  return IsMonoMode(mode) ? MonoMemory_ : ColourMemory_;
}

// Makes the unit active, resets its rows and character height, and rewrites the mode, page, cursor
// and port entries of the BIOS data area. The last call thus decides which display the area
// describes. The order inside matters: rows go into the page size, the character height into the
// cursor shape.
void PcVideo::SetMode(int index, uint8_t mode, bool clear) {
  Unit& u = Units_[index];
  Active_ = index;
  u.Mode = mode;
  u.Rows = (mode == 0x11 || mode == 0x12) ? 30 : 25;
  bool text = IsTextMode(mode);
  switch (u.Kind.Card) {
    case Adapter::MDA:
    case Adapter::Hercules:
      u.CharHeight = 14;
      break;
    case Adapter::CGA:
      u.CharHeight = 8;
      break;
    case Adapter::EGA:
      u.CharHeight = (text || mode == 0x0F || mode == 0x10) ? 14 : 8;
      break;
    case Adapter::VGA:
      // 400 scan lines give a 16-line cell, 350 give 14 and 200 give 8, so each comes out at 25
      // rows.
      if (text)
        u.CharHeight = u.ScanLines == 400 ? 16 : (u.ScanLines == 350 ? 14 : 8);
      else if (mode == 0x11 || mode == 0x12)
        u.CharHeight = 16;
      else
        u.CharHeight = (mode == 0x0F || mode == 0x10) ? 14 : 8;
      break;
    case Adapter::MCGA:
      u.CharHeight = (text || mode == 0x11) ? 16 : 8;
      break;
  }
  uint8_t cols = ColsOf(mode);

  if (clear) {
    // Text memory is cleared to blanks in light grey on black, CGA graphics to zeros;
    // the A000h graphics memory is not part of this model.
    auto& memory = MemoryOf(mode);
    if (text) {
      for (size_t i = 0; i < memory.size(); i += 2) {
        memory[i] = 0x20;
        memory[i + 1] = 0x07;
      }
    } else if (mode <= 6) {
      std::fill(memory.begin(), memory.end(), 0);
    }
  }

  BiosArea_[BdaMode] = mode;
  SetWord(BdaCols, cols);
  SetWord(BdaPageSize, PageSizeOf(mode, cols, u.Rows));
  SetWord(BdaPageStart, 0);
  // Two bytes for each of the 8 pages: every page's cursor goes back to the top left corner.
  std::fill(BiosArea_.begin() + BdaCursorPos, BiosArea_.begin() + BdaCursorPos + 16, 0);
  BiosArea_[BdaActivePage] = 0;
  SetWord(BdaCrtPort, MonoPorts(u) ? 0x3B4 : 0x3D4);

  uint8_t start = 6, end = 7;
  switch (u.Kind.Card) {
    case Adapter::MDA:
    case Adapter::Hercules:
      start = 11;
      end = 12;
      break;
    case Adapter::CGA:
      break;
    case Adapter::EGA:
    case Adapter::VGA:
      // With emulation the BIOS keeps the 8-line shape and scales it on the way out.
      if (BiosArea_[BdaEgaInfo] & 1) {
        start = static_cast<uint8_t>(u.CharHeight - 3);
        end = static_cast<uint8_t>(u.CharHeight - 2);
      }
      break;
    case Adapter::MCGA:
      start = 13;
      end = 14;
      break;
  }
  BiosArea_[BdaCursorStart] = start;
  BiosArea_[BdaCursorEnd] = end;

  // The test asks for any fitted card, so an MDA beside a VGA also gets its rows and height
  // recorded here. With none of these cards the entries are left alone.
  if (EgaClassBios() || HasCard(Adapter::MCGA)) {
    BiosArea_[BdaRowsMinus1] = static_cast<uint8_t>(u.Rows - 1);
    SetWord(BdaCharHeight, u.CharHeight);
  }
}

// Switches the active unit to 8-line characters and recomputes rows and page size, leaving the
// screen contents and the cursor entries as they are. It does nothing on cards other than EGA and
// VGA, or when textMode does not match the kind of mode now set.
void PcVideo::LoadFont8(bool textMode, uint8_t rowsCode) {
  Unit& u = Units_[Active_];
  if (u.Kind.Card != Adapter::EGA && u.Kind.Card != Adapter::VGA) return;
  if (textMode) {
    if (!IsTextMode(u.Mode)) return;
    // The 8-line font fills the scan lines of the text mode: 350 give 43 rows, 400 give 50.
    uint16_t lines = u.Kind.Card == Adapter::VGA ? u.ScanLines : 350;
    u.Rows = static_cast<uint8_t>(lines / 8);
  } else {
    if (IsTextMode(u.Mode)) return;
    // In graphics modes the caller names the row count by code; a code other than 1 to 3 keeps the
    // present rows.
    switch (rowsCode) {
      case 1:
        u.Rows = 14;
        break;
      case 2:
        u.Rows = 25;
        break;
      case 3:
        u.Rows = 43;
        break;
      default:
        break;
    }
  }
  u.CharHeight = 8;
  BiosArea_[BdaRowsMinus1] = static_cast<uint8_t>(u.Rows - 1);
  SetWord(BdaCharHeight, 8);
  // The page size must follow the rows, since page selection multiplies by it: going from 25 to 50
  // rows in 80 columns raises it from 4096 to 8192.
  SetWord(BdaPageSize, PageSizeOf(u.Mode, BiosArea_[BdaCols], u.Rows));
}

// Moves a window of the displayed page by AL rows and fills the freed rows with blanks in
// attribute BH. CH, CL are the top left corner and DH, DL the bottom right, both inclusive. Only
// text modes are handled.
void PcVideo::Scroll(const VideoRegs& regs, bool up) {
  const Unit& u = Units_[Active_];
  if (!IsTextMode(u.Mode)) return;
  int cols = BiosArea_[BdaCols];
  int top = regs.CH, left = regs.CL;
  // The lower right corner is cut to the screen; a window that is then empty or turned round is
  // ignored.
  int bottom = std::min<int>(regs.DH, u.Rows - 1);
  int right = std::min<int>(regs.DL, cols - 1);
  if (top > bottom || left > right) return;
  size_t base = Word(BdaPageStart);
  // The page start can have been set through SetBiosData, so the whole page is checked against the
  // buffer before a cell is touched.
  if (base + static_cast<size_t>(cols) * u.Rows * 2 > MemorySize) return;
  int height = bottom - top + 1;
  int lines = regs.AL;
  // Zero lines means clear the window. A count of the full height or more comes to the same, as
  // both copy loops then have no row to move.
  if (lines == 0 || lines >= height) lines = height;
  auto& memory = MemoryOf(u.Mode);
  auto cell = [&](int row, int col) { return base + (static_cast<size_t>(row) * cols + col) * 2; };
  size_t width = static_cast<size_t>(right - left + 1) * 2;
  // Rows are copied in the direction that reads each source before it is overwritten: from the top
  // when scrolling up, from the bottom when scrolling down. For rows 0 to 24 and one line up, rows
  // 1 to 24 move to 0 to 23 and row 24 is blanked.
  if (up) {
    for (int row = top; row + lines <= bottom; ++row)
      std::copy_n(memory.begin() + cell(row + lines, left), width,
                  memory.begin() + cell(row, left));
  } else {
    for (int row = bottom; row - lines >= top; --row)
      std::copy_n(memory.begin() + cell(row - lines, left), width,
                  memory.begin() + cell(row, left));
  }
  int blankFrom = up ? bottom - lines + 1 : top;
  for (int row = blankFrom; row < blankFrom + lines; ++row) {
    for (int col = left; col <= right; ++col) {
      memory[cell(row, col)] = 0x20;
      memory[cell(row, col) + 1] = regs.BH;
    }
  }
}

// Carries out one video service, chosen by AH, with results returned in the same registers.
// Services and subfunctions that the fitted cards lack leave the registers unchanged, which is how
// a program detects the adapter. The table is written only by service 1Bh.
void PcVideo::VideoBios(VideoRegs& regs, std::span<uint8_t> table) {
  Unit& u = Units_[Active_];
  switch (regs.AH) {
    case 0x00: {  // set mode; bit 7 of AL keeps the memory on EGA and later
      // Without an EGA, VGA or MCGA, bit 7 is still masked off the mode, but the memory is cleared
      // all the same.
      bool keep = (regs.AL & 0x80) && (EgaClassBios() || HasCard(Adapter::MCGA));
      uint8_t mode = regs.AL & 0x7F;
      bool mono = (BiosArea_[BdaEquipment] & 0x30) == 0x30;
      int target = Active_;
      // With two displays the equipment bits choose the target: 30h means the monochrome one. A
      // program switches displays by changing those bits and then setting a mode; a mode the
      // chosen display lacks is ignored.
      if (Units_.size() == 2) target = MonoFamily(Units_[0].Kind) == mono ? 0 : 1;
      if (CanShow(Units_[target], mode)) SetMode(target, mode, !keep);
      break;
    }
    case 0x01:
      // The shape is stored as given; emulation, clipping and the hidden bit are worked out in
      // Visible.
      BiosArea_[BdaCursorStart] = regs.CH;
      BiosArea_[BdaCursorEnd] = regs.CL;
      break;
    case 0x02:
      // Only 8 pages have a cursor entry, so a higher page number would write past the table into
      // the cursor shape.
      if (regs.BH < 8) {
        BiosArea_[BdaCursorPos + regs.BH * 2] = regs.DL;
        BiosArea_[BdaCursorPos + regs.BH * 2 + 1] = regs.DH;
      }
      break;
    case 0x03:
      if (regs.BH < 8) {
        regs.DL = BiosArea_[BdaCursorPos + regs.BH * 2];
        regs.DH = BiosArea_[BdaCursorPos + regs.BH * 2 + 1];
      }
      // The shape is shared by all pages and is returned even when the page number is out of
      // range.
      regs.CH = BiosArea_[BdaCursorStart];
      regs.CL = BiosArea_[BdaCursorEnd];
      break;
    case 0x05: {  // select the displayed page
      uint16_t size = Word(BdaPageSize);
      // The page must lie wholly inside the text buffer: at 8192 bytes a page, page 3 ends exactly
      // at 8000h and page 4 is refused.
      if (IsTextMode(u.Mode) && regs.AL < 8 && size > 0 &&
          static_cast<size_t>(regs.AL + 1) * size <= MemorySize) {
        BiosArea_[BdaActivePage] = regs.AL;
        SetWord(BdaPageStart, static_cast<uint16_t>(regs.AL * size));
      }
      break;
    }
    case 0x06:
      Scroll(regs, true);
      break;
    case 0x07:
      Scroll(regs, false);
      break;
    case 0x0F:
      regs.AL = BiosArea_[BdaMode];
      regs.AH = BiosArea_[BdaCols];
      regs.BH = BiosArea_[BdaActivePage];
      break;
    case 0x11:
      if (!EgaClassBios()) break;
      if (regs.AL == 0x12) {
        LoadFont8(true, 0);
      } else if (regs.AL == 0x23) {
        LoadFont8(false, regs.BL);
      } else if (regs.AL == 0x30) {
        regs.CL = BiosArea_[BdaCharHeight];
        regs.CH = BiosArea_[BdaCharHeight + 1];
        regs.DL = BiosArea_[BdaRowsMinus1];
      }
      break;
    case 0x12:
      if (!EgaClassBios()) break;
      if (regs.BL == 0x10) {
        const Unit* ega = nullptr;
        for (const Unit& unit : Units_)
          if (unit.Kind.Card == Adapter::EGA || unit.Kind.Card == Adapter::VGA) ega = &unit;
        if (ega == nullptr) break;  // an EGA-class BIOS always has one; never dereference none
        regs.BH = MonoPorts(*ega) ? 1 : 0;
        regs.BL = 3;  // 256 KiB
        regs.CH = 0;  // feature connector bits
        regs.CL = SwitchSettings();
      } else if (regs.BL == 0x20) {
        if (HasCard(Adapter::VGA)) regs.AL = 0x12;  // alternate print screen: nothing to model
      } else if (regs.BL == 0x30 && HasCard(Adapter::VGA) && regs.AL <= 2) {
        // Only the scan line choice is stored. Rows and character height stay as they are until a
        // later mode set or text font load uses it.
        for (Unit& unit : Units_)
          if (unit.Kind.Card == Adapter::VGA)
            unit.ScanLines = regs.AL == 0 ? 200 : (regs.AL == 1 ? 350 : 400);
        regs.AL = 0x12;
      }
      break;
    case 0x1A:
      // AL changes to 1Ah only when a VGA or MCGA is fitted, which tells the caller that the codes
      // in BL (active display) and BH (the other, or 0) are valid.
      if (regs.AL == 0x00 && (HasCard(Adapter::VGA) || HasCard(Adapter::MCGA))) {
        regs.AL = 0x1A;
        regs.BL = DisplayCode(u);
        regs.BH = Units_.size() == 2 ? DisplayCode(Units_[1 - Active_]) : 0;
      }
      break;
    case 0x1B:
      if (regs.AL == 0x00 && HasCard(Adapter::VGA)) {
        uint8_t state[64] = {};
        state[0x04] = BiosArea_[BdaMode];
        state[0x05] = BiosArea_[BdaCols];
        state[0x07] = BiosArea_[BdaPageSize];
        state[0x08] = BiosArea_[BdaPageSize + 1];
        state[0x09] = BiosArea_[BdaPageStart];
        state[0x0A] = BiosArea_[BdaPageStart + 1];
        std::copy_n(BiosArea_.begin() + BdaCursorPos, 16, state + 0x0B);
        state[0x1B] = BiosArea_[BdaCursorEnd];
        state[0x1C] = BiosArea_[BdaCursorStart];
        state[0x1D] = BiosArea_[BdaActivePage];
        state[0x1E] = BiosArea_[BdaCrtPort];
        state[0x1F] = BiosArea_[BdaCrtPort + 1];
        state[0x22] = u.Rows;
        state[0x23] = u.CharHeight;
        state[0x25] = DisplayCode(u);
        state[0x26] = Units_.size() == 2 ? DisplayCode(Units_[1 - Active_]) : 0;
        state[0x29] = IsTextMode(u.Mode) ? 8 : 1;  // pages
        state[0x2A] = u.ScanLines == 200 ? 0 : (u.ScanLines == 350 ? 1 : 2);
        // A table shorter than 64 bytes receives only as much of the state as it can hold.
        std::copy_n(state, std::min<size_t>(table.size(), sizeof state), table.begin());
        regs.AL = 0x1B;
      }
      break;
    default:
      break;
  }
}

// The span refers to the live buffer, so writes through it show up in the next Visible. Both
// segments are there whatever cards are fitted; other segments give an empty span.
std::span<uint8_t> PcVideo::VideoMemory(uint16_t segment) {
  if (segment == 0xB000) return MonoMemory_;
  if (segment == 0xB800) return ColourMemory_;
  return {};
}

// Ports without a unit behind them read FFh. The presence test follows the current mode, so a lone
// VGA answers at 3B4h in mode 7 and at 3D4h in mode 3.
uint8_t PcVideo::In(uint16_t port) {
  switch (port) {
    case 0x3B4:
      return UnitOnPorts(true) ? MonoCrtIndex_ : 0xFF;
    case 0x3B5:
      // The index is kept as written and masked only here, so that it stays within 32 registers.
      return UnitOnPorts(true) ? MonoCrt_[MonoCrtIndex_ & 0x1F] : 0xFF;
    case 0x3D4:
      return UnitOnPorts(false) ? ColourCrtIndex_ : 0xFF;
    case 0x3D5:
      return UnitOnPorts(false) ? ColourCrt_[ColourCrtIndex_ & 0x1F] : 0xFF;
    case 0x3BA: {
      const Unit* u = UnitOnPorts(true);
      if (!u) return 0xFF;
      ++StatusReads_;
      // Bit 0 is the horizontal retrace, toggling on every read; the vertical retrace
      // comes every 64 reads. Only the Hercules card shows it in bit 7 (which is how the
      // card is told from an MDA); the others in bit 3, or not at all.
      uint8_t horizontal = StatusReads_ & 1;
      // Bit 6 of the counter is 0 for 64 reads and 1 for the next 64. The counter is shared with
      // port 3DAh, so reads there move this one on too.
      uint8_t vertical = (StatusReads_ >> 6) & 1;
      switch (u->Kind.Card) {
        case Adapter::Hercules:
          return static_cast<uint8_t>(0x70 | (vertical << 7) | horizontal);
        case Adapter::MDA:
          return static_cast<uint8_t>(0xF0 | horizontal);
        default:
          return static_cast<uint8_t>((vertical << 3) | horizontal);
      }
    }
    case 0x3DA: {
      if (!UnitOnPorts(false)) return 0xFF;
      ++StatusReads_;
      uint8_t horizontal = StatusReads_ & 1;
      uint8_t vertical = (StatusReads_ >> 6) & 1;
      return static_cast<uint8_t>((vertical << 3) | horizontal);
    }
    default:
      return 0xFF;
  }
}

// CRT registers are stored so that they read back. Visible takes page start and cursor from the
// BIOS data area, so values written here do not move either.
void PcVideo::Out(uint16_t port, uint8_t value) {
  switch (port) {
    case 0x3B4:
      if (UnitOnPorts(true)) MonoCrtIndex_ = value;
      break;
    case 0x3B5:
      if (UnitOnPorts(true)) MonoCrt_[MonoCrtIndex_ & 0x1F] = value;
      break;
    case 0x3D4:
      if (UnitOnPorts(false)) ColourCrtIndex_ = value;
      break;
    case 0x3D5:
      if (UnitOnPorts(false)) ColourCrt_[ColourCrtIndex_ & 0x1F] = value;
      break;
    default:
      break;
  }
}

// Offsets beyond the modelled area read as 0, and SetBiosData ignores writes to them.
uint8_t PcVideo::BiosData(uint16_t offset) {
  return offset < BiosArea_.size() ? BiosArea_[offset] : 0;
}

// Changes the raw byte only. A new column count, page start or cursor takes effect in Visible, but
// writing the mode byte does not change the unit's mode, rows or memory.
void PcVideo::SetBiosData(uint16_t offset, uint8_t value) {
  if (offset < BiosArea_.size()) BiosArea_[offset] = value;
}

// Describes the active display as it stands now. Cells points into the emulator's own buffer
// rather than to a copy, so it must not outlive this object, and later writes show through it.
VisibleScreen PcVideo::Visible() const {
  const Unit& u = Units_[Active_];
  VisibleScreen v;
  v.Cols = BiosArea_[BdaCols];
  v.Rows = u.Rows;
  v.TextMode = IsTextMode(u.Mode);
  v.CharHeight = u.CharHeight;
  size_t start = Word(BdaPageStart);
  // A page start that would run past the buffer is replaced by 0, so that all the cells of the
  // screen can be read.
  if (start + static_cast<size_t>(v.Cols) * v.Rows * 2 > MemorySize) start = 0;
  v.Cells = MemoryOf(u.Mode).data() + start;
  // The mask keeps the page within the 8 cursor entries, as the byte can be set to any value.
  uint8_t page = BiosArea_[BdaActivePage] & 7;
  v.CursorCol = BiosArea_[BdaCursorPos + page * 2];
  v.CursorRow = BiosArea_[BdaCursorPos + page * 2 + 1];

  // The low five bits hold the line; bit 5 of the start hides the cursor.
  uint8_t rawStart = BiosArea_[BdaCursorStart];
  int first = rawStart & 0x1F;
  int last = BiosArea_[BdaCursorEnd] & 0x1F;
  int height = u.CharHeight;
  bool emulate =
      (u.Kind.Card == Adapter::EGA || u.Kind.Card == Adapter::VGA) && !(BiosArea_[BdaEgaInfo] & 1);
  // In a 16-line cell the shape 6 to 7 becomes 6*16/8 = 12 to 8*16/8-1 = 15; in a 14-line cell, 10
  // to 13. Lines of 8 or more are taken as real scan lines and left unscaled.
  if (emulate && height > 8 && first < 8 && last < 8) {
    // A shape given for an 8-line cell is stretched over the real cell height.
    first = first * height / 8;
    last = (last + 1) * height / 8 - 1;
  }
  // The end is cut to the cell but the start is not, so a shape that lies wholly below the cell
  // ends up with first above last and counts as hidden.
  last = std::min(last, height - 1);
  v.CursorShown =
      !(rawStart & 0x20) && first <= last && v.CursorCol < v.Cols && v.CursorRow < v.Rows;
  v.CursorStart = static_cast<uint8_t>(first);
  v.CursorEnd = static_cast<uint8_t>(std::max(last, 0));
  return v;
}

}  // namespace viradav
