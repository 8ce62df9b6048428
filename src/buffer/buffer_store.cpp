#include "buffer/buffer_store.h"

#include <algorithm>
#include <cstring>

#include "core/messages.h"
#include "core/run_values.h"
#include "tui/messages.h"

namespace viradav {

namespace {

constexpr uint16_t PageNotStored = 100;   // a page read moved no record
constexpr uint16_t PageNotWritten = 101;  // a page write moved no record

constexpr size_t FileNameCapacity = 79;

bool InAddressRange(int64_t address) { return address >= 0 && address <= MaxBufferAddress; }

}  // namespace

BufferStore::BufferStore(Dos& dos, Messages& messages, RunValues& run)
    : Dos_(dos), Messages_(messages), Run_(run) {}

BufferStore::~BufferStore() {
  if (Swap_.IsOpen()) {
    Dos_.Close(Swap_);
    Dos_.IOResult();
  }
}

bool BufferStore::OpenSwapFile() {
  Run_.LastIOError = 0;
  if (Swap_.IsOpen()) {  // a second open starts over on the same file
    Dos_.Close(Swap_);
    Dos_.IOResult();
  }
  // The full name is kept: the swap file stays in the directory of start-up even if
  // the current directory changes later, and the delete at the end must find it.
  // It is held for this program alone while it runs: a second program started in the
  // same folder is refused (32) and leaves it alone; a file left by a program that
  // ended without removing it is held by nobody and taken over.
  const std::string name = Dos_.FExpand(SwapFileBaseName);
  Swap_ = Dos_.OpenExclusive(name, static_cast<uint16_t>(SwapPageSize), true);
  uint16_t code = Dos_.IOResult();
  if (code == 0 && !Swap_.IsOpen()) code = DosCode::DeviceFault;
  Stored_.reset();
  Extent_ = 0;
  if (code != 0) {
    Run_.LastIOError = code;
    Messages_.ReportError(ErrorSwapNotOpened, "");
    return false;
  }
  SwapName_ = name;
  return true;
}

void BufferStore::CloseSwapFile() {
  Run_.LastIOError = 0;
  bool failed = false;
  const bool wasOpen = Swap_.IsOpen();
  // Erased while it is still held, then closed: once this program lets go of it, the
  // name is gone, so a program started meanwhile makes its own swap file and never
  // loses it to this one's delete.
  if (!SwapName_.empty()) {
    const uint16_t code = Dos_.Erase(SwapName_);
    Dos_.IOResult();
    // Without an open handle the file may be gone already (a failed truncation).
    if (code == 0 || (code == DosCode::FileNotFound && !wasOpen)) {
      SwapName_.clear();
    } else {
      Run_.LastIOError = code;
      failed = true;
    }
  }
  if (wasOpen) {
    Dos_.Close(Swap_);
    if (const uint16_t code = Dos_.IOResult(); code != 0) {
      if (!failed) Run_.LastIOError = code;
      failed = true;
    }
  }
  Stored_.reset();
  Extent_ = 0;
  if (failed) Messages_.ReportError(ErrorSwapNotDeleted, "");
}

bool BufferStore::ResetBuffer() {
  if (Run_.BufferModified || Run_.BufferLoaded) {
    Run_.LastIOError = 0;
    uint16_t code = 0;
    if (Swap_.IsOpen()) {
      // Emptied through its handle rather than closed and made again, so that the file
      // stays held for this program all the while.
      Dos_.Seek(Swap_, 0);
      code = Dos_.IOResult();
      if (code == 0) {
        Dos_.Truncate(Swap_);
        code = Dos_.IOResult();
      }
      if (code != 0) {
        Run_.LastIOError = code;
        SwapFileError();
        return false;
      }
    } else {
      // Closed after an earlier failure: made again.
      const std::string name = SwapName_.empty() ? Dos_.FExpand(SwapFileBaseName) : SwapName_;
      Swap_ = Dos_.OpenExclusive(name, static_cast<uint16_t>(SwapPageSize), true);
      code = Dos_.IOResult();
      if (code == 0 && !Swap_.IsOpen()) code = DosCode::DeviceFault;
      if (code != 0) {
        Stored_.reset();
        Extent_ = 0;
        Run_.LastIOError = code;
        SwapFileError();
        return false;
      }
      SwapName_ = name;
    }
    Run_.BufferModified = false;
    Run_.BufferLoaded = false;
  }
  // Without truncation old records may remain; they no longer belong to the buffer.
  UnsavedSpan = {};
  Stored_.reset();
  Extent_ = 0;
  FillPage(PageBuffer);
  BufferDescriptor& b = CurrentBuffer;
  b.FileName = Run_.DefaultFileName.substr(0, FileNameCapacity);
  b.Format = 0;
  b.Start = b.End = b.Offset = b.Cursor = b.PageBase = 0;
  b.PageNo = b.PageCount = 0;
  SecondBuffer = CurrentBuffer;
  if (ShowFileStatusHook) ShowFileStatusHook(CurrentBuffer);
  return true;
}

void BufferStore::ClearSpareRange() {
  SpareBuffer = CurrentBuffer;
  BufferDescriptor& s = SpareBuffer;
  s.Start = s.End = s.Offset = s.Cursor = s.PageBase = 0;
  s.PageNo = s.PageCount = 0;
}

bool BufferStore::EnsureReadPage() {
  Run_.LastIOError = 0;
  const BufferDescriptor& b = CurrentBuffer;
  if (b.Cursor >= b.PageBase && b.Cursor <= b.PageBase + (SwapPageSize - 1)) return true;
  if (!InAddressRange(b.Cursor)) {
    Run_.LastIOError = PageNotStored;
    return false;
  }
  return LoadPage(b.Cursor / SwapPageSize);
}

bool BufferStore::TakePage(int32_t page) {
  Run_.LastIOError = 0;
  if (!PageExists(page)) {
    Run_.LastIOError = PageNotStored;
    return false;
  }
  SetResident(page);
  return true;
}

bool BufferStore::WritePage() {
  Run_.LastIOError = 0;
  SelectTargetIfNone();
  if (!WriteRecord(CurrentBuffer.PageNo, PageBuffer.data())) return false;
  CurrentBuffer.PageCount = static_cast<uint16_t>(Extent_);
  return true;
}

bool BufferStore::EnsureWritePage() {
  Run_.LastIOError = 0;
  BufferDescriptor& b = CurrentBuffer;
  if (b.Cursor >= b.PageBase && b.Cursor <= b.PageBase + (SwapPageSize - 1)) return true;
  // The buffer ends at 16 MB; a page beyond would only fill the disk with fill records.
  if (!InAddressRange(b.Cursor)) {
    Run_.LastIOError = PageNotWritten;
    SwapFileError();
    return false;
  }
  SelectTargetIfNone();
  if (!WriteRecord(b.PageNo, PageBuffer.data())) {
    SwapFileError();
    return false;
  }
  b.PageCount = static_cast<uint16_t>(Extent_);
  const int32_t target = b.Cursor / SwapPageSize;
  if (PageExists(target)) {
    if (!LoadPage(target)) {
      // Nothing else tells the user why a load or fill stopped.
      SwapFileError();
      return false;
    }
    return true;
  }
  // A page the buffer never reached: it holds the FillByte, and so does every page
  // between the end of the buffer and it. PageBuffer is free (just written), so it
  // becomes the fill record and then the new resident page.
  FillPage(PageBuffer);
  SetResident(target);
  for (int32_t gap = Extent_; gap < target; ++gap) {
    if (!WriteRecord(gap, PageBuffer.data())) {
      b.PageCount = static_cast<uint16_t>(Extent_);
      SwapFileError();
      return false;
    }
  }
  b.PageCount = static_cast<uint16_t>(Extent_);
  return true;
}

bool BufferStore::LoadSecondPage() {
  Run_.LastIOError = 0;
  BufferDescriptor& s = SecondBuffer;
  if (!InAddressRange(s.Cursor)) {
    Run_.LastIOError = PageNotStored;
    return false;
  }
  const int32_t page = s.Cursor / SwapPageSize;
  s.PageNo = static_cast<uint16_t>(page);
  bool touched = false;
  if (!ReadPage(page, SecondPageBuffer.data(), touched)) return false;
  s.PageBase = page * SwapPageSize;
  return true;
}

void BufferStore::StoreBytes(int32_t address, uint16_t lastIndex) {
  Run_.AbortFlag = false;
  BufferDescriptor& b = CurrentBuffer;
  const int64_t first = int64_t{address} + b.Offset;
  // The sum may leave the 32 bits of Cursor, and an index past LineBuffer would store
  // bytes from beyond it: refuse both before storing anything. A record that runs past
  // 16 MB stops at the end of the buffer through EnsureWritePage.
  if (lastIndex >= LineBufferSize || !InAddressRange(first)) {
    Run_.LastIOError = PageNotWritten;
    SwapFileError();
    Run_.AbortFlag = true;
    return;
  }
  b.Cursor = static_cast<int32_t>(first);
  // Page by page: the bytes up to the end of the resident page go in one piece.
  for (size_t i = 0; i <= lastIndex;) {
    if (!EnsureWritePage()) {
      Run_.AbortFlag = true;
      return;
    }
    const size_t at = static_cast<size_t>(b.Cursor % SwapPageSize);
    const size_t n = std::min<size_t>(size_t{lastIndex} + 1 - i, SwapPageSize - at);
    std::memcpy(PageBuffer.data() + at, LineBuffer.data() + i, n);
    b.Cursor += static_cast<int32_t>(n);
    i += n;
  }
  if (b.Cursor > b.End) b.End = b.Cursor;
}

void BufferStore::RequireTarget() {
  const uint8_t before = Run_.FillByte;
  SelectTargetIfNone();
  // The chosen device decides the value of bytes never written. An empty buffer was
  // filled with the old value by ResetBuffer; nothing has been stored in it yet, so
  // it takes the new one. (Inside a page write this cannot be done: the caller has
  // already put bytes into PageBuffer.)
  if (Run_.FillByte != before && Extent_ == 0 && !Run_.BufferLoaded && !Run_.BufferModified) {
    FillPage(PageBuffer);
  }
}

void BufferStore::SelectTargetIfNone() {
  if ((Run_.MemoryKind == 0 || Run_.DeviceIndex == 0) && RequireTargetHook) RequireTargetHook();
}

bool BufferStore::ReadPage(int32_t page, uint8_t* into, bool& touched) {
  touched = false;
  if (!PageExists(page)) {
    Run_.LastIOError = PageNotStored;
    return false;
  }
  if (!Stored_[static_cast<size_t>(page)]) {
    // Inside the buffer but never written (a gap write failed): the FillByte.
    std::fill_n(into, SwapPageSize, Run_.FillByte);
    return true;
  }
  Dos_.Seek(Swap_, static_cast<uint32_t>(page));
  if (const uint16_t code = Dos_.IOResult(); code != 0) {
    Run_.LastIOError = code;
    return false;
  }
  touched = true;
  const uint32_t moved = Dos_.BlockRead(Swap_, into, 1);
  const uint16_t code = Dos_.IOResult();
  if (code != 0) {
    Run_.LastIOError = code;
    return false;
  }
  if (moved != 1) {
    Run_.LastIOError = PageNotStored;
    return false;
  }
  return true;
}

bool BufferStore::WriteRecord(int32_t page, const uint8_t* from) {
  if (page < 0 || page >= MaxSwapPages) {
    Run_.LastIOError = PageNotWritten;
    return false;
  }
  Dos_.Seek(Swap_, static_cast<uint32_t>(page));
  if (const uint16_t code = Dos_.IOResult(); code != 0) {
    Run_.LastIOError = code;
    return false;
  }
  const uint32_t moved = Dos_.BlockWrite(Swap_, from, 1);
  const uint16_t code = Dos_.IOResult();
  if (code != 0 || moved != 1) {
    Run_.LastIOError = code != 0 ? code : PageNotWritten;
    return false;
  }
  Stored_.set(static_cast<size_t>(page));
  Extent_ = std::max(Extent_, page + 1);
  return true;
}

bool BufferStore::LoadPage(int32_t page) {
  bool touched = false;
  if (ReadPage(page, PageBuffer.data(), touched)) {
    SetResident(page);
    return true;
  }
  if (!touched) return false;
  // A failed read may have left part of a record in PageBuffer. Put the resident page
  // back as the file holds it, so that PageBuffer still matches PageNo (its own error
  // code is not kept: the caller reports the first failure).
  const uint16_t firstError = Run_.LastIOError;
  const int32_t resident = CurrentBuffer.PageNo;
  if (PageExists(resident)) {
    ReadPage(resident, PageBuffer.data(), touched);
  } else {
    // A page not yet written: its unwritten contents are dropped, as any read would.
    FillPage(PageBuffer);
  }
  Run_.LastIOError = firstError;
  return false;
}

void BufferStore::SetResident(int32_t page) {
  CurrentBuffer.PageNo = static_cast<uint16_t>(page);
  CurrentBuffer.PageBase = page * SwapPageSize;
}

void BufferStore::FillPage(std::array<uint8_t, SwapPageSize>& page) { page.fill(Run_.FillByte); }

void BufferStore::SwapFileError() { Messages_.ReportError(ErrorSwapFile, ""); }

}  // namespace viradav
