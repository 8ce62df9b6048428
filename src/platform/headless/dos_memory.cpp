#include "platform/headless/dos_memory.h"

#include <algorithm>
#include <cstring>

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

}  // namespace

DosMemory::DosMemory() : Root_(std::make_unique<Node>()), Now_(PackDosTime(1990, 1, 1, 12, 0, 0)) {
  Root_->IsDir = true;
  Root_->Attr = DosAttr::Directory;
  Root_->Time = Now_;
}

// --- set-up and read-back -------------------------------------------------------

bool DosMemory::AddDir(const std::string& path) {
  std::vector<std::string> dirs;
  std::string last;
  if (ParseDosPath(path, Current_, dirs, last) != DosCode::Ok) return false;
  if (!last.empty()) dirs.push_back(last);
  Node* dir = Root_.get();
  for (const std::string& part : dirs) {
    std::string name;
    if (!NormalizeDosComponent(part, name)) return false;
    auto& child = dir->Children[name];
    if (!child) {
      child = std::make_unique<Node>();
      child->IsDir = true;
      child->Attr = DosAttr::Directory;
      child->Time = Now_;
    }
    if (!child->IsDir) return false;
    dir = child.get();
  }
  return true;
}

bool DosMemory::AddFile(const std::string& path, std::string_view contents, uint8_t attr) {
  std::vector<std::string> dirs;
  std::string last, name;
  if (ParseDosPath(path, Current_, dirs, last) != DosCode::Ok) return false;
  if (!NormalizeDosComponent(last, name)) return false;
  std::string dirPath = "C:\\";
  for (const std::string& part : dirs) dirPath += part + "\\";
  if (!AddDir(dirPath)) return false;
  Located at = Locate(path);
  if (at.Entry && at.Entry->IsDir) return false;
  auto& node = at.Dir->Children[name];
  if (!node) node = std::make_unique<Node>();
  node->Attr = uint8_t(attr & ~DosAttr::Directory);
  node->Time = Now_;
  node->Data = std::make_shared<std::string>(contents);
  return true;
}

std::optional<std::string> DosMemory::Contents(const std::string& path) const {
  Located at = Locate(path);
  if (at.Code || !at.Entry || at.Entry->IsDir || !at.NameValid) return std::nullopt;
  return *at.Entry->Data;
}

bool DosMemory::Exists(const std::string& path) const {
  Located at = Locate(path);
  return at.Code == DosCode::Ok && at.Entry != nullptr;
}

bool DosMemory::SetAttr(const std::string& path, uint8_t attr) {
  Located at = Locate(path);
  if (at.Code || !at.Entry || !at.NameValid) return false;
  at.Entry->Attr =
      at.Entry->IsDir ? uint8_t(attr | DosAttr::Directory) : uint8_t(attr & ~DosAttr::Directory);
  return true;
}

// --- faults -----------------------------------------------------------------------

void DosMemory::FailCall(DosCall call, unsigned nth, DosFailMode mode, uint16_t code) {
  Fault& f = Faults_[size_t(call)];
  f.Armed = nth > 0;
  f.Countdown = nth;
  f.Mode = mode;
  f.Code = code ? code : DefaultFaultCode[size_t(call)];
}

void DosMemory::ClearFaults() { Faults_ = {}; }

