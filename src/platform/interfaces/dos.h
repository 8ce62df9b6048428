// The DOS file services as the program knows them from DOS and the Turbo Pascal
// run-time: record files of a fixed record size with the count of records moved, a
// text reader with a 4096-byte buffer that delivers lines, find-first/find-next by
// mask and attribute, full-path expansion and splitting, delete, rename, file
// attributes, the current directory, free disk space and free dynamic memory, the
// environment, and the DOS error code of the last operation.
//
// Names are DOS names: drive "C:", backslashes, 8.3 components, upper case (look-up is
// case-insensitive). Only drive C: exists. Backends own their open files and search
// snapshots; nothing here ever shows a message or throws.
//
// Result channels, as in Turbo Pascal:
//  - IOResult(): the code of the last file operation (Rewrite, Reset, TextReset, Seek,
//    BlockRead, BlockWrite, FileSize, FilePos, ReadLn, TextEof, Close, Erase, Rename,
//    ChDir), 0 on success; reading it clears it. Every operation sets it anew, so
//    unlike Turbo Pascal a pending error never blocks the next operation.
//  - FindFirst, FindNext, GetFAttr, Erase, Rename and ChDir also return their code
//    directly; the Dos-unit calls (FindFirst, FindNext, GetFAttr) leave it in
//    DosError() as well, which reading does not clear.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace viradav {

// DOS error codes (int 21h) and Turbo Pascal run-time codes (100 and up).
namespace DosCode {
constexpr uint16_t Ok = 0;
constexpr uint16_t InvalidFunction = 1;
constexpr uint16_t FileNotFound = 2;  // the last component of a name does not exist
constexpr uint16_t PathNotFound = 3;  // a directory on the way does not exist, or a bad name
constexpr uint16_t TooManyOpenFiles = 4;
constexpr uint16_t AccessDenied = 5;  // read-only, exists already, a directory, outside the drive
constexpr uint16_t InvalidHandle = 6;
constexpr uint16_t InvalidAccessCode = 12;  // record size 0
constexpr uint16_t InvalidDrive = 15;       // a drive letter other than C:
constexpr uint16_t CurrentDirectory = 16;   // cannot remove/rename the current directory
constexpr uint16_t NotSameDevice = 17;      // rename to another drive
constexpr uint16_t NoMoreFiles = 18;        // find-first found nothing / find-next is through
constexpr uint16_t SharingViolation = 32;   // another program holds the file (OpenExclusive)
constexpr uint16_t DiskRead = 100;          // the host could not read (Turbo Pascal)
constexpr uint16_t DiskWrite = 101;         // disk full or a write the host refused (Turbo Pascal)
constexpr uint16_t FileNotOpen = 103;       // handle not open (Turbo Pascal)
constexpr uint16_t WriteProtected = 150;    // read-only file system (critical error)
constexpr uint16_t DeviceFault = 162;       // any other host failure (hardware failure)
}  // namespace DosCode

// File attribute bits, as in the DOS directory entry.
namespace DosAttr {
constexpr uint8_t ReadOnly = 0x01;
constexpr uint8_t Hidden = 0x02;
constexpr uint8_t SysFile = 0x04;
constexpr uint8_t VolumeId = 0x08;
constexpr uint8_t Directory = 0x10;
constexpr uint8_t Archive = 0x20;
constexpr uint8_t AnyFile = 0x3F;
}  // namespace DosAttr

// One open file. Id 0 is "not open"; Close sets it back to 0.
struct DosFile {
  int32_t Id = 0;
  bool IsOpen() const { return Id > 0; }
};

enum class DosOpenMode : uint8_t { ReadOnly, ReadWrite };

// What a directory search delivers about one entry.
struct DosDirEntry {
  uint8_t Attr = 0;
  uint32_t Time = 0;  // packed DOS date and time: date in the high word, time in the low
  uint32_t Size = 0;  // bytes
  std::string Name;   // 8.3, upper case, "NAME.EXT" (no dot when there is no extension)
};

// The search record of FindFirst/FindNext. The matches are taken as a snapshot when
// FindFirst runs; copies of a SearchRec share the snapshot and go on independently.
struct SearchRec : DosDirEntry {
  std::shared_ptr<const std::vector<DosDirEntry>> Matches;
  size_t Next = 0;  // index of the match FindNext delivers
};

// Free dynamic memory reported where the host has no DOS heap: 16 MiB. The HEX loader
// asks for base + 16 * (base div 16384 + 1) bytes for an extended address base; this
// lets every base of the 24-bit buffer range through (0xFF0000 needs 0xFF40D0) and
// refuses one of 16 MiB and above (0x1000000 needs 0x1004010).
constexpr int32_t DefaultMemAvail = 0x01000000;

