// The shared values of one run of the program, handed to every module that reads or
// sets them. One instance per program; tests build a fresh one.
#pragma once

#include <cstdint>
#include <string>

namespace viradav {

struct RunValues {
  bool BufferModified = false;  // the buffer differs from any file
  bool BufferLoaded = false;    // the buffer holds data from a file or a device read
  bool ModifyAllowed = true;    // the Data Modify option; false locks Edit, Fill and Move
  uint8_t FillByte = 0xFF;      // value of buffer bytes never written
  uint8_t DataWidth = 1;        // 1 BYTE, 2 WORD odd, 3 WORD even
  uint8_t MemoryKind = 0;       // the target; 0 means none chosen
  uint8_t DeviceIndex = 0;
  uint8_t VppIndex = 0;
  uint8_t ModeIndex = 0;
  uint16_t IoBase = 0x300;  // I/O base address of the interface card
  std::string DefaultFileName = "*.COM";
  bool AbortFlag = false;    // the user abandoned something, or an error box was shown
  uint16_t LastIOError = 0;  // 0, a DOS error code, 100 short read, 101 short write
};

}  // namespace viradav
