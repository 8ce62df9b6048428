#include "files/screen/file_commands.h"

#include <string>

#include "buffer/buffer_store.h"
#include "core/messages.h"
#include "core/operator.h"
#include "core/run_values.h"
#include "files/loader.h"
#include "files/saver.h"
#include "files/screen/file_names.h"

namespace viradav {

namespace {

constexpr char LoadTitle[] = "Datei lesen";
constexpr char SaveTitle[] = "Datei schreiben";

}  // namespace

void LoadCommand::LoadFile() {
  BufferDescriptor& current = Store_.CurrentBuffer;
  bool merge = false;
  if (Run_.BufferLoaded) {
    merge = Person_.Confirm(QuestionMerge, "");
    if (Run_.AbortFlag) return;
  }
  // The file dialog works on SpareBuffer: a copy of the buffer as it stands when
  // adding, with the address behind its data; the default name at 0 when replacing.
  BufferDescriptor& spare = Store_.SpareBuffer;
  if (merge) {
    spare = current;
    spare.Offset = current.End + 1;
  } else {
    Store_.ClearSpareRange();
    spare.FileName = Run_.DefaultFileName.substr(0, FileNameCapacity);
    spare.Format = 0;
  }

  const std::string firstName = current.FileName;
  Names_.FileNameDialog(LoadTitle, FileDialogMode::Load);
  if (Run_.AbortFlag) {
    Names_.ShowFileStatus(current);
    return;
  }
  const BufferDescriptor chosen = spare;
  // A merge bears the chosen name from here on, also when the offset is declined; a
  // replacing load leaves the buffer alone until its file is open.
  if (merge) current = chosen;
  Names_.ShowFileStatus(chosen);
  RangeAnswer offset{chosen.Start, chosen.End, chosen.Offset, chosen.FillValue};
  if (!Person_.AskRange(RangeQuestion::FileOffset, offset)) {
    if (!merge) Names_.ShowFileStatus(current);
    return;
  }
  // The loader gives a merged buffer back the name it had.
  if (merge) current.FileName = firstName;
  Loader_.Load({chosen.FileName, chosen.Format, offset.Offset, merge});
}

void SaveCommand::SaveFile() {
  if (!Run_.BufferModified && !Run_.BufferLoaded) {
    Person_.ReportError(ErrorNoSaveData, "");
    return;
  }
  Store_.ClearSpareRange();
  if (Run_.BufferLoaded) Store_.SpareBuffer = Store_.CurrentBuffer;

  Names_.FileNameDialog(SaveTitle, FileDialogMode::Save);
  if (Run_.AbortFlag) return;
  const BufferDescriptor& spare = Store_.SpareBuffer;
  RangeAnswer range{spare.Start, spare.End, spare.Offset, spare.FillValue};
  if (!Person_.AskRange(RangeQuestion::FileRange, range)) return;
  // The buffer takes the dialog's descriptor: one only changed has its Offset at 0
  // afterwards, as the range it proposed.
  Store_.CurrentBuffer.Offset = spare.Offset;
  Saver_.Save({spare.FileName, spare.Format, range.Start, range.End});
}

}  // namespace viradav
