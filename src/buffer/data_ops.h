// Data / Fill, Data / Move and Data / Compare: set a range of the buffer to one byte,
// copy a range to another address, count the bytes in which a range differs from the
// range at another address. Each command asks for its addresses in a range dialog
// (" Bereich füllen " on CurrentBuffer, " Data-Aktion " on SecondBuffer), then has the
// buffer store do the work (BufferStore::Fill, Move, Compare).
//
// Owns nothing between calls. FillBytes, MoveBytes and CompareBytes are the store's
// walks with error 3 shown on failure, and can be used without the dialogs. A page that cannot be
// read or written stops a command where it is with error 3: pages written before keep their bytes,
// the range is not widened, and the resident page still matches the swap file. A move copies as if
// through a buffer of its own, whichever way source and target overlap. Addresses are 0 ..
// MaxBufferAddress; nothing is written past 16 MB.
#pragma once

#include <cstdint>

namespace viradav {

class BufferStore;
class Messages;
class RangeDialogs;
struct RunValues;

class DataOps {
 public:
  DataOps(BufferStore& store, RangeDialogs& ranges, Messages& messages, RunValues& run)
      : Store_(store), Ranges_(ranges), Messages_(messages), Run_(run) {}

  // The commands. Fill and move set BufferModified and widen the buffer's range to take
  // in what they wrote; compare changes no byte and no flag and shows error 30 with the
  // count or notice 1 "Compare OK". Esc in the dialog: nothing happens.
  void DataFill();
  void DataMove();
  void DataCompare();

  // Stores value at first .. last. True when every page was written. False after
  // error 3 (a range outside 0 .. MaxBufferAddress writes nothing).
  bool FillBytes(int32_t first, int32_t last, uint8_t value);
  // Copies first .. last to target upward; overlapping ranges copy as memmove does.
  // False after error 3; a target range running past MaxBufferAddress is refused before
  // anything is written.
  bool MoveBytes(int32_t first, int32_t last, int32_t target);
  // Counts the addresses a in first .. last whose byte differs from the byte at
  // target + (a - first). False after error 3 (a page of either side not in the swap
  // file), differing then holds the count so far.
  bool CompareBytes(int32_t first, int32_t last, int32_t target, uint32_t& differing);

  // Whether the last FillBytes or MoveBytes wrote at least one page: a walk that failed
  // half-way has still changed the buffer.
  bool StoredAny() const;

 private:
  // With data in the buffer, its first byte must be readable; false after error 3.
  bool PrepareBuffer();
  void ReportPageError();

  BufferStore& Store_;
  RangeDialogs& Ranges_;
  Messages& Messages_;
  RunValues& Run_;
};

}  // namespace viradav
