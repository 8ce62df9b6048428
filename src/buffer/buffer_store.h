// The paged buffer store: the data buffer lives in the swap file VIRADAV.$$$ as records
// of 16384 bytes (record n holds buffer addresses n * 16384 .. n * 16384 + 16383); one
// page is resident in PageBuffer for reading and writing, a second one can be held
// read-only in SecondPageBuffer. Owns the swap file, the three descriptors, both page
// buffers. Other modules reach buffer bytes only through
// the byte interface (Read, Write, Walk, Flush, Fill, Move, Compare); the page window,
// the page buffers and the page operations (EnsureReadPage and the others) are the
// store's own.
//
// Results: operations return true on success; LastIOError (RunValues) tells why not:
// a DOS code, 100 when a page is not in the swap file, 101 when a page write moved no
// record. Only OpenSwapFile (23), CloseSwapFile (22), ResetBuffer and EnsureWritePage
// (3) show messages; a caller that gets false from any other operation shows
// error 3 itself.
// Never exits the process: OpenSwapFile hands the decision back to the caller.
// Talks to files only through Dos. Buffer addresses are 0 .. 16777215 (24 bits).
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <cstring>
#include <functional>
#include <span>
#include <string>

#include "buffer/buffer_descriptor.h"
#include "platform/interfaces/dos.h"

namespace viradav {

class Operator;
struct RunValues;

inline constexpr char SwapFileBaseName[] = "VIRADAV.$$$";
inline constexpr int32_t MaxBufferAddress = 0xFFFFFF;  // addresses are entered as 6 hex digits
inline constexpr int MaxSwapPages = (MaxBufferAddress + 1) / SwapPageSize;  // 1024
inline constexpr size_t LineBufferSize = 256;  // the decoded bytes of one HEX record

class BufferStore {
 public:
  // Errors 3, 22 and 23 go to the person through `person`.
  BufferStore(Dos& dos, Operator& person, RunValues& run);
  // Lets go of the swap file, as the end of a program closes its files; whatever is
  // left of it stays (CloseSwapFile is the way to remove it).
  ~BufferStore();
  BufferStore(const BufferStore&) = delete;
  BufferStore& operator=(const BufferStore&) = delete;

  BufferDescriptor CurrentBuffer;  // the buffer the user works on; its page is PageBuffer
  BufferDescriptor SpareBuffer;    // working copy for fill, load, save, file commands
  BufferDescriptor SecondBuffer;   // its Cursor names the page of SecondPageBuffer
  // The addresses a save of only part of a changed buffer left unsaved: the buffer took
  // the smaller range, but its changes may lie anywhere in this span. Empty after
  // ResetBuffer and after a save that took in the whole span.
  struct Span {
    bool Set = false;
    int32_t Start = 0;
    int32_t End = 0;
  } UnsavedSpan;

  // Hooks to modules built on top of the store. Until they are wired they do nothing.
  // RequireTargetHook runs the target selection (SelectTarget(false), ShowTarget), which
  // also sets the FillByte; ShowFileStatusHook redraws the file status lines.
  std::function<void()> RequireTargetHook;
  std::function<void(const BufferDescriptor&)> ShowFileStatusHook;

  // Creates VIRADAV.$$$ empty in the current directory and holds it for this program
  // alone (OpenExclusive): one left behind by a program that is no longer running is
  // truncated and taken over; one that another running program holds is left alone.
  // False after error 23 (LastIOError the DOS code, 32 for a file held by another
  // program): the caller ends the program.
  [[nodiscard]] bool OpenSwapFile();
  // Deletes and closes the swap file (deleted first, while it is still held); error 22
  // when either fails. Safe to call again: once the file is gone it does nothing.
  void CloseSwapFile();
  // Empties the buffer. When BufferModified or BufferLoaded is set the swap file is
  // truncated first, through its handle, so that it stays held (failure: error 3,
  // false; flags and descriptors unchanged). Then the flags are cleared, PageBuffer
  // holds the FillByte, CurrentBuffer is cleared (FileName = DefaultFileName, FillValue
  // kept) and copied into SecondBuffer, and the status lines are redrawn. Records left
  // in the file from before are never read back.
  bool ResetBuffer();
  // SpareBuffer = CurrentBuffer with Start, End, Offset, Cursor and the page fields 0.
  void ClearSpareRange();
  // Runs the target selection when no device is chosen (the page writes do so too, so no
  // page is written before a target is chosen). Called on an empty buffer before any
  // byte is stored, it also refills PageBuffer when the choice changed the FillByte.
  void RequireTarget();
  // An empty buffer (no page stored, not loaded or changed) takes the FillByte as it is
  // now into its page: its bytes were never written, so they hold the chosen device's
  // erased value.
  void RefillEmptyBuffer();

