// DOS drive C: on a host folder (POSIX). C:\ is the folder given to the constructor
// (the folder the program starts in), also the current directory at start.
//
// Names: every component is looked up case-insensitively; a host name that does not
// fit 8.3 is shown and reached under a short alias (FIRMWA~1.HEX) that stays the same
// while the folder's names do not change. Files and names the program creates or
// renames get lower-case host names. A DOS name never leaves the folder: ".." at the
// root stays at the root, and a symbolic link is followed only when its target lies
// inside the folder (checked with realpath, then reached by walking the real path with
// O_NOFOLLOW at every step, so a link swapped in meanwhile is refused). Links that
// point outside, dangling links and special files (FIFOs, devices, sockets) are not
// part of the drive: they are not listed, not opened, and their names cannot be
// created. OpenExclusive holds the file with an flock() lock, which binds every program
// that asks for one (another viradav in the folder); on a file system that gives no
// locks the file is opened without one. The read-only attribute is a host file without
// any write permission bit; it is enforced (no truncate, write or erase) also when the
// process runs as root.
// Names with characters outside ASCII cannot be created (3): host names are UTF-8.
//
// PATH: GetEnv("PATH") gives the host PATH with ";" between entries. An entry inside
// the folder becomes its DOS path (C:\BIN). An entry outside the folder is given as
// its absolute host path (/usr/local/etc); a name made of exactly such an entry, "\"
// and one file name ("/usr/local/etc\VIRADAV.CFG") reaches that file: FindFirst,
// GetFAttr, Reset, TextReset, and Rewrite of an existing regular file (so settings
// found there can be saved back). Nothing else is possible there: no new files, no
// erase, rename or ChDir (5), and links are not followed. Other environment
// variables read as "".
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/files/dos_names.h"
#include "platform/interfaces/dos.h"

namespace viradav {

struct DosPosixOptions {
  std::optional<std::string> HostPath;  // the host PATH (":"-separated); default: the process's
  int32_t MemAvail = DefaultMemAvail;
  // Called at every operation on an open file (reads, writes, seeks): long file work
  // passes here, so the host can keep other things (the terminal) up to date meanwhile.
  std::function<void()> Working{};
};

class DosPosix : public Dos {
 public:
  explicit DosPosix(const std::string& rootFolder, DosPosixOptions options = {});
  ~DosPosix() override;
  DosPosix(const DosPosix&) = delete;
  DosPosix& operator=(const DosPosix&) = delete;

  // False when the root folder could not be opened; every operation then fails.
  bool IsReady() const { return RootFd_ >= 0; }
  // The absolute host path of an existing file or directory of the drive, "" when there
  // is none. For the host's own cleanup (a signal handler removing the swap file).
  std::string HostPathOf(const std::string& name) const;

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
  void Truncate(DosFile f) override;
  DosFile TextReset(const std::string& name) override;
  bool ReadLn(DosFile f, std::string& line) override;
  bool TextEof(DosFile f) override;
  uint16_t FindFirst(const std::string& mask, uint8_t attr, SearchRec& s) override;
  uint16_t GetFAttr(const std::string& name, uint8_t& attr) override;
  uint16_t Erase(const std::string& name) override;
  uint16_t Rename(const std::string& oldName, const std::string& newName) override;
  uint16_t Replace(const std::string& source, const std::string& target) override;
  uint16_t ChDir(const std::string& dir) override;
  std::string GetDir(uint8_t drive) override;
  int64_t DiskFree(uint8_t drive) override;
  int32_t MemAvail() override { return MemAvail_; }
  std::string GetEnv(const std::string& name) override;

 private:
  // The host is read and written in blocks of this size beneath the records: a file
  // opened read-only reads ahead into Block; a writable one collects small writes there until it is
  // full, a Seek, a read, a size or position query, Commit, Truncate or Close (a failure then is
  // that call's failure).
  static constexpr size_t HostBlockSize = size_t{1} << 17;
  struct OpenFile {
    int Fd = -1;
    uint16_t RecordSize = 1;
    bool Writable = false;
    std::unique_ptr<DosTextReader> Text;
    uint16_t FillCode = DosCode::DiskRead;
    std::unique_ptr<uint8_t[]> Block;  // HostBlockSize bytes, made on first use
    size_t BlockPos = 0;               // read-ahead: next byte to deliver
    size_t BlockLen = 0;  // read-ahead: bytes held; write-behind: bytes not yet written
    // A writable file's position from Seek, not yet given to the host (-1: none): a
    // page read or written whole goes to it with pread/pwrite, without an lseek.
    off_t SeekTo = -1;
  };
  struct Listed {
    std::string Host;
    std::string Dos;
  };
  // What the DOS view shows of one host entry.
  struct EntryInfo {
    bool IsDir = false;
    uint8_t Attr = 0;
    uint32_t Time = 0;
    uint32_t Size = 0;
    std::vector<std::string> RealChain;  // a link's target below the root
    bool IsLink = false;
  };
  struct Target;  // what a DOS name names on the host (dos_posix.cpp)

  std::vector<Listed> ListDir(int dirFd) const;
  bool Confine(const std::vector<std::string>& chain, std::vector<std::string>& real) const;
  int OpenChain(const std::vector<std::string>& chain) const;
  uint16_t ResolveDirs(const std::vector<std::string>& dirs, int& fd,
                       std::vector<std::string>& chain) const;
  bool IsHostForm(const std::string& name, std::string& dir, std::string& last) const;
  Target Locate(const std::string& name) const;
  // False when the entry is not part of the drive (special file, link leading out).
  bool Visible(int dirFd, const std::vector<std::string>& chain, const std::string& host,
               bool followLinks, EntryInfo& info) const;
  DosFile Open(const std::string& name, uint16_t recordSize, bool create, bool writable, bool text,
               bool exclusive = false);
  // The host side of one open: the descriptor, or -1 with the DOS code in `code`.
  int OpenHost(const std::string& name, bool create, bool writable, bool exclusive, uint16_t& code);
  OpenFile* Handle(DosFile f, bool text);
  static DosTextReader::Fill TextFill(OpenFile& file);
  // Read-ahead: up to `size` bytes from the file's position on, the count delivered;
  // `failed` tells that a host read failed before `size` was reached.
  static size_t ReadAhead(OpenFile& file, uint8_t* buffer, size_t size, bool& failed);
  // Write-behind: writes the bytes held back; a DOS code, 0 when all went out.
  static uint16_t Flush(OpenFile& file);
  // Gives a position from Seek to the host; a DOS code.
  static uint16_t PlaceHost(OpenFile& file);
  std::string DosPathOfChain(const std::vector<std::string>& chain) const;

  int RootFd_ = -1;
  std::string RootReal_;              // realpath of the root folder
  std::vector<std::string> Current_;  // DOS names below C:\ .
  std::vector<std::unique_ptr<OpenFile>> Files_;
  std::vector<std::string> HostPath_;  // canonical host PATH directories, in order
  std::set<std::string> OutsideDirs_;  // those of them outside the folder
  int32_t MemAvail_;
  std::function<void()> Working_;
};

}  // namespace viradav
