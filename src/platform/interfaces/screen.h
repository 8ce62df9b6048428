// The PC's display hardware as the video module sees it: text video memory, the
// video BIOS (interrupt 10h), the display adapters' CRT and status ports and the
// BIOS data area at segment 0040h. Backends model a PC (PcVideo); the terminal
// backend shows what that PC would show on its monitor.
#pragma once

#include <cstdint>
#include <span>

namespace viradav {

// The byte registers of an interrupt 10h call, in and out.
struct VideoRegs {
  uint8_t AH = 0, AL = 0, BH = 0, BL = 0, CH = 0, CL = 0, DH = 0, DL = 0;
};

class Screen {
 public:
  virtual ~Screen() = default;
  // Interrupt 10h. `table` stands for the buffer at ES:DI that AX = 1B00h fills (64 bytes).
  // Functions the adapter does not have leave the registers as they were, like a BIOS.
  virtual void VideoBios(VideoRegs& regs, std::span<uint8_t> table = {}) = 0;
  // The 32 KiB of video memory at a segment (0xB000 or 0xB800); empty for any other.
  virtual std::span<uint8_t> VideoMemory(uint16_t segment) = 0;
  // The adapters' ports: 3B4h/3B5h and 3D4h/3D5h (CRT index and data), 3BAh and 3DAh (status).
  virtual uint8_t In(uint16_t port) = 0;
  virtual void Out(uint16_t port, uint8_t value) = 0;
  // The BIOS data area, offsets from 0040:0000.
  virtual uint8_t BiosData(uint16_t offset) = 0;
  virtual void SetBiosData(uint16_t offset, uint8_t value) = 0;
  // Makes what was written so far visible now. A terminal draws the changed cells;
  // a headless screen has nothing to do. Backends also present before waiting for a key.
  virtual void Present() {}
};

}  // namespace viradav
