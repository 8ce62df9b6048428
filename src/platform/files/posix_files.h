// Host files in a host folder (POSIX), beneath the DOS drive of the host folder.
// The folder given to the constructor is the root; a path never leaves it: a symbolic
// link is followed only when its target lies inside the folder (checked with
// realpath, then reached by walking the real path with O_NOFOLLOW at every step, so a
// link swapped in meanwhile is refused). Links that point outside, dangling links and
// special files (FIFOs, devices, sockets) are there but not part of the drive
// (HostKind::Other). The folders of the host PATH outside the root can be reached by
// their absolute path (HostPath::Outside), without following links there.
//
// An exclusive open holds the file with an flock() lock, which binds every program that
// asks for one (another viradav in the folder); on a file system that gives no locks
// the file is opened without one. Attributes: read-only is a file without any write
// permission bit, hidden a name that starts with a dot.
//
// Test seam: host failures (EIO, ENOSPC, EINTR, ...) injected into chosen calls.
#pragma once

#include <sys/types.h>

#include <array>
#include <set>
#include <string>
#include <vector>

#include "platform/interfaces/host_files.h"

namespace viradav {

enum class HostCall : uint8_t {
  List,
  Stat,
  Open,
  Read,
  Write,
  Truncate,
  Sync,
  Close,
  Remove,
  Rename,
  SyncDir,
  WriteBack,
  Reserve,
};
constexpr size_t HostCallKinds = 13;

// The `Nth` call of a kind from now on (1 = the next one) and the `Times - 1` calls
// after it (0: every call from then on) fail with `Error` without reaching the host;
// a failing Close still closes.
struct HostFault {
  HostCall Call = HostCall::Read;
  int Error = 0;
  unsigned Nth = 1;
  unsigned Times = 1;
};

class PosixFiles : public HostFiles {
 public:
  // `searchPath`: the host PATH (":"-separated); its folders are canonicalised, and
  // those outside the root become reachable.
  PosixFiles(const std::string& rootFolder, const std::string& searchPath);
  ~PosixFiles() override;
  PosixFiles(const PosixFiles&) = delete;
  PosixFiles& operator=(const PosixFiles&) = delete;

  bool IsReady() const { return RootFd_ >= 0; }
  // The absolute host path of an entry of the drive.
  std::string AbsolutePath(const HostPath& path) const;
  // The folders of the host PATH in order: below the root as host paths of the drive,
  // outside it by their absolute path (Outside).
  std::vector<HostPath> SearchPath() const;

  // Arming a kind again replaces its fault.
  void InjectFault(const HostFault& fault);
  void ClearFaults() { Faults_ = {}; }
  // Calls of a kind so far, failed ones included.
  unsigned Calls(HostCall call) const { return Calls_[size_t(call)]; }

  int List(const HostPath& dir, std::vector<std::string>& names) override;
  int Stat(const HostPath& path, HostInfo& info) override;
  int Open(const HostPath& path, const HostOpen& how) override;
  long ReadAt(int handle, void* buffer, size_t size, int64_t offset) override;
  long WriteAt(int handle, const void* buffer, size_t size, int64_t offset) override;
  int64_t Size(int handle) override;
  int Truncate(int handle, int64_t size) override;
  int Sync(int handle) override;
  void StartWriteBack(int handle, int64_t offset, int64_t size) override;
  int Reserve(int handle, int64_t offset, int64_t size) override;
  int Close(int handle) override;
  int Remove(const HostPath& path) override;
  int Rename(const HostPath& from, const HostPath& to, HostRename how) override;
  int SyncDir(const HostPath& dir) override;
  int64_t FreeSpace() override;
  bool ReachesOutside(const std::string& hostFolder) const override;

 private:
  struct Fault {
    bool Armed = false;
    unsigned Countdown = 0;
    unsigned Left = 0;  // failures still to give; 0 with Armed: no end
    int Error = 0;
  };
  // Counts a call; the errno an armed fault gives it (0 = none).
  int Injected(HostCall call);
  // Opens the folder `dir` into `fd`; `chain` is its real path below the root. -errno.
  int Walk(const HostPath& dir, int& fd, std::vector<std::string>& chain) const;
  // What the entry `name` of the open folder `dirFd` (real path `chain`) is; `real` the
  // real path of a link's target. -errno when there is no such entry.
  int Inspect(int dirFd, const std::vector<std::string>& chain, const std::string& name,
              bool followLinks, HostInfo& info, std::vector<std::string>& real) const;
  bool Confine(const std::vector<std::string>& chain, std::vector<std::string>& real) const;
  int OpenChain(const std::vector<std::string>& chain) const;

  int RootFd_ = -1;
  std::string RootReal_;                 // realpath of the root folder
  std::vector<std::string> SearchDirs_;  // canonical host PATH folders, in order
  std::set<std::string> OutsideDirs_;    // those of them outside the folder
  std::array<unsigned, HostCallKinds> Calls_{};
  std::array<Fault, HostCallKinds> Faults_{};
};

}  // namespace viradav
