// Loading a file into the data buffer, as raw binary or as a text file in one of the
// six HEX formats, replacing the buffer's contents or adding to them. Binary files are
// read in 256-byte blocks, HEX files line by line through the 4096-byte text reader,
// each record decoded by hex_records and written through the store's byte interface.
//
// The operation takes its values (file, format, offset, merge) and speaks to the
// person only through the Operator: the progress line "    Loading File...", errors
// 1, 3, 7, 8, 9, 10, 11, 12 and notice 4. The full-screen command that asks for the
// values is LoadCommand (files/screen/file_commands.h).
//
// A load that replaces the buffer empties it only once the file is open: a file that
// cannot be opened leaves the buffer as it was. Owns nothing between calls; nothing
// grows with the file. Failures leave AbortFlag set; the data read so far stays in
// the buffer. Buffer addresses stop at FFFFFFh: a data byte that would land past it is
// not stored, and the load stops there with error 9 "HEX-Adreßbereich zu groß".
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "buffer/buffer_store.h"

namespace viradav {

class Clock;
class Dos;
class Operator;
struct RunValues;

struct LoadRequest {
  std::string FileName;  // the full DOS name
  uint8_t Format = 0;    // its FileFormat (0 binary)
  int32_t Offset = 0;    // the buffer address of the file's address 0
  bool Merge = false;    // add to the buffer's data instead of replacing them
};

enum class LoadOutcome : uint8_t {
  Done,       // read to its end (errors 9 to 12 may have been shown on the way)
  Untouched,  // stopped before the buffer changed: a replaced buffer is as it was
  Stopped,    // stopped part-way: what was read so far is in the buffer
};

inline constexpr char LoadingText[] = "    Loading File...";

class Loader {
 public:
  Loader(BufferStore& store, Operator& person, Dos& dos, Clock& clock, RunValues& run)
      : Store_(store), Person_(person), Dos_(dos), Clock_(clock), Run_(run) {}

  // Chooses a target first when there is none (it decides the FillByte), then reads
  // the file. Done: CurrentBuffer names the file read (a merge keeps the buffer's name
  // and takes the file's format), its range is the data's; BufferLoaded is set unless
  // the range ends at 0 (a merge sets BufferModified too); DefaultFileName is the file
  // read. Untouched: the status lines show the buffer as it was.
  LoadOutcome Load(const LoadRequest& request);

 private:
  // The two readers. Untouched or Stopped when they end without the finish.
  LoadOutcome LoadBinary(const LoadRequest& request);
  LoadOutcome LoadHex(const LoadRequest& request);
  // Error 10, 11 or 12 after a HEX file, then notice 4 when one was shown.
  void ReportHexOutcome(bool atEnd, bool endRecordSeen, uint32_t conversionErrors);
  // Writes `count` bytes of Line_ from index `from` at buffer address `first`, the
  // Cursor behind them. False after error 3 (AbortFlag set).
  bool StoreRun(int32_t first, uint32_t from, uint32_t count);
  // Once the file is open: a replacing load empties the buffer; the buffer takes the
  // file's name, format and offset. False after error 3, the buffer untouched.
  bool TakeFile(const LoadRequest& request);
  // After a read: write the buffer out, set the flags, redraw the status lines.
  void Finish(bool merge, const std::string& firstName);
  // The file's name, the error reports for it.
  bool IoFailed(uint8_t n, const std::string& name);
  void ShowStatus();

  BufferStore& Store_;
  Operator& Person_;
  Dos& Dos_;
  Clock& Clock_;
  RunValues& Run_;
  std::array<uint8_t, LineBufferSize> Line_{};  // one block or one record's bytes
};

}  // namespace viradav
