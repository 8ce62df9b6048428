#include "files/loader.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "buffer/buffer_store.h"
#include "buffer/range_dialog.h"
#include "core/messages.h"
#include "core/run_values.h"
#include "files/file_names.h"
#include "files/hex_records.h"
#include "platform/interfaces/clock.h"
#include "platform/interfaces/dos.h"
#include "tui/main_screen.h"
#include "tui/messages.h"

namespace viradav {

namespace {

constexpr char LoadTitle[] = "Datei lesen";
constexpr char LoadingText[] = "    Loading File...";

}  // namespace

// 1. A loaded buffer asks whether to add to it; Esc ends here.
// 2. Adding proposes the address behind the data; replacing proposes the default name
//    at offset 0, as for an emptied buffer.
// 3. The file name (Esc puts the buffer's name back).
// 4. The offset (Esc: a merge keeps the chosen name in CurrentBuffer; a replacing load
//    leaves the buffer as it was).
// 5. A device type must be chosen: it decides the FillByte.
// 6. The reader of the format, then the finish. A replacing load empties the buffer
//    only once the reader has opened the file: until then every way out leaves the
//    buffer, its data and its flags as they were.
void Loader::LoadFile() {
  BufferDescriptor& current = Store_.CurrentBuffer;
  bool merge = false;
  if (Run_.BufferLoaded) {
    merge = Messages_.AskYesNo(QuestionMerge, "");
    if (Run_.AbortFlag) return;
  }
  if (merge) {
    // The dialogs work on a copy of the buffer as it stands: a spare left over from an
    // earlier command could carry another page or range into CurrentBuffer at step 4.
    Store_.SpareBuffer = current;
    Store_.SpareBuffer.Offset = current.End + 1;
    Replacing_.reset();
  } else {
    Replacing_ = current;
    Store_.ClearSpareRange();
    Store_.SpareBuffer.FileName = Run_.DefaultFileName.substr(0, FileNameCapacity);
    Store_.SpareBuffer.Format = 0;
  }

  const std::string firstName = current.FileName;
  Names_.FileNameDialog(LoadTitle, FileDialogMode::Load);
  if (Run_.AbortFlag) {
    current.FileName = firstName;
    Replacing_.reset();
    Names_.ShowFileStatus(current);
    return;
  }
  current = Store_.SpareBuffer;
  Names_.ShowFileStatus(current);
  if (!Ranges_.RangeDialog(current, RangeKind::FileOffset)) {
    KeepBuffer();
    return;
  }

  Store_.RequireTarget();
  Messages_.ShowKeyLine(Face_.KeyLine, LoadingText, "");
  Clock_.DelayMs(100);

  const bool finish = IsHexFormat(current.Format) ? LoadHex() : LoadBinary(merge);
  if (!finish) {
    KeepBuffer();
    Messages_.RestoreKeyLine(Face_.KeyLine);
    return;
  }
  Finish(merge, firstName);
}

// The file is open: a replacing load now empties the buffer and takes the chosen
// file's name, format and offset into it. False after error 3 (the buffer as it was).
bool Loader::EmptyBufferForFile() {
  if (!Replacing_) return true;
  BufferDescriptor& b = Store_.CurrentBuffer;
  const BufferDescriptor chosen = b;
  b = *Replacing_;
  if (!Store_.ResetBuffer()) return false;
  Replacing_.reset();
  b.FileName = chosen.FileName;
  b.Format = chosen.Format;
  b.Offset = chosen.Offset;
  Names_.ShowFileStatus(b);
  return true;
}

// A replacing load that ended before its file was open: the buffer is still the one
// the command found, so is its descriptor.
void Loader::KeepBuffer() {
  if (!Replacing_) return;
  Store_.CurrentBuffer = *Replacing_;
  Replacing_.reset();
  Names_.ShowFileStatus(Store_.CurrentBuffer);
}

// The file is read in 256-byte blocks from the buffer address Offset. A fresh load
// stores whole blocks (the last one padded with FillByte); a merge stores only the
// file's bytes, so that the padding cannot overwrite data already in the buffer. The
// range is 0 .. Offset + size - 1; a merge keeps the larger end.
bool Loader::LoadBinary(bool merge) {
  BufferDescriptor& b = Store_.CurrentBuffer;
  const std::string name = b.FileName;
  DosFile f = Dos_.Reset(name, BinaryBlockSize, DosOpenMode::ReadOnly);
  if (Messages_.IOCheck(ErrorOpen, name)) return false;
  if (!EmptyBufferForFile()) {
    Dos_.Close(f);
    Dos_.IOResult();
    return false;
  }

  // The size as the directory has it now; the existence check of the file dialog ran
  // before the offset dialog, and the file may have changed since.
  SearchRec found;
  int64_t size = 0;
  if (Dos_.FindFirst(name, DosAttr::AnyFile, found) == 0) {
    size = found.Size;
  } else {
    size = int64_t{Dos_.FileSize(f)} * BinaryBlockSize;
    Dos_.IOResult();
  }
  const int32_t oldEnd = b.End;
  const int64_t end = BinaryEnd(b.Offset, size);
  b.Start = 0;
  b.End = static_cast<int32_t>(merge ? (size > 0 ? std::max<int64_t>(oldEnd, end) : oldEnd) : end);
  b.Cursor = b.Offset;

  int64_t address = b.Offset;
  int64_t left = size;
  for (;;) {
    Store_.LineBuffer.fill(Run_.FillByte);
    const uint32_t got = Dos_.BlockRead(f, Store_.LineBuffer.data(), 1);
    // A failing read would otherwise look like the end of the file and leave the
    // buffer short of data without a word.
    if (Messages_.IOCheck(ErrorRead, name)) break;
    const BinaryBlockPlan plan = PlanBinaryBlock(address, left, got == 1, !merge);
    if (!StoreRun(plan.Store.First, plan.Store.Skip, plan.Store.Count)) {
      Dos_.Close(f);
      Dos_.IOResult();
      return false;
    }
    if (plan.DataDropped) {
      Messages_.ReportError(ErrorHexRangeTooLarge, "");
      break;
    }
    if (plan.Last) break;
    address += BinaryBlockSize;
    left -= BinaryBlockSize;
  }
  Dos_.Close(f);
  return !Messages_.IOCheck(ErrorClose, name);
}

// The line loop. Lines that are not records of the format are skipped; records are
// stored even when a check fails (the check only counts). Intel and Motorola files
// stop at their end record; Tektronix files are read to their last line.
bool Loader::LoadHex() {
  BufferDescriptor& b = Store_.CurrentBuffer;
  const std::string name = b.FileName;
  const uint8_t format = b.Format;
  DosFile f = Dos_.TextReset(name);
  if (Messages_.IOCheck(ErrorOpen, name)) return false;
  if (!EmptyBufferForFile()) {
    Dos_.Close(f);
    Dos_.IOResult();
    return false;
  }

  HexDecoder decoder(format, Dos_.MemAvail());
  Run_.AbortFlag = false;
  if (!Store_.EnsureWritePage()) {  // error 3 has been shown
    Dos_.Close(f);
    Dos_.IOResult();
    return false;
  }
  const int32_t endBefore = b.End;
  const bool readsToEnd = format == FormatTektronix;
  std::string line;
  bool atEnd = false;
  for (;;) {
    atEnd = Dos_.TextEof(f);
    // A refill that fails ends the file for the reader: it is a read error here.
    if (Messages_.IOCheck(ErrorRead, name)) break;
    if (atEnd) break;
    Store_.LineBuffer.fill(Run_.FillByte);
    if (!Dos_.ReadLn(f, line)) {
      if (!Messages_.IOCheck(ErrorRead, name)) Messages_.ReportError(ErrorRead, " " + name);
      break;
    }
    const HexRecord r = decoder.Decode(line, Store_.LineBuffer.data());
    if (r.Kind == RecordKind::BaseTooLarge) {
      Messages_.ReportError(ErrorHexRangeTooLarge, "");
      break;
    }
    if (r.Kind == RecordKind::Data) {
      if (r.Address < b.Start) b.Start = static_cast<int32_t>(r.Address);
      const Placement p = PlaceBytes(r.Address + b.Offset, r.Count);
      if (p.Count > 0) {
        if (p.Skip > 0) {
          std::memmove(Store_.LineBuffer.data(), Store_.LineBuffer.data() + p.Skip, p.Count);
        }
        if (!StoreRecord(p.First, p.Count)) break;
      }
      if (p.Dropped > 0) {
        // The buffer ends at FFFFFFh; what lies beyond it cannot be kept anywhere.
        Messages_.ReportError(ErrorHexRangeTooLarge, "");
        break;
      }
    }
    if (Run_.AbortFlag) break;
    if (!readsToEnd && decoder.EndRecordSeen) break;
  }
  if (b.End > endBefore) --b.End;

  if (!Run_.AbortFlag) {
    if (!atEnd) {
      atEnd = Dos_.TextEof(f);
      if (Messages_.IOCheck(ErrorRead, name)) atEnd = false;
    }
    if (!Run_.AbortFlag) {
      ReportHexOutcome(atEnd, decoder.EndRecordSeen, decoder.ConversionErrors());
    }
  }
  Dos_.Close(f);
  Messages_.IOCheck(ErrorClose, name);
  return true;
}

// A file without an end record, or with lines behind it, is still in the buffer; so is
// one with failed checks. The count of failed checks (and of ignored data records when
// nothing was stored) is shown whenever there were any, also after error 10 or 11:
// those alone would hide that records were damaged or left out.
void Loader::ReportHexOutcome(bool atEnd, bool endRecordSeen, uint32_t conversionErrors) {
  bool shown = false;
  if (atEnd && !endRecordSeen) {
    Messages_.ReportError(ErrorNoEndRecord, "");
    shown = true;
  } else if (!atEnd && endRecordSeen) {
    Messages_.ReportError(ErrorEarlyEnd, "");
    shown = true;
  }
  if (conversionErrors > 0) {
    Messages_.ReportError(ErrorConversion, std::to_string(conversionErrors) + " Zeilen");
    shown = true;
  }
  if (shown) Messages_.ShowNotice(NoticeInBuffer);
}

// A record inside the resident page is copied straight into it, as StoreBytes would
// store it byte by byte (Cursor behind the record, End raised to it); any other goes
// through StoreBytes and its page changes.
bool Loader::StoreRecord(int32_t first, uint32_t count) {
  BufferDescriptor& b = Store_.CurrentBuffer;
  if (first >= b.PageBase && first + int64_t{count} <= int64_t{b.PageBase} + SwapPageSize) {
    std::memcpy(Store_.PageBuffer.data() + (first - b.PageBase), Store_.LineBuffer.data(), count);
    b.Cursor = first + static_cast<int32_t>(count);
    if (b.Cursor > b.End) b.End = b.Cursor;
    return true;
  }
  Store_.StoreBytes(first - b.Offset, static_cast<uint16_t>(count - 1));
  return !Run_.AbortFlag;
}

bool Loader::StoreRun(int32_t first, uint32_t from, uint32_t count) {
  BufferDescriptor& b = Store_.CurrentBuffer;
  b.Cursor = first;
  uint32_t done = 0;
  while (done < count) {
    if (b.Cursor < b.PageBase || b.Cursor > b.PageBase + (SwapPageSize - 1)) {
      if (!Store_.EnsureWritePage()) return false;
    }
    const uint32_t inPage = static_cast<uint32_t>(b.PageBase + SwapPageSize - b.Cursor);
    const uint32_t n = std::min(count - done, inPage);
    std::memcpy(Store_.PageBuffer.data() + (b.Cursor - b.PageBase),
                Store_.LineBuffer.data() + from + done, n);
    b.Cursor += static_cast<int32_t>(n);
    done += n;
  }
  return true;
}

void Loader::Finish(bool merge, const std::string& firstName) {
  BufferDescriptor& b = Store_.CurrentBuffer;
  if (!Store_.WritePage()) Messages_.ReportError(ErrorSwapFile, "");
  Messages_.RestoreKeyLine(Face_.KeyLine);
  Store_.SpareBuffer = b;
  if (merge) {
    b.FileName = firstName;  // the buffer keeps the name of its first file
    Run_.BufferModified = true;
  }
  Run_.BufferLoaded = true;
  if (b.End == 0) {
    Run_.BufferModified = false;
    Run_.BufferLoaded = false;
  }
  Names_.ShowFileStatus(b);
  Run_.DefaultFileName = Store_.SpareBuffer.FileName;
}

}  // namespace viradav
