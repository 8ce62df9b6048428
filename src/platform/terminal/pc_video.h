// A model of a PC's display hardware: one or two display adapters (MDA, CGA, EGA,
// Hercules, VGA, MCGA) with their monitors, their video memory, the video BIOS
// functions the program calls, the CRT controller and status ports and the BIOS data
// area. Both screen backends are built on it: the headless one for tests (any adapter
// set) and the terminal one (a VGA with a colour display), which draws `Visible()`.
//
// The video BIOS is the one the adapters bring: a VGA or EGA card's (font, EGA
// information, scan lines; the VGA also display combination and functionality state),
// the PS/2 BIOS of the MCGA (display combination), otherwise the system BIOS of the
// MDA/CGA era (modes, cursor, scrolling). A mode set goes to the display that the
// equipment word's bits 4-5 name (30h the monochrome one), as on a real two-display PC.
// Owns the video memory and the BIOS data area. Never throws.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/interfaces/screen.h"

namespace viradav {

enum class Adapter : uint8_t { MDA, CGA, EGA, Hercules, VGA, MCGA };

struct Display {
  Adapter Card = Adapter::VGA;
  bool Colour = true;  // the monitor: colour or monochrome (MDA and Hercules: always monochrome,
                       // CGA: always colour)
};

struct VideoHardware {
  Display Active;  // the display the PC starts on
  // A second adapter with its own monitor, if any. It must sit at the other CRT address
  // (one monochrome display, one colour display), and at most one of the two may be an
  // EGA, VGA or MCGA; a second display that clashes with the first is not fitted.
  std::optional<Display> Second;
  // BIOS mode at power-on. A monochrome display starts only in 7 or 15 and a colour one
  // only in a mode its adapter has; otherwise the display starts in its usual mode
  // (7 monochrome, 3 colour). The second display always starts in its usual mode.
  uint8_t StartMode = 3;
  uint8_t StartRows = 25;       // 43 or 50 load the 8-line font where the adapter can
  uint8_t StartPage = 0;        // displayed page at power-on (text modes)
  bool CursorEmulation = true;  // EGA/VGA BIOS scales 8-line cursor shapes (0040:0087 bit 0 = 0)
  // The EGA's (or VGA's) configuration switches as AH = 12h, BL = 10h reports them in CL.
  // Without a value: the usual setting for the displays fitted (9 enhanced colour display
  // primary, 3 with the MDA primary, 0Bh monochrome primary, 5 with the CGA primary).
  std::optional<uint8_t> EgaSwitchSettings;
};

// What the active monitor shows: the cells of the displayed page and the cursor.
struct VisibleScreen {
  const uint8_t* Cells = nullptr;  // character, attribute; Cols x Rows cells row by row
  int Cols = 80;
  int Rows = 25;
  bool TextMode = true;  // false in a graphics mode: nothing to show
  int CursorCol = 0;     // 0-based
  int CursorRow = 0;
  bool CursorShown = true;   // bit 5 of the start scan line clear, and a sane shape
  uint8_t CursorStart = 13;  // scan lines of the cursor shape (after EGA/VGA emulation)
  uint8_t CursorEnd = 14;
  uint8_t CharHeight = 16;  // scan lines per character cell
};

class PcVideo : public Screen {
 public:
  explicit PcVideo(VideoHardware hardware = {});

  void VideoBios(VideoRegs& regs, std::span<uint8_t> table = {}) override;
  std::span<uint8_t> VideoMemory(uint16_t segment) override;
  uint8_t In(uint16_t port) override;
  void Out(uint16_t port, uint8_t value) override;
  uint8_t BiosData(uint16_t offset) override;
  void SetBiosData(uint16_t offset, uint8_t value) override;

  VisibleScreen Visible() const;
  const VideoHardware& Hardware() const { return Hardware_; }

 private:
  // One adapter with its monitor and the state the BIOS keeps for it.
  struct Unit {
    Display Kind;
    uint8_t Mode = 3;
    uint8_t Rows = 25;
    uint8_t CharHeight = 16;
    uint16_t ScanLines = 400;  // VGA: vertical resolution of the next text mode set
  };

  bool HasCard(Adapter card) const;
  bool EgaClassBios() const;  // an EGA or VGA card brings its BIOS
  bool CanShow(const Unit& unit, uint8_t mode) const;
  bool MonoPorts(const Unit& unit) const;  // the unit's CRT controller sits at 3B4h
  const Unit* UnitOnPorts(bool mono) const;
  uint8_t DisplayCode(const Unit& unit) const;
  uint8_t SwitchSettings() const;
  void SetMode(int unit, uint8_t mode, bool clear);
  void LoadFont8(bool textMode, uint8_t rowsCode);
  void Scroll(const VideoRegs& regs, bool up);
  uint16_t Word(uint16_t offset) const;
  void SetWord(uint16_t offset, uint16_t value);
  std::vector<uint8_t>& MemoryOf(uint8_t mode);
  const std::vector<uint8_t>& MemoryOf(uint8_t mode) const;

  VideoHardware Hardware_;
  std::vector<uint8_t> MonoMemory_;    // B000:0000, 32 KiB
  std::vector<uint8_t> ColourMemory_;  // B800:0000, 32 KiB
  std::array<uint8_t, 256> BiosArea_{};
  std::array<uint8_t, 32> MonoCrt_{};
  std::array<uint8_t, 32> ColourCrt_{};
  uint8_t MonoCrtIndex_ = 0;
  uint8_t ColourCrtIndex_ = 0;
  uint32_t StatusReads_ = 0;  // drives the retrace bits of 3BAh and 3DAh
  std::vector<Unit> Units_;   // one or two; Units_[Active_] is on the monitor shown
  int Active_ = 0;
};

}  // namespace viradav