// Packed DOS date/time from its parts (year 1980..2107, seconds rounded down to even).
uint32_t PackDosTime(int year, int month, int day, int hour, int minute, int second);

class Dos {
 public:
  virtual ~Dos() = default;

  // Creates the file, or truncates an existing one, and opens it for reading and
  // writing with records of `recordSize` bytes (1..65535). A new file gets a lower-case
  // host name. Failure: a closed DosFile and IOResult 2, 3, 4, 5, 12, 15, 150.
  virtual DosFile Rewrite(const std::string& name, uint16_t recordSize) = 0;
  // Opens an existing file at record 0. Failure: a closed DosFile, IOResult as above.
  virtual DosFile Reset(const std::string& name, uint16_t recordSize, DosOpenMode mode) = 0;
  // Moves to record `record`. Seeking beyond the end is allowed: a read there moves 0
  // records, a write there extends the file (the gap reads as zero bytes).
  virtual void Seek(DosFile f, uint32_t record) = 0;
  // Reads up to `count` records into `buffer` (count × record size bytes of room).
  // Returns the whole records read; a partial record at the end of the file is read
  // into the buffer too but not counted. Reaching the end is not an error (IOResult
  // 0); a host read failure gives 100, and a file whose held-back writes the host
  // refused (see Flush) gives their code, 101, until a Truncate cuts them off.
  virtual uint32_t BlockRead(DosFile f, void* buffer, uint32_t count) = 0;
  // Writes `count` records. Returns the whole records written; when fewer than `count`
  // were written (disk full) IOResult is 101, never 0.
  virtual uint32_t BlockWrite(DosFile f, const void* buffer, uint32_t count) = 0;
  // Size of the file in whole records, and the current record number.
  virtual uint32_t FileSize(DosFile f) = 0;
  virtual uint32_t FilePos(DosFile f) = 0;
  // Closes a record or text file and sets f.Id to 0. A file not open gives 103.
  virtual void Close(DosFile& f) = 0;

  // Opens a record file in the DOS share mode "deny all": while this handle is open the
  // file is held for it alone, and every other OpenExclusive of it (by another program,
  // or another handle of this one) is refused with 32 and leaves the file as it is.
  // Plain Rewrite and Reset are not refused. `create`: as Rewrite (a missing file is
  // made, an existing one truncated once it is held); otherwise as Reset for reading
  // and writing. The hold survives Rename and Replace of the file and ends with Close,
  // or with the program, however it ends. Failure: a closed DosFile, IOResult 32 or as
  // for Rewrite and Reset.
  virtual DosFile OpenExclusive(const std::string& name, uint16_t recordSize, bool create) = 0;
  // Puts what was written to the file on the disk (DOS "commit file"): 0, 101 (the
  // host could not write it back), 103.
  virtual void Commit(DosFile f) = 0;
  // Sends what the drive holds back of the file's writes to the host, as Turbo
  // Pascal's Flush does for a text file (not to the disk: that is Commit): 0, 101 (the
  // host refused them), 103.
  virtual void Flush(DosFile f) = 0;
  // For a file that is committed once it is complete (a saved file): from now on what
  // is written to it goes on to the disk while the program writes on, so that the
  // Commit finds little left to wait for. Changes nothing the program reads or is
  // told; IOResult 0, or 103.
  virtual void CommitAsWritten(DosFile f) = 0;
  // Makes room on the disk for the file to grow to `records` records without changing
  // its size: writing it then is quicker. A hint only: without the room the writes
  // fail as they would have. IOResult 0, or 103.
  virtual void Reserve(DosFile f, uint32_t records) = 0;
  // Cuts the file at the current record (Turbo Pascal's Truncate): 0, 5 (handle
  // opened read-only), 101, 103.
  virtual void Truncate(DosFile f) = 0;

  // Opens an existing file read-only as a text file, read through a 4096-byte buffer.
  virtual DosFile TextReset(const std::string& name) = 0;
  // Reads the next line into `line`: its bytes as they are (code page 437), without
  // the line end. A line end is CR LF, LF alone or CR alone. A line longer than 255
  // bytes is cut at 255 and the rest of it skipped. Ctrl-Z (1Ah) ends the file: nothing
  // from it on is ever delivered. At the end of the file the line is empty and the
  // result true. False (and IOResult 100 or 103) when the host read failed.
  virtual bool ReadLn(DosFile f, std::string& line) = 0;
  // True when no byte is left before the physical end or a Ctrl-Z (after the last
  // line end has been consumed by ReadLn). May refill the buffer; a failing refill
  // gives true and IOResult 100.
  virtual bool TextEof(DosFile f) = 0;
  // TextEof and then ReadLn in one call, for a reader that takes every line: true with
  // the next line in `line`, which stays valid until the next call on this file. False
  // with an empty line at the end of the file (IOResult 0), when a refill failed where
  // TextEof or ReadLn would have met it (IOResult 100), or for a file not open (103).
  virtual bool NextLine(DosFile f, std::string_view& line) = 0;

