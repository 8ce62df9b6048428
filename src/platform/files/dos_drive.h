// Drive C: with the DOS semantics, over the host's files (HostFiles): names looked up
// case-insensitively and by alias, record files with the count of records moved, the
// text reader, find-first with its attribute filter, the checks of erase, rename and
// replace, the current directory, host errors as DOS codes. The host folder (DosPosix)
// and the drive in memory (DosMemory) are this over their own HostFiles.
//
// Beneath the records, a drive made with a host block size reads ahead in blocks of
// that size (a read-only file always, a writable one while it is read in order) and
// collects in such blocks small writes, and large ones (pages) written one after
// another into room reserved on the disk. A failure of a held-back write is the
// failure of the call that sends it out; Commit and Close report it too, and reads of
// the file fail from then on, until a truncation cuts off what was lost. A file
// committed as written goes on to the disk in steps while it is written. A host call
// interrupted by a signal (EINTR) is made again.
//
// Test seam: the Nth call of a kind can be made to fail with a DOS code, as a DOS
// program would see it fail.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/files/dos_names.h"
#include "platform/interfaces/dos.h"
#include "platform/interfaces/host_files.h"

namespace viradav {

// The kinds of call a fault can hit. Open covers Rewrite, Reset, TextReset and
// OpenExclusive; Read covers BlockRead and each refill of a text buffer; Write covers
// BlockWrite and Truncate; Close covers Close and Commit (both are where DOS writes a
// file's buffers out); Rename covers Rename and Replace; Find covers FindFirst.
enum class DosCall : uint8_t { Open, Read, Write, Close, Seek, Erase, Rename, Find };
constexpr size_t DosCallKinds = 8;

enum class DosFailMode : uint8_t { Once, FromThenOn };

struct DosDriveOptions {
  size_t HostBlockSize = 0;  // 0: every read and write goes to the host as it comes
  // Called at every 16th operation on an open file (reads, writes, seeks): long file
  // work passes here, so the host can keep other things (the terminal) up to date
  // meanwhile.
  std::function<void()> Working{};
};

class DosDrive : public Dos {
 public:
  DosDrive(std::unique_ptr<HostFiles> host, DosDriveOptions options);
  ~DosDrive() override;
  DosDrive(DosDrive&&) noexcept = default;
  // The files still open here are closed first.
  DosDrive& operator=(DosDrive&& other) noexcept;

  // The `nth` call of that kind from now on (1 = the next one) fails with `code`
  // (0: the kind's usual code: Open 5, Read 100, Write 101, Close 6, Seek 6, Erase 5,
  // Rename 5, Find 3); with FromThenOn every later call fails too. A failing open opens
  // nothing, a failing read or write moves no record. Arming a kind again replaces it.
  void FailCall(DosCall call, unsigned nth, DosFailMode mode = DosFailMode::Once,
                uint16_t code = 0);
  void ClearFaults();
  unsigned Calls(DosCall call) const { return Calls_[size_t(call)]; }
  size_t OpenFiles() const;

  DosFile Rewrite(const std::string& name, uint16_t recordSize) override;
  DosFile Reset(const std::string& name, uint16_t recordSize, DosOpenMode mode) override;
  void Seek(DosFile f, uint32_t record) override;
  uint32_t BlockRead(DosFile f, void* buffer, uint32_t count) override;
  uint32_t BlockWrite(DosFile f, const void* buffer, uint32_t count) override;
  uint32_t FileSize(DosFile f) override;
  uint32_t FilePos(DosFile f) override;
  void Close(DosFile& f) override;
  DosFile OpenExclusive(const std::string& name, uint16_t recordSize, bool create) override;
  void Commit(DosFile f) override;
  void Flush(DosFile f) override;
  void CommitAsWritten(DosFile f) override;
  void Reserve(DosFile f, uint32_t records) override;
  void Truncate(DosFile f) override;
  DosFile TextReset(const std::string& name) override;
  bool ReadLn(DosFile f, std::string& line) override;
  bool TextEof(DosFile f) override;
  bool NextLine(DosFile f, std::string_view& line) override;
  uint16_t FindFirst(const std::string& mask, uint8_t attr, SearchRec& s) override;
  uint16_t GetFAttr(const std::string& name, uint8_t& attr) override;
  uint16_t Erase(const std::string& name) override;
  uint16_t Rename(const std::string& oldName, const std::string& newName) override;
  uint16_t Replace(const std::string& source, const std::string& target) override;
  uint16_t ChDir(const std::string& dir) override;
  std::string GetDir(uint8_t drive) override;
  int64_t DiskFree(uint8_t drive) override;

