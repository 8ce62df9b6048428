// Puts test data into the buffer store through its byte interface, as a load does.
#pragma once

#include <cstdint>
#include <vector>

#include "buffer/buffer_store.h"

namespace viradav::testing {

// pattern(a) at first .. last, written and flushed to the swap file. False when the
// store refused (LastIOError tells why).
template <typename F>
[[nodiscard]] bool WritePattern(BufferStore& store, int32_t first, int32_t last, F pattern) {
  std::vector<uint8_t> bytes;
  for (int64_t a = first; a <= last; ++a) {
    bytes.push_back(static_cast<uint8_t>(pattern(static_cast<int32_t>(a))));
  }
  return store.Write(first, bytes) && store.Flush();
}

}  // namespace viradav::testing
