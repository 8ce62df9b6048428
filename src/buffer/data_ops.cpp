#include "buffer/data_ops.h"

#include <algorithm>

#include "buffer/buffer_store.h"
#include "buffer/range_dialog.h"
#include "core/messages.h"
#include "core/run_values.h"
#include "tui/messages.h"
#include "tui/text.h"

namespace viradav {

void DataOps::ReportPageError() { Messages_.ReportError(ErrorSwapFile, ""); }

bool DataOps::StoredAny() const { return Store_.StoredAny(); }

bool DataOps::PrepareBuffer() {
  if (!Run_.BufferLoaded && !Run_.BufferModified) return true;
  Store_.CurrentBuffer.Cursor = 0;  // the commands start from the buffer's first byte
  uint8_t first = 0;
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

void DataOps::DataFill() {
  if (!PrepareBuffer()) return;
  Store_.SpareBuffer = Store_.CurrentBuffer;  // the buffer's own range, kept meanwhile
  Store_.CurrentBuffer.FillValue = Run_.FillByte;
  if (!Ranges_.RangeDialog(Store_.CurrentBuffer, RangeKind::FillRange)) return;

  BufferDescriptor& fill = Store_.CurrentBuffer;
  const int32_t first = fill.Start;
  const int32_t last = fill.End;
  const bool done = FillBytes(first, last, fill.FillValue);

  BufferDescriptor& kept = Store_.SpareBuffer;
  if (done) {
    kept.Start = std::min(kept.Start, first);
    kept.End = std::max(kept.End, last);
  }
  kept.PageNo = fill.PageNo;
  kept.PageCount = fill.PageCount;
  kept.PageBase = fill.PageBase;
  // Also after a failure: the dialog left the fill range in CurrentBuffer.
  Store_.CurrentBuffer = kept;
  if (done && Store_.ShowFileStatusHook) Store_.ShowFileStatusHook(Store_.CurrentBuffer);
  // Pages written before a failure have changed the buffer all the same.
  if (done || Store_.StoredAny()) Run_.BufferModified = true;
}

void DataOps::DataMove() {
  if (!PrepareBuffer()) return;
  Store_.SecondBuffer = Store_.CurrentBuffer;
  Store_.SpareBuffer = Store_.CurrentBuffer;
  // The dialog limits the source to the buffer's End and proposes the Offset as target.
  if (!Ranges_.RangeDialog(Store_.SecondBuffer, RangeKind::DataRange)) return;

  const int32_t first = Store_.SecondBuffer.Start;
  const int32_t last = Store_.SecondBuffer.End;
  const int32_t target = Store_.SecondBuffer.Offset;
  const bool done = MoveBytes(first, last, target);
  if (done || Store_.StoredAny()) Run_.BufferModified = true;
  if (!done) return;

  BufferDescriptor& b = Store_.CurrentBuffer;
  const int32_t lastTarget = target + (last - first);
  if (lastTarget > b.End) b.End = lastTarget;
  if (target < b.Start) b.Start = target;
  if (Store_.ShowFileStatusHook) Store_.ShowFileStatusHook(b);
}

void DataOps::DataCompare() {
  if (!PrepareBuffer()) return;
  Store_.CurrentBuffer.Offset = 0;  // the target proposed is address 0
  Store_.SecondBuffer = Store_.CurrentBuffer;
  Store_.SpareBuffer = Store_.CurrentBuffer;
  if (!Ranges_.RangeDialog(Store_.SecondBuffer, RangeKind::DataRange)) return;

  uint32_t differing = 0;
  if (!CompareBytes(Store_.SecondBuffer.Start, Store_.SecondBuffer.End, Store_.SecondBuffer.Offset,
                    differing)) {
    return;  // no result: error 3 has been shown
  }
  if (differing > 0) {
    Messages_.ReportError(ErrorBadBytes,
                          DecimalText(static_cast<int32_t>(differing), 1) + " Bytes");
  } else {
    Messages_.ShowNotice(NoticeCompareOk);
  }
}

}  // namespace viradav