 protected:
  // What a DOS name names on the host.
  struct Target {
    uint16_t Code = 0;                 // 0, or why the folder is not reached (3, 5, 15)
    HostPath Dir;                      // the folder that holds (or would hold) the entry
    std::vector<std::string> DosDirs;  // the DOS names of that folder
    std::string DosName;               // the entry's DOS name ("" for a folder path)
    bool NameValid = false;
    std::string Host;       // the entry's host name in Dir, "" when none
    bool Exists = false;    // a host entry that is part of the drive
    bool Taken = false;     // a host entry that is not (link leading out, FIFO, ...)
    bool HostForm = false;  // a file in a host folder outside the drive
    HostInfo Info;
    HostPath Path() const { return Dir.Child(Host); }
  };
  Target Locate(const std::string& name) const;
  // The DOS error a located name gives before anything is done with it; 0 when usable.
  static uint16_t Refusal(const Target& t, bool mustExist);
  // The DOS path ("C:\BIN") of a host folder of the drive, "" when it is not reached.
  std::string DosPathOf(const HostPath& dir) const;
  HostFiles& Host() const { return *Host_; }
  const std::vector<std::string>& CurrentDirs() const { return Current_; }

 private:
  // Sets IOResult to the code and gives it back, for the calls that also return it.
  uint16_t Told(uint16_t code) {
    SetIOResult(code);
    return code;
  }
  // Sets IOResult and gives back the count of records moved, for BlockRead and BlockWrite.
  uint32_t Moved(uint16_t code, size_t records) {
    SetIOResult(code);
    return uint32_t(records);
  }
  struct OpenFile;
  struct Fault {
    bool Armed = false;
    unsigned Countdown = 0;
    DosFailMode Mode = DosFailMode::Once;
    uint16_t Code = 0;
  };

  // Counts a call and tells whether an armed fault hits it (0 = no).
  uint16_t Hit(DosCall call);
  uint16_t ResolveDirs(const std::vector<std::string>& dirs, HostPath& path,
                       std::vector<std::string>& names) const;
  bool IsHostForm(const std::string& name, std::string& dir, std::string& last) const;
  DosFile Open(const std::string& name, uint16_t recordSize, bool create, bool writable, bool text,
               bool exclusive = false);
  OpenFile* Handle(DosFile f, bool text);
  auto TextFill(OpenFile& file);
  // Up to `size` bytes from the file's position on, through the read-ahead block where
  // there is one; `failed` tells that a host read failed before `size` was reached.
  size_t ReadAhead(OpenFile& file, uint8_t* buffer, size_t size, bool& failed);
  size_t ReadThroughBlock(OpenFile& file, uint8_t* buffer, size_t size, bool& failed);
  // After the position moved: where in the read-ahead block it lies.
  void Reposition(OpenFile& file);
  // Gives up the bytes read ahead (the block is wanted for writes, or they are stale).
  void DropReadAhead(OpenFile& file);
  size_t ReadDirect(OpenFile& file, uint8_t* buffer, size_t size, bool& failed);
  // Writes `size` bytes at the file's position; a DOS code, 0 when all went out.
  uint16_t WriteDirect(OpenFile& file, const uint8_t* buffer, size_t size, size_t& done);
  // Write-behind: writes the bytes held back; a DOS code, 0 when all went out.
  uint16_t SendHeldBack(OpenFile& file);
  // The open record file with what it held back sent out; nullptr with IOResult set
  // (103, or the sending's code) where there is none or the sending failed.
  OpenFile* SentOut(DosFile f);
  // After `size` bytes went to the host at `at`: a file committed as written starts
  // them on to the disk, in steps of WriteBackStep.
  void WrittenOut(OpenFile& file, int64_t at, size_t size);
  void CloseAll();

  std::unique_ptr<HostFiles> Host_;
  size_t HostBlockSize_;
  std::function<void()> Working_;
  unsigned Operations_ = 0;           // operations on open files, for the Working hook
  std::vector<std::string> Current_;  // DOS names below C:\ .
  std::vector<std::unique_ptr<OpenFile>> Files_;
  std::array<unsigned, DosCallKinds> Calls_{};
  std::array<Fault, DosCallKinds> Faults_{};
};

}  // namespace viradav
