// Saving a range of the data buffer to a file, always as raw binary, in whole 256-byte
// records (the bytes behind the range's end in the last record are FillByte). Refuses
// a file the drive has no room for (error 36), then walks the range through the
// store's byte interface.
//
// Never destroys the file it replaces: the data go to a spare file in the same folder
// (SpareFiles), which takes the old file's place in one step once it is complete and
// on the disk, so the name holds the old or the new file, whole, at every moment.
//
// The operation takes its values (file, format, range) and speaks to the person only
// through the Operator: the progress line "    Saving Memory to Disk... ", errors 2, 3,
// 7, 8 and 36. The full-screen command that asks for them is SaveCommand
// (files/screen/file_commands.h). Owns nothing between calls but the spare files'
// Watch hook. Failures leave AbortFlag set; BufferModified is cleared only by a
// complete save of a range that takes in the buffer's whole former range.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "files/spare_files.h"
#include "platform/interfaces/dos.h"

namespace viradav {

class BufferStore;
class Operator;
struct RunValues;

struct SaveRequest {
  std::string FileName;  // the full DOS name
  uint8_t Format = 0;    // the FileFormat the buffer bears afterwards (0 or 1)
  int32_t Start = 0;     // the buffer range written, inclusive
  int32_t End = 0;
};

inline constexpr char SavingText[] = "    Saving Memory to Disk... ";

class Saver {
 public:
  Saver(BufferStore& store, Operator& person, Dos& dos, RunValues& run)
      : Spares(dos), Store_(store), Person_(person), Dos_(dos), Run_(run) {}

  // Writes the range to the file. CurrentBuffer takes the file's name, format and the
  // range first, whatever follows. True when the file is complete under its name:
  // BufferModified is then clear when the range took in the buffer's former range and
  // all that earlier partial saves left out. False after an error: BufferModified keeps
  // its value, and a file of that name that existed before is unchanged (but for a
  // close failing after the new file is in place, error 8: the name then holds the new
  // file, whole and on the disk).
  bool Save(const SaveRequest& request);

  // The new files of a save; the application wires their Watch to the host.
  SpareFiles Spares;

 private:
  enum class WriteResult : uint8_t { Done, WriteFailed, ReadFailed };
  // Writes the range of CurrentBuffer to the open file in 256-byte records. WriteFailed
  // after error 2, ReadFailed after error 3 (the buffer store could not give a page).
  WriteResult WriteRange(DosFile f, const std::string& name);
  // Writes the 256 bytes at `record` as the next record of the file; false after
  // error 2.
  bool WriteRecord(DosFile f, const std::string& name, const uint8_t* record);
  // Free bytes of the drive named by the first letter of `name`; -1 when there is none.
  int64_t DriveFree(const std::string& name);

  BufferStore& Store_;
  Operator& Person_;
  Dos& Dos_;
  RunValues& Run_;
  std::array<uint8_t, 256> Record_{};
};

}  // namespace viradav
