// The descriptor of the data buffer: what it holds (file name, format, address range).
// Copied as a whole between its instances (CurrentBuffer, SpareBuffer, SecondBuffer);
// which swap-file page is in memory is the buffer store's own business.
#pragma once

#include <cstdint>
#include <string>

namespace viradav {

constexpr int32_t SwapPageSize = 16384;

struct BufferDescriptor {
  std::string FileName;   // code page 437, capacity 79
  uint8_t Format = 0;     // FileFormat of that file; 0 after a reset
  int32_t Start = 0;      // lowest buffer address of the data range
  int32_t End = 0;        // highest buffer address of the data range, inclusive
  int32_t Offset = 0;     // second address; its meaning depends on the operation
  int32_t Cursor = 0;     // address being read or written
  uint8_t FillValue = 0;  // byte written by Data Fill
};

}  // namespace viradav
