#include "files/loader.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <string>

#include "core/io_report.h"
#include "core/messages.h"
#include "core/operator.h"
#include "core/run_values.h"
#include "files/hex_records.h"
#include "platform/interfaces/clock.h"
#include "platform/interfaces/dos.h"

namespace viradav {

namespace {

constexpr size_t FileNameCapacity = 79;

}  // namespace

LoadOutcome Loader::Load(const LoadRequest& request) {
  BufferDescriptor& b = Store_.CurrentBuffer;
  const std::string firstName = b.FileName;
  if (request.Merge) {
    // The buffer bears the file being added while it is read; it gets its own name back
    // at the finish.
    b.FileName = request.FileName.substr(0, FileNameCapacity);
    b.Format = request.Format;
    b.Offset = request.Offset;
  }
  // A device type must be chosen: it decides the FillByte.
  Store_.RequireTarget();
  Person_.BeginProgress(ProgressKind::File, LoadingText, 0);
  Clock_.DelayMs(100);

  const LoadOutcome outcome = IsHexFormat(request.Format) ? LoadHex(request) : LoadBinary(request);
  if (outcome != LoadOutcome::Done) {
    if (outcome == LoadOutcome::Untouched && !request.Merge) ShowStatus();
    Person_.EndProgress();
    return outcome;
  }
  Finish(request.Merge, firstName);
  return outcome;
}

bool Loader::IoFailed(uint8_t n, const std::string& name) {
  return ReportIoError(Person_, Run_, n, name, Dos_.IOResult());
}

void Loader::ShowStatus() {
  if (Store_.ShowFileStatusHook) Store_.ShowFileStatusHook(Store_.CurrentBuffer);
}

// The file is open: a replacing load now empties the buffer; the buffer takes the
// file's name, format and offset. False after error 3 (the buffer as it was).
bool Loader::TakeFile(const LoadRequest& request) {
  if (request.Merge) return true;
  if (!Store_.ResetBuffer()) return false;
  BufferDescriptor& b = Store_.CurrentBuffer;
  b.FileName = request.FileName.substr(0, FileNameCapacity);
  b.Format = request.Format;
  b.Offset = request.Offset;
  ShowStatus();
  return true;
}

// The file is read in 256-byte blocks from the buffer address Offset. A fresh load
// stores whole blocks (the last one padded with FillByte); a merge stores only the
// file's bytes, so that the padding cannot overwrite data already in the buffer. The
// range is 0 .. Offset + size - 1; a merge keeps the larger end.
LoadOutcome Loader::LoadBinary(const LoadRequest& request) {
  const std::string& name = request.FileName;
  DosFile f = Dos_.Reset(name, BinaryBlockSize, DosOpenMode::ReadOnly);
  if (IoFailed(ErrorOpen, name)) return LoadOutcome::Untouched;
  if (!TakeFile(request)) {
    Dos_.Close(f);
    Dos_.IOResult();
    return LoadOutcome::Untouched;
  }

  // The size as the directory has it now; the existence check of the file dialog ran
  // before the offset was asked, and the file may have changed since.
  BufferDescriptor& b = Store_.CurrentBuffer;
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
  const bool merge = request.Merge;
  b.Start = 0;
  b.End = static_cast<int32_t>(merge ? (size > 0 ? std::max<int64_t>(oldEnd, end) : oldEnd) : end);
  b.Cursor = b.Offset;

  int64_t address = b.Offset;
  int64_t left = size;
  for (;;) {
    Line_.fill(Run_.FillByte);
    const uint32_t got = Dos_.BlockRead(f, Line_.data(), 1);
    // A failing read would otherwise look like the end of the file and leave the
    // buffer short of data without a word.
    if (IoFailed(ErrorRead, name)) break;
    const BinaryBlockPlan plan = PlanBinaryBlock(address, left, got == 1, !merge);
    if (!StoreRun(plan.Store.First, plan.Store.Skip, plan.Store.Count)) {
      Dos_.Close(f);
      Dos_.IOResult();
      return LoadOutcome::Stopped;
    }
    if (plan.DataDropped) {
      Person_.ReportError(ErrorHexRangeTooLarge, "");
      break;
    }
    if (plan.Last) break;
    address += BinaryBlockSize;
    left -= BinaryBlockSize;
  }
  Dos_.Close(f);
  return IoFailed(ErrorClose, name) ? LoadOutcome::Stopped : LoadOutcome::Done;
}

// The line loop. Lines that are not records of the format are skipped; records are
// stored even when a check fails (the check only counts). Intel and Motorola files
// stop at their end record; Tektronix files are read to their last line.
LoadOutcome Loader::LoadHex(const LoadRequest& request) {
  const std::string& name = request.FileName;
  const uint8_t format = request.Format;
  DosFile f = Dos_.TextReset(name);
  if (IoFailed(ErrorOpen, name)) return LoadOutcome::Untouched;
  if (!TakeFile(request)) {
    Dos_.Close(f);
    Dos_.IOResult();
    return LoadOutcome::Untouched;
  }

  BufferDescriptor& b = Store_.CurrentBuffer;
  HexDecoder decoder(format, Dos_.MemAvail());
  Run_.AbortFlag = false;
  const int32_t endBefore = b.End;
  const bool readsToEnd = format == FormatTektronix;
  std::string_view line;
  bool atEnd = false;
  for (;;) {
    // The record buffer needs no filling: a record's bytes are decoded into it whole
    // and nothing past them is stored.
    if (!Dos_.NextLine(f, line)) {
      // A refill that fails ends the file for the reader: it is a read error here.
      atEnd = true;
      IoFailed(ErrorRead, name);
      break;
    }
    const HexRecord r = decoder.Decode(line, Line_.data());
    if (r.Kind == RecordKind::BaseTooLarge) {
      Person_.ReportError(ErrorHexRangeTooLarge, "");
      break;
    }
    if (r.Kind == RecordKind::Data) {
      if (r.Address < b.Start) b.Start = static_cast<int32_t>(r.Address);
      const Placement p = PlaceBytes(r.Address + b.Offset, r.Count);
      if (p.Count > 0) {
        if (!StoreRun(p.First, p.Skip, p.Count)) break;
        if (b.Cursor > b.End) b.End = b.Cursor;
      }
      if (p.Dropped > 0) {
        // The buffer ends at FFFFFFh; what lies beyond it cannot be kept anywhere.
        Person_.ReportError(ErrorHexRangeTooLarge, "");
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
      if (IoFailed(ErrorRead, name)) atEnd = false;
    }
    if (!Run_.AbortFlag) {
      ReportHexOutcome(atEnd, decoder.EndRecordSeen, decoder.ConversionErrors());
    }
  }
  Dos_.Close(f);
  IoFailed(ErrorClose, name);
  return LoadOutcome::Done;
}

// A file without an end record, or with lines behind it, is still in the buffer; so is
// one with failed checks. The count of failed checks (and of ignored data records when
// nothing was stored) is shown whenever there were any, also after error 10 or 11:
// those alone would hide that records were damaged or left out.
void Loader::ReportHexOutcome(bool atEnd, bool endRecordSeen, uint32_t conversionErrors) {
  bool shown = false;
  if (atEnd && !endRecordSeen) {
    Person_.ReportError(ErrorNoEndRecord, "");
    shown = true;
  } else if (!atEnd && endRecordSeen) {
    Person_.ReportError(ErrorEarlyEnd, "");
    shown = true;
  }
  if (conversionErrors > 0) {
    Person_.ReportError(ErrorConversion, std::to_string(conversionErrors) + " Zeilen");
    shown = true;
  }
  if (shown) Person_.ShowNotice(NoticeInBuffer);
}

bool Loader::StoreRun(int32_t first, uint32_t from, uint32_t count) {
  BufferDescriptor& b = Store_.CurrentBuffer;
  if (!Store_.Write(first, std::span<const uint8_t>(Line_.data() + from, count))) {
    Person_.ReportError(ErrorSwapFile, "");
    return false;
  }
  b.Cursor = first + static_cast<int32_t>(count);
  return true;
}

void Loader::Finish(bool merge, const std::string& firstName) {
  BufferDescriptor& b = Store_.CurrentBuffer;
  if (!Store_.Flush()) Person_.ReportError(ErrorSwapFile, "");
  Person_.EndProgress();
  const std::string readName = b.FileName;
  if (merge) {
    b.FileName = firstName;  // the buffer keeps the name of its first file
    Run_.BufferModified = true;
  }
  Run_.BufferLoaded = true;
  if (b.End == 0) {
    Run_.BufferModified = false;
    Run_.BufferLoaded = false;
  }
  ShowStatus();
  // The next file dialog proposes the file just read.
  Run_.DefaultFileName = readName;
}

}  // namespace viradav