  // Finds the first entry of the directory of `mask` whose name matches the mask's
  // last component ("*" and "?" as DOS treats them: "*.HEX", "A?C.*", "*.*"; "*"
  // without a dot matches only names without extension) and whose attributes are
  // allowed by `attr`: normal files always; hidden, system and directory entries only
  // when their bit is in `attr`; there is no volume label. Matches come in name order;
  // non-root directories first hold "." and ".." (when `attr` has Directory). Returns
  // 0 with the entry in `s`; 3 when a directory on the way does not exist (a caller
  // written for DOS versions that say 2 there treats both alike); 18 when nothing
  // matches or the mask has no name part ("C:\DATA"); 15 for another drive.
  virtual uint16_t FindFirst(const std::string& mask, uint8_t attr, SearchRec& s) = 0;
  // The next match of the same search: 0, or 18 when there is none.
  uint16_t FindNext(SearchRec& s);
  // Result of the last FindFirst, FindNext or GetFAttr; not cleared by reading.
  uint16_t DosError() const { return DosError_; }

  // Attributes of a file or directory: 0 and `attr` set, or 2, 3, 15.
  virtual uint16_t GetFAttr(const std::string& name, uint8_t& attr) = 0;
  // Deletes a file (a directory or a read-only file: 5). A file still open stays
  // readable through its handle. Returns and leaves in IOResult 0, 2, 3, 5, 15.
  virtual uint16_t Erase(const std::string& name) = 0;
  // Renames or moves a file within the drive; `newName` must not exist (5). A new
  // name on another drive gives 17. Returns and leaves in IOResult 0, 2, 3, 5, 15, 17.
  virtual uint16_t Rename(const std::string& oldName, const std::string& newName) = 0;
  // Puts the file `source` in the place of `target` in one step: at every moment the
  // name `target` holds either its old file or the whole of `source`, and `source`'s
  // name is gone afterwards. `target` may be missing, or a file (5 for a directory or a
  // read-only file); an existing target keeps its host name. A source still open stays
  // usable through its handle. The caller commits the source first; Replace puts the
  // change of names itself on the disk before it returns. Returns and leaves in
  // IOResult 0, 2, 3, 5, 15, 17, 101 (the names changed, but the host could not
  // confirm that the change is on the disk).
  virtual uint16_t Replace(const std::string& source, const std::string& target) = 0;
  // Makes `dir` the current directory: 0, 3, 15.
  virtual uint16_t ChDir(const std::string& dir) = 0;
  // The current directory of a drive (0 = current drive, 3 = C:), "C:\" or "C:\DATA";
  // "" for a drive that does not exist.
  virtual std::string GetDir(uint8_t drive) = 0;
  // Free bytes of a drive (0 = current, 3 = C:); -1 when the drive does not exist.
  // The value may exceed 32 bits.
  virtual int64_t DiskFree(uint8_t drive) = 0;
  // Free dynamic memory in bytes (Turbo Pascal's MemAvail).
  virtual int32_t MemAvail() = 0;
  // An environment variable, "" when unset. For PATH: ";"-separated entries that a
  // caller completes with "\" and a file name. An entry is a DOS directory ("C:\BIN")
  // or, for a host directory outside the drive, that directory's absolute host path
  // ("/usr/local/etc"); see the backend for what such a name allows.
  virtual std::string GetEnv(const std::string& name) = 0;

  // Reads and clears the code of the last file operation.
  uint16_t IOResult() {
    uint16_t code = IOResult_;
    IOResult_ = 0;
    return code;
  }

  // The full DOS path of a name: drive and current directory added, "/" taken as "\",
  // "." and ".." resolved (".." at the root stays at the root), letters in upper case,
  // wildcards kept. A trailing "\" stays: "C:\DATA\" expands to itself.
  std::string FExpand(const std::string& name);
  // Splits a path into directory (with drive and trailing "\"), name (at most 8
  // characters) and extension (with its dot, at most 4), as Turbo Pascal's FSplit.
  static void FSplit(const std::string& path, std::string& dir, std::string& name,
                     std::string& ext);

 protected:
  void SetIOResult(uint16_t code) { IOResult_ = code; }
  uint16_t SetDosError(uint16_t code) { return DosError_ = code; }

 private:
  uint16_t IOResult_ = 0;
  uint16_t DosError_ = 0;
};

}  // namespace viradav