uint16_t DosMemory::Hit(DosCall call) {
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

size_t DosMemory::OpenFiles() const {
  return size_t(
      std::count_if(Files_.begin(), Files_.end(), [](const auto& f) { return f != nullptr; }));
}

// --- look-up ------------------------------------------------------------------------

DosMemory::Node* DosMemory::WalkDirs(const std::vector<std::string>& dirs) const {
  Node* dir = Root_.get();
  for (const std::string& part : dirs) {
    std::string name;
    if (!NormalizeDosComponent(part, name)) return nullptr;
    auto it = dir->Children.find(name);
    if (it == dir->Children.end() || !it->second->IsDir) return nullptr;
    dir = it->second.get();
  }
  return dir;
}

DosMemory::Located DosMemory::Locate(const std::string& name) const {
  Located at;
  std::vector<std::string> dirs;
  std::string last;
  at.Code = ParseDosPath(name, Current_, dirs, last);
  if (at.Code) return at;
  at.Dir = WalkDirs(dirs);
  if (!at.Dir) {
    at.Code = DosCode::PathNotFound;
    return at;
  }
  if (last.empty()) {
    at.Entry = at.Dir;  // the name is a directory path itself
    return at;
  }
  at.NameValid = NormalizeDosComponent(last, at.Name);
  if (!at.NameValid) return at;
  auto it = at.Dir->Children.find(at.Name);
  if (it != at.Dir->Children.end()) at.Entry = it->second.get();
  return at;
}

// --- record files -------------------------------------------------------------------

DosFile DosMemory::AddHandle(OpenFile file) {
  auto slot = std::find(Files_.begin(), Files_.end(), nullptr);
  if (slot == Files_.end()) slot = Files_.insert(Files_.end(), nullptr);
  *slot = std::make_unique<OpenFile>(std::move(file));
  return DosFile{int32_t(slot - Files_.begin()) + 1};
}

bool DosMemory::Held(const Node* entry) const {
  return entry != nullptr && std::any_of(Files_.begin(), Files_.end(), [entry](const auto& f) {
           return f && f->Exclusive && f->Entry == entry;
         });
}

DosFile DosMemory::Open(const std::string& name, uint16_t recordSize, bool create, bool writable,
                        bool text, bool exclusive) {
  if (uint16_t code = Hit(DosCall::Open)) {
    SetIOResult(code);
    return {};
  }
  if (!text && recordSize == 0) {
    SetIOResult(DosCode::InvalidAccessCode);
    return {};
  }
  Located at = Locate(name);
  uint16_t code = at.Code;
  if (!code && !at.NameValid) code = DosCode::PathNotFound;
  if (!code && at.Entry && at.Entry->IsDir) code = DosCode::AccessDenied;
  if (!code && !at.Entry && !create) code = DosCode::FileNotFound;
  if (!code && at.Entry && writable && (at.Entry->Attr & DosAttr::ReadOnly)) {
    code = DosCode::AccessDenied;
  }
  if (!code && OpenFiles() >= MaxOpenFiles) code = DosCode::TooManyOpenFiles;
  if (!code && exclusive && Held(at.Entry)) code = DosCode::SharingViolation;
  if (code) {
    SetIOResult(code);
    return {};
  }
  Node* entry = at.Entry;
  if (!entry) {
    auto node = std::make_unique<Node>();
    node->Attr = DosAttr::Archive;
    node->Data = std::make_shared<std::string>();
    entry = node.get();
    at.Dir->Children[at.Name] = std::move(node);
  }
  if (create) {
    FreeSpace_ += int64_t(entry->Data->size());
    entry->Data->clear();
    entry->Time = Now_;
  }
  OpenFile file;
  file.Data = entry->Data;
  file.Entry = entry;
  file.RecordSize = recordSize;
  file.Writable = writable;
  file.Exclusive = exclusive;
  DosFile handle = AddHandle(std::move(file));
  if (text) Files_[size_t(handle.Id - 1)]->Text = std::make_unique<DosTextReader>();
  SetIOResult(DosCode::Ok);
  return handle;
}

DosFile DosMemory::Rewrite(const std::string& name, uint16_t recordSize) {
  return Open(name, recordSize, true, true, false);
}

DosFile DosMemory::Reset(const std::string& name, uint16_t recordSize, DosOpenMode mode) {
  return Open(name, recordSize, false, mode == DosOpenMode::ReadWrite, false);
}

DosFile DosMemory::TextReset(const std::string& name) { return Open(name, 1, false, false, true); }

DosFile DosMemory::OpenExclusive(const std::string& name, uint16_t recordSize, bool create) {
  return Open(name, recordSize, create, true, false, true);
}

void DosMemory::Commit(DosFile f) {
  if (!Record(f)) return SetIOResult(DosCode::FileNotOpen);
  SetIOResult(Hit(DosCall::Close));
}

void DosMemory::Truncate(DosFile f) {
  OpenFile* file = Record(f);
  if (!file) return SetIOResult(DosCode::FileNotOpen);
  if (!file->Writable) return SetIOResult(DosCode::AccessDenied);
  if (uint16_t code = Hit(DosCall::Write)) return SetIOResult(code);
  if (file->Data->size() > file->Pos) {
    FreeSpace_ += int64_t(file->Data->size() - file->Pos);
    file->Data->resize(file->Pos);
    if (file->Entry) file->Entry->Time = Now_;
  }
  SetIOResult(DosCode::Ok);
}

DosMemory::OpenFile* DosMemory::Record(DosFile f) {
  if (f.Id <= 0 || size_t(f.Id) > Files_.size()) return nullptr;
  OpenFile* file = Files_[size_t(f.Id - 1)].get();
  return (file && !file->Text) ? file : nullptr;
}

void DosMemory::Seek(DosFile f, uint32_t record) {
  OpenFile* file = Record(f);
  if (!file) return SetIOResult(DosCode::FileNotOpen);
  if (uint16_t code = Hit(DosCall::Seek)) return SetIOResult(code);
  file->Pos = size_t(record) * file->RecordSize;
  SetIOResult(DosCode::Ok);
}

uint32_t DosMemory::BlockRead(DosFile f, void* buffer, uint32_t count) {
  OpenFile* file = Record(f);
  if (!file) {
    SetIOResult(DosCode::FileNotOpen);
    return 0;
  }
  if (uint16_t code = Hit(DosCall::Read)) {
    SetIOResult(code);
    return 0;
  }
  size_t want = size_t(count) * file->RecordSize;
  size_t have = file->Data->size() > file->Pos ? file->Data->size() - file->Pos : 0;
  size_t n = std::min(want, have);
  std::memcpy(buffer, file->Data->data() + file->Pos, n);
  file->Pos += n;
  SetIOResult(DosCode::Ok);
  return uint32_t(n / file->RecordSize);
}

uint32_t DosMemory::BlockWrite(DosFile f, const void* buffer, uint32_t count) {
  OpenFile* file = Record(f);
  if (!file) {
    SetIOResult(DosCode::FileNotOpen);
    return 0;
  }
  if (!file->Writable) {
    SetIOResult(DosCode::AccessDenied);
    return 0;
  }
  if (uint16_t code = Hit(DosCall::Write)) {
    SetIOResult(code);
    return 0;
  }
  std::string& data = *file->Data;
  size_t want = size_t(count) * file->RecordSize;
  // Bytes the file grows by (a gap left by a seek beyond the end counts too).
  int64_t growth = int64_t(std::max(data.size(), file->Pos + want)) - int64_t(data.size());
  size_t n = want;
  if (growth > FreeSpace_) {
    int64_t cut = growth - std::max<int64_t>(FreeSpace_, 0);
    n = cut >= int64_t(want) ? 0 : want - size_t(cut);
  }
  if (n > 0) {
    size_t end = file->Pos + n;
    if (end > data.size()) {
      FreeSpace_ -= int64_t(end - data.size());
      data.resize(end, '\0');
    }
    std::memcpy(data.data() + file->Pos, buffer, n);
    file->Pos = end;
    if (file->Entry) file->Entry->Time = Now_;
  }
  SetIOResult(n < want ? DosCode::DiskWrite : DosCode::Ok);
  return uint32_t(n / file->RecordSize);
}

uint32_t DosMemory::FileSize(DosFile f) {
  OpenFile* file = Record(f);
  if (!file) {
    SetIOResult(DosCode::FileNotOpen);
    return 0;
  }
  SetIOResult(DosCode::Ok);
  return uint32_t(file->Data->size() / file->RecordSize);
}

uint32_t DosMemory::FilePos(DosFile f) {
  OpenFile* file = Record(f);
  if (!file) {
    SetIOResult(DosCode::FileNotOpen);
    return 0;
  }
  SetIOResult(DosCode::Ok);
  return uint32_t(file->Pos / file->RecordSize);
}

void DosMemory::Close(DosFile& f) {
  if (f.Id <= 0 || size_t(f.Id) > Files_.size() || !Files_[size_t(f.Id - 1)]) {
    return SetIOResult(DosCode::FileNotOpen);
  }
  // Even a failing close gives the handle back, as DOS does.
  uint16_t code = Hit(DosCall::Close);
  Files_[size_t(f.Id - 1)].reset();
  f.Id = 0;
  SetIOResult(code);
}

// --- text files ---------------------------------------------------------------------

bool DosMemory::ReadLn(DosFile f, std::string& line) {
  line.clear();
  OpenFile* file =
      (f.Id > 0 && size_t(f.Id) <= Files_.size()) ? Files_[size_t(f.Id - 1)].get() : nullptr;
  if (!file || !file->Text) {
    SetIOResult(DosCode::FileNotOpen);
    return false;
  }
  bool ok = file->Text->ReadLn(line, TextFill(*file));
  SetIOResult(ok ? DosCode::Ok : file->FillCode);
  return ok;
}

bool DosMemory::TextEof(DosFile f) {
  OpenFile* file =
      (f.Id > 0 && size_t(f.Id) <= Files_.size()) ? Files_[size_t(f.Id - 1)].get() : nullptr;
  if (!file || !file->Text) {
    SetIOResult(DosCode::FileNotOpen);
    return true;
  }
  bool failed = false;
  bool end = file->Text->Eof(failed, TextFill(*file));
  SetIOResult(failed ? file->FillCode : DosCode::Ok);
  return end;
}

DosTextReader::Fill DosMemory::TextFill(OpenFile& file) {
  return [this, &file](uint8_t* buffer, size_t size) {
    if (uint16_t fault = Hit(DosCall::Read)) {
      file.FillCode = fault;
      return -1L;
    }
    size_t have = file.Data->size() > file.Pos ? file.Data->size() - file.Pos : 0;
    size_t n = std::min(size, have);
    std::memcpy(buffer, file.Data->data() + file.Pos, n);
    file.Pos += n;
    return long(n);
  };
}

// --- directories and names ----------------------------------------------------------

uint16_t DosMemory::FindFirst(const std::string& mask, uint8_t attr, SearchRec& s) {
  s.Matches.reset();
  s.Next = 0;
  if (uint16_t code = Hit(DosCall::Find)) return SetDosError(code);
  std::vector<std::string> dirs;
  std::string last;
  if (uint16_t code = ParseDosPath(mask, Current_, dirs, last)) return SetDosError(code);
  Node* dir = WalkDirs(dirs);
  if (!dir) return SetDosError(DosCode::PathNotFound);
  auto matches = std::make_shared<std::vector<DosDirEntry>>();
  auto allowed = [attr](uint8_t entryAttr) {
    return (entryAttr & (DosAttr::Hidden | DosAttr::SysFile | DosAttr::Directory) & ~attr) == 0;
  };
  if (dir != Root_.get() && (attr & DosAttr::Directory)) {
    for (const char* dots : {".", ".."}) {
      if (DosMaskMatches(last, dots)) matches->push_back({DosAttr::Directory, dir->Time, 0, dots});
    }
  }
  for (const auto& [name, node] : dir->Children) {
    uint8_t entryAttr = node->IsDir ? uint8_t(node->Attr | DosAttr::Directory) : node->Attr;
    if (!allowed(entryAttr) || !DosMaskMatches(last, name)) continue;
    uint32_t size = node->IsDir ? 0 : uint32_t(node->Data->size());
    matches->push_back({entryAttr, node->Time, size, name});
  }
  if (last.empty() || matches->empty()) return SetDosError(DosCode::NoMoreFiles);
  s.Matches = std::move(matches);
  return FindNext(s);
}

uint16_t DosMemory::GetFAttr(const std::string& name, uint8_t& attr) {
  Located at = Locate(name);
  if (at.Code) return SetDosError(at.Code);
  if (!at.NameValid) return SetDosError(DosCode::PathNotFound);
  if (!at.Entry) return SetDosError(DosCode::FileNotFound);
  attr = at.Entry->IsDir ? uint8_t(at.Entry->Attr | DosAttr::Directory) : at.Entry->Attr;
  return SetDosError(DosCode::Ok);
}

void DosMemory::ForgetEntry(Node* entry) {
  for (auto& file : Files_) {
    if (file && file->Entry == entry) file->Entry = nullptr;
  }
}

uint16_t DosMemory::Erase(const std::string& name) {
  uint16_t code = Hit(DosCall::Erase);
  Located at;
  if (!code) {
    at = Locate(name);
    code = at.Code;
  }
  if (!code && !at.NameValid) code = DosCode::PathNotFound;
  if (!code && !at.Entry) code = DosCode::FileNotFound;
  if (!code && (at.Entry->IsDir || (at.Entry->Attr & DosAttr::ReadOnly))) {
    code = DosCode::AccessDenied;
  }
  if (!code) {
    FreeSpace_ += int64_t(at.Entry->Data->size());
    ForgetEntry(at.Entry);
    at.Dir->Children.erase(at.Name);
  }
  SetIOResult(code);
  return code;
}

uint16_t DosMemory::Rename(const std::string& oldName, const std::string& newName) {
  auto fail = [this](uint16_t code) {
    SetIOResult(code);
    return code;
  };
  if (uint16_t code = Hit(DosCall::Rename)) return fail(code);
  if (IsOtherDrive(oldName)) return fail(DosCode::InvalidDrive);
  if (IsOtherDrive(newName)) return fail(DosCode::NotSameDevice);
  Located from = Locate(oldName);
  if (from.Code) return fail(from.Code);
  if (!from.NameValid) return fail(DosCode::PathNotFound);
  if (!from.Entry) return fail(DosCode::FileNotFound);
  Located to = Locate(newName);
  if (to.Code) return fail(to.Code);
  if (!to.NameValid) return fail(DosCode::PathNotFound);
  if (to.Entry) return fail(DosCode::AccessDenied);
  if (from.Entry->IsDir) {
    // A directory keeps its place in the tree; only its name changes.
    if (to.Dir != from.Dir) return fail(DosCode::AccessDenied);
    Node* dir = Root_.get();
    for (const std::string& part : Current_) {
      auto it = dir->Children.find(part);
      if (it == dir->Children.end()) break;
      dir = it->second.get();
      if (dir == from.Entry) return fail(DosCode::CurrentDirectory);
    }
  }
  auto node = std::move(from.Dir->Children.at(from.Name));
  from.Dir->Children.erase(from.Name);
  to.Dir->Children[to.Name] = std::move(node);
  return fail(DosCode::Ok);
}

uint16_t DosMemory::Replace(const std::string& source, const std::string& target) {
  auto result = [this](uint16_t code) {
    SetIOResult(code);
    return code;
  };
  if (uint16_t code = Hit(DosCall::Rename)) return result(code);
  if (IsOtherDrive(source)) return result(DosCode::InvalidDrive);
  if (IsOtherDrive(target)) return result(DosCode::NotSameDevice);
  Located from = Locate(source);
  if (from.Code) return result(from.Code);
  if (!from.NameValid) return result(DosCode::PathNotFound);
  if (!from.Entry) return result(DosCode::FileNotFound);
  if (from.Entry->IsDir) return result(DosCode::AccessDenied);
  Located to = Locate(target);
  if (to.Code) return result(to.Code);
  if (!to.NameValid) return result(DosCode::PathNotFound);
  if (to.Entry == from.Entry) return result(DosCode::Ok);
  if (to.Entry && (to.Entry->IsDir || (to.Entry->Attr & DosAttr::ReadOnly))) {
    return result(DosCode::AccessDenied);
  }
  if (to.Entry) {
    // The replaced file's room comes back; its open handles keep their data.
    FreeSpace_ += int64_t(to.Entry->Data->size());
    ForgetEntry(to.Entry);
  }
  auto node = std::move(from.Dir->Children.at(from.Name));
  from.Dir->Children.erase(from.Name);
  to.Dir->Children[to.Name] = std::move(node);
  return result(DosCode::Ok);
}

uint16_t DosMemory::ChDir(const std::string& dir) {
  std::vector<std::string> dirs;
  std::string last;
  uint16_t code = ParseDosPath(dir, Current_, dirs, last);
  if (!code) {
    if (!last.empty()) dirs.push_back(last);
    std::vector<std::string> names;
    for (const std::string& part : dirs) {
      std::string name;
      if (!NormalizeDosComponent(part, name)) {
        code = DosCode::PathNotFound;
        break;
      }
      names.push_back(name);
    }
    if (!code && !WalkDirs(names)) code = DosCode::PathNotFound;
    if (!code) Current_ = names;
  }
  SetIOResult(code);
  return code;
}

std::string DosMemory::GetDir(uint8_t drive) {
  if (drive != 0 && drive != 3) return "";
  std::string dir = "C:\\";
  for (size_t i = 0; i < Current_.size(); ++i) dir += (i ? "\\" : "") + Current_[i];
  return dir;
}

int64_t DosMemory::DiskFree(uint8_t drive) {
  if (drive != 0 && drive != 3) return -1;
  return std::max<int64_t>(FreeSpace_, 0);
}

// DOS keeps environment names in upper case.
static std::string EnvKey(std::string name) {
  for (char& c : name) c = (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
  return name;
}

void DosMemory::SetEnv(const std::string& name, const std::string& value) {
  Env_[EnvKey(name)] = value;
}

std::string DosMemory::GetEnv(const std::string& name) {
  auto it = Env_.find(EnvKey(name));
  return it == Env_.end() ? "" : it->second;
}

}  // namespace viradav