  // The byte interface: the bytes of the buffer at addresses 0 .. MaxBufferAddress,
  // without a page in sight. Writes land in memory first and reach the swap file when
  // their page gives way to another and at Flush, so a caller that wrote ends with
  // Flush. Reads see every byte written, flushed or not. A byte the buffer never
  // reached cannot be read (LastIOError 100); one inside the buffer's pages that was
  // never written reads as the FillByte. None of these show a message: false tells the
  // caller, LastIOError tells why (100, 101, or the DOS code of the swap file).
  //
  // Reads the bytes at address upward into `into`. False when an address is outside
  // 0 .. MaxBufferAddress or its page is not in the buffer; `into` is then unspecified.
  [[nodiscard]] bool Read(int32_t address, std::span<uint8_t> into);
  [[nodiscard]] bool ReadByte(int32_t address, uint8_t& value);
  // Writes `bytes` at address upward. A run that would pass MaxBufferAddress is refused
  // whole (101). A page the run covers whole is not read first; a page beyond the buffer
  // is made of FillByte records, with every page between. False when the swap file
  // failed: the pages written before hold their bytes, the page that could not be
  // written keeps them in memory, nothing after it is stored.
  [[nodiscard]] bool Write(int32_t address, std::span<const uint8_t> bytes) {
    // A run inside the page in memory (the usual HEX record) goes straight in.
    const int64_t offset = int64_t{address} - int64_t{Resident_} * SwapPageSize;
    if (offset >= 0 && offset + static_cast<int64_t>(bytes.size()) <= SwapPageSize &&
        !bytes.empty()) {
      std::memcpy(PageBuffer.data() + offset, bytes.data(), bytes.size());
      Dirty_ = true;
      return true;
    }
    return WriteRun(address, bytes);
  }
  [[nodiscard]] bool WriteByte(int32_t address, uint8_t value);
  // Writes the bytes held in memory to the swap file. True when there were none. A
  // failed page write (here or in Write) keeps the bytes in memory for a later Flush;
  // DropUnwritten gives them up, so that memory holds what the swap file holds.
  [[nodiscard]] bool Flush();
  void DropUnwritten();
  // Whether the buffer's pages reach the address, so that it can be read.
  bool Reaches(int32_t address) const;
  // Calls visit with the bytes of first .. last in order, in pieces that are
  // contiguous in memory (never more than a page), each page read at most once. Stops
  // and returns false when a page cannot be read (LastIOError set) or visit returns
  // false (LastIOError 0). An empty range (first > last) visits nothing.
  using SpanVisitor = std::function<bool(int32_t address, std::span<const uint8_t> bytes)>;
  [[nodiscard]] bool Walk(int32_t first, int32_t last, const SpanVisitor& visit);

  // The whole-range operations at the floor of the paged design: each page of the range
  // moves through memory once (a page written whole is not read first). Every page is
  // written as it is finished, so a failure stops the operation where it is: pages
  // written before keep their bytes, and the page that failed is put back as the swap
  // file holds it. Addresses outside 0 .. MaxBufferAddress are refused before anything
  // is written (101). StoredAny tells whether the last Fill or Move wrote any page.
  //
  // Stores value at first .. last.
  [[nodiscard]] bool Fill(int32_t first, int32_t last, uint8_t value);
  // Copies first .. last to target upward; overlapping ranges copy as memmove does.
  [[nodiscard]] bool Move(int32_t first, int32_t last, int32_t target);
  // Counts the addresses a in first .. last whose byte differs from the byte at
  // target + (a - first). On failure differing holds the count so far.
  [[nodiscard]] bool Compare(int32_t first, int32_t last, int32_t target, uint32_t& differing);
  bool StoredAny() const { return StoredAny_; }
  // Whether the swap file holds any page of the buffer.
  bool HoldsPages() const { return Extent_ > 0; }

  // Full DOS name of the swap file ("C:\VIRADAV.$$$") while it may exist on disk, ""
  // before OpenSwapFile and after it was deleted. The application registers the removal
  // of its host file for signals and other abnormal ends with this name.
  const std::string& SwapFileName() const { return SwapName_; }
  bool SwapFileOpen() const { return Swap_.IsOpen(); }

 private:
  // The page window. Only the store itself and its own unit test (through
  // BufferStoreTestPeer) work with pages; everything else uses the byte interface.
  friend struct BufferStoreTestPeer;

  std::array<uint8_t, SwapPageSize> PageBuffer{};
  std::array<uint8_t, SwapPageSize> SecondPageBuffer{};

