// The host's files beneath the DOS drive: the few calls the DOS semantics are built
// on (list, stat, open, read, write, truncate, sync, close, rename, remove), in host
// terms, with errno-style results (a value >= 0, or -errno). The DOS drive does the
// rest: names, records, the text reader, attributes in searches, the error codes.
// Two implementations: a host folder (platform/files) and a tree in memory
// (platform/headless).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace viradav {

// A host entry by its host names, from the drive's root folder down; or, with
// Outside set, a file in a host folder outside the drive that names may reach
// (Parts then holds at most the one file name).
struct HostPath {
  std::string Outside;
  std::vector<std::string> Parts;

  HostPath Child(const std::string& name) const {
    HostPath child = *this;
    child.Parts.push_back(name);
    return child;
  }
  HostPath Parent() const {
    HostPath parent = *this;
    if (!parent.Parts.empty()) parent.Parts.pop_back();
    return parent;
  }
  bool operator==(const HostPath&) const = default;
};

enum class HostKind : uint8_t {
  File,
  Dir,
  Other,  // there, but not part of the drive: a FIFO, a device, a link leading out
};

// What a stat tells of an entry, in the terms the drive shows it.
struct HostInfo {
  HostKind Kind = HostKind::Other;
  uint8_t Attr = 0;     // DOS attribute bits (read-only, hidden, directory, archive)
  uint32_t Time = 0;    // packed DOS date and time of the last change
  uint32_t Size = 0;    // bytes; 0 for a folder
  bool IsLink = false;  // reached through a link (inside the drive)
};

struct HostOpen {
  bool Write = false;     // for reading and writing, else read-only
  bool Create = false;    // a missing file is made
  bool Truncate = false;  // an existing file is emptied
  // Held for this handle alone while it is open; another exclusive open of the same
  // file gives -EWOULDBLOCK.
  bool Exclusive = false;
};

enum class HostRename : uint8_t {
  Keep,     // the new name must not exist (-EEXIST)
  Replace,  // an existing file of the new name is replaced, keeping its permissions
};

class HostFiles {
 public:
  virtual ~HostFiles() = default;

  // The names in a folder, without "." and "..", in no particular order.
  virtual int List(const HostPath& dir, std::vector<std::string>& names) = 0;
  virtual int Stat(const HostPath& path, HostInfo& info) = 0;
  // A handle (>= 0) of the file, or -errno.
  virtual int Open(const HostPath& path, const HostOpen& how) = 0;
  // Bytes read or written at `offset`: fewer than asked only at the end of the file
  // (reading) or when the host ran out of room (writing).
  virtual long ReadAt(int handle, void* buffer, size_t size, int64_t offset) = 0;
  virtual long WriteAt(int handle, const void* buffer, size_t size, int64_t offset) = 0;
  virtual int64_t Size(int handle) = 0;
  virtual int Truncate(int handle, int64_t size) = 0;
  virtual int Sync(int handle) = 0;  // the file's data on the disk
  // Starts writing the range of the file to the disk and returns without waiting for
  // it, so that the Sync that follows finds little left to do. A hint only: a failure
  // shows at that Sync. A host without such a call does nothing.
  virtual void StartWriteBack(int handle, int64_t offset, int64_t size) = 0;
  // Makes room on the disk for the range of the file without changing its size, so
  // that writing it later needs no allocation of its own and cannot fail for want of
  // room: 0, or -errno where the host cannot (the writes then find, or fail to find,
  // the room themselves).
  virtual int Reserve(int handle, int64_t offset, int64_t size) = 0;
  // The handle is gone afterwards, whatever the result.
  virtual int Close(int handle) = 0;
  virtual int Remove(const HostPath& path) = 0;
  virtual int Rename(const HostPath& from, const HostPath& to, HostRename how) = 0;
  virtual int SyncDir(const HostPath& dir) = 0;  // the folder's names on the disk
  // Free bytes, -1 when unknown.
  virtual int64_t FreeSpace() = 0;
  // True when `hostFolder` (an absolute host path) is a folder outside the drive that
  // names may reach.
  virtual bool ReachesOutside(const std::string& hostFolder) const = 0;
};

}  // namespace viradav
