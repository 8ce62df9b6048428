#include "files/saver.h"

#include <algorithm>
#include <cstring>

#include "buffer/buffer_store.h"
#include "buffer/range_dialog.h"
#include "core/messages.h"
#include "core/run_values.h"
#include "files/file_names.h"
#include "tui/main_screen.h"
#include "tui/messages.h"
#include "tui/text.h"

namespace viradav {

namespace {

constexpr uint16_t RecordSize = 256;
constexpr char SaveTitle[] = "Datei schreiben";
constexpr char SavingText[] = "    Saving Memory to Disk... ";

}  // namespace

// 1. Nothing to save: error 14.
// 2. A loaded buffer proposes its range, a buffer only changed the range 0 .. 0.
// 3. The name (question 9 before an existing file), 4. the range.
// 5. CurrentBuffer takes the name, format and range.
// 6.-10. The room on the drive, the new file, the records, the replacement; the buffer
//    counts as saved when the saved range took in all of its former range.
void Saver::SaveFile() {
  if (!Run_.BufferModified && !Run_.BufferLoaded) {
    Messages_.ReportError(ErrorNoSaveData, "");
    return;
  }
  Store_.ClearSpareRange();
  if (Run_.BufferLoaded) Store_.SpareBuffer = Store_.CurrentBuffer;

  Names_.FileNameDialog(SaveTitle, FileDialogMode::Save);
  if (Run_.AbortFlag) return;
  if (!Ranges_.RangeDialog(Store_.SpareBuffer, RangeKind::FileRange)) return;

  BufferDescriptor& b = Store_.CurrentBuffer;
  // The buffer takes the saved range; it counts as saved only when that range took in
  // the whole range it had, and all an earlier partial save left out, or changes outside
  // the saved part would be dropped unasked.
  BufferStore::Span need{true, b.Start, b.End};
  if (Store_.UnsavedSpan.Set) {
    need.Start = std::min(need.Start, Store_.UnsavedSpan.Start);
    need.End = std::max(need.End, Store_.UnsavedSpan.End);
  }
  const bool wholeRange =
      Store_.SpareBuffer.Start <= need.Start && Store_.SpareBuffer.End >= need.End;
  {
    // The page fields describe PageBuffer and stay as they are: a spare made by
    // ClearSpareRange has them at 0, and taking them would name the resident page wrong.
    const int32_t pageBase = b.PageBase;
    const uint16_t pageNo = b.PageNo;
    const uint16_t pageCount = b.PageCount;
    b = Store_.SpareBuffer;
    b.PageBase = pageBase;
    b.PageNo = pageNo;
    b.PageCount = pageCount;
  }
  const std::string name = b.FileName;
  Messages_.ShowKeyLine(Face_.KeyLine, SavingText, "");

  // The file is written in whole records, so that is the room it takes.
  const int64_t length = int64_t{b.End} - b.Start + 1;
  const int64_t fileBytes = (length + RecordSize - 1) / RecordSize * RecordSize;
  if (fileBytes > DriveFree(name)) {
    Messages_.ReportError(ErrorDiskSpace, "");
    Messages_.RestoreKeyLine(Face_.KeyLine);
    return;
  }
  // A read-only file (or a folder) of that name is refused as creating it would be.
  uint8_t attr = 0;
  if (Dos_.GetFAttr(name, attr) == 0 && (attr & (DosAttr::ReadOnly | DosAttr::Directory))) {
    ReportDosError(ErrorOpen, name, DosCode::AccessDenied);
    Messages_.RestoreKeyLine(Face_.KeyLine);
    return;
  }

  // The data go to a spare file beside the target, which takes the target's place in
  // one step once it is complete and on the disk.
  DosFile f;
  std::string temp;
  if (const uint16_t code = Spares.Create(name, RecordSize, f, temp); code != 0) {
    Messages_.IOCheckCode(ErrorOpen, name, code);
    Messages_.RestoreKeyLine(Face_.KeyLine);
    return;
  }

  const WriteResult written = WriteRange(f, name);
  if (written == WriteResult::ReadFailed) {
    Messages_.RestoreKeyLine(Face_.KeyLine);
    Spares.Discard(f, temp);
    return;
  }
  Messages_.RestoreKeyLine(Face_.KeyLine);
  Names_.ShowFileStatus(b);
  if (written != WriteResult::Done) {
    Spares.Discard(f, temp);
    return;
  }
  // Writing the file out is what closing it did; a failure there is error 8.
  Dos_.Commit(f);
  if (Messages_.IOCheck(ErrorClose, name)) {
    Spares.Discard(f, temp);
    return;
  }
  if (const uint16_t code = Spares.Replace(temp, name); code != 0) {
    Spares.Discard(f, temp);
    ReportDosError(ErrorOpen, name, code);
    return;
  }
  // The file is whole under its name already; a failing close is still reported, and
  // the buffer then still counts as changed.
  Dos_.Close(f);
  if (Messages_.IOCheck(ErrorClose, name)) return;
  if (wholeRange) {
    Run_.BufferModified = false;
    Store_.UnsavedSpan = {};
  } else if (Run_.BufferModified) {
    Store_.UnsavedSpan = need;
  }
}

Saver::WriteResult Saver::WriteRange(DosFile f, const std::string& name) {
  BufferDescriptor& b = Store_.CurrentBuffer;
  b.Cursor = b.Start;
  while (b.Cursor <= b.End) {
    Store_.LineBuffer.fill(Run_.FillByte);
    uint32_t n = 0;
    while (n < RecordSize && b.Cursor <= b.End) {
      if (!Store_.EnsureReadPage()) {
        Messages_.ReportError(ErrorSwapFile, "");
        return WriteResult::ReadFailed;
      }
      // Up to the end of the record, of the range or of the resident page.
      const int64_t chunk = std::min({int64_t{RecordSize - n}, int64_t{b.End} - b.Cursor + 1,
                                      int64_t{b.PageBase} + SwapPageSize - b.Cursor});
      std::memcpy(Store_.LineBuffer.data() + n, Store_.PageBuffer.data() + (b.Cursor - b.PageBase),
                  size_t(chunk));
      n += static_cast<uint32_t>(chunk);
      b.Cursor += static_cast<int32_t>(chunk);
    }
    const uint32_t moved = Dos_.BlockWrite(f, Store_.LineBuffer.data(), 1);
    if (Messages_.IOCheck(ErrorWrite, name)) return WriteResult::WriteFailed;
    // A record written short without an error code is still a failed write: the file
    // is incomplete and the buffer still counts as changed.
    if (moved != 1) {
      ReportDosError(ErrorWrite, name, DosCode::DiskWrite);
      return WriteResult::WriteFailed;
    }
  }
  return WriteResult::Done;
}

void Saver::ReportDosError(uint8_t n, const std::string& name, uint16_t code) {
  Messages_.IOCheckCode(n, name, code);
}

int64_t Saver::DriveFree(const std::string& name) {
  if (name.empty()) return -1;
  const uint8_t letter = UpcaseChar(static_cast<uint8_t>(name[0]));
  if (letter < 'A' || letter > 'Z') return -1;
  return Dos_.DiskFree(static_cast<uint8_t>(letter - 'A' + 1));
}

}  // namespace viradav
