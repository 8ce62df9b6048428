// The buffer store's own unit test reaches the page window through this peer: the
// page buffers and the page operations that every other caller leaves to the store.
#pragma once

#include <array>
#include <cstdint>

#include "buffer/buffer_store.h"

namespace viradav {

struct BufferStoreTestPeer {
  // Which page a page buffer holds: its number and first address, and for the resident
  // page also how many pages the buffer spans in the swap file.
  struct Pages {
    int32_t PageNo = 0;
    int32_t PageBase = 0;
    int32_t PageCount = 0;
  };
  static Pages Resident(const BufferStore& s) {
    return {s.Resident_, s.Resident_ * SwapPageSize, s.Extent_};
  }
  static Pages Second(const BufferStore& s) { return {s.SecondPageNo_, s.SecondPageBase_, 0}; }
  static std::array<uint8_t, SwapPageSize>& PageBuffer(BufferStore& s) { return s.PageBuffer; }
  static std::array<uint8_t, SwapPageSize>& SecondPageBuffer(BufferStore& s) {
    return s.SecondPageBuffer;
  }
  static bool EnsureReadPage(BufferStore& s) { return s.EnsureReadPage(); }
  static bool EnsureWritePage(BufferStore& s) { return s.EnsureWritePage(); }
  static bool WritePage(BufferStore& s) { return s.WritePage(); }
  static bool LoadSecondPage(BufferStore& s) { return s.LoadSecondPage(); }
};

}  // namespace viradav
