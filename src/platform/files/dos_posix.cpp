#include "platform/files/dos_posix.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <utility>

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

// The DOS code for a host failure. `writing`: the failure came from a write, where
// the DOS program knows only "disk write error".
uint16_t MapErrno(int error, bool writing = false) {
  switch (error) {
    case ENOENT:
      return DosCode::FileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
      return DosCode::PathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EEXIST:
    case ENOTEMPTY:
    case EBUSY:
    case ELOOP:  // a link where the walk does not follow one
    case ETXTBSY:
      return DosCode::AccessDenied;
    case EROFS:
      return DosCode::WriteProtected;
    case EMFILE:
    case ENFILE:
      return DosCode::TooManyOpenFiles;
    case EBADF:
      return DosCode::InvalidHandle;
    case EXDEV:
      return DosCode::NotSameDevice;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return DosCode::DiskWrite;
    case EIO:
      return writing ? DosCode::DiskWrite : DosCode::DiskRead;
    default:
      return writing ? DosCode::DiskWrite : DosCode::DeviceFault;
  }
}

std::string LowerAscii(std::string s) {
  for (char& c : s) c = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
  return s;
}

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

}  // namespace

struct DosPosix::Target {
  uint16_t Code = 0;
  UniqueFd Dir;                      // the directory that holds (or would hold) the entry
  std::vector<std::string> Chain;    // its host path below the root
  std::vector<std::string> DosDirs;  // the DOS names of that directory
  std::string DosName;               // the entry's DOS name ("" for a directory path)
  bool NameValid = false;
  std::string Host;       // the entry's host name in Dir, "" when none
  bool Exists = false;    // a host entry that is part of the drive
  bool Taken = false;     // a host entry that is not (link leading out, FIFO, ...)
  bool HostForm = false;  // a file in a host PATH directory outside the drive
  EntryInfo Info;
};

