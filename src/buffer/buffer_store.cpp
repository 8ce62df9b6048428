#include "buffer/buffer_store.h"

#include <algorithm>
#include <cstring>

#include "core/messages.h"
#include "core/operator.h"
#include "core/run_values.h"

namespace viradav {

namespace {

constexpr uint16_t PageNotStored = 100;   // a page read moved no record
constexpr uint16_t PageNotWritten = 101;  // a page write moved no record

constexpr size_t FileNameCapacity = 79;

// The swap file is given its room on the disk this many pages ahead of its end.
constexpr int32_t ReserveStep = 64;

bool InAddressRange(int64_t address) { return address >= 0 && address <= MaxBufferAddress; }

}  // namespace

BufferStore::BufferStore(Dos& dos, Operator& person, RunValues& run)
    : Dos_(dos), Person_(person), Run_(run) {}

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
  Reserved_ = 0;
  Held_ = -1;
  if (code != 0) {
    Run_.LastIOError = code;
    Person_.ReportError(ErrorSwapNotOpened, "");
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
  Reserved_ = 0;
  Held_ = -1;
  if (failed) Person_.ReportError(ErrorSwapNotDeleted, "");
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
        Reserved_ = 0;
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
  Reserved_ = 0;
  Resident_ = 0;
  Dirty_ = false;
  Held_ = -1;
  FillPage(PageBuffer);
  BufferDescriptor& b = CurrentBuffer;
  b.FileName = Run_.DefaultFileName.substr(0, FileNameCapacity);
  b.Format = 0;
  b.Start = b.End = b.Offset = b.Cursor = 0;
  SecondBuffer = CurrentBuffer;
  SecondPageNo_ = SecondPageBase_ = 0;
  if (ShowFileStatusHook) ShowFileStatusHook(CurrentBuffer);
  return true;
}

void BufferStore::ClearSpareRange() {
  SpareBuffer = CurrentBuffer;
  BufferDescriptor& s = SpareBuffer;
  s.Start = s.End = s.Offset = s.Cursor = 0;
}

bool BufferStore::EnsureReadPage() {
  Run_.LastIOError = 0;
  const BufferDescriptor& b = CurrentBuffer;
  if (InResidentPage(b.Cursor)) return true;
  if (!InAddressRange(b.Cursor)) {
    Run_.LastIOError = PageNotStored;
    return false;
  }
  if (!WriteResident()) return false;
  return LoadPage(b.Cursor / SwapPageSize);
}

bool BufferStore::WritePage() {
  Run_.LastIOError = 0;
  SelectTargetIfNone();
  return WriteRecord(Resident_, PageBuffer.data());
}

bool BufferStore::EnsureWritePage() {
  Run_.LastIOError = 0;
  const BufferDescriptor& b = CurrentBuffer;
  if (InResidentPage(b.Cursor)) return true;
  // The buffer ends at 16 MB; a page beyond would only fill the disk with fill records.
  if (!InAddressRange(b.Cursor)) {
    Run_.LastIOError = PageNotWritten;
    SwapFileError();
    return false;
  }
  SelectTargetIfNone();
  if (!WriteRecord(Resident_, PageBuffer.data())) {
    SwapFileError();
    return false;
  }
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
      SwapFileError();
      return false;
    }
  }
  return true;
}

bool BufferStore::LoadSecondPage() {
  Run_.LastIOError = 0;
  const BufferDescriptor& s = SecondBuffer;
  if (!InAddressRange(s.Cursor)) {
    Run_.LastIOError = PageNotStored;
    return false;
  }
  const int32_t page = s.Cursor / SwapPageSize;
  SecondPageNo_ = page;
  Held_ = -1;
  bool touched = false;
  if (!ReadPage(page, SecondPageBuffer.data(), touched)) return false;
  SecondPageBase_ = page * SwapPageSize;
  return true;
}

void BufferStore::RequireTarget() {
  const uint8_t before = Run_.FillByte;
  SelectTargetIfNone();
  // The chosen device decides the value of bytes never written. An empty buffer was
  // filled with the old value by ResetBuffer; nothing has been stored in it yet, so
  // it takes the new one. (Inside a page write this cannot be done: the caller has
  // already put bytes into PageBuffer.)
  if (Run_.FillByte != before) RefillEmptyBuffer();
}

