// File / Load: reads one file into the data buffer, as raw binary or as a text file in
// one of the six HEX formats, replacing the buffer's contents or adding to them
// ("File hinzuladen?"). Asks for the name (FileNameDialog), the buffer address of the
// file's address 0 (the " File-Offset " dialog), then reads: binary files in 256-byte
// blocks, HEX files line by line through the 4096-byte text reader, each record
// decoded by hex_records and stored through BufferStore::StoreBytes.
//
// A load that replaces the buffer empties it only once the file is open: Esc in a
// dialog, or a file that cannot be opened, leaves the buffer as it was.
// Owns nothing between calls. Every byte reaches the buffer through the store's page
// rule; nothing grows with the file. Failures are shown as numbered errors (1, 3, 7,
// 8, 9, 10, 11, 12) and leave AbortFlag set; the data read so far stays in the buffer.
// Buffer addresses stop at FFFFFFh: a data byte that would land past it is not stored,
// and the load stops there with error 9 "HEX-Adreßbereich zu groß".
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "buffer/buffer_descriptor.h"

namespace viradav {

class BufferStore;
class Clock;
class Dos;
class FileNames;
class MainScreen;
class Messages;
class RangeDialogs;
struct RunValues;

class Loader {
 public:
  Loader(BufferStore& store, FileNames& names, RangeDialogs& ranges, Messages& messages,
         MainScreen& face, Dos& dos, Clock& clock, RunValues& run)
      : Store_(store),
        Names_(names),
        Ranges_(ranges),
        Messages_(messages),
        Face_(face),
        Dos_(dos),
        Clock_(clock),
        Run_(run) {}

  // The command. Afterwards CurrentBuffer names the file read (a merge keeps the first
  // file's name), its format and range; BufferLoaded is set unless the range ends at 0;
  // DefaultFileName is the file read. Esc in a question or dialog ends it early (see
  // the steps in loader.cpp for what each way out leaves).
  void LoadFile();

 private:
  // The two readers. False when the command ends without the finish (the file could
  // not be opened, the swap file failed, a binary file could not be closed).
  bool LoadBinary(bool merge);
  bool LoadHex();
  // Error 10, 11 or 12 after a HEX file, then notice 4 when one was shown.
  void ReportHexOutcome(bool atEnd, bool endRecordSeen, uint32_t conversionErrors);
  // Stores LineBuffer[0 .. count - 1] at buffer address `first` (Offset included) as
  // StoreBytes does. False after error 3 (AbortFlag set).
  bool StoreRecord(int32_t first, uint32_t count);
  // Stores `count` bytes of LineBuffer from index `from` at buffer address `first` by
  // the write rule (EnsureWritePage whenever the Cursor leaves the resident page).
  // False after error 3.
  bool StoreRun(int32_t first, uint32_t from, uint32_t count);
  // After a read: write the resident page back, set the flags, redraw the status lines.
  void Finish(bool merge, const std::string& firstName);
  // Called by the readers once the file is open: a replacing load empties the buffer
  // here (ResetBuffer) and gives it the chosen name, format and offset. False after
  // error 3, the buffer untouched.
  bool EmptyBufferForFile();
  // A replacing load that ends before EmptyBufferForFile: CurrentBuffer as it was.
  void KeepBuffer();

  BufferStore& Store_;
  FileNames& Names_;
  RangeDialogs& Ranges_;
  Messages& Messages_;
  MainScreen& Face_;
  Dos& Dos_;
  Clock& Clock_;
  RunValues& Run_;
  // During one LoadFile that replaces the buffer: CurrentBuffer as the command found
  // it, until the buffer is emptied for the file.
  std::optional<BufferDescriptor> Replacing_;
};

}  // namespace viradav
