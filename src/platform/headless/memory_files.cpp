/*
 * Keeps a tree of files and folders in memory and serves it through the HostFiles calls, with
 * negative errno values for failures. Paths are resolved by Walk, or by Parent when the last name
 * may not exist yet. An open handle is an index into Files_ and shares the file's bytes with its
 * tree node, so the bytes outlive a removal or replacement. Calls that grow, shrink or remove
 * files through the host interface settle the difference in FreeSpace_.
 */
#include "platform/headless/memory_files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/interfaces/dos.h"

namespace viradav {

namespace {

// Entries are stored and looked up under this form, which makes names case-insensitive for ASCII
// letters.
std::string Upper(std::string name) {
  for (char& c : name) c = (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
  return name;
}

}  // namespace

MemoryFiles::MemoryFiles(uint32_t now) : Root_(std::make_unique<Node>()), Now_(now) {
  Root_->IsDir = true;
  Root_->Attr = DosAttr::Directory;
  Root_->Time = Now_;
}

// --- set-up and read-back -------------------------------------------------------

MemoryFiles::Node* MemoryFiles::Walk(const std::vector<std::string>& parts) const {
  // An empty path is the root. A missing part and a file in the middle of the path both give null.
  Node* node = Root_.get();
  for (const std::string& part : parts) {
    if (!node->IsDir) return nullptr;
    auto it = node->Children.find(Upper(part));
    if (it == node->Children.end()) return nullptr;
    node = it->second.get();
  }
  return node;
}

bool MemoryFiles::MakeDirs(const std::vector<std::string>& dir) {
  Node* node = Root_.get();
  for (const std::string& part : dir) {
    // Indexing creates an empty slot for a new name; it must be filled at once, because Walk
    // follows child pointers without a null check.
    auto& child = node->Children[Upper(part)];
    if (!child) {
      child = std::make_unique<Node>();
      child->IsDir = true;
      child->Attr = DosAttr::Directory;
      child->Time = Now_;
    }
    // A file stands where a folder is needed; folders made earlier on the path remain.
    if (!child->IsDir) return false;
    node = child.get();
  }
  return true;
}

bool MemoryFiles::PutFile(const std::vector<std::string>& dir, const std::string& name,
                          std::string contents, uint8_t attr) {
  Node* folder = Walk(dir);
  if (!folder || !folder->IsDir) return false;
  auto& node = folder->Children[Upper(name)];
  if (node && node->IsDir) return false;
  if (!node) node = std::make_unique<Node>();
  // The directory bit is kept in step with IsDir, whatever the caller passes.
  node->Attr = uint8_t(attr & ~DosAttr::Directory);
  node->Time = Now_;
  // Fresh storage instead of an overwrite: handles opened earlier keep reading the old bytes.
  node->Data = std::make_shared<std::string>(std::move(contents));
  return true;
}

bool MemoryFiles::Contents(const std::vector<std::string>& path, std::string& contents) const {
  const Node* node = Walk(path);
  if (!node || node->IsDir) return false;
  contents = *node->Data;
  return true;
}

bool MemoryFiles::Exists(const std::vector<std::string>& path) const {
  return Walk(path) != nullptr;
}

bool MemoryFiles::SetAttr(const std::vector<std::string>& path, uint8_t attr) {
  // The root's attributes cannot be changed.
  Node* node = path.empty() ? nullptr : Walk(path);
  if (!node) return false;
  node->Attr =
      node->IsDir ? uint8_t(attr | DosAttr::Directory) : uint8_t(attr & ~DosAttr::Directory);
  return true;
}

// --- HostFiles ------------------------------------------------------------------------

MemoryFiles::Node* MemoryFiles::Parent(const HostPath& path, std::string& name) const {
  // The root has no parent entry, and folders outside the drive do not exist here, so callers
  // report both as not found. On success `name` is the upper-case key to look up in the returned
  // folder.
  if (!path.Outside.empty() || path.Parts.empty()) return nullptr;
  Node* dir = Walk(path.Parent().Parts);
  if (!dir || !dir->IsDir) return nullptr;
  name = Upper(path.Parts.back());
  return dir;
}

int MemoryFiles::List(const HostPath& dir, std::vector<std::string>& names) {
  names.clear();
  const Node* node = dir.Outside.empty() ? Walk(dir.Parts) : nullptr;
  if (!node) return -ENOENT;
  if (!node->IsDir) return -ENOTDIR;
  for (const auto& entry : node->Children) names.push_back(entry.first);
  return 0;
}

int MemoryFiles::Stat(const HostPath& path, HostInfo& info) {
  const Node* node = path.Outside.empty() ? Walk(path.Parts) : nullptr;
  if (!node) return -ENOENT;
  info = HostInfo{};
  info.Kind = node->IsDir ? HostKind::Dir : HostKind::File;
  info.Attr = node->IsDir ? uint8_t(node->Attr | DosAttr::Directory) : node->Attr;
  info.Time = node->Time;
  info.Size = node->IsDir ? 0 : uint32_t(node->Data->size());
  return 0;
}

bool MemoryFiles::Held(const Node* entry) const {
  // Closed handles leave null slots in Files_, hence the test of `f` first. A null entry, a file
  // about to be created, is not held.
  return entry != nullptr && std::any_of(Files_.begin(), Files_.end(), [entry](const auto& f) {
           return f && f->Exclusive && f->Entry == entry;
         });
}

// All refusals come before the first change, so a failed open neither creates nor empties a file.
int MemoryFiles::Open(const HostPath& path, const HostOpen& how) {
  std::string name;
  Node* dir = Parent(path, name);
  if (!dir) return -ENOENT;
  auto it = dir->Children.find(name);
  Node* entry = it == dir->Children.end() ? nullptr : it->second.get();
  if (entry && entry->IsDir) return -EISDIR;
  if (!entry && !how.Create) return -ENOENT;
  const size_t open = size_t(
      std::count_if(Files_.begin(), Files_.end(), [](const auto& f) { return f != nullptr; }));
  if (open >= MaxOpenFiles) return -EMFILE;
  // Two exclusive opens of one file conflict; an open without Exclusive goes through even while
  // another handle holds it.
  if (how.Exclusive && Held(entry)) return -EWOULDBLOCK;
  if (!entry) {
    auto node = std::make_unique<Node>();
    node->Attr = DosAttr::Archive;
    node->Time = Now_;
    node->Data = std::make_shared<std::string>();
    entry = node.get();
    dir->Children[name] = std::move(node);
  }
  // Emptied in place, so other handles sharing this storage see the file shrink too.
  if (how.Truncate) {
    FreeSpace_ += int64_t(entry->Data->size());
    entry->Data->clear();
    entry->Time = Now_;
  }
  auto file = std::make_unique<OpenFile>();
  file->Data = entry->Data;
  file->Entry = entry;
  file->Writable = how.Write;
  file->Exclusive = how.Exclusive;
  // The lowest closed slot is reused: with handles 0, 1 and 2 open and 1 closed, the next open
  // returns 1.
  auto slot = std::find(Files_.begin(), Files_.end(), nullptr);
  if (slot == Files_.end()) slot = Files_.insert(Files_.end(), nullptr);
  *slot = std::move(file);
  return int(slot - Files_.begin());
}

MemoryFiles::OpenFile* MemoryFiles::File(int handle) {
  if (handle < 0 || size_t(handle) >= Files_.size()) return nullptr;
  return Files_[size_t(handle)].get();
}

long MemoryFiles::ReadAt(int handle, void* buffer, size_t size, int64_t offset) {
  OpenFile* file = File(handle);
  if (!file) return -EBADF;
  const std::string& data = *file->Data;
  // Reading at or past the end gives 0 bytes, not an error; a read that crosses the end is cut to
  // what is there.
  if (offset < 0 || size_t(offset) >= data.size()) return 0;
  const size_t n = std::min(size, data.size() - size_t(offset));
  std::memcpy(buffer, data.data() + offset, n);
  return long(n);
}

bool MemoryFiles::Resize(OpenFile& file, size_t size) {
  std::string& data = *file.Data;
  const int64_t growth = int64_t(size) - int64_t(data.size());
  // A negative free space counts as none, so shrinking still works and gives its bytes back
  // through the negative growth.
  if (growth > std::max<int64_t>(FreeSpace_, 0)) return false;
  FreeSpace_ -= growth;
  data.resize(size, '\0');
  // Entry is null once the file was removed or replaced; the handle's data can still change, but
  // no node is left to date.
  if (file.Entry) file.Entry->Time = Now_;
  return true;
}

long MemoryFiles::WriteAt(int handle, const void* buffer, size_t size, int64_t offset) {
  OpenFile* file = File(handle);
  if (!file || !file->Writable || offset < 0) return -EBADF;
  if (size == 0) return 0;
  const size_t have = file->Data->size();
  // What fits of it: the bytes the file grows by (a gap before `offset` too) come off
  // the free space.
  const int64_t growth = int64_t(std::max(have, size_t(offset) + size)) - int64_t(have);
  // With 10 bytes in the file, 10 more at offset 8 grow it by 8; with 5 free, 3 are cut and 7 are
  // written, ending at 15. A gap is paid first: 4 bytes at offset 20 need 14, so with 10 free
  // nothing fits and the result is -ENOSPC.
  size_t n = size;
  if (growth > FreeSpace_) {
    const int64_t cut = growth - std::max<int64_t>(FreeSpace_, 0);
    n = cut >= int64_t(size) ? 0 : size - size_t(cut);
  }
  if (n == 0) return -ENOSPC;
  // Cannot fail here, since `n` was cut so that the growth fits the free space.
  if (size_t(offset) + n > have) Resize(*file, size_t(offset) + n);
  std::memcpy(file->Data->data() + offset, buffer, n);
  // Needed for writes inside the present size, which skip Resize and its time stamp.
  if (file->Entry) file->Entry->Time = Now_;
  return long(n);
}

int64_t MemoryFiles::Size(int handle) {
  OpenFile* file = File(handle);
  return file ? int64_t(file->Data->size()) : -EBADF;
}

int MemoryFiles::Truncate(int handle, int64_t size) {
  OpenFile* file = File(handle);
  if (!file || !file->Writable || size < 0) return -EBADF;
  // An unchanged size leaves the file's time alone.
  if (size_t(size) == file->Data->size()) return 0;
  return Resize(*file, size_t(size)) ? 0 : -ENOSPC;
}

int MemoryFiles::Sync(int handle) { return File(handle) ? 0 : -EBADF; }

int MemoryFiles::Close(int handle) {
  if (!File(handle)) return -EBADF;
  // The slot is emptied but not erased, because erasing would renumber the handles after it.
  Files_[size_t(handle)].reset();
  return 0;
}

// Cuts handles loose from a node about to be destroyed; without it their Entry would dangle and a
// later write would stamp freed memory. Must run before the node goes.
void MemoryFiles::Forget(const Node* entry) {
  for (auto& file : Files_) {
    if (file && file->Entry == entry) file->Entry = nullptr;
  }
}

int MemoryFiles::Remove(const HostPath& path) {
  std::string name;
  Node* dir = Parent(path, name);
  if (!dir) return -ENOENT;
  auto it = dir->Children.find(name);
  if (it == dir->Children.end()) return -ENOENT;
  if (it->second->IsDir) return -EISDIR;
  FreeSpace_ += int64_t(it->second->Data->size());
  Forget(it->second.get());
  dir->Children.erase(it);
  return 0;
}

int MemoryFiles::Rename(const HostPath& from, const HostPath& to, HostRename how) {
  std::string fromName, toName;
  Node* fromDir = Parent(from, fromName);
  Node* toDir = Parent(to, toName);
  if (!fromDir || !toDir) return -ENOENT;
  auto source = fromDir->Children.find(fromName);
  if (source == fromDir->Children.end()) return -ENOENT;
  auto target = toDir->Children.find(toName);
  if (target != toDir->Children.end()) {
    // Source and target are one entry, as when only the case of the name differs; this succeeds
    // even with Keep and must come before the replacing below, which would drop the file itself.
    if (target->second.get() == source->second.get()) return 0;
    if (how == HostRename::Keep) return -EEXIST;
    if (target->second->IsDir) return -EISDIR;
    // The replaced file's room comes back; its open handles keep their data.
    FreeSpace_ += int64_t(target->second->Data->size());
    Forget(target->second.get());
  }
  // Ownership is taken out before the erase, which would otherwise destroy the node. The node's
  // address stays the same, so handles open on the moved file still point to it.
  auto node = std::move(source->second);
  fromDir->Children.erase(source);
  toDir->Children[toName] = std::move(node);
  return 0;
}

int MemoryFiles::SyncDir(const HostPath& dir) {
  const Node* node = dir.Outside.empty() ? Walk(dir.Parts) : nullptr;
  return node && node->IsDir ? 0 : -ENOENT;
}

int64_t MemoryFiles::FreeSpace() { return std::max<int64_t>(FreeSpace_, 0); }

}  // namespace viradav