  // Pre: CurrentBuffer.Cursor holds the address. Makes its page resident without writing
  // the page it replaces. False with LastIOError 100 when the page is not in the swap
  // file (at or beyond the extent, or an address outside 0 .. 16 MB); the resident page
  // and PageBuffer stay as they were on any failure.
  bool EnsureReadPage();
  // Pre: CurrentBuffer.Cursor holds the address. When it is outside the resident page,
  // writes the resident page, then makes the Cursor's page resident: read back when the
  // file holds it, otherwise FillByte (gap pages before it are written as FillByte
  // records). Error 3 on every failure. A failed write of the resident page changes
  // nothing; a failed gap write leaves the new page resident (all FillByte).
  bool EnsureWritePage();
  // Writes PageBuffer as the record of the resident page. False with LastIOError 101 (or
  // the DOS code); the resident page never changes.
  bool WritePage();
  // Reads the page of SecondBuffer.Cursor into SecondPageBuffer, as it stands in the
  // swap file (never compared with the page already held, never written back).
  // False with LastIOError 100 when that page is not in the swap file.
  bool LoadSecondPage();

  // Whether page p can be read: below the extent of the buffer in the file.
  bool PageExists(int32_t page) const { return page >= 0 && page < Extent_; }
  // Reads page p into `into` (a 16384-byte page buffer); a page below the extent that
  // never got a record reads as FillByte. Sets LastIOError; true on success. `touched`
  // tells whether a read from the file was tried (and so may have changed `into`).
  bool ReadPage(int32_t page, uint8_t* into, bool& touched);
  // Writes `from` as record p. Sets LastIOError (101 when no record was moved).
  bool WriteRecord(int32_t page, const uint8_t* from);
  // LoadPage: ReadPage into PageBuffer and make p resident; on failure the resident
  // page is put back as it was in the file.
  bool LoadPage(int32_t page);
  void SetResident(int32_t page);
  bool InResidentPage(int32_t address) const {
    const int64_t base = int64_t{Resident_} * SwapPageSize;
    return address >= base && address <= base + (SwapPageSize - 1);
  }
  void SelectTargetIfNone();
  void FillPage(std::array<uint8_t, SwapPageSize>& page);
  void SwapFileError();

  // The pieces of the byte interface. Resident_ is the page in PageBuffer, Dirty_ tells
  // that PageBuffer holds bytes the swap file has not got, Held_ is the page that
  // SecondPageBuffer holds as the file has it (-1 for none).
  //
  // Writes the resident page when it holds unwritten bytes. False on failure, nothing
  // changed.
  bool WriteResident();
  // Write for a run that is not inside the resident page.
  bool WriteRun(int32_t address, std::span<const uint8_t> bytes);
  // Makes page p resident for writing: read back when the file holds it (not when
  // `whole`: the caller overwrites all of it), else a FillByte page, with FillByte
  // records for every page between the buffer's end and it. The page it replaces is
  // written first when it holds unwritten bytes.
  bool EnterForWrite(int32_t page, bool whole);
  // Makes page p resident for reading, writing the page it replaces when it must.
  bool EnterForRead(int32_t page);
  // The bytes of page p for reading: the resident page, or page p read into
  // SecondPageBuffer (once: it stays held until its record changes). nullptr on failure.
  const uint8_t* PageForRead(int32_t page);
  // Page p as the swap file holds it, in SecondPageBuffer. nullptr on failure.
  const uint8_t* HeldPage(int32_t page);
  // After a failed page write: PageBuffer is put back to what the swap file holds for
  // the resident page (FillByte for a page the file never got), so that a failed
  // operation leaves no bytes behind in memory. LastIOError is kept.
  void RevertResident();
  // After a record of page p was written: a copy of it held from before is stale.
  void RecordChanged(int32_t page);
  // The finished resident page of Fill and Move, written at once; reverted on failure.
  bool CommitPage();
  // Has the drive send on the pages it holds back of the swap file (written one after
  // another into its reserved room). False with LastIOError when the host refused them.
  bool SendPages();
  bool CopyAscending(int32_t first, int32_t last, int32_t target);
  bool CopyDescending(int32_t first, int32_t last, int32_t target);

  Dos& Dos_;
  Operator& Person_;
  RunValues& Run_;
  DosFile Swap_;
  std::string SwapName_;
  // The store's own record of the file, independent of the descriptor copies callers
  // make: which records hold data written since the last truncation or reset, and how
  // many pages the buffer spans. Resident_ is the page in PageBuffer, SecondPageNo_ the
  // page LoadSecondPage last asked for and SecondPageBase_ the base of the one it read.
  std::bitset<MaxSwapPages> Stored_;
  int32_t Extent_ = 0;
  int32_t Reserved_ = 0;  // pages the swap file has room for on the disk
  int32_t Resident_ = 0;
  bool Dirty_ = false;
  int32_t Held_ = -1;
  int32_t SecondPageNo_ = 0;
  int32_t SecondPageBase_ = 0;
  bool StoredAny_ = false;
};

}  // namespace viradav
