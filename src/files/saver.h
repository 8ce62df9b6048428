// File / Save: writes a chosen address range of the data buffer to a file, always as
// raw binary, in whole 256-byte records (the bytes behind the range's end in the last
// record are FillByte). Asks for the name (FileNameDialog in save mode, which asks
// before overwriting) and the range (" File-Bereich "), refuses a file the drive has
// no room for (error 36), then copies the range from the buffer store's pages.
//
// Never destroys the file it replaces: the data go to a spare file in the same folder
// (SpareFiles), which takes the old file's place in one step once it is complete and
// on the disk, so the name holds the old or the new file, whole, at every moment.
// Owns nothing between calls but the spare files' Watch hook. Failures are shown as
// numbered errors (2, 3, 7, 8, 14, 36) and leave AbortFlag set; BufferModified is
// cleared only by a complete save of a range that takes in the buffer's whole former
// range.
#pragma once

#include <cstdint>
#include <string>

#include "files/spare_files.h"
#include "platform/interfaces/dos.h"

namespace viradav {

class BufferStore;
class FileNames;
class MainScreen;
class Messages;
class RangeDialogs;
struct RunValues;

class Saver {
 public:
  Saver(BufferStore& store, FileNames& names, RangeDialogs& ranges, Messages& messages,
        MainScreen& face, Dos& dos, RunValues& run)
      : Spares(dos),
        Store_(store),
        Names_(names),
        Ranges_(ranges),
        Messages_(messages),
        Face_(face),
        Dos_(dos),
        Run_(run) {}

  // The command. After a complete save CurrentBuffer holds the file's name, format (0
  // or 1) and the saved range, and BufferModified is clear when that range took in the
  // buffer's former range (a part saved leaves the buffer changed). After an error
  // past the dialogs CurrentBuffer already holds the new name and range,
  // BufferModified keeps its value, and a file of that name that existed before is
  // unchanged (but for a close failing after the new file is in place, error 8: the
  // name then holds the new file, whole and on the disk).
  void SaveFile();

  // The new files of a save; the application wires their Watch to the host.
  SpareFiles Spares;

 private:
  enum class WriteResult : uint8_t { Done, WriteFailed, ReadFailed };
  // Writes the range of CurrentBuffer to the open file in 256-byte records. WriteFailed
  // after error 2, ReadFailed after error 3 (the buffer store could not give a page).
  WriteResult WriteRange(DosFile f, const std::string& name);
  // Error n with the detail IOCheck would give for `code`.
  void ReportDosError(uint8_t n, const std::string& name, uint16_t code);
  // Free bytes of the drive named by the first letter of `name`; -1 when there is none.
  int64_t DriveFree(const std::string& name);

  BufferStore& Store_;
  FileNames& Names_;
  RangeDialogs& Ranges_;
  Messages& Messages_;
  MainScreen& Face_;
  Dos& Dos_;
  RunValues& Run_;
};

}  // namespace viradav
