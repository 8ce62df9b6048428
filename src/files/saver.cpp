#include "files/saver.h"

#include <algorithm>
#include <cstring>

#include "buffer/buffer_store.h"
#include "core/io_report.h"
#include "core/messages.h"
#include "core/operator.h"
#include "core/run_values.h"

namespace viradav {

namespace {

constexpr uint16_t RecordSize = 256;

}  // namespace

// The buffer takes the file's name, format and range; it counts as saved only when the
// range took in the whole range it had, and all an earlier partial save left out, or
// changes outside the saved part would be dropped unasked. Then the room on the drive,
// the new file, the records, the replacement.
bool Saver::Save(const SaveRequest& request) {
  BufferDescriptor& b = Store_.CurrentBuffer;
  BufferStore::Span need{true, b.Start, b.End};
  if (Store_.UnsavedSpan.Set) {
    need.Start = std::min(need.Start, Store_.UnsavedSpan.Start);
    need.End = std::max(need.End, Store_.UnsavedSpan.End);
  }
  const bool wholeRange = request.Start <= need.Start && request.End >= need.End;
  b.FileName = request.FileName;
  b.Format = request.Format;
  b.Start = request.Start;
  b.End = request.End;
  const std::string name = b.FileName;
  Person_.BeginProgress(ProgressKind::File, SavingText, 0);

  // The file is written in whole records, so that is the room it takes.
  const int64_t length = int64_t{b.End} - b.Start + 1;
  const int64_t fileBytes = (length + RecordSize - 1) / RecordSize * RecordSize;
  if (fileBytes > DriveFree(name)) {
    Person_.ReportError(ErrorDiskSpace, "");
    Person_.EndProgress();
    return false;
  }
  // A read-only file (or a folder) of that name is refused as creating it would be.
  uint8_t attr = 0;
  if (Dos_.GetFAttr(name, attr) == 0 && (attr & (DosAttr::ReadOnly | DosAttr::Directory))) {
    ReportIoError(Person_, Run_, ErrorOpen, name, DosCode::AccessDenied);
    Person_.EndProgress();
    return false;
  }

  // The data go to a spare file beside the target, which takes the target's place in
  // one step once it is complete and on the disk.
  DosFile f;
  std::string temp;
  if (const uint16_t code = Spares.Create(name, RecordSize, f, temp); code != 0) {
    ReportIoError(Person_, Run_, ErrorOpen, name, code);
    Person_.EndProgress();
    return false;
  }

  // The records go on to the disk while the next ones are written: the commit below
  // then waits for little more than the last of them.
  Dos_.CommitAsWritten(f);
  Dos_.IOResult();
  Dos_.Reserve(f, static_cast<uint32_t>(fileBytes / RecordSize));
  Dos_.IOResult();
  const WriteResult written = WriteRange(f, name);
  if (written == WriteResult::ReadFailed) {
    Person_.EndProgress();
    Spares.Discard(f, temp);
    return false;
  }
  Person_.EndProgress();
  if (Store_.ShowFileStatusHook) Store_.ShowFileStatusHook(b);
  if (written != WriteResult::Done) {
    Spares.Discard(f, temp);
    return false;
  }
  // Writing the file out is what closing it did; a failure there is error 8.
  Dos_.Commit(f);
  if (ReportIoError(Person_, Run_, ErrorClose, name, Dos_.IOResult())) {
    Spares.Discard(f, temp);
    return false;
  }
  if (const uint16_t code = Spares.Replace(temp, name); code != 0) {
    Spares.Discard(f, temp);
    ReportIoError(Person_, Run_, ErrorOpen, name, code);
    return false;
  }
  // The file is whole under its name already; a failing close is still reported, and
  // the buffer then still counts as changed.
  Dos_.Close(f);
  if (ReportIoError(Person_, Run_, ErrorClose, name, Dos_.IOResult())) return false;
  if (wholeRange) {
    Run_.BufferModified = false;
    Store_.UnsavedSpan = {};
  } else if (Run_.BufferModified) {
    Store_.UnsavedSpan = need;
  }
  return true;
}

bool Saver::WriteRecord(DosFile f, const std::string& name, const uint8_t* record) {
  const uint32_t moved = Dos_.BlockWrite(f, record, 1);
  if (ReportIoError(Person_, Run_, ErrorWrite, name, Dos_.IOResult())) return false;
  // A record written short without an error code is still a failed write: the file
  // is incomplete and the buffer still counts as changed.
  if (moved != 1) {
    ReportIoError(Person_, Run_, ErrorWrite, name, DosCode::DiskWrite);
    return false;
  }
  return true;
}

Saver::WriteResult Saver::WriteRange(DosFile f, const std::string& name) {
  const BufferDescriptor& b = Store_.CurrentBuffer;
  size_t n = 0;  // bytes of Record_ gathered
  bool writeFailed = false;
  const bool walked = Store_.Walk(b.Start, b.End, [&](int32_t, std::span<const uint8_t> bytes) {
    while (!bytes.empty()) {
      // A whole record within the piece is written from where it lies; one that
      // straddles two pieces (or the range's end) is gathered in Record_.
      const uint8_t* record = bytes.data();
      if (n > 0 || bytes.size() < Record_.size()) {
        const size_t piece = std::min(bytes.size(), Record_.size() - n);
        std::memcpy(Record_.data() + n, bytes.data(), piece);
        n += piece;
        bytes = bytes.subspan(piece);
        if (n < Record_.size()) continue;
        record = Record_.data();
      } else {
        bytes = bytes.subspan(Record_.size());
      }
      n = 0;
      if (!WriteRecord(f, name, record)) {
        writeFailed = true;
        return false;
      }
    }
    return true;
  });
  if (!walked) {
    if (writeFailed) return WriteResult::WriteFailed;
    Person_.ReportError(ErrorSwapFile, "");
    return WriteResult::ReadFailed;
  }
  if (n > 0) {
    // The last record: the bytes behind the range's end are FillByte.
    std::fill(Record_.begin() + static_cast<long>(n), Record_.end(), Run_.FillByte);
    if (!WriteRecord(f, name, Record_.data())) return WriteResult::WriteFailed;
  }
  return WriteResult::Done;
}

int64_t Saver::DriveFree(const std::string& name) {
  if (name.empty()) return -1;
  uint8_t letter = static_cast<uint8_t>(name[0]);
  if (letter >= 'a' && letter <= 'z') letter = static_cast<uint8_t>(letter - 'a' + 'A');
  if (letter < 'A' || letter > 'Z') return -1;
  return Dos_.DiskFree(static_cast<uint8_t>(letter - 'A' + 1));
}

}  // namespace viradav
