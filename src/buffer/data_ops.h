// Data / Fill, Data / Move and Data / Compare: set a range of the buffer to one byte,
// copy a range to another address, count the bytes in which a range differs from the
// range at another address. Each command asks for its addresses in a range dialog
// (" Bereich füllen " on CurrentBuffer, " Data-Aktion " on SecondBuffer), then walks
// the pages of the buffer store: the target side through the resident PageBuffer, the
// source side of move and compare through SecondPageBuffer, read from the swap file.
//
// Owns nothing between calls. The walks (FillBytes, MoveBytes, CompareBytes) work on
// the store alone and can be used without the dialogs. A page that cannot be read or
// written stops a command where it is with error 3: pages written before keep their
// bytes, the range is not widened, and the resident page still matches the swap file.
// A move copies as if through a buffer of its own, whichever way source and target
// overlap. Addresses are 0 .. MaxBufferAddress; nothing is written past 16 MB.
#pragma once

#include <cstdint>

namespace viradav {

class BufferStore;
class Messages;
class RangeDialogs;
struct RunValues;

// After WritePage failed: PageBuffer is put back to what the swap file holds for the
// resident page (FillByte for a page the file never got), so that a failed command
// leaves no bytes behind in memory that a later read of the same page would pick up.
// Goes through SecondPageBuffer, whose contents it changes; SecondBuffer and
// LastIOError are kept as they were.
void RevertResidentPage(BufferStore& store, RunValues& run);

class DataOps {
 public:
  DataOps(BufferStore& store, RangeDialogs& ranges, Messages& messages, RunValues& run)
      : Store_(store), Ranges_(ranges), Messages_(messages), Run_(run) {}

  // The commands. Fill and move set BufferModified and widen the buffer's range to take
  // in what they wrote; compare changes no byte and no flag and shows error 30 with the
  // count or notice 1 "Compare OK". Esc in the dialog: nothing happens.
  void DataFill();
  void DataMove();
  void DataCompare();

  // Stores value at first .. last. True when every page was written. False after
  // error 3 (a range outside 0 .. MaxBufferAddress writes nothing).
  bool FillBytes(int32_t first, int32_t last, uint8_t value);
  // Copies first .. last to target upward; overlapping ranges copy as memmove does.
  // False after error 3; a target range running past MaxBufferAddress is refused before
  // anything is written.
  bool MoveBytes(int32_t first, int32_t last, int32_t target);
  // Counts the addresses a in first .. last whose byte differs from the byte at
  // target + (a - first). False after error 3 (a page of either side not in the swap
  // file), differing then holds the count so far.
  bool CompareBytes(int32_t first, int32_t last, int32_t target, uint32_t& differing);

  // Whether the last FillBytes or MoveBytes wrote at least one page: a walk that failed
  // half-way has still changed the buffer.
  bool StoredAny() const { return StoredAny_; }

 private:
  // With data in the buffer, page 0 becomes resident first; false after error 3.
  bool PrepareBuffer();
  // Makes the page of CurrentBuffer.Cursor resident for writing: read back when the
  // swap file holds it, else a new page of FillByte. False after error 3.
  // `whole`: the caller overwrites the whole page, so a page the file holds is not read.
  bool MakeTargetResident(bool whole = false);
  // LoadSecondPage for SecondBuffer.Cursor; false after error 3.
  bool LoadSource();
  // WritePage; on failure the resident page is reverted and error 3 shown.
  bool WriteResident();
  // The two walks of a move: from the low addresses up while the target lies below
  // the source, from the high addresses down while it lies above, so that no source
  // byte is overwritten before it has been copied.
  bool CopyAscending(int32_t first, int32_t last, int32_t target);
  bool CopyDescending(int32_t first, int32_t last, int32_t target);
  void ReportPageError();

  BufferStore& Store_;
  RangeDialogs& Ranges_;
  Messages& Messages_;
  RunValues& Run_;
  bool StoredAny_ = false;
};

}  // namespace viradav