DosPosix::DosPosix(const std::string& rootFolder, DosPosixOptions options)
    : MemAvail_(options.MemAvail), Working_(std::move(options.Working)) {
  RootFd_ = ::open(rootFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (char* real = ::realpath(rootFolder.c_str(), nullptr)) {
    RootReal_ = real;
    std::free(real);
  } else if (RootFd_ >= 0) {
    ::close(RootFd_);
    RootFd_ = -1;
  }
  std::string hostPath;
  if (options.HostPath) {
    hostPath = *options.HostPath;
  } else if (const char* env = std::getenv("PATH")) {
    hostPath = env;
  }
  for (const std::string& entry : SplitOn(hostPath, ':')) {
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
    HostPath_.push_back(dir);
    bool inside =
        RootFd_ >= 0 && (dir == RootReal_ || RootReal_ == "/" || dir.starts_with(RootReal_ + "/"));
    if (!inside) OutsideDirs_.insert(dir);
  }
}

DosPosix::~DosPosix() {
  for (auto& file : Files_) {
    if (!file) continue;
    Flush(*file);  // nobody is left to hear of a failure
    ::close(file->Fd);
  }
  if (RootFd_ >= 0) ::close(RootFd_);
}

// --- host look-up -----------------------------------------------------------------

std::vector<DosPosix::Listed> DosPosix::ListDir(int dirFd) const {
  std::vector<Listed> listed;
  // A fresh open of "." so the listing does not share a read position with dirFd.
  int fd = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return listed;
  DIR* dir = ::fdopendir(fd);
  if (!dir) {
    ::close(fd);
    return listed;
  }
  std::vector<std::string> hosts;
  while (struct dirent* entry = ::readdir(dir)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") hosts.push_back(name);
  }
  ::closedir(dir);
  std::vector<std::string> dos = DosNamesOf(hosts);
  for (size_t i = 0; i < hosts.size(); ++i) listed.push_back({hosts[i], dos[i]});
  return listed;
}

bool DosPosix::Confine(const std::vector<std::string>& chain,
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

int DosPosix::OpenChain(const std::vector<std::string>& chain) const {
  if (RootFd_ < 0) return -1;
  UniqueFd fd(::openat(RootFd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  for (const std::string& part : chain) {
    if (fd.Get() < 0) return -1;
    fd = UniqueFd(::openat(fd.Get(), part.c_str(), DirFlags));
  }
  return fd.Release();
}

bool DosPosix::Visible(int dirFd, const std::vector<std::string>& chain, const std::string& host,
                       bool followLinks, EntryInfo& info) const {
  info = EntryInfo{};
  struct stat st {};
  if (::fstatat(dirFd, host.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
  if (S_ISLNK(st.st_mode)) {
    if (!followLinks) return false;
    std::vector<std::string> linkChain = chain;
    linkChain.push_back(host);
    if (!Confine(linkChain, info.RealChain) || info.RealChain.empty()) return false;
    std::string rel;
    for (const std::string& part : info.RealChain) rel += (rel.empty() ? "" : "/") + part;
    if (::fstatat(RootFd_, rel.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
    if (S_ISLNK(st.st_mode)) return false;
    info.IsLink = true;
  }
  if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) return false;
  info.IsDir = S_ISDIR(st.st_mode);
  info.Attr = info.IsDir ? DosAttr::Directory : DosAttr::Archive;
  if ((st.st_mode & 0222) == 0) info.Attr |= DosAttr::ReadOnly;
  if (host[0] == '.') info.Attr |= DosAttr::Hidden;
  info.Time = PackedTimeOf(st.st_mtime);
  info.Size = info.IsDir ? 0 : uint32_t(std::min<off_t>(st.st_size, UINT32_MAX));
  return true;
}

uint16_t DosPosix::ResolveDirs(const std::vector<std::string>& dirs, int& fdOut,
                               std::vector<std::string>& chain) const {
  fdOut = -1;
  chain.clear();
  UniqueFd fd(OpenChain({}));
  if (fd.Get() < 0) return DosCode::PathNotFound;
  for (const std::string& part : dirs) {
    std::string dosName;
    if (!NormalizeDosComponent(part, dosName)) return DosCode::PathNotFound;
    std::vector<Listed> listed = ListDir(fd.Get());
    auto it = std::find_if(listed.begin(), listed.end(),
                           [&](const Listed& l) { return l.Dos == dosName; });
    EntryInfo info;
    if (it == listed.end() || !Visible(fd.Get(), chain, it->Host, true, info) || !info.IsDir) {
      return DosCode::PathNotFound;
    }
    if (info.IsLink) {
      fd = UniqueFd(OpenChain(info.RealChain));
      chain = info.RealChain;
    } else {
      fd = UniqueFd(::openat(fd.Get(), it->Host.c_str(), DirFlags));
      chain.push_back(it->Host);
    }
    if (fd.Get() < 0) return errno == EACCES ? DosCode::AccessDenied : DosCode::PathNotFound;
  }
  fdOut = fd.Release();
  return DosCode::Ok;
}

bool DosPosix::IsHostForm(const std::string& name, std::string& dir, std::string& last) const {
  if (name.empty() || name[0] != '/') return false;
  size_t backslash = name.rfind('\\');
  if (backslash == std::string::npos) return false;
  dir = name.substr(0, backslash);
  last = name.substr(backslash + 1);
  return OutsideDirs_.count(dir) > 0;
}

DosPosix::Target DosPosix::Locate(const std::string& name) const {
  Target t;
  std::string last;
  std::string hostDir;
  if (IsHostForm(name, hostDir, last)) {
    t.HostForm = true;
    t.Dir = UniqueFd(::open(hostDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (t.Dir.Get() < 0) {
      t.Code = DosCode::PathNotFound;
      return t;
    }
  } else {
    std::vector<std::string> dirs;
    t.Code = ParseDosPath(name, Current_, dirs, last);
    if (t.Code) return t;
    int fd = -1;
    t.Code = ResolveDirs(dirs, fd, t.Chain);
    t.Dir = UniqueFd(fd);
    if (t.Code) return t;
    for (const std::string& part : dirs) {
      std::string dosName;
      NormalizeDosComponent(part, dosName);
      t.DosDirs.push_back(dosName);
    }
  }
  if (last.empty()) return t;
  t.NameValid = NormalizeDosComponent(last, t.DosName);
  if (!t.NameValid) return t;
  for (const Listed& l : ListDir(t.Dir.Get())) {
    if (l.Dos != t.DosName) continue;
    t.Host = l.Host;
    t.Exists = Visible(t.Dir.Get(), t.Chain, l.Host, !t.HostForm, t.Info);
    t.Taken = !t.Exists;
    break;
  }
  return t;
}

std::string DosPosix::DosPathOfChain(const std::vector<std::string>& chain) const {
  std::string path = "C:\\";
  UniqueFd fd(OpenChain({}));
  for (size_t i = 0; i < chain.size(); ++i) {
    std::string dosName;
    for (const Listed& l : ListDir(fd.Get())) {
      if (l.Host == chain[i]) dosName = l.Dos;
    }
    if (dosName.empty()) return "";
    path += (i ? "\\" : "") + dosName;
    fd = UniqueFd(::openat(fd.Get(), chain[i].c_str(), DirFlags));
    if (fd.Get() < 0) return "";
  }
  return path;
}

// --- record files -------------------------------------------------------------------

int DosPosix::OpenHost(const std::string& name, bool create, bool writable, bool exclusive,
                       uint16_t& code) {
  // An exclusive open takes the lock before it truncates, and then makes sure the file
  // it holds is still the one of that name: another program may have erased or
  // replaced it meanwhile (it erases before it lets go). Then it looks again.
  auto fail = [&code](uint16_t c) {
    code = c;
    return -1;
  };
  for (int attempt = 0; attempt < 8; ++attempt) {
    Target t = Locate(name);
    code = t.Code;
    if (code) return -1;
    if (!t.NameValid) return fail(DosCode::PathNotFound);
    UniqueFd dirFd;
    int dir = t.Dir.Get();
    std::string host;
    int flags = O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
    if (t.Exists) {
      if (t.Info.IsDir) return fail(DosCode::AccessDenied);
      if (writable && (t.Info.Attr & DosAttr::ReadOnly)) return fail(DosCode::AccessDenied);
      host = t.Host;
      if (t.Info.IsLink) {
        // Open the link's target by its real path, never through the link itself.
        std::vector<std::string> parent(t.Info.RealChain.begin(), t.Info.RealChain.end() - 1);
        dirFd = UniqueFd(OpenChain(parent));
        if (dirFd.Get() < 0) return fail(DosCode::AccessDenied);
        dir = dirFd.Get();
        host = t.Info.RealChain.back();
      }
      flags |= (writable ? O_RDWR : O_RDONLY) | (create && !exclusive ? O_TRUNC : 0);
    } else if (t.Taken) {
      return fail(create ? DosCode::AccessDenied : DosCode::FileNotFound);
    } else {
      if (!create) return fail(DosCode::FileNotFound);
      if (t.HostForm) return fail(DosCode::AccessDenied);
      host = LowerAscii(t.DosName);
      flags |= O_RDWR | O_CREAT | O_EXCL;
    }
    UniqueFd fd(::openat(dir, host.c_str(), flags, 0666));
    if (fd.Get() < 0) {
      // Made by someone else between the look-up and the open: look again.
      if (exclusive && errno == EEXIST) continue;
      return fail(MapErrno(errno));
    }
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) {
      return fail(DosCode::AccessDenied);
    }
    // O_NONBLOCK only guarded the open against a FIFO swapped in; regular files ignore it.
    ::fcntl(fd.Get(), F_SETFL, ::fcntl(fd.Get(), F_GETFL) & ~O_NONBLOCK);
    if (exclusive) {
      int rc;
      do {
        rc = ::flock(fd.Get(), LOCK_EX | LOCK_NB);
      } while (rc != 0 && errno == EINTR);
      if (rc != 0 && errno == EWOULDBLOCK) return fail(DosCode::SharingViolation);
      // A file system without locks (rc != 0 otherwise) is used as before, unheld.
      struct stat now {};
      if (::fstatat(dir, host.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 || now.st_ino != st.st_ino ||
          now.st_dev != st.st_dev) {
        continue;
      }
      if (create && ::ftruncate(fd.Get(), 0) != 0) return fail(MapErrno(errno, true));
    }
    code = DosCode::Ok;
    return fd.Release();
  }
  return fail(DosCode::SharingViolation);
}

DosFile DosPosix::Open(const std::string& name, uint16_t recordSize, bool create, bool writable,
                       bool text, bool exclusive) {
  if (!text && recordSize == 0) {
    SetIOResult(DosCode::InvalidAccessCode);
    return DosFile{};
  }
  uint16_t code = DosCode::Ok;
  const int fd = OpenHost(name, create, writable, exclusive, code);
  if (fd < 0) {
    SetIOResult(code);
    return DosFile{};
  }
  auto file = std::make_unique<OpenFile>();
  file->Fd = fd;
  file->RecordSize = text ? 1 : recordSize;
  file->Writable = writable;
  if (text) file->Text = std::make_unique<DosTextReader>();
  auto slot = std::find(Files_.begin(), Files_.end(), nullptr);
  if (slot == Files_.end()) slot = Files_.insert(Files_.end(), nullptr);
  *slot = std::move(file);
  SetIOResult(DosCode::Ok);
  return DosFile{int32_t(slot - Files_.begin()) + 1};
}

DosFile DosPosix::Rewrite(const std::string& name, uint16_t recordSize) {
  return Open(name, recordSize, true, true, false);
}

DosFile DosPosix::Reset(const std::string& name, uint16_t recordSize, DosOpenMode mode) {
  return Open(name, recordSize, false, mode == DosOpenMode::ReadWrite, false);
}

DosFile DosPosix::TextReset(const std::string& name) { return Open(name, 1, false, false, true); }

DosFile DosPosix::OpenExclusive(const std::string& name, uint16_t recordSize, bool create) {
  return Open(name, recordSize, create, true, false, true);
}

DosPosix::OpenFile* DosPosix::Handle(DosFile f, bool text) {
  if (Working_) Working_();
  if (f.Id <= 0 || size_t(f.Id) > Files_.size()) return nullptr;
  OpenFile* file = Files_[size_t(f.Id - 1)].get();
  if (!file || (file->Text != nullptr) != text) return nullptr;
  return file;
}

void DosPosix::Seek(DosFile f, uint32_t record) {
  OpenFile* file = Handle(f, false);
  if (!file) return SetIOResult(DosCode::FileNotOpen);
  if (uint16_t code = Flush(*file)) return SetIOResult(code);
  file->BlockPos = file->BlockLen = 0;  // what was read ahead lies elsewhere now
  off_t pos = off_t(record) * file->RecordSize;
  if (file->Writable) {
    file->SeekTo = pos;
    return SetIOResult(DosCode::Ok);
  }
  SetIOResult(::lseek(file->Fd, pos, SEEK_SET) < 0 ? MapErrno(errno) : DosCode::Ok);
}

uint16_t DosPosix::PlaceHost(OpenFile& file) {
  if (file.SeekTo < 0) return DosCode::Ok;
  const off_t pos = file.SeekTo;
  file.SeekTo = -1;
  return ::lseek(file.Fd, pos, SEEK_SET) < 0 ? MapErrno(errno) : DosCode::Ok;
}

size_t DosPosix::ReadAhead(OpenFile& file, uint8_t* buffer, size_t size, bool& failed) {
  failed = false;
  size_t done = 0;
  while (done < size) {
    if (file.BlockPos == file.BlockLen) {
      // A request of a whole block or more goes to the host directly.
      const bool direct = size - done >= HostBlockSize;
      if (!direct && !file.Block) file.Block = std::make_unique<uint8_t[]>(HostBlockSize);
      uint8_t* into = direct ? buffer + done : file.Block.get();
      const size_t want = direct ? size - done : HostBlockSize;
      ssize_t got;
      do {
        got = ::read(file.Fd, into, want);
      } while (got < 0 && errno == EINTR);
      if (got < 0) {
        failed = true;
        break;
      }
      if (got == 0) break;
      if (direct) {
        done += size_t(got);
        continue;
      }
      file.BlockPos = 0;
      file.BlockLen = size_t(got);
    }
    const size_t n = std::min(size - done, file.BlockLen - file.BlockPos);
    std::memcpy(buffer + done, file.Block.get() + file.BlockPos, n);
    file.BlockPos += n;
    done += n;
  }
  return done;
}

uint16_t DosPosix::Flush(OpenFile& file) {
  if (!file.Writable || file.BlockLen == 0) return DosCode::Ok;
  size_t done = 0;
  uint16_t code = DosCode::Ok;
  while (done < file.BlockLen) {
    ssize_t put = ::write(file.Fd, file.Block.get() + done, file.BlockLen - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      code = put < 0 ? MapErrno(errno, true) : DosCode::DiskWrite;
      break;
    }
    done += size_t(put);
  }
  // Bytes the host did not take are dropped: the caller has been told of the failure.
  file.BlockLen = 0;
  return code;
}

uint32_t DosPosix::BlockRead(DosFile f, void* buffer, uint32_t count) {
  OpenFile* file = Handle(f, false);
  if (!file) {
    SetIOResult(DosCode::FileNotOpen);
    return 0;
  }
  if (uint16_t code = Flush(*file)) {
    SetIOResult(code);
    return 0;
  }
  size_t want = size_t(count) * file->RecordSize;
  size_t done = 0;
  uint16_t code = DosCode::Ok;
  if (!file->Writable) {
    bool failed = false;
    done = ReadAhead(*file, static_cast<uint8_t*>(buffer), want, failed);
    if (failed) code = DosCode::DiskRead;
  } else {
    while (done < want) {
      uint8_t* into = static_cast<uint8_t*>(buffer) + done;
      ssize_t got = file->SeekTo >= 0
                        ? ::pread(file->Fd, into, want - done, file->SeekTo + off_t(done))
                        : ::read(file->Fd, into, want - done);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) code = DosCode::DiskRead;
      if (got <= 0) break;
      done += size_t(got);
    }
    if (file->SeekTo >= 0) file->SeekTo += off_t(done);
  }
  SetIOResult(code);
  return uint32_t(done / file->RecordSize);
}

uint32_t DosPosix::BlockWrite(DosFile f, const void* buffer, uint32_t count) {
  OpenFile* file = Handle(f, false);
  if (!file) {
    SetIOResult(DosCode::FileNotOpen);
    return 0;
  }
  if (!file->Writable) {
    SetIOResult(DosCode::AccessDenied);
    return 0;
  }
  size_t want = size_t(count) * file->RecordSize;
  const auto* from = static_cast<const uint8_t*>(buffer);
  // Small writes are collected; a large one (a swap page) goes out at once.
  if (want < HostBlockSize / 8) {
    if (file->BlockLen + want > HostBlockSize) {
      if (uint16_t code = Flush(*file)) {
        SetIOResult(code);
        return 0;
      }
    }
    if (uint16_t code = PlaceHost(*file)) {
      SetIOResult(code);
      return 0;
    }
    if (!file->Block) file->Block = std::make_unique<uint8_t[]>(HostBlockSize);
    std::memcpy(file->Block.get() + file->BlockLen, from, want);
    file->BlockLen += want;
    SetIOResult(DosCode::Ok);
    return count;
  }
  if (uint16_t code = Flush(*file)) {
    SetIOResult(code);
    return 0;
  }
  size_t done = 0;
  uint16_t code = DosCode::Ok;
  while (done < want) {
    ssize_t put = file->SeekTo >= 0
                      ? ::pwrite(file->Fd, from + done, want - done, file->SeekTo + off_t(done))
                      : ::write(file->Fd, from + done, want - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      code = put < 0 ? MapErrno(errno, true) : DosCode::DiskWrite;
      break;
    }
    done += size_t(put);
  }
  if (file->SeekTo >= 0) file->SeekTo += off_t(done);
  SetIOResult(code);
  return uint32_t(done / file->RecordSize);
}

uint32_t DosPosix::FileSize(DosFile f) {
  OpenFile* file = Handle(f, false);
  struct stat st {};
  if (!file) {
    SetIOResult(DosCode::FileNotOpen);
    return 0;
  }
  if (uint16_t code = Flush(*file)) {
    SetIOResult(code);
    return 0;
  }
  if (::fstat(file->Fd, &st) != 0) {
    SetIOResult(MapErrno(errno));
    return 0;
  }
  SetIOResult(DosCode::Ok);
  return uint32_t(std::min<off_t>(st.st_size / file->RecordSize, UINT32_MAX));
}

uint32_t DosPosix::FilePos(DosFile f) {
  OpenFile* file = Handle(f, false);
  if (!file) {
    SetIOResult(DosCode::FileNotOpen);
    return 0;
  }
  if (uint16_t code = Flush(*file)) {
    SetIOResult(code);
    return 0;
  }
  off_t pos = file->SeekTo >= 0 ? file->SeekTo : ::lseek(file->Fd, 0, SEEK_CUR);
  // The host is ahead by what was read but not yet delivered.
  if (pos >= 0 && !file->Writable) pos -= off_t(file->BlockLen - file->BlockPos);
  SetIOResult(pos < 0 ? MapErrno(errno) : DosCode::Ok);
  return pos < 0 ? 0 : uint32_t(std::min<off_t>(pos / file->RecordSize, UINT32_MAX));
}

void DosPosix::Close(DosFile& f) {
  if (f.Id <= 0 || size_t(f.Id) > Files_.size() || !Files_[size_t(f.Id - 1)]) {
    return SetIOResult(DosCode::FileNotOpen);
  }
  auto& file = Files_[size_t(f.Id - 1)];
  // Records held back are written first; their failure is the close's failure.
  const uint16_t flushed = Flush(*file);
  // The descriptor is gone after close() whatever it says; a failure there is a
  // write-back the host could not finish.
  int rc = ::close(file->Fd);
  int error = errno;
  file.reset();
  f.Id = 0;
  if (flushed != DosCode::Ok) return SetIOResult(flushed);
  SetIOResult(rc == 0 || error == EINTR ? DosCode::Ok : MapErrno(error, true));
}

void DosPosix::Commit(DosFile f) {
  OpenFile* file = Handle(f, false);
  if (!file) return SetIOResult(DosCode::FileNotOpen);
  if (uint16_t code = Flush(*file)) return SetIOResult(code);
  int rc;
  do {
    rc = ::fsync(file->Fd);
  } while (rc != 0 && errno == EINTR);
  SetIOResult(rc == 0 ? DosCode::Ok : MapErrno(errno, true));
}

void DosPosix::Truncate(DosFile f) {
  OpenFile* file = Handle(f, false);
  if (!file) return SetIOResult(DosCode::FileNotOpen);
  if (!file->Writable) return SetIOResult(DosCode::AccessDenied);
  if (uint16_t code = Flush(*file)) return SetIOResult(code);
  if (uint16_t code = PlaceHost(*file)) return SetIOResult(code);
  const off_t pos = ::lseek(file->Fd, 0, SEEK_CUR);
  if (pos < 0 || ::ftruncate(file->Fd, pos) != 0) return SetIOResult(MapErrno(errno, true));
  SetIOResult(DosCode::Ok);
}

// --- text files ---------------------------------------------------------------------

bool DosPosix::ReadLn(DosFile f, std::string& line) {
  line.clear();
  OpenFile* file = Handle(f, true);
  if (!file) {
    SetIOResult(DosCode::FileNotOpen);
    return false;
  }
  bool ok = file->Text->ReadLn(line, TextFill(*file));
  SetIOResult(ok ? DosCode::Ok : file->FillCode);
  return ok;
}

bool DosPosix::TextEof(DosFile f) {
  OpenFile* file = Handle(f, true);
  if (!file) {
    SetIOResult(DosCode::FileNotOpen);
    return true;
  }
  bool failed = false;
  bool end = file->Text->Eof(failed, TextFill(*file));
  SetIOResult(failed ? file->FillCode : DosCode::Ok);
  return end;
}

DosTextReader::Fill DosPosix::TextFill(OpenFile& file) {
  return [&file](uint8_t* buffer, size_t size) {
    bool failed = false;
    const size_t got = ReadAhead(file, buffer, size, failed);
    // Whatever the host says, to the program a failed read is a disk read error. Bytes
    // read before the failure are delivered; the next refill meets it again.
    if (failed && got == 0) {
      file.FillCode = DosCode::DiskRead;
      return -1L;
    }
    return long(got);
  };
}

// --- directories and names ----------------------------------------------------------

uint16_t DosPosix::FindFirst(const std::string& mask, uint8_t attr, SearchRec& s) {
  s.Matches.reset();
  s.Next = 0;
  std::string last, hostDir;
  UniqueFd dir;
  std::vector<std::string> chain;
  bool hostForm = IsHostForm(mask, hostDir, last);
  if (hostForm) {
    dir = UniqueFd(::open(hostDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.Get() < 0) return SetDosError(DosCode::PathNotFound);
  } else {
    std::vector<std::string> dirs;
    if (uint16_t code = ParseDosPath(mask, Current_, dirs, last)) return SetDosError(code);
    int fd = -1;
    if (uint16_t code = ResolveDirs(dirs, fd, chain)) return SetDosError(code);
    dir = UniqueFd(fd);
  }
  if (last.empty()) return SetDosError(DosCode::NoMoreFiles);
  auto allowed = [attr](uint8_t entryAttr) {
    return (entryAttr & (DosAttr::Hidden | DosAttr::SysFile | DosAttr::Directory) & ~attr) == 0;
  };
  auto matches = std::make_shared<std::vector<DosDirEntry>>();
  // DOS lists "." and ".." in every directory but the root.
  if (!hostForm && !chain.empty() && (attr & DosAttr::Directory)) {
    struct stat st {};
    uint32_t time = ::fstat(dir.Get(), &st) == 0 ? PackedTimeOf(st.st_mtime) : 0;
    for (const char* dots : {".", ".."}) {
      if (DosMaskMatches(last, dots)) matches->push_back({DosAttr::Directory, time, 0, dots});
    }
  }
  size_t dots = matches->size();
  for (const Listed& l : ListDir(dir.Get())) {
    EntryInfo info;
    if (!DosMaskMatches(last, l.Dos)) continue;
    if (!Visible(dir.Get(), chain, l.Host, !hostForm, info) || !allowed(info.Attr)) continue;
    matches->push_back({info.Attr, info.Time, info.Size, l.Dos});
  }
  std::sort(matches->begin() + long(dots), matches->end(),
            [](const DosDirEntry& a, const DosDirEntry& b) { return a.Name < b.Name; });
  if (matches->empty()) return SetDosError(DosCode::NoMoreFiles);
  s.Matches = std::move(matches);
  return FindNext(s);
}

uint16_t DosPosix::GetFAttr(const std::string& name, uint8_t& attr) {
  Target t = Locate(name);
  if (t.Code) return SetDosError(t.Code);
  if (!t.NameValid) return SetDosError(DosCode::PathNotFound);
  if (!t.Exists) return SetDosError(DosCode::FileNotFound);
  attr = t.Info.Attr;
  return SetDosError(DosCode::Ok);
}

uint16_t DosPosix::Erase(const std::string& name) {
  auto result = [this](uint16_t code) {
    SetIOResult(code);
    return code;
  };
  Target t = Locate(name);
  if (t.Code) return result(t.Code);
  if (t.HostForm) return result(DosCode::AccessDenied);
  if (!t.NameValid) return result(DosCode::PathNotFound);
  if (!t.Exists) return result(DosCode::FileNotFound);
  if (t.Info.IsDir || (t.Info.Attr & DosAttr::ReadOnly)) return result(DosCode::AccessDenied);
  // A link goes, not what it points to.
  if (::unlinkat(t.Dir.Get(), t.Host.c_str(), 0) != 0) return result(MapErrno(errno));
  return result(DosCode::Ok);
}

uint16_t DosPosix::Rename(const std::string& oldName, const std::string& newName) {
  auto result = [this](uint16_t code) {
    SetIOResult(code);
    return code;
  };
  if (IsOtherDrive(oldName)) return result(DosCode::InvalidDrive);
  if (IsOtherDrive(newName)) return result(DosCode::NotSameDevice);
  Target from = Locate(oldName);
  if (from.Code) return result(from.Code);
  if (from.HostForm) return result(DosCode::AccessDenied);
  if (!from.NameValid) return result(DosCode::PathNotFound);
  if (!from.Exists) return result(DosCode::FileNotFound);
  Target to = Locate(newName);
  if (to.Code) return result(to.Code);
  if (to.HostForm) return result(DosCode::AccessDenied);
  if (!to.NameValid) return result(DosCode::PathNotFound);
  if (to.Exists || to.Taken) return result(DosCode::AccessDenied);
  if (from.Info.IsDir) {
    // A directory keeps its place in the tree; only its name changes.
    if (from.Chain != to.Chain) return result(DosCode::AccessDenied);
    std::vector<std::string> path = from.DosDirs;
    path.push_back(from.DosName);
    if (Current_.size() >= path.size() && std::equal(path.begin(), path.end(), Current_.begin())) {
      return result(DosCode::CurrentDirectory);
    }
  }
  std::string newHost = LowerAscii(to.DosName);
  int rc = ::renameat2(from.Dir.Get(), from.Host.c_str(), to.Dir.Get(), newHost.c_str(),
                       RENAME_NOREPLACE);
  if (rc != 0 && (errno == EINVAL || errno == ENOSYS)) {
    // A file system without no-replace renames; the look-up above found no such name.
    rc = ::renameat(from.Dir.Get(), from.Host.c_str(), to.Dir.Get(), newHost.c_str());
  }
  return result(rc == 0 ? DosCode::Ok : MapErrno(errno));
}

uint16_t DosPosix::Replace(const std::string& source, const std::string& target) {
  auto result = [this](uint16_t code) {
    SetIOResult(code);
    return code;
  };
  if (IsOtherDrive(source)) return result(DosCode::InvalidDrive);
  if (IsOtherDrive(target)) return result(DosCode::NotSameDevice);
  Target from = Locate(source);
  if (from.Code) return result(from.Code);
  if (from.HostForm) return result(DosCode::AccessDenied);
  if (!from.NameValid) return result(DosCode::PathNotFound);
  if (!from.Exists) return result(DosCode::FileNotFound);
  if (from.Info.IsDir || from.Info.IsLink) return result(DosCode::AccessDenied);
  Target to = Locate(target);
  if (to.Code) return result(to.Code);
  if (to.HostForm) return result(DosCode::AccessDenied);
  if (!to.NameValid) return result(DosCode::PathNotFound);
  if (to.Taken) return result(DosCode::AccessDenied);
  if (to.Exists && (to.Info.IsDir || (to.Info.Attr & DosAttr::ReadOnly))) {
    return result(DosCode::AccessDenied);
  }
  // An existing file keeps its host name (and so its long name and its case); a link
  // in its place is replaced itself, not what it points to.
  const std::string newHost = to.Exists ? to.Host : LowerAscii(to.DosName);
  if (from.Chain == to.Chain && from.Host == newHost) return result(DosCode::Ok);
  // The new file takes the old one's permissions, and its owner where the host allows:
  // made with the default mode, it would open a private file to others.
  struct stat old {};
  if (to.Exists && ::fstatat(to.Dir.Get(), to.Host.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0 &&
      S_ISREG(old.st_mode)) {
    if (::fchownat(from.Dir.Get(), from.Host.c_str(), old.st_uid, old.st_gid,
                   AT_SYMLINK_NOFOLLOW) != 0) {
      // Not ours to give away: the new file stays the writer's, the mode still follows.
    }
    if (::fchmodat(from.Dir.Get(), from.Host.c_str(), old.st_mode & 07777, 0) != 0) {
      return result(MapErrno(errno));
    }
  }
  if (::renameat(from.Dir.Get(), from.Host.c_str(), to.Dir.Get(), newHost.c_str()) != 0) {
    return result(MapErrno(errno));
  }
  int rc;
  do {
    rc = ::fsync(to.Dir.Get());
  } while (rc != 0 && errno == EINTR);
  if (rc == 0 && from.Chain != to.Chain) rc = ::fsync(from.Dir.Get());
  return result(rc == 0 ? DosCode::Ok : MapErrno(errno, true));
}

uint16_t DosPosix::ChDir(const std::string& dir) {
  auto result = [this](uint16_t code) {
    SetIOResult(code);
    return code;
  };
  std::string hostDir, hostLast;
  if (IsHostForm(dir, hostDir, hostLast)) return result(DosCode::PathNotFound);
  std::vector<std::string> dirs;
  std::string last;
  if (uint16_t code = ParseDosPath(dir, Current_, dirs, last)) return result(code);
  if (!last.empty()) dirs.push_back(last);
  int fd = -1;
  std::vector<std::string> chain;
  uint16_t code = ResolveDirs(dirs, fd, chain);
  if (fd >= 0) ::close(fd);
  if (code) return result(code == DosCode::AccessDenied ? code : DosCode::PathNotFound);
  std::vector<std::string> names;
  for (const std::string& part : dirs) {
    std::string dosName;
    NormalizeDosComponent(part, dosName);
    names.push_back(dosName);
  }
  Current_ = names;
  return result(DosCode::Ok);
}

std::string DosPosix::GetDir(uint8_t drive) {
  if (drive != 0 && drive != 3) return "";
  std::string dir = "C:\\";
  for (size_t i = 0; i < Current_.size(); ++i) dir += (i ? "\\" : "") + Current_[i];
  return dir;
}

int64_t DosPosix::DiskFree(uint8_t drive) {
  if ((drive != 0 && drive != 3) || RootFd_ < 0) return -1;
  struct statvfs vfs {};
  if (::fstatvfs(RootFd_, &vfs) != 0) return -1;
  return int64_t(vfs.f_bavail) * int64_t(vfs.f_frsize);
}

std::string DosPosix::GetEnv(const std::string& name) {
  std::string key = name;
  for (char& c : key) c = (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
  if (key != "PATH") return "";
  std::string path;
  for (const std::string& dir : HostPath_) {
    std::string entry = dir;
    if (!OutsideDirs_.count(dir)) {
      std::string rest = RootReal_ == "/"   ? dir.substr(1)
                         : dir == RootReal_ ? ""
                                            : dir.substr(RootReal_.size() + 1);
      entry = DosPathOfChain(rest.empty() ? std::vector<std::string>{} : SplitOn(rest, '/'));
      if (entry.empty()) continue;
    }
    path += (path.empty() ? "" : ";") + entry;
  }
  return path;
}

std::string DosPosix::HostPathOf(const std::string& name) const {
  const Target t = Locate(name);
  if (t.Code != 0 || !t.Exists || t.HostForm || t.Host.empty()) return "";
  std::string path = RootReal_;
  for (const std::string& part : t.Chain) path += "/" + part;
  return path + "/" + t.Host;
}

}  // namespace viradav
