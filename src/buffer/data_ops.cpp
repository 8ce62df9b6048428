/*
 * Runs fill, move and compare on the buffer in three layers. A command calls PrepareBuffer, seeds
 * a RangeAnswer from the current descriptor, lets the Operator change it, and passes the answer
 * down by value. The operation below keeps the bookkeeping: range, modified flag and status lines.
 * The lowest layer calls the store and turns a false result into one error report, so the layers
 * above need only pass the failure on.
 */
#include "buffer/data_ops.h"

#include <algorithm>
#include <string>

#include "buffer/buffer_store.h"
#include "core/messages.h"
#include "core/operator.h"
#include "core/run_values.h"

namespace viradav {

void DataOps::ReportPageError() { Person_.ReportError(ErrorSwapFile, ""); }

bool DataOps::StoredAny() const { return Store_.StoredAny(); }

bool DataOps::PrepareBuffer() {
  // With nothing loaded or modified there is no data to probe, so the command goes ahead and
  // Cursor stays as it is.
  if (!Run_.BufferLoaded && !Run_.BufferModified) return true;
  Store_.CurrentBuffer.Cursor = 0;  // the commands start from the buffer's first byte
  uint8_t first = 0;
  // The byte itself is thrown away; only whether the read succeeds counts.
  if (Store_.ReadByte(0, first)) return true;
  ReportPageError();
  return false;
}

bool DataOps::FillBytes(int32_t first, int32_t last, uint8_t value) {
  if (Store_.Fill(first, last, value)) return true;
  ReportPageError();
  return false;
}

bool DataOps::MoveBytes(int32_t first, int32_t last, int32_t target) {
  if (Store_.Move(first, last, target)) return true;
  ReportPageError();
  return false;
}

bool DataOps::CompareBytes(int32_t first, int32_t last, int32_t target, uint32_t& differing) {
  if (Store_.Compare(first, last, target, differing)) return true;
  ReportPageError();
  return false;
}

bool DataOps::Fill(int32_t first, int32_t last, uint8_t value) {
  const bool done = FillBytes(first, last, value);
  BufferDescriptor& b = Store_.CurrentBuffer;
  if (done) {
    // The range only grows: with 0x100..0x1FF held, filling 0x80..0x17F gives 0x80..0x1FF.
    b.Start = std::min(b.Start, first);
    b.End = std::max(b.End, last);
    if (Store_.ShowFileStatusHook) Store_.ShowFileStatusHook(b);
  }
  // Pages written before a failure have changed the buffer all the same.
  if (done || StoredAny()) Run_.BufferModified = true;
  return done;
}

bool DataOps::Move(int32_t first, int32_t last, int32_t target) {
  const bool done = MoveBytes(first, last, target);
  // Must come before the early return, or a move that failed after writing a page would leave the
  // buffer marked as unchanged.
  if (done || StoredAny()) Run_.BufferModified = true;
  if (!done) return false;
  BufferDescriptor& b = Store_.CurrentBuffer;
  // Both ends are inclusive: moving 0x10..0x1F to 0x100 ends at 0x100 + 0xF = 0x10F.
  const int32_t lastTarget = target + (last - first);
  if (lastTarget > b.End) b.End = lastTarget;
  if (target < b.Start) b.Start = target;
  if (Store_.ShowFileStatusHook) Store_.ShowFileStatusHook(b);
  return true;
}

bool DataOps::Compare(int32_t first, int32_t last, int32_t target, uint32_t& differing) {
  if (!CompareBytes(first, last, target, differing)) return false;  // error 3 shown
  if (differing > 0) {
    Person_.ReportError(ErrorBadBytes, std::to_string(differing) + " Bytes");
  } else {
    Person_.ShowNotice(NoticeCompareOk);
  }
  // True means the comparison ran to its end, even when bytes differ.
  return true;
}

void DataOps::DataFill() {
  if (!PrepareBuffer()) return;
  BufferDescriptor& b = Store_.CurrentBuffer;
  // The buffer's range is proposed with the FillByte; the descriptor keeps its own
  // fill value once the fill runs.
  const uint8_t keptValue = b.FillValue;
  b.FillValue = Run_.FillByte;
  RangeAnswer fill{b.Start, b.End, b.Offset, b.FillValue};
  if (!Person_.AskRange(RangeQuestion::FillRange, fill)) return;
  // Put back before Fill, which hands this descriptor to the status hook.
  b.FillValue = keptValue;
  Fill(fill.Start, fill.End, fill.FillValue);
}

void DataOps::DataMove() {
  if (!PrepareBuffer()) return;
  // SecondBuffer keeps the move's range afterwards. The source may not pass the
  // buffer's End; the Offset is proposed as the target.
  BufferDescriptor& range = Store_.SecondBuffer;
  // Copied before the question, so after a declined one SecondBuffer describes the current buffer,
  // not an earlier range.
  range = Store_.CurrentBuffer;
  RangeAnswer move{range.Start, range.End, range.Offset, range.FillValue};
  if (!Person_.AskRange(RangeQuestion::DataRange, move)) return;
  range.Start = move.Start;
  range.End = move.End;
  range.Offset = move.Offset;
  Move(move.Start, move.End, move.Offset);
}

void DataOps::DataCompare() {
  if (!PrepareBuffer()) return;
  // Set before the copy below, so that SecondBuffer and the proposal both start with target 0.
  Store_.CurrentBuffer.Offset = 0;  // the target proposed is address 0
  BufferDescriptor& range = Store_.SecondBuffer;
  range = Store_.CurrentBuffer;
  RangeAnswer compare{range.Start, range.End, range.Offset, range.FillValue};
  if (!Person_.AskRange(RangeQuestion::DataRange, compare)) return;
  range.Start = compare.Start;
  range.End = compare.End;
  range.Offset = compare.Offset;
  uint32_t differing = 0;
  Compare(compare.Start, compare.End, compare.Offset, differing);
}

}  // namespace viradav
