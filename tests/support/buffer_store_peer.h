// The buffer store's own unit test reaches the page window through this peer: the
// page buffers and the page operations that every other caller leaves to the store.
#pragma once

#include <array>
#include <cstdint>

#include "buffer/buffer_store.h"

namespace viradav {

struct BufferStoreTestPeer {
  static std::array<uint8_t, SwapPageSize>& PageBuffer(BufferStore& s) { return s.PageBuffer; }
  static std::array<uint8_t, SwapPageSize>& SecondPageBuffer(BufferStore& s) {
    return s.SecondPageBuffer;
  }
  static std::array<uint8_t, LineBufferSize>& LineBuffer(BufferStore& s) { return s.LineBuffer; }
  static bool EnsureReadPage(BufferStore& s) { return s.EnsureReadPage(); }
  static bool EnsureWritePage(BufferStore& s) { return s.EnsureWritePage(); }
  static bool WritePage(BufferStore& s) { return s.WritePage(); }
  static bool LoadSecondPage(BufferStore& s) { return s.LoadSecondPage(); }
  static void StoreBytes(BufferStore& s, int32_t address, uint16_t lastIndex) {
    s.StoreBytes(address, lastIndex);
  }
};

}  // namespace viradav
