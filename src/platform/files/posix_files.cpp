#include "platform/files/posix_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "platform/interfaces/dos.h"

namespace viradav {

namespace {

// Owns one host file descriptor.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : Fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : Fd_(other.Release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }
  ~UniqueFd() { Reset(); }
  int Get() const { return Fd_; }
  int Release() {
    int fd = Fd_;
    Fd_ = -1;
    return fd;
  }
  void Reset(int fd = -1) {
    if (Fd_ >= 0) ::close(Fd_);
    Fd_ = fd;
  }

 private:
  int Fd_ = -1;
};

constexpr int DirFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

std::vector<std::string> SplitOn(const std::string& s, char sep) {
  std::vector<std::string> parts;
  size_t pos = 0;
  while (pos <= s.size()) {
    size_t next = s.find(sep, pos);
    if (next == std::string::npos) next = s.size();
    parts.push_back(s.substr(pos, next - pos));
    pos = next + 1;
  }
  return parts;
}

uint32_t PackedTimeOf(time_t when) {
  struct tm local {};
  localtime_r(&when, &local);
  return PackDosTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                     local.tm_min, local.tm_sec);
}

// -errno of the call that just failed.
int Failed() { return errno ? -errno : -EIO; }

}  // namespace

PosixFiles::PosixFiles(const std::string& rootFolder, const std::string& searchPath) {
  RootFd_ = ::open(rootFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (char* real = ::realpath(rootFolder.c_str(), nullptr)) {
    RootReal_ = real;
    std::free(real);
  } else if (RootFd_ >= 0) {
    ::close(RootFd_);
    RootFd_ = -1;
  }
  for (const std::string& entry : SplitOn(searchPath, ':')) {
    // An empty entry means "the current directory", which DOS searches first anyway.
    if (entry.empty()) continue;
    char* real = ::realpath(entry.c_str(), nullptr);
    if (!real) continue;
    std::string dir = real;
    std::free(real);
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
    // ";" separates PATH entries on DOS and "\" ends the directory part of a name.
    if (dir.find_first_of(";\\") != std::string::npos) continue;
    SearchDirs_.push_back(dir);
    bool inside =
        RootFd_ >= 0 && (dir == RootReal_ || RootReal_ == "/" || dir.starts_with(RootReal_ + "/"));
    if (!inside) OutsideDirs_.insert(dir);
  }
}

PosixFiles::~PosixFiles() {
  if (RootFd_ >= 0) ::close(RootFd_);
}

// --- faults -----------------------------------------------------------------------

void PosixFiles::InjectFault(const HostFault& fault) {
  Fault& f = Faults_[size_t(fault.Call)];
  f.Armed = fault.Nth > 0 && fault.Error > 0;
  f.Countdown = fault.Nth;
  f.Left = fault.Times;
  f.Error = fault.Error;
}

int PosixFiles::Injected(HostCall call) {
  ++Calls_[size_t(call)];
  Fault& f = Faults_[size_t(call)];
  if (!f.Armed) return 0;
  if (f.Countdown > 1) {
    --f.Countdown;
    return 0;
  }
  if (f.Left > 0 && --f.Left == 0) f.Armed = false;
  return f.Error;
}

// --- paths ------------------------------------------------------------------------

bool PosixFiles::Confine(const std::vector<std::string>& chain,
                         std::vector<std::string>& real) const {
  std::string path = RootReal_;
  for (const std::string& part : chain) path += "/" + part;
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (!resolved) return false;  // dangling, or a loop
  std::string target = resolved;
  std::free(resolved);
  std::string rest;
  if (RootReal_ == "/") {
    rest = target.substr(1);
  } else if (target == RootReal_) {
    rest.clear();
  } else if (target.starts_with(RootReal_ + "/")) {
    rest = target.substr(RootReal_.size() + 1);
  } else {
    return false;  // the link leads out of the drive
  }
  real.clear();
  if (!rest.empty()) real = SplitOn(rest, '/');
  return true;
}

int PosixFiles::OpenChain(const std::vector<std::string>& chain) const {
  if (RootFd_ < 0) return -1;
  UniqueFd fd(::openat(RootFd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  for (const std::string& part : chain) {
    if (fd.Get() < 0) return -1;
    fd = UniqueFd(::openat(fd.Get(), part.c_str(), DirFlags));
  }
  return fd.Release();
}

int PosixFiles::Inspect(int dirFd, const std::vector<std::string>& chain, const std::string& name,
                        bool followLinks, HostInfo& info, std::vector<std::string>& real) const {
  info = HostInfo{};
  real.clear();
  struct stat st {};
  if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return Failed();
  if (S_ISLNK(st.st_mode)) {
    // Followed only into the drive, and never to its root; what it leads to must not
    // be a link by now.
    if (!followLinks) return 0;
    std::vector<std::string> linkChain = chain;
    linkChain.push_back(name);
    if (!Confine(linkChain, real) || real.empty()) return 0;
    std::string rel;
    for (const std::string& part : real) rel += (rel.empty() ? "" : "/") + part;
    if (::fstatat(RootFd_, rel.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISLNK(st.st_mode)) {
      return 0;
    }
    info.IsLink = true;
  }
  if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) return 0;
  const bool isDir = S_ISDIR(st.st_mode);
  info.Kind = isDir ? HostKind::Dir : HostKind::File;
  info.Attr = isDir ? DosAttr::Directory : DosAttr::Archive;
  if ((st.st_mode & 0222) == 0) info.Attr |= DosAttr::ReadOnly;
  if (name[0] == '.') info.Attr |= DosAttr::Hidden;
  info.Time = PackedTimeOf(st.st_mtime);
  info.Size = isDir ? 0 : uint32_t(std::min<off_t>(st.st_size, UINT32_MAX));
  return 0;
}

int PosixFiles::Walk(const HostPath& dir, int& fdOut, std::vector<std::string>& chain) const {
  fdOut = -1;
  chain.clear();
  if (!dir.Outside.empty()) {
    if (!OutsideDirs_.count(dir.Outside) || !dir.Parts.empty()) return -ENOENT;
    const int fd = ::open(dir.Outside.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return Failed();
    fdOut = fd;
    return 0;
  }
  if (RootFd_ < 0) return -ENOENT;
  UniqueFd fd(::openat(RootFd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.Get() < 0) return Failed();
  for (const std::string& part : dir.Parts) {
    HostInfo info;
    std::vector<std::string> real;
    if (int rc = Inspect(fd.Get(), chain, part, true, info, real); rc < 0) return rc;
    if (info.Kind != HostKind::Dir) return -ENOTDIR;
    const int next = info.IsLink ? OpenChain(real) : ::openat(fd.Get(), part.c_str(), DirFlags);
    const int rc = next < 0 ? Failed() : 0;
    fd = UniqueFd(next);
    if (rc < 0) return rc;
    if (info.IsLink) {
      chain = real;
    } else {
      chain.push_back(part);
    }
  }
  fdOut = fd.Release();
  return 0;
}

std::string PosixFiles::AbsolutePath(const HostPath& path) const {
  std::string absolute = path.Outside.empty() ? RootReal_ : path.Outside;
  for (const std::string& part : path.Parts) absolute += "/" + part;
  return absolute;
}

std::vector<HostPath> PosixFiles::SearchPath() const {
  std::vector<HostPath> dirs;
  for (const std::string& dir : SearchDirs_) {
    HostPath path;
    if (OutsideDirs_.count(dir)) {
      path.Outside = dir;
    } else {
      const std::string rest = RootReal_ == "/"   ? dir.substr(1)
                               : dir == RootReal_ ? ""
                                                  : dir.substr(RootReal_.size() + 1);
      if (!rest.empty()) path.Parts = SplitOn(rest, '/');
    }
    dirs.push_back(path);
  }
  return dirs;
}

bool PosixFiles::ReachesOutside(const std::string& hostFolder) const {
  return OutsideDirs_.count(hostFolder) > 0;
}

// --- HostFiles ------------------------------------------------------------------------

int PosixFiles::List(const HostPath& dir, std::vector<std::string>& names) {
  names.clear();
  if (int e = Injected(HostCall::List)) return -e;
  int fd = -1;
  std::vector<std::string> chain;
  if (int rc = Walk(dir, fd, chain); rc < 0) return rc;
  DIR* listing = ::fdopendir(fd);
  if (!listing) {
    const int rc = Failed();
    ::close(fd);
    return rc;
  }
  while (struct dirent* entry = ::readdir(listing)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(listing);
  return 0;
}

int PosixFiles::Stat(const HostPath& path, HostInfo& info) {
  if (int e = Injected(HostCall::Stat)) return -e;
  int fd = -1;
  std::vector<std::string> chain, real;
  if (path.Parts.empty()) {
    // A folder itself: the root, or a folder outside.
    if (int rc = Walk(path, fd, chain); rc < 0) return rc;
    UniqueFd dir(fd);
    struct stat st {};
    if (::fstat(dir.Get(), &st) != 0) return Failed();
    info = HostInfo{};
    info.Kind = HostKind::Dir;
    info.Attr = DosAttr::Directory;
    info.Time = PackedTimeOf(st.st_mtime);
    return 0;
  }
  if (int rc = Walk(path.Parent(), fd, chain); rc < 0) return rc;
  UniqueFd dir(fd);
  return Inspect(dir.Get(), chain, path.Parts.back(), path.Outside.empty(), info, real);
}

int PosixFiles::Open(const HostPath& path, const HostOpen& how) {
  if (int e = Injected(HostCall::Open)) return -e;
  if (path.Parts.empty()) return -EISDIR;
  // An exclusive open takes the lock before it truncates, and then makes sure the file
  // it holds is still the one of that name: another program may have erased or
  // replaced it meanwhile (it erases before it lets go). Then it looks again.
  for (int attempt = 0; attempt < 8; ++attempt) {
    int fd = -1;
    std::vector<std::string> chain, real;
    if (int rc = Walk(path.Parent(), fd, chain); rc < 0) return rc;
    UniqueFd dirFd(fd), realDir;
    int dir = dirFd.Get();
    std::string host = path.Parts.back();
    int flags = O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | (how.Write ? O_RDWR : O_RDONLY);
    HostInfo info;
    const int found = Inspect(dir, chain, host, path.Outside.empty(), info, real);
    if (found == 0) {
      if (info.Kind != HostKind::File) return -EACCES;
      if (info.IsLink) {
        // Open the link's target by its real path, never through the link itself.
        realDir = UniqueFd(OpenChain(std::vector<std::string>(real.begin(), real.end() - 1)));
        if (realDir.Get() < 0) return -EACCES;
        dir = realDir.Get();
        host = real.back();
      }
      if (how.Truncate && !how.Exclusive) flags |= O_TRUNC;
    } else if (found == -ENOENT && how.Create) {
      flags |= O_CREAT | O_EXCL;
    } else {
      return found;
    }
    UniqueFd file(::openat(dir, host.c_str(), flags, 0666));
    if (file.Get() < 0) {
      // Made by someone else between the look-up and the open: look again.
      if (how.Exclusive && errno == EEXIST) continue;
      return Failed();
    }
    struct stat st {};
    if (::fstat(file.Get(), &st) != 0 || !S_ISREG(st.st_mode)) return -EACCES;
    // O_NONBLOCK only guarded the open against a FIFO swapped in; regular files ignore it.
    ::fcntl(file.Get(), F_SETFL, ::fcntl(file.Get(), F_GETFL) & ~O_NONBLOCK);
    if (how.Exclusive) {
      int rc;
      do {
        rc = ::flock(file.Get(), LOCK_EX | LOCK_NB);
      } while (rc != 0 && errno == EINTR);
      if (rc != 0 && errno == EWOULDBLOCK) return -EWOULDBLOCK;
      // A file system without locks (rc != 0 otherwise) is used as before, unheld.
      struct stat now {};
      if (::fstatat(dir, host.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 || now.st_ino != st.st_ino ||
          now.st_dev != st.st_dev) {
        continue;
      }
      // A file this open made is empty already. ext4 takes a truncation to 0 as a file
      // being rewritten in place and writes its data out at close, even once erased:
      // for the swap file, its whole content written to the disk for nothing.
      const bool fresh = (flags & O_CREAT) != 0 && now.st_size == 0;
      if (how.Truncate && !fresh && ::ftruncate(file.Get(), 0) != 0) return Failed();
    }
    return file.Release();
  }
  return -EWOULDBLOCK;
}

long PosixFiles::ReadAt(int handle, void* buffer, size_t size, int64_t offset) {
  if (int e = Injected(HostCall::Read)) return -e;
  const ssize_t got = ::pread(handle, buffer, size, off_t(offset));
  return got < 0 ? Failed() : long(got);
}

long PosixFiles::WriteAt(int handle, const void* buffer, size_t size, int64_t offset) {
  if (int e = Injected(HostCall::Write)) return -e;
  const ssize_t put = ::pwrite(handle, buffer, size, off_t(offset));
  return put < 0 ? Failed() : long(put);
}

int64_t PosixFiles::Size(int handle) {
  struct stat st {};
  if (::fstat(handle, &st) != 0) return Failed();
  return int64_t(st.st_size);
}

int PosixFiles::Truncate(int handle, int64_t size) {
  if (int e = Injected(HostCall::Truncate)) return -e;
  return ::ftruncate(handle, off_t(size)) != 0 ? Failed() : 0;
}

int PosixFiles::Sync(int handle) {
  if (int e = Injected(HostCall::Sync)) return -e;
  return ::fsync(handle) != 0 ? Failed() : 0;
}

void PosixFiles::StartWriteBack(int handle, int64_t offset, int64_t size) {
  // Only counted: a fault here could only be ignored, as the host's own failures are.
  Injected(HostCall::WriteBack);
  // Queues the range's dirty pages for writing and returns; the fsync of the commit
  // waits for them and reports what failed.
  ::sync_file_range(handle, off_t(offset), off_t(size), SYNC_FILE_RANGE_WRITE);
}

int PosixFiles::Reserve(int handle, int64_t offset, int64_t size) {
  if (int e = Injected(HostCall::Reserve)) return -e;
  // Room is a promise that writing there cannot fail; past the file size limit
  // (ulimit -f) it would, whatever the disk holds.
  struct rlimit limit {};
  if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
      uint64_t(offset + size) > uint64_t(limit.rlim_cur)) {
    return -EFBIG;
  }
  // Allocated blocks spare ext4 the delayed allocation of every block as it is
  // written. A file system without preallocation (or without the room) says no; the
  // writes then go on as without.
  return ::fallocate(handle, FALLOC_FL_KEEP_SIZE, off_t(offset), off_t(size)) != 0 ? Failed() : 0;
}

int PosixFiles::Close(int handle) {
  const int e = Injected(HostCall::Close);
  const int rc = ::close(handle) != 0 ? Failed() : 0;
  return e ? -e : rc;
}

int PosixFiles::Remove(const HostPath& path) {
  if (int e = Injected(HostCall::Remove)) return -e;
  if (path.Parts.empty()) return -EISDIR;
  int fd = -1;
  std::vector<std::string> chain;
  if (int rc = Walk(path.Parent(), fd, chain); rc < 0) return rc;
  UniqueFd dir(fd);
  return ::unlinkat(dir.Get(), path.Parts.back().c_str(), 0) != 0 ? Failed() : 0;
}

int PosixFiles::Rename(const HostPath& from, const HostPath& to, HostRename how) {
  if (int e = Injected(HostCall::Rename)) return -e;
  if (from.Parts.empty() || to.Parts.empty()) return -EBUSY;
  int fd = -1;
  std::vector<std::string> chain;
  if (int rc = Walk(from.Parent(), fd, chain); rc < 0) return rc;
  UniqueFd fromDir(fd);
  if (int rc = Walk(to.Parent(), fd, chain); rc < 0) return rc;
  UniqueFd toDir(fd);
  const char* fromName = from.Parts.back().c_str();
  const char* toName = to.Parts.back().c_str();
  if (how == HostRename::Keep) {
    int rc = ::renameat2(fromDir.Get(), fromName, toDir.Get(), toName, RENAME_NOREPLACE);
    if (rc != 0 && (errno == EINVAL || errno == ENOSYS)) {
      // A file system without no-replace renames; the caller found no such name.
      rc = ::renameat(fromDir.Get(), fromName, toDir.Get(), toName);
    }
    return rc != 0 ? Failed() : 0;
  }
  // The new file takes the old one's permissions, and its owner where the host allows:
  // made with the default mode, it would open a private file to others.
  struct stat old {};
  if (::fstatat(toDir.Get(), toName, &old, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(old.st_mode)) {
    if (::fchownat(fromDir.Get(), fromName, old.st_uid, old.st_gid, AT_SYMLINK_NOFOLLOW) != 0) {
      // Not ours to give away: the new file stays the writer's, the mode still follows.
    }
    if (::fchmodat(fromDir.Get(), fromName, old.st_mode & 07777, 0) != 0) return Failed();
  }
  return ::renameat(fromDir.Get(), fromName, toDir.Get(), toName) != 0 ? Failed() : 0;
}

int PosixFiles::SyncDir(const HostPath& dir) {
  if (int e = Injected(HostCall::SyncDir)) return -e;
  int fd = -1;
  std::vector<std::string> chain;
  if (int rc = Walk(dir, fd, chain); rc < 0) return rc;
  UniqueFd folder(fd);
  return ::fsync(folder.Get()) != 0 ? Failed() : 0;
}

int64_t PosixFiles::FreeSpace() {
  if (RootFd_ < 0) return -1;
  struct statvfs vfs {};
  if (::fstatvfs(RootFd_, &vfs) != 0) return -1;
  return int64_t(vfs.f_bavail) * int64_t(vfs.f_frsize);
}

}  // namespace viradav
