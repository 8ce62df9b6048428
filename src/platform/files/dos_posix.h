// DOS drive C: on a host folder (POSIX): the DOS drive over PosixFiles, reading and
// writing the host in blocks of HostBlockSize. C:\ is the folder given to the
// constructor (the folder the program starts in), also the current directory at start.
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

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/files/dos_drive.h"
#include "platform/files/posix_files.h"

namespace viradav {

struct DosPosixOptions {
  std::optional<std::string> HostPath;  // the host PATH (":"-separated); default: the process's
  int32_t MemAvail = DefaultMemAvail;
  // Called at every 16th operation on an open file (reads, writes, seeks): long file
  // work passes here, so the host can keep other things (the terminal) up to date
  // meanwhile.
  std::function<void()> Working{};
};

class DosPosix : public DosDrive {
 public:
  // The host is read and written in blocks of this size beneath the records: a file
  // opened read-only reads ahead; a writable one collects small writes until the block
  // is full, a Seek, a read, a size or position query, Commit, Truncate or Close.
  static constexpr size_t HostBlockSize = size_t{1} << 17;

  explicit DosPosix(const std::string& rootFolder, DosPosixOptions options = {});

  // False when the root folder could not be opened; every operation then fails.
  bool IsReady() const { return Files().IsReady(); }
  // The absolute host path of an existing file or directory of the drive, "" when there
  // is none. For the host's own cleanup (a signal handler removing the swap file).
  std::string HostPathOf(const std::string& name) const;
  // The host files beneath, for injecting host failures in tests.
  PosixFiles& Files() const { return static_cast<PosixFiles&>(Host()); }

  int32_t MemAvail() override { return MemAvail_; }
  std::string GetEnv(const std::string& name) override;

 private:
  int32_t MemAvail_;
};

}  // namespace viradav
