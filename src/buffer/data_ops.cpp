#include "buffer/data_ops.h"

#include <algorithm>
#include <cstring>

#include "buffer/buffer_store.h"
#include "buffer/range_dialog.h"
#include "core/messages.h"
#include "core/run_values.h"
#include "tui/messages.h"
#include "tui/text.h"

namespace viradav {

namespace {

constexpr uint16_t PageNotStored = 100;
constexpr int32_t PageLastOffset = SwapPageSize - 1;

bool Resident(const BufferDescriptor& b) {
  return b.Cursor >= b.PageBase && b.Cursor <= b.PageBase + PageLastOffset;
}

bool InBuffer(int64_t address) { return address >= 0 && address <= MaxBufferAddress; }

size_t At(int32_t address, int32_t pageBase) { return static_cast<size_t>(address - pageBase); }

uint32_t CountDiffering(const uint8_t* a, const uint8_t* b, size_t n) {
  if (std::memcmp(a, b, n) == 0) return 0;  // the usual case, at memory speed
  uint32_t count = 0;
  for (size_t i = 0; i < n; ++i) count += a[i] != b[i];
  return count;
}

}  // namespace

void RevertResidentPage(BufferStore& store, RunValues& run) {
  const uint16_t error = run.LastIOError;
  const BufferDescriptor second = store.SecondBuffer;
  store.SecondBuffer.Cursor = store.CurrentBuffer.PageBase;
  if (store.LoadSecondPage()) {
    store.PageBuffer = store.SecondPageBuffer;
  } else if (run.LastIOError == PageNotStored &&
             store.CurrentBuffer.PageNo >= store.CurrentBuffer.PageCount) {
    store.PageBuffer.fill(run.FillByte);  // the file never held this page
  }
  // Any other read failure leaves the page as it is: there is nothing better to put in.
  store.SecondBuffer = second;
  run.LastIOError = error;
}

void DataOps::ReportPageError() { Messages_.ReportError(ErrorSwapFile, ""); }

bool DataOps::PrepareBuffer() {
  if (!Run_.BufferLoaded && !Run_.BufferModified) return true;
  Store_.CurrentBuffer.Cursor = 0;
  if (Store_.EnsureReadPage()) return true;
  ReportPageError();
  return false;
}

bool DataOps::MakeTargetResident(bool whole) {
  BufferDescriptor& b = Store_.CurrentBuffer;
  if (Resident(b)) return true;
  if (whole && b.Cursor / SwapPageSize < b.PageCount)
    return Store_.TakePage(b.Cursor / SwapPageSize);
  // A page the file holds is read without writing the resident one again (each pass
  // has written it already); a page beyond them is made by EnsureWritePage, with the
  // FillByte in it and in every page between. Reading such a page would fail, though
  // the buffer's range may well reach it (an empty buffer spans the whole device).
  if (b.Cursor / SwapPageSize < b.PageCount) {
    if (Store_.EnsureReadPage()) return true;
    ReportPageError();
    return false;
  }
  return Store_.EnsureWritePage();  // shows error 3 itself
}

bool DataOps::LoadSource() {
  if (Store_.LoadSecondPage()) return true;
  ReportPageError();
  return false;
}

bool DataOps::WriteResident() {
  if (Store_.WritePage()) {
    StoredAny_ = true;
    return true;
  }
  RevertResidentPage(Store_, Run_);
  ReportPageError();
  return false;
}

bool DataOps::FillBytes(int32_t first, int32_t last, uint8_t value) {
  StoredAny_ = false;
  if (first > last) return true;
  if (!InBuffer(first) || !InBuffer(last)) {
    ReportPageError();
    return false;
  }
  BufferDescriptor& b = Store_.CurrentBuffer;
  int32_t cursor = first;
  while (cursor <= last) {
    b.Cursor = cursor;
    const bool whole = cursor % SwapPageSize == 0 && last - cursor >= PageLastOffset;
    if (!MakeTargetResident(whole)) return false;
    const int32_t runLast = std::min(last, b.PageBase + PageLastOffset);
    std::fill(Store_.PageBuffer.begin() + static_cast<ptrdiff_t>(At(cursor, b.PageBase)),
              Store_.PageBuffer.begin() + static_cast<ptrdiff_t>(At(runLast, b.PageBase)) + 1,
              value);
    cursor = runLast + 1;
    b.Cursor = cursor;
    if (!WriteResident()) return false;
  }
  return true;
}

bool DataOps::MoveBytes(int32_t first, int32_t last, int32_t target) {
  StoredAny_ = false;
  if (first > last) return true;
  const int64_t lastTarget = int64_t{target} + (int64_t{last} - first);
  // Refused before the first byte: a move cut off at 16 MB would have to stop half done.
  if (!InBuffer(first) || !InBuffer(last) || !InBuffer(target) || !InBuffer(lastTarget)) {
    ReportPageError();
    return false;
  }
  if (target > first) return CopyDescending(first, last, target);
  return CopyAscending(first, last, target);
}

bool DataOps::CopyAscending(int32_t first, int32_t last, int32_t target) {
  BufferDescriptor& t = Store_.CurrentBuffer;
  BufferDescriptor& s = Store_.SecondBuffer;
  int32_t src = first;
  int32_t dst = target;
  bool held = false;  // SecondPageBuffer holds s's page as the file has it now
  while (src <= last) {
    if (!held || src > s.PageBase + PageLastOffset) {
      s.Cursor = src;
      if (!LoadSource()) return false;
      held = true;
    }
    t.Cursor = dst;
    if (!MakeTargetResident(dst % SwapPageSize == 0 && last - src >= PageLastOffset)) return false;
    const int32_t pageLast = t.PageBase + PageLastOffset;
    while (src <= last && dst <= pageLast) {
      if (src > s.PageBase + PageLastOffset) {
        s.Cursor = src;
        if (!LoadSource()) return false;
      }
      const int32_t n =
          std::min({last - src, pageLast - dst, s.PageBase + PageLastOffset - src}) + 1;
      std::memcpy(&Store_.PageBuffer[At(dst, t.PageBase)],
                  &Store_.SecondPageBuffer[At(src, s.PageBase)], static_cast<size_t>(n));
      src += n;
      dst += n;
    }
    t.Cursor = dst;
    s.Cursor = src;
    if (!WriteResident()) return false;
    // A target page written over the source page held makes it stale.
    if (t.PageNo == s.PageNo) held = false;
  }
  return true;
}

bool DataOps::CopyDescending(int32_t first, int32_t last, int32_t target) {
  BufferDescriptor& t = Store_.CurrentBuffer;
  BufferDescriptor& s = Store_.SecondBuffer;
  int32_t src = last;
  int32_t dst = target + (last - first);
  // Target pages from the top down: a source byte lies below its target, so the pages
  // written so far are all above every source byte still to be read.
  bool held = false;  // SecondPageBuffer holds s's page as the file has it now
  while (src >= first) {
    if (!held || src < s.PageBase) {
      s.Cursor = src;
      if (!LoadSource()) return false;
      held = true;
    }
    t.Cursor = dst;
    if (!MakeTargetResident(dst % SwapPageSize == PageLastOffset &&
                            src - first >= PageLastOffset)) {
      return false;
    }
    const int32_t pageFirst = t.PageBase;
    while (src >= first && dst >= pageFirst) {
      if (src < s.PageBase) {
        s.Cursor = src;
        if (!LoadSource()) return false;
      }
      const int32_t n = std::min({src - first, dst - pageFirst, src - s.PageBase}) + 1;
      std::memcpy(&Store_.PageBuffer[At(dst - n + 1, t.PageBase)],
                  &Store_.SecondPageBuffer[At(src - n + 1, s.PageBase)], static_cast<size_t>(n));
      src -= n;
      dst -= n;
    }
    t.Cursor = dst + 1;
    s.Cursor = src + 1;
    if (!WriteResident()) return false;
    if (t.PageNo == s.PageNo) held = false;
  }
  return true;
}

bool DataOps::CompareBytes(int32_t first, int32_t last, int32_t target, uint32_t& differing) {
  differing = 0;
  if (first > last) return true;
  BufferDescriptor& t = Store_.CurrentBuffer;
  BufferDescriptor& s = Store_.SecondBuffer;
  int32_t src = first;
  int32_t dst = target;
  s.Cursor = src;
  if (!LoadSource()) return false;
  while (src <= last) {
    t.Cursor = dst;
    if (!InBuffer(dst) || !Store_.EnsureReadPage()) {
      ReportPageError();
      return false;
    }
    if (src > s.PageBase + PageLastOffset) {
      s.Cursor = src;
      if (!LoadSource()) return false;
    }
    const int32_t n = std::min({last - src, t.PageBase + PageLastOffset - dst,
                                s.PageBase + PageLastOffset - src}) +
                      1;
    differing +=
        CountDiffering(&Store_.PageBuffer[At(dst, t.PageBase)],
                       &Store_.SecondPageBuffer[At(src, s.PageBase)], static_cast<size_t>(n));
    src += n;
    dst += n;
  }
  t.Cursor = dst;
  s.Cursor = src;
  return true;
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
  if (done || StoredAny_) Run_.BufferModified = true;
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
  if (done || StoredAny_) Run_.BufferModified = true;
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