void BufferStore::RefillEmptyBuffer() {
  if (Extent_ == 0 && !Dirty_ && !Run_.BufferLoaded && !Run_.BufferModified) {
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
  // A copy held from before is stale from here on, also when the write fails half-way.
  RecordChanged(page);
  if (page >= Reserved_) {
    Reserved_ = std::min(MaxSwapPages, page + ReserveStep);
    Dos_.Reserve(Swap_, static_cast<uint32_t>(Reserved_));
    Dos_.IOResult();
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
  if (page == Resident_ && from == PageBuffer.data()) Dirty_ = false;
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
  // back as the file holds it, so that PageBuffer still matches Resident_ (its own error
  // code is not kept: the caller reports the first failure).
  const uint16_t firstError = Run_.LastIOError;
  const int32_t resident = Resident_;
  if (PageExists(resident)) {
    ReadPage(resident, PageBuffer.data(), touched);
  } else {
    // A page not yet written: its unwritten contents are dropped, as any read would.
    FillPage(PageBuffer);
  }
  Run_.LastIOError = firstError;
  return false;
}

void BufferStore::SetResident(int32_t page) { Resident_ = page; }

void BufferStore::RecordChanged(int32_t page) {
  if (page == Held_) Held_ = -1;
}

void BufferStore::FillPage(std::array<uint8_t, SwapPageSize>& page) { page.fill(Run_.FillByte); }

void BufferStore::SwapFileError() { Person_.ReportError(ErrorSwapFile, ""); }

// ---- The byte interface ----

bool BufferStore::WriteResident() {
  if (!Dirty_) return true;
  SelectTargetIfNone();
  if (!WriteRecord(Resident_, PageBuffer.data())) return false;
  return true;
}

void BufferStore::DropUnwritten() {
  if (Dirty_) RevertResident();
}

bool BufferStore::EnterForWrite(int32_t page, bool whole) {
  if (page == Resident_) return true;
  if (page < 0 || page >= MaxSwapPages) {
    Run_.LastIOError = PageNotWritten;
    return false;
  }
  if (!WriteResident()) return false;
  if (PageExists(page)) {
    if (whole) {
      SetResident(page);
      return true;
    }
    return LoadPage(page);
  }
  // A page the buffer never reached holds the FillByte, and so does every page between
  // the end of the buffer and it; the new page is written when it gives way.
  FillPage(PageBuffer);
  SetResident(page);
  Dirty_ = true;
  for (int32_t gap = Extent_; gap < page; ++gap) {
    SelectTargetIfNone();
    if (!WriteRecord(gap, PageBuffer.data())) {
      return false;
    }
  }
  return true;
}

bool BufferStore::EnterForRead(int32_t page) {
  if (page == Resident_) return true;
  if (!PageExists(page)) {
    Run_.LastIOError = PageNotStored;
    return false;
  }
  if (!WriteResident()) return false;
  return LoadPage(page);
}

const uint8_t* BufferStore::HeldPage(int32_t page) {
  if (page == Held_) return SecondPageBuffer.data();
  Held_ = -1;
  bool touched = false;
  if (!ReadPage(page, SecondPageBuffer.data(), touched)) return nullptr;
  Held_ = page;
  return SecondPageBuffer.data();
}

const uint8_t* BufferStore::PageForRead(int32_t page) {
  if (page == Resident_) return PageBuffer.data();
  return HeldPage(page);
}

void BufferStore::RevertResident() {
  const uint16_t error = Run_.LastIOError;
  if (PageExists(Resident_)) {
    // Through the second page buffer: a read that fails half-way leaves PageBuffer as
    // it is, there being nothing better to put in.
    if (const uint8_t* page = HeldPage(Resident_)) {
      std::memcpy(PageBuffer.data(), page, SwapPageSize);
      Dirty_ = false;
    }
  } else {
    FillPage(PageBuffer);  // the file never held this page
    Dirty_ = false;
  }
  Run_.LastIOError = error;
}

bool BufferStore::Read(int32_t address, std::span<uint8_t> into) {
  Run_.LastIOError = 0;
  if (into.empty()) return true;
  const int64_t last = int64_t{address} + static_cast<int64_t>(into.size()) - 1;
  if (!InAddressRange(address) || !InAddressRange(last)) {
    Run_.LastIOError = PageNotStored;
    return false;
  }
  size_t done = 0;
  return Walk(address, static_cast<int32_t>(last), [&](int32_t, std::span<const uint8_t> bytes) {
    std::memcpy(into.data() + done, bytes.data(), bytes.size());
    done += bytes.size();
    return true;
  });
}

bool BufferStore::ReadByte(int32_t address, uint8_t& value) {
  Run_.LastIOError = 0;
  if (!InAddressRange(address)) {
    Run_.LastIOError = PageNotStored;
    return false;
  }
  const uint8_t* page = PageForRead(address / SwapPageSize);
  if (page == nullptr) return false;
  value = page[address % SwapPageSize];
  return true;
}

bool BufferStore::WriteRun(int32_t address, std::span<const uint8_t> bytes) {
  Run_.LastIOError = 0;
  if (bytes.empty()) return true;
  const int64_t last = int64_t{address} + static_cast<int64_t>(bytes.size()) - 1;
  if (!InAddressRange(address) || !InAddressRange(last)) {
    Run_.LastIOError = PageNotWritten;
    return false;
  }
  int32_t at = address;
  size_t done = 0;
  while (done < bytes.size()) {
    const int32_t offset = at % SwapPageSize;
    const size_t n = std::min<size_t>(bytes.size() - done, size_t{SwapPageSize} - offset);
    if (!EnterForWrite(at / SwapPageSize, n == size_t{SwapPageSize})) return false;
    std::memcpy(PageBuffer.data() + offset, bytes.data() + done, n);
    Dirty_ = true;
    done += n;
    at += static_cast<int32_t>(n);
  }
  return true;
}

bool BufferStore::WriteByte(int32_t address, uint8_t value) {
  Run_.LastIOError = 0;
  if (!InAddressRange(address)) {
    Run_.LastIOError = PageNotWritten;
    return false;
  }
  if (!EnterForWrite(address / SwapPageSize, false)) return false;
  PageBuffer[static_cast<size_t>(address % SwapPageSize)] = value;
  Dirty_ = true;
  return true;
}

bool BufferStore::Reaches(int32_t address) const {
  if (!InAddressRange(address)) return false;
  const int32_t page = address / SwapPageSize;
  return page == Resident_ || PageExists(page);
}

bool BufferStore::Flush() {
  Run_.LastIOError = 0;
  return WriteResident() && SendPages();
}

bool BufferStore::SendPages() {
  // Pages written one after another may be held back by the drive; they leave it here,
  // so that a failure is this operation's and not that of whatever comes next.
  if (!Swap_.IsOpen()) return true;
  Dos_.Flush(Swap_);
  if (const uint16_t code = Dos_.IOResult(); code != 0) {
    Run_.LastIOError = code;
    return false;
  }
  return true;
}

bool BufferStore::Walk(int32_t first, int32_t last, const SpanVisitor& visit) {
  Run_.LastIOError = 0;
  if (first > last) return true;
  if (!InAddressRange(first) || !InAddressRange(last)) {
    Run_.LastIOError = PageNotStored;
    return false;
  }
  for (int32_t at = first; at <= last;) {
    const int32_t page = at / SwapPageSize;
    const uint8_t* bytes = PageForRead(page);
    if (bytes == nullptr) return false;
    const int32_t pieceLast = std::min(last, page * SwapPageSize + (SwapPageSize - 1));
    const int32_t offset = at - page * SwapPageSize;
    if (!visit(at, std::span<const uint8_t>(bytes + offset, size_t(pieceLast - at) + 1))) {
      Run_.LastIOError = 0;
      return false;
    }
    at = pieceLast + 1;
  }
  return true;
}

bool BufferStore::CommitPage() {
  Dirty_ = true;
  if (!WriteResident()) {
    RevertResident();
    return false;
  }
  StoredAny_ = true;
  return true;
}

bool BufferStore::Fill(int32_t first, int32_t last, uint8_t value) {
  Run_.LastIOError = 0;
  StoredAny_ = false;
  if (first > last) return true;
  if (!InAddressRange(first) || !InAddressRange(last)) {
    Run_.LastIOError = PageNotWritten;
    return false;
  }
  for (int32_t at = first; at <= last;) {
    const int32_t page = at / SwapPageSize;
    const int32_t base = page * SwapPageSize;
    const int32_t pieceLast = std::min(last, base + (SwapPageSize - 1));
    if (!EnterForWrite(page, at == base && pieceLast == base + (SwapPageSize - 1))) return false;
    std::fill(PageBuffer.begin() + (at - base), PageBuffer.begin() + (pieceLast - base) + 1, value);
    if (!CommitPage()) return false;
    at = pieceLast + 1;
  }
  return SendPages();
}

bool BufferStore::Move(int32_t first, int32_t last, int32_t target) {
  Run_.LastIOError = 0;
  StoredAny_ = false;
  if (first > last) return true;
  const int64_t lastTarget = int64_t{target} + (int64_t{last} - first);
  // Refused before the first byte: a move cut off at 16 MB would have to stop half done.
  if (!InAddressRange(first) || !InAddressRange(last) || !InAddressRange(target) ||
      !InAddressRange(lastTarget)) {
    Run_.LastIOError = PageNotWritten;
    return false;
  }
  // The source is read as the swap file holds it, so the file must hold every byte.
  if (!WriteResident()) return false;
  // From the top down only where the target overlaps the source from above; otherwise
  // in the order the file is laid out, which the host reads and writes fastest.
  const bool overlapsAbove = target > first && target <= last;
  const bool copied =
      overlapsAbove ? CopyDescending(first, last, target) : CopyAscending(first, last, target);
  return copied && SendPages();
}

// From the low addresses up while the target lies below the source: each target page is
// written before a source byte above it is read, so no source byte is overwritten
// before it has been copied. The source comes from the file's copy of its page, never
// from the target page being filled.
bool BufferStore::CopyAscending(int32_t first, int32_t last, int32_t target) {
  int32_t src = first;
  int32_t dst = target;
  while (src <= last) {
    const int32_t page = dst / SwapPageSize;
    const int32_t base = page * SwapPageSize;
    const int32_t pageLast = base + (SwapPageSize - 1);
    // Read the first source page before the target page is taken over: the two may be
    // the same page.
    if (HeldPage(src / SwapPageSize) == nullptr) return false;
    if (!EnterForWrite(page, dst == base && last - src >= SwapPageSize - 1)) return false;
    while (src <= last && dst <= pageLast) {
      const int32_t srcPage = src / SwapPageSize;
      const uint8_t* from = HeldPage(srcPage);
      if (from == nullptr) return false;
      const int32_t srcBase = srcPage * SwapPageSize;
      const int32_t n =
          std::min({last - src, pageLast - dst, srcBase + (SwapPageSize - 1) - src}) + 1;
      std::memcpy(PageBuffer.data() + (dst - base), from + (src - srcBase), static_cast<size_t>(n));
      src += n;
      dst += n;
    }
    if (!CommitPage()) return false;
  }
  return true;
}

// From the high addresses down while the target lies above the source: the target pages
// written so far are all above every source byte still to be read.
bool BufferStore::CopyDescending(int32_t first, int32_t last, int32_t target) {
  int32_t src = last;
  int32_t dst = target + (last - first);
  while (src >= first) {
    const int32_t page = dst / SwapPageSize;
    const int32_t base = page * SwapPageSize;
    if (HeldPage(src / SwapPageSize) == nullptr) return false;
    if (!EnterForWrite(page, dst == base + (SwapPageSize - 1) && src - first >= SwapPageSize - 1)) {
      return false;
    }
    while (src >= first && dst >= base) {
      const int32_t srcPage = src / SwapPageSize;
      const uint8_t* from = HeldPage(srcPage);
      if (from == nullptr) return false;
      const int32_t srcBase = srcPage * SwapPageSize;
      const int32_t n = std::min({src - first, dst - base, src - srcBase}) + 1;
      std::memcpy(PageBuffer.data() + (dst - n + 1 - base), from + (src - n + 1 - srcBase),
                  static_cast<size_t>(n));
      src -= n;
      dst -= n;
    }
    if (!CommitPage()) return false;
  }
  return true;
}

namespace {

uint32_t CountDiffering(const uint8_t* a, const uint8_t* b, size_t n) {
  if (std::memcmp(a, b, n) == 0) return 0;  // the usual case, at memory speed
  uint32_t count = 0;
  for (size_t i = 0; i < n; ++i) count += a[i] != b[i];
  return count;
}

}  // namespace

bool BufferStore::Compare(int32_t first, int32_t last, int32_t target, uint32_t& differing) {
  Run_.LastIOError = 0;
  differing = 0;
  if (first > last) return true;
  if (!InAddressRange(first) || !InAddressRange(last)) {
    Run_.LastIOError = PageNotStored;
    return false;
  }
  // The source side comes from the file: it must hold the resident page's bytes.
  if (!WriteResident()) return false;
  int32_t src = first;
  int32_t dst = target;
  while (src <= last) {
    if (!InAddressRange(dst)) {
      Run_.LastIOError = PageNotStored;
      return false;
    }
    const int32_t srcPage = src / SwapPageSize;
    const uint8_t* from = HeldPage(srcPage);
    if (from == nullptr) return false;
    const int32_t dstPage = dst / SwapPageSize;
    if (!EnterForRead(dstPage)) return false;
    const int32_t srcBase = srcPage * SwapPageSize;
    const int32_t dstBase = dstPage * SwapPageSize;
    const int32_t n = std::min({last - src, dstBase + (SwapPageSize - 1) - dst,
                                srcBase + (SwapPageSize - 1) - src}) +
                      1;
    differing += CountDiffering(PageBuffer.data() + (dst - dstBase), from + (src - srcBase),
                                static_cast<size_t>(n));
    src += n;
    dst += n;
  }
  return true;
}

}  // namespace viradav
