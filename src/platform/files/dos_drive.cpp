#include "platform/files/dos_drive.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <utility>

namespace viradav {

namespace {

constexpr uint16_t DefaultFaultCode[DosCallKinds] = {
    DosCode::AccessDenied,   // Open
    DosCode::DiskRead,       // Read
    DosCode::DiskWrite,      // Write
    DosCode::InvalidHandle,  // Close
    DosCode::InvalidHandle,  // Seek
    DosCode::AccessDenied,   // Erase
    DosCode::AccessDenied,   // Rename
    DosCode::PathNotFound,   // Find
};

// A file committed as written goes on to the disk in steps of this size: large enough
// for few calls and long transfers, small enough that the disk starts early.
constexpr int64_t WriteBackStep = int64_t{1} << 20;

// Operations on open files between two calls of the Working hook.
constexpr unsigned WorkingEvery = 16;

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

// A host call made again while a signal interrupts it.
template <typename Call>
auto Retried(Call call) {
  auto rc = call();
  while (rc == -EINTR) rc = call();
  return rc;
}

// The host name under which `dosName` appears in a folder of `names`, "" when none.
std::string HostNameOf(const std::vector<std::string>& names, const std::string& dosName) {
  const std::vector<std::string> dos = DosNamesOf(names);
  auto it = std::find(dos.begin(), dos.end(), dosName);
  return it == dos.end() ? "" : names[size_t(it - dos.begin())];
}

}  // namespace

struct DosDrive::OpenFile {
  int Host = -1;
  uint16_t RecordSize = 1;
  bool Writable = false;
  std::unique_ptr<DosTextReader> Text;
  uint16_t FillCode = DosCode::DiskRead;  // code of the last failed text refill
  int64_t Pos = 0;                        // where the program's next byte goes or comes from
  // Read-ahead (Ahead): Block holds BlockLen bytes of the file from BlockAt on, the next
  // to deliver at BlockPos (BlockLen when the position lies outside them). A read-only
  // file is read ahead always, a writable one while it is read in order (a swap file
  // read back page by page); its writes go into the block too where they meet it, so
  // the block always holds what the file holds. Write-behind (writable files, not
  // Ahead): BlockLen bytes that go to BlockAt, which they reach before any other call
  // touches the host.
  std::unique_ptr<uint8_t[]> Block;
  int64_t BlockAt = 0;
  size_t BlockPos = 0;
  size_t BlockLen = 0;
  bool Ahead = false;
  int64_t ReadEnd = -1;        // where the last read ended
  uint16_t WriteFailed = 0;    // a held-back write the host refused
  int64_t LostAt = INT64_MAX;  // where the bytes it dropped begin
  int64_t ReservedTo = 0;      // the disk holds room for the file up to here
  int64_t WriteEnd = -1;       // where the last write ended, -1 when a read came since
  // Committed as written: the bytes from BackFrom to BackTo went to the host but are
  // not yet on their way to the disk.
  bool WriteBack = false;
  int64_t BackFrom = 0;
  int64_t BackTo = 0;
};

DosDrive::DosDrive(std::unique_ptr<HostFiles> host, DosDriveOptions options)
    : Host_(std::move(host)),
      HostBlockSize_(options.HostBlockSize),
      Working_(std::move(options.Working)) {}

DosDrive::~DosDrive() { CloseAll(); }

DosDrive& DosDrive::operator=(DosDrive&& other) noexcept {
  if (this == &other) return *this;
  CloseAll();
  Dos::operator=(other);
  Host_ = std::move(other.Host_);
  HostBlockSize_ = other.HostBlockSize_;
  Working_ = std::move(other.Working_);
  Operations_ = other.Operations_;
  Current_ = std::move(other.Current_);
  Files_ = std::move(other.Files_);
  Calls_ = other.Calls_;
  Faults_ = other.Faults_;
  return *this;
}

void DosDrive::CloseAll() {
  if (!Host_) return;  // moved from
  for (auto& file : Files_) {
    if (!file) continue;
    SendHeldBack(*file);  // nobody is left to hear of a failure
    Host_->Close(file->Host);
    file.reset();
  }
}

// --- faults -----------------------------------------------------------------------

void DosDrive::FailCall(DosCall call, unsigned nth, DosFailMode mode, uint16_t code) {
  Fault& f = Faults_[size_t(call)];
  f.Armed = nth > 0;
  f.Countdown = nth;
  f.Mode = mode;
  f.Code = code ? code : DefaultFaultCode[size_t(call)];
}

void DosDrive::ClearFaults() { Faults_ = {}; }

uint16_t DosDrive::Hit(DosCall call) {
  ++Calls_[size_t(call)];
  Fault& f = Faults_[size_t(call)];
  if (!f.Armed) return 0;
  if (f.Countdown > 1) {
    --f.Countdown;
    return 0;
  }
  if (f.Mode == DosFailMode::Once) f.Armed = false;
  return f.Code;
}

size_t DosDrive::OpenFiles() const {
  return size_t(
      std::count_if(Files_.begin(), Files_.end(), [](const auto& f) { return f != nullptr; }));
}

// --- look-up ------------------------------------------------------------------------

uint16_t DosDrive::ResolveDirs(const std::vector<std::string>& dirs, HostPath& path,
                               std::vector<std::string>& names) const {
  // Every folder on the way is listed, the last one too: the caller looks its entry up
  // there, and a folder that cannot be read is refused here.
  auto listed = [&] {
    const int rc = Host_->List(path, names);
    if (rc >= 0) return DosCode::Ok;
    return (rc == -EACCES || rc == -EPERM) ? DosCode::AccessDenied : DosCode::PathNotFound;
  };
  path = HostPath{};
  if (uint16_t code = listed()) return code;
  for (const std::string& part : dirs) {
    std::string dosName;
    if (!NormalizeDosComponent(part, dosName)) return DosCode::PathNotFound;
    const std::string host = HostNameOf(names, dosName);
    HostInfo info;
    if (host.empty() || Host_->Stat(path.Child(host), info) < 0 || info.Kind != HostKind::Dir) {
      return DosCode::PathNotFound;
    }
    path = path.Child(host);
    if (uint16_t code = listed()) return code;
  }
  return DosCode::Ok;
}

bool DosDrive::IsHostForm(const std::string& name, std::string& dir, std::string& last) const {
  if (name.empty() || name[0] != '/') return false;
  size_t backslash = name.rfind('\\');
  if (backslash == std::string::npos) return false;
  dir = name.substr(0, backslash);
  last = name.substr(backslash + 1);
  return Host_->ReachesOutside(dir);
}

DosDrive::Target DosDrive::Locate(const std::string& name) const {
  Target t;
  std::string last;
  std::string hostDir;
  std::vector<std::string> names;
  if (IsHostForm(name, hostDir, last)) {
    t.HostForm = true;
    t.Dir.Outside = hostDir;
    if (Host_->List(t.Dir, names) < 0) {
      t.Code = DosCode::PathNotFound;
      return t;
    }
  } else {
    std::vector<std::string> dirs;
    t.Code = ParseDosPath(name, Current_, dirs, last);
    if (t.Code) return t;
    t.Code = ResolveDirs(dirs, t.Dir, names);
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
  t.Host = HostNameOf(names, t.DosName);
  if (!t.Host.empty()) {
    t.Exists = Host_->Stat(t.Path(), t.Info) >= 0 && t.Info.Kind != HostKind::Other;
    t.Taken = !t.Exists;
  }
  return t;
}

std::string DosDrive::DosPathOf(const HostPath& dir) const {
  std::string path = "C:\\";
  HostPath at;
  for (size_t i = 0; i < dir.Parts.size(); ++i) {
    std::vector<std::string> names;
    if (Host_->List(at, names) < 0) return "";
    const std::vector<std::string> dos = DosNamesOf(names);
    auto it = std::find(names.begin(), names.end(), dir.Parts[i]);
    if (it == names.end()) return "";
    path += (i ? "\\" : "") + dos[size_t(it - names.begin())];
    at = at.Child(dir.Parts[i]);
  }
  return path;
}

// --- record files -------------------------------------------------------------------

DosFile DosDrive::Open(const std::string& name, uint16_t recordSize, bool create, bool writable,
                       bool text, bool exclusive) {
  auto fail = [this](uint16_t code) {
    SetIOResult(code);
    return DosFile{};
  };
  if (uint16_t code = Hit(DosCall::Open)) return fail(code);
  if (!text && recordSize == 0) return fail(DosCode::InvalidAccessCode);
  const Target t = Locate(name);
  if (t.Code) return fail(t.Code);
  if (!t.NameValid) return fail(DosCode::PathNotFound);
  if (t.Exists) {
    if (t.Info.Kind == HostKind::Dir) return fail(DosCode::AccessDenied);
    // The read-only attribute holds for everyone, also for a process the host would let.
    if (writable && (t.Info.Attr & DosAttr::ReadOnly)) return fail(DosCode::AccessDenied);
  } else if (t.Taken) {
    return fail(create ? DosCode::AccessDenied : DosCode::FileNotFound);
  } else {
    if (!create) return fail(DosCode::FileNotFound);
    if (t.HostForm) return fail(DosCode::AccessDenied);
  }
  HostOpen how;
  how.Write = writable;
  how.Create = create && !t.HostForm;
  how.Truncate = create;
  how.Exclusive = exclusive;
  const int handle = Host_->Open(t.Dir.Child(t.Exists ? t.Host : LowerAscii(t.DosName)), how);
  if (handle < 0) {
    return fail(handle == -EWOULDBLOCK ? DosCode::SharingViolation : MapErrno(-handle));
  }
  auto file = std::make_unique<OpenFile>();
  file->Host = handle;
  file->RecordSize = text ? 1 : recordSize;
  file->Writable = writable;
  if (text) file->Text = std::make_unique<DosTextReader>();
  auto slot = std::find(Files_.begin(), Files_.end(), nullptr);
  if (slot == Files_.end()) slot = Files_.insert(Files_.end(), nullptr);
  *slot = std::move(file);
  SetIOResult(DosCode::Ok);
  return DosFile{int32_t(slot - Files_.begin()) + 1};
}

DosFile DosDrive::Rewrite(const std::string& name, uint16_t recordSize) {
  return Open(name, recordSize, true, true, false);
}

DosFile DosDrive::Reset(const std::string& name, uint16_t recordSize, DosOpenMode mode) {
  return Open(name, recordSize, false, mode == DosOpenMode::ReadWrite, false);
}

DosFile DosDrive::TextReset(const std::string& name) { return Open(name, 1, false, false, true); }

DosFile DosDrive::OpenExclusive(const std::string& name, uint16_t recordSize, bool create) {
  return Open(name, recordSize, create, true, false, true);
}

DosDrive::OpenFile* DosDrive::Handle(DosFile f, bool text) {
  // Every few operations are enough to keep the host up to date, and cheaper: a file
  // of records makes one call for every 256 bytes.
  if (Working_ && ++Operations_ % WorkingEvery == 0) Working_();
  if (f.Id <= 0 || size_t(f.Id) > Files_.size()) return nullptr;
  OpenFile* file = Files_[size_t(f.Id - 1)].get();
  if (!file || (file->Text != nullptr) != text) return nullptr;
  return file;
}

void DosDrive::Seek(DosFile f, uint32_t record) {
  OpenFile* file = Handle(f, false);
  if (!file) return SetIOResult(DosCode::FileNotOpen);
  if (uint16_t code = Hit(DosCall::Seek)) return SetIOResult(code);
  const int64_t pos = int64_t(record) * file->RecordSize;
  // Collected bytes that end where the position goes are kept for the write to follow.
  const bool continues = !file->Ahead && file->BlockAt + int64_t(file->BlockLen) == pos;
  if (!continues) {
    if (uint16_t code = SendHeldBack(*file)) return SetIOResult(code);
    if (!file->Ahead) file->BlockPos = file->BlockLen = 0;
  }
  file->Pos = pos;
  Reposition(*file);
  SetIOResult(DosCode::Ok);
}

void DosDrive::Reposition(OpenFile& file) {
  if (!file.Ahead) return;
  const bool inside = file.Pos >= file.BlockAt && file.Pos < file.BlockAt + int64_t(file.BlockLen);
  file.BlockPos = inside ? size_t(file.Pos - file.BlockAt) : file.BlockLen;
}

void DosDrive::DropReadAhead(OpenFile& file) {
  if (!file.Ahead) return;
  file.Ahead = false;
  file.BlockPos = file.BlockLen = 0;
}

size_t DosDrive::ReadDirect(OpenFile& file, uint8_t* buffer, size_t size, bool& failed) {
  size_t done = 0;
  while (done < size) {
    const long got =
        Retried([&] { return Host_->ReadAt(file.Host, buffer + done, size - done, file.Pos); });
    if (got < 0) failed = true;
    if (got <= 0) break;
    done += size_t(got);
    file.Pos += got;
  }
  return done;
}

size_t DosDrive::ReadAhead(OpenFile& file, uint8_t* buffer, size_t size, bool& failed) {
  failed = false;
  const size_t done = ReadThroughBlock(file, buffer, size, failed);
  file.ReadEnd = file.Pos;
  return done;
}

size_t DosDrive::ReadThroughBlock(OpenFile& file, uint8_t* buffer, size_t size, bool& failed) {
  // A writable file read elsewhere than where its last read ended is read as asked:
  // reading ahead there would read pages that are then written rather than read.
  const bool inBlock = file.Ahead && file.BlockPos < file.BlockLen;
  if (HostBlockSize_ == 0 || (file.Writable && !inBlock && file.Pos != file.ReadEnd)) {
    return ReadDirect(file, buffer, size, failed);
  }
  size_t done = 0;
  while (done < size) {
    if (file.BlockPos == file.BlockLen) {
      // A request of a whole block or more goes to the host directly.
      if (size - done >= HostBlockSize_)
        return done + ReadDirect(file, buffer + done, size - done, failed);
      if (!file.Block) file.Block = std::make_unique<uint8_t[]>(HostBlockSize_);
      const int64_t at = file.Pos;
      file.Ahead = true;
      file.BlockLen = file.BlockPos = 0;
      const long got =
          Retried([&] { return Host_->ReadAt(file.Host, file.Block.get(), HostBlockSize_, at); });
      if (got < 0) failed = true;
      if (got <= 0) break;
      file.BlockAt = at;
      file.BlockPos = 0;
      file.BlockLen = size_t(got);
    }
    const size_t n = std::min(size - done, file.BlockLen - file.BlockPos);
    std::memcpy(buffer + done, file.Block.get() + file.BlockPos, n);
    file.BlockPos += n;
    file.Pos += int64_t(n);
    done += n;
  }
  return done;
}

uint16_t DosDrive::WriteDirect(OpenFile& file, const uint8_t* buffer, size_t size, size_t& done) {
  done = 0;
  const int64_t at = file.Pos;
  uint16_t code = DosCode::Ok;
  while (done < size) {
    const long put =
        Retried([&] { return Host_->WriteAt(file.Host, buffer + done, size - done, file.Pos); });
    if (put <= 0) {
      code = put < 0 ? MapErrno(int(-put), true) : DosCode::DiskWrite;
      break;
    }
    done += size_t(put);
    file.Pos += put;
  }
  if (done > 0) WrittenOut(file, at, done);
  return code;
}

void DosDrive::WrittenOut(OpenFile& file, int64_t at, size_t size) {
  if (!file.WriteBack) return;
  // A write elsewhere starts what was gathered before it.
  if (at != file.BackTo) {
    if (file.BackTo > file.BackFrom) {
      Host_->StartWriteBack(file.Host, file.BackFrom, file.BackTo - file.BackFrom);
    }
    file.BackFrom = at;
  }
  file.BackTo = at + int64_t(size);
  if (file.BackTo - file.BackFrom >= WriteBackStep) {
    Host_->StartWriteBack(file.Host, file.BackFrom, file.BackTo - file.BackFrom);
    file.BackFrom = file.BackTo;
  }
}

uint16_t DosDrive::SendHeldBack(OpenFile& file) {
  if (!file.Writable || file.Ahead || file.BlockLen == 0) return DosCode::Ok;
  const int64_t resume = file.Pos;
  file.Pos = file.BlockAt;
  size_t done = 0;
  const uint16_t code = WriteDirect(file, file.Block.get(), file.BlockLen, done);
  file.Pos = resume;
  // Bytes the host did not take are dropped: the caller is told of the failure now,
  // and Commit and Close tell it again.
  file.BlockLen = 0;
  if (code) {
    file.WriteFailed = code;
    file.LostAt = std::min(file.LostAt, file.BlockAt + int64_t(done));
  }
  return code;
}

uint32_t DosDrive::BlockRead(DosFile f, void* buffer, uint32_t count) {
  OpenFile* file = Handle(f, false);
  if (!file) return Moved(DosCode::FileNotOpen, 0);
  if (uint16_t code = Hit(DosCall::Read)) return Moved(code, 0);
  if (uint16_t code = SendHeldBack(*file)) return Moved(code, 0);
  // Records the host refused after they were reported written: the file does not
  // hold what the program wrote, and reading it must not pretend it does.
  if (file->WriteFailed) return Moved(file->WriteFailed, 0);
  file->WriteEnd = -1;
  bool failed = false;
  const size_t done =
      ReadAhead(*file, static_cast<uint8_t*>(buffer), size_t(count) * file->RecordSize, failed);
  return Moved(failed ? DosCode::DiskRead : DosCode::Ok, done / file->RecordSize);
}

uint32_t DosDrive::BlockWrite(DosFile f, const void* buffer, uint32_t count) {
  OpenFile* file = Handle(f, false);
  if (!file) return Moved(DosCode::FileNotOpen, 0);
  if (!file->Writable) return Moved(DosCode::AccessDenied, 0);
  if (uint16_t code = Hit(DosCall::Write)) return Moved(code, 0);
  const size_t want = size_t(count) * file->RecordSize;
  const auto* from = static_cast<const uint8_t*>(buffer);
  // Small writes are collected. A large one (a swap page) is collected too where it
  // continues the file's last write with no read between (pages written one after
  // another) and lies in room reserved on the disk, which the host cannot refuse it
  // for want of; any other goes out at once. Every call that reads, or moves the
  // position elsewhere than where the collected bytes end, sends them out first, so
  // they always end where the next write starts.
  const bool small = want < HostBlockSize_ / 8;
  const bool collect = small || (want <= HostBlockSize_ && file->WriteEnd == file->Pos &&
                                 file->Pos + int64_t(want) <= file->ReservedTo);
  if (collect) {
    DropReadAhead(*file);  // the block is needed for the writes
    if (file->BlockLen > 0 && (file->BlockLen + want > HostBlockSize_ ||
                               file->BlockAt + int64_t(file->BlockLen) != file->Pos)) {
      if (uint16_t code = SendHeldBack(*file)) return Moved(code, 0);
    }
    if (!file->Block) file->Block = std::make_unique<uint8_t[]>(HostBlockSize_);
    if (file->BlockLen == 0) file->BlockAt = file->Pos;
    std::memcpy(file->Block.get() + file->BlockLen, from, want);
    file->BlockLen += want;
    file->Pos += int64_t(want);
    file->WriteEnd = file->Pos;
    return Moved(DosCode::Ok, count);
  }
  if (uint16_t code = SendHeldBack(*file)) return Moved(code, 0);
  size_t done = 0;
  const int64_t at = file->Pos;
  const uint16_t code = WriteDirect(*file, from, want, done);
  if (file->Ahead) {
    // What the file now holds where the block holds bytes read ahead.
    const int64_t first = std::max(at, file->BlockAt);
    const int64_t last = std::min(at + int64_t(done), file->BlockAt + int64_t(file->BlockLen));
    if (first < last) {
      std::memcpy(file->Block.get() + (first - file->BlockAt), from + (first - at),
                  size_t(last - first));
    }
    Reposition(*file);
  }
  file->WriteEnd = file->Pos;
  return Moved(code, done / file->RecordSize);
}

DosDrive::OpenFile* DosDrive::SentOut(DosFile f) {
  OpenFile* file = Handle(f, false);
  const uint16_t code = !file ? DosCode::FileNotOpen : SendHeldBack(*file);
  if (code == DosCode::Ok) return file;
  SetIOResult(code);
  return nullptr;
}

uint32_t DosDrive::FileSize(DosFile f) {
  OpenFile* file = SentOut(f);
  if (!file) return 0;
  const int64_t size = Host_->Size(file->Host);
  if (size < 0) {
    SetIOResult(MapErrno(int(-size)));
    return 0;
  }
  SetIOResult(DosCode::Ok);
  return uint32_t(std::min<int64_t>(size / file->RecordSize, UINT32_MAX));
}

uint32_t DosDrive::FilePos(DosFile f) {
  OpenFile* file = SentOut(f);
  if (!file) return 0;
  SetIOResult(DosCode::Ok);
  return uint32_t(std::min<int64_t>(file->Pos / file->RecordSize, UINT32_MAX));
}

void DosDrive::Close(DosFile& f) {
  if (f.Id <= 0 || size_t(f.Id) > Files_.size() || !Files_[size_t(f.Id - 1)]) {
    return SetIOResult(DosCode::FileNotOpen);
  }
  auto& file = Files_[size_t(f.Id - 1)];
  // Even a failing close gives the handle back, as DOS does. Records held back are
  // written first; their failure is the close's failure.
  const uint16_t fault = Hit(DosCall::Close);
  const uint16_t flushed = SendHeldBack(*file);
  const uint16_t failedBefore = file->WriteFailed;
  // The handle is gone after the host's close whatever it says; a failure there is a
  // write-back the host could not finish (an interrupted close has closed).
  const int rc = Host_->Close(file->Host);
  file.reset();
  f.Id = 0;
  uint16_t code = fault ? fault : flushed ? flushed : failedBefore;
  if (!code && rc < 0 && rc != -EINTR) code = MapErrno(-rc, true);
  SetIOResult(code);
}

void DosDrive::Commit(DosFile f) {
  OpenFile* file = Handle(f, false);
  if (!file) return SetIOResult(DosCode::FileNotOpen);
  if (uint16_t code = Hit(DosCall::Close)) return SetIOResult(code);
  if (uint16_t code = SendHeldBack(*file)) return SetIOResult(code);
  if (file->WriteFailed) return SetIOResult(file->WriteFailed);
  const int rc = Retried([&] { return Host_->Sync(file->Host); });
  SetIOResult(rc < 0 ? MapErrno(-rc, true) : DosCode::Ok);
}

void DosDrive::Flush(DosFile f) {
  if (OpenFile* file = SentOut(f)) SetIOResult(file->WriteFailed);
}

void DosDrive::CommitAsWritten(DosFile f) {
  OpenFile* file = Handle(f, false);
  if (!file) return SetIOResult(DosCode::FileNotOpen);
  if (!file->WriteBack) {
    file->WriteBack = true;
    file->BackFrom = file->BackTo = file->Pos;
  }
  SetIOResult(DosCode::Ok);
}

void DosDrive::Reserve(DosFile f, uint32_t records) {
  OpenFile* file = Handle(f, false);
  if (!file) return SetIOResult(DosCode::FileNotOpen);
  const int64_t end = int64_t{records} * file->RecordSize;
  if (file->Writable && end > file->ReservedTo && Host_->Reserve(file->Host, 0, end) == 0) {
    file->ReservedTo = end;
  }
  SetIOResult(DosCode::Ok);
}

void DosDrive::Truncate(DosFile f) {
  OpenFile* file = Handle(f, false);
  if (!file) return SetIOResult(DosCode::FileNotOpen);
  if (!file->Writable) return SetIOResult(DosCode::AccessDenied);
  if (uint16_t code = Hit(DosCall::Write)) return SetIOResult(code);
  if (uint16_t code = SendHeldBack(*file)) return SetIOResult(code);
  DropReadAhead(*file);
  const int rc = Retried([&] { return Host_->Truncate(file->Host, file->Pos); });
  if (rc >= 0) {
    // The room reserved behind the cut is given back with it; bytes lost behind it no
    // longer matter.
    file->ReservedTo = std::min(file->ReservedTo, file->Pos);
    if (file->Pos <= file->LostAt) {
      file->WriteFailed = 0;
      file->LostAt = INT64_MAX;
    }
  }
  SetIOResult(rc < 0 ? MapErrno(-rc, true) : DosCode::Ok);
}

// --- text files ---------------------------------------------------------------------

// The refill of a text file: one fault-injection hit and one read through the
// read-ahead block per 4096-byte buffer.
auto DosDrive::TextFill(OpenFile& file) {
  return [this, &file](uint8_t* buffer, size_t size) {
    if (uint16_t fault = Hit(DosCall::Read)) {
      file.FillCode = fault;
      return -1L;
    }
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

bool DosDrive::ReadLn(DosFile f, std::string& line) {
  line.clear();
  OpenFile* file = Handle(f, true);
  if (!file) {
    SetIOResult(DosCode::FileNotOpen);
    return false;
  }
  const auto fill = TextFill(*file);
  bool ok = file->Text->ReadLn(line, fill);
  SetIOResult(ok ? DosCode::Ok : file->FillCode);
  return ok;
}

bool DosDrive::TextEof(DosFile f) {
  OpenFile* file = Handle(f, true);
  if (!file) {
    SetIOResult(DosCode::FileNotOpen);
    return true;
  }
  bool failed = false;
  const auto fill = TextFill(*file);
  bool end = file->Text->Eof(failed, fill);
  SetIOResult(failed ? file->FillCode : DosCode::Ok);
  return end;
}

bool DosDrive::NextLine(DosFile f, std::string_view& line) {
  line = {};
  OpenFile* file = Handle(f, true);
  if (!file) {
    SetIOResult(DosCode::FileNotOpen);
    return false;
  }
  const auto fill = TextFill(*file);
  const DosTextReader::Next next = file->Text->NextLine(line, fill);
  SetIOResult(next == DosTextReader::Next::Failed ? file->FillCode : DosCode::Ok);
  return next == DosTextReader::Next::Line;
}

// --- directories and names ----------------------------------------------------------

uint16_t DosDrive::FindFirst(const std::string& mask, uint8_t attr, SearchRec& s) {
  s.Matches.reset();
  s.Next = 0;
  if (uint16_t code = Hit(DosCall::Find)) return SetDosError(code);
  std::string last, hostDir;
  HostPath dir;
  std::vector<std::string> names;
  const bool hostForm = IsHostForm(mask, hostDir, last);
  if (hostForm) {
    dir.Outside = hostDir;
    if (Host_->List(dir, names) < 0) return SetDosError(DosCode::PathNotFound);
  } else {
    std::vector<std::string> dirs;
    if (uint16_t code = ParseDosPath(mask, Current_, dirs, last)) return SetDosError(code);
    if (uint16_t code = ResolveDirs(dirs, dir, names)) return SetDosError(code);
  }
  if (last.empty()) return SetDosError(DosCode::NoMoreFiles);
  // Normal files always; hidden, system and directory entries only when asked for.
  auto allowed = [attr](uint8_t entryAttr) {
    return (entryAttr & (DosAttr::Hidden | DosAttr::SysFile | DosAttr::Directory) & ~attr) == 0;
  };
  auto matches = std::make_shared<std::vector<DosDirEntry>>();
  // DOS lists "." and ".." in every directory but the root.
  if (!hostForm && !dir.Parts.empty() && (attr & DosAttr::Directory)) {
    HostInfo self;
    const uint32_t time = Host_->Stat(dir, self) >= 0 ? self.Time : 0;
    for (const char* dots : {".", ".."}) {
      if (DosMaskMatches(last, dots)) matches->push_back({DosAttr::Directory, time, 0, dots});
    }
  }
  const size_t dots = matches->size();
  const std::vector<std::string> dos = DosNamesOf(names);
  for (size_t i = 0; i < names.size(); ++i) {
    if (!DosMaskMatches(last, dos[i])) continue;
    HostInfo info;
    if (Host_->Stat(dir.Child(names[i]), info) < 0 || info.Kind == HostKind::Other) continue;
    if (!allowed(info.Attr)) continue;
    matches->push_back({info.Attr, info.Time, info.Size, dos[i]});
  }
  std::sort(matches->begin() + long(dots), matches->end(),
            [](const DosDirEntry& a, const DosDirEntry& b) { return a.Name < b.Name; });
  if (matches->empty()) return SetDosError(DosCode::NoMoreFiles);
  s.Matches = std::move(matches);
  return FindNext(s);
}

uint16_t DosDrive::GetFAttr(const std::string& name, uint8_t& attr) {
  const Target t = Locate(name);
  if (t.Code) return SetDosError(t.Code);
  if (!t.NameValid) return SetDosError(DosCode::PathNotFound);
  if (!t.Exists) return SetDosError(DosCode::FileNotFound);
  attr = t.Info.Attr;
  return SetDosError(DosCode::Ok);
}

// Why a located name cannot be used, in the order DOS checks: the folder not reached, a
// host folder outside the drive, a bad name and, where the entry must be there, none.
uint16_t DosDrive::Refusal(const Target& t, bool mustExist) {
  if (t.Code) return t.Code;
  if (t.HostForm) return DosCode::AccessDenied;
  if (!t.NameValid) return DosCode::PathNotFound;
  if (mustExist && !t.Exists) return DosCode::FileNotFound;
  return DosCode::Ok;
}

uint16_t DosDrive::Erase(const std::string& name) {
  if (uint16_t code = Hit(DosCall::Erase)) return Told(code);
  const Target t = Locate(name);
  if (uint16_t code = Refusal(t, true)) return Told(code);
  if (t.Info.Kind == HostKind::Dir || (t.Info.Attr & DosAttr::ReadOnly)) {
    return Told(DosCode::AccessDenied);
  }
  // A link goes, not what it points to.
  const int rc = Host_->Remove(t.Path());
  return Told(rc < 0 ? MapErrno(-rc) : DosCode::Ok);
}

uint16_t DosDrive::Rename(const std::string& oldName, const std::string& newName) {
  if (uint16_t code = Hit(DosCall::Rename)) return Told(code);
  if (IsOtherDrive(oldName)) return Told(DosCode::InvalidDrive);
  if (IsOtherDrive(newName)) return Told(DosCode::NotSameDevice);
  const Target from = Locate(oldName);
  if (uint16_t code = Refusal(from, true)) return Told(code);
  const Target to = Locate(newName);
  if (uint16_t code = Refusal(to, false)) return Told(code);
  if (to.Exists || to.Taken) return Told(DosCode::AccessDenied);
  if (from.Info.Kind == HostKind::Dir) {
    // A directory keeps its place in the tree; only its name changes.
    if (!(from.Dir == to.Dir)) return Told(DosCode::AccessDenied);
    std::vector<std::string> path = from.DosDirs;
    path.push_back(from.DosName);
    if (Current_.size() >= path.size() && std::equal(path.begin(), path.end(), Current_.begin())) {
      return Told(DosCode::CurrentDirectory);
    }
  }
  const int rc = Host_->Rename(from.Path(), to.Dir.Child(LowerAscii(to.DosName)), HostRename::Keep);
  return Told(rc < 0 ? MapErrno(-rc) : DosCode::Ok);
}

uint16_t DosDrive::Replace(const std::string& source, const std::string& target) {
  if (uint16_t code = Hit(DosCall::Rename)) return Told(code);
  if (IsOtherDrive(source)) return Told(DosCode::InvalidDrive);
  if (IsOtherDrive(target)) return Told(DosCode::NotSameDevice);
  const Target from = Locate(source);
  if (uint16_t code = Refusal(from, true)) return Told(code);
  if (from.Info.Kind == HostKind::Dir || from.Info.IsLink) return Told(DosCode::AccessDenied);
  const Target to = Locate(target);
  if (uint16_t code = Refusal(to, false)) return Told(code);
  if (to.Taken) return Told(DosCode::AccessDenied);
  if (to.Exists && (to.Info.Kind == HostKind::Dir || (to.Info.Attr & DosAttr::ReadOnly))) {
    return Told(DosCode::AccessDenied);
  }
  // An existing file keeps its host name (and so its long name and its case); a link
  // in its place is replaced itself, not what it points to.
  const std::string newHost = to.Exists ? to.Host : LowerAscii(to.DosName);
  if (from.Dir == to.Dir && from.Host == newHost) return Told(DosCode::Ok);
  if (int rc = Host_->Rename(from.Path(), to.Dir.Child(newHost), HostRename::Replace); rc < 0) {
    return Told(MapErrno(-rc));
  }
  int rc = Retried([&] { return Host_->SyncDir(to.Dir); });
  if (rc >= 0 && !(from.Dir == to.Dir)) rc = Retried([&] { return Host_->SyncDir(from.Dir); });
  return Told(rc < 0 ? MapErrno(-rc, true) : DosCode::Ok);
}

uint16_t DosDrive::ChDir(const std::string& dir) {
  std::string hostDir, hostLast;
  if (IsHostForm(dir, hostDir, hostLast)) return Told(DosCode::PathNotFound);
  std::vector<std::string> dirs;
  std::string last;
  if (uint16_t code = ParseDosPath(dir, Current_, dirs, last)) return Told(code);
  if (!last.empty()) dirs.push_back(last);
  HostPath path;
  std::vector<std::string> names;
  if (uint16_t code = ResolveDirs(dirs, path, names)) {
    return Told(code == DosCode::AccessDenied ? code : DosCode::PathNotFound);
  }
  std::vector<std::string> dosNames;
  for (const std::string& part : dirs) {
    std::string dosName;
    NormalizeDosComponent(part, dosName);
    dosNames.push_back(dosName);
  }
  Current_ = dosNames;
  return Told(DosCode::Ok);
}

std::string DosDrive::GetDir(uint8_t drive) {
  if (drive != 0 && drive != 3) return "";
  std::string dir = "C:\\";
  for (size_t i = 0; i < Current_.size(); ++i) dir += (i ? "\\" : "") + Current_[i];
  return dir;
}

int64_t DosDrive::DiskFree(uint8_t drive) {
  if (drive != 0 && drive != 3) return -1;
  return std::max<int64_t>(Host_->FreeSpace(), -1);
}

}  // namespace viradav
