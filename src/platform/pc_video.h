// A model of a PC's display hardware: one or two display adapters (MDA, CGA, EGA,
// Hercules, VGA, MCGA) with their monitors, their video memory, the video BIOS
// functions the program calls, the CRT controller and status ports and the BIOS data
// area. Both screen backends are built on it: the headless one for tests (any adapter
// set) and the terminal one (a VGA with a colour display), which draws `Visible()`.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/screen.h"

namespace viradav {

enum class Adapter : uint8_t { MDA, CGA, EGA, Hercules, VGA, MCGA };

struct Display {
  Adapter Card = Adapter::VGA;
  bool Colour = true;  // the monitor: colour or monochrome
};

struct VideoHardware {
  Display Active;                  // the display the PC starts on
  std::optional<Display> Second;   // a second adapter with its own monitor, if any
  uint8_t StartMode = 3;           // BIOS mode at power-on (7 on a monochrome display)
  uint8_t StartRows = 25;
  bool CursorEmulation = true;     // EGA/VGA BIOS scales 8-line cursor shapes (0040:0087 bit 0 = 0)
};

// What the active monitor shows: the cells of the displayed page and the cursor.
struct VisibleScreen {
  const uint8_t* Cells = nullptr;  // character, attribute; Cols x Rows cells row by row
  int Cols = 80;
  int Rows = 25;
  bool TextMode = true;            // false in a graphics mode: nothing to show
  int CursorCol = 0;               // 0-based
  int CursorRow = 0;
  bool CursorShown = true;         // bit 5 of the start scan line clear, and a sane shape
  uint8_t CursorStart = 13;        // scan lines of the cursor shape
  uint8_t CursorEnd = 14;
  uint8_t CharHeight = 16;         // scan lines per character cell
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
  VideoHardware Hardware_;
  std::vector<uint8_t> MonoMemory_;    // B000:0000, 32 KiB
  std::vector<uint8_t> ColourMemory_;  // B800:0000, 32 KiB
  std::array<uint8_t, 256> BiosArea_{};
  std::array<uint8_t, 32> MonoCrt_{};
  std::array<uint8_t, 32> ColourCrt_{};
  uint8_t MonoCrtIndex_ = 0;
  uint8_t ColourCrtIndex_ = 0;
  uint32_t StatusReads_ = 0;           // drives the retrace bits of 3BAh and 3DAh
};

}  // namespace viradav
