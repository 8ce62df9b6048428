// Data / Fill, Data / Move and Data / Compare: set a range of the buffer to one byte,
// copy a range to another address, count the bytes in which a range differs from the
// range at another address. The commands ask for their addresses through the Operator
// (the FillRange question on the buffer's range, DataRange on the move and compare
// range kept in SecondBuffer), then run the operation on those values; Fill, Move and
// Compare are the operations alone, for a face that has its values already. The buffer
// store does the work (BufferStore::Fill, Move, Compare).
//
// Owns nothing between calls. A page that cannot be read or written stops an operation
// where it is with error 3: pages written before keep their bytes, the range is not
// widened, and the page in memory still matches the swap file. A move copies as if
// through a buffer of its own, whichever way source and target overlap. Addresses are
// 0 .. MaxBufferAddress; nothing is written past 16 MB. Speaks to the person only
// through the Operator.
#pragma once

#include <cstdint>

namespace viradav {

class BufferStore;
class Operator;
struct RunValues;

class DataOps {
 public:
  DataOps(BufferStore& store, Operator& person, RunValues& run)
      : Store_(store), Person_(person), Run_(run) {}

  // The commands. Each asks its range (declined: nothing happens), then runs the
  // operation below on the answer.
  void DataFill();
  void DataMove();
  void DataCompare();

  // The operations on given values, with the buffer ready for them (PrepareBuffer).
  // Fill and Move widen the buffer's range to take in what they wrote and redraw the
  // status lines; BufferModified is set when any page was written, also by one that
  // failed half-way. False after error 3.
  bool Fill(int32_t first, int32_t last, uint8_t value);
  bool Move(int32_t first, int32_t last, int32_t target);
  // Changes no byte and no flag; error 30 with the count of differing bytes, or
  // notice 1 "Compare OK". False after error 3 (no result shown).
  bool Compare(int32_t first, int32_t last, int32_t target, uint32_t& differing);
  // With data in the buffer, its first byte must be readable: false after error 3.
  bool PrepareBuffer();

  // The store's walks with error 3 shown on failure, nothing else changed.
  bool FillBytes(int32_t first, int32_t last, uint8_t value);
  bool MoveBytes(int32_t first, int32_t last, int32_t target);
  bool CompareBytes(int32_t first, int32_t last, int32_t target, uint32_t& differing);

  // Whether the last FillBytes or MoveBytes wrote at least one page: a walk that failed
  // half-way has still changed the buffer.
  bool StoredAny() const;

 private:
  void ReportPageError();

  BufferStore& Store_;
  Operator& Person_;
  RunValues& Run_;
};

}  // namespace viradav
