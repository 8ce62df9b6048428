// Host files held in memory, beneath the headless DOS drive: a tree of folders and
// files whose names are DOS names (upper case, 8.3; a name given in lower case is the
// same name), open files that share their data with the tree (an erased file stays
// readable through its handle), a free-space figure that writes cannot exceed, a
// limit of open files, and a clock for the dates of files.
#pragma once

#include <cerrno>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/interfaces/host_files.h"

namespace viradav {

class MemoryFiles : public HostFiles {
 public:
  static constexpr size_t MaxOpenFiles = 15;  // DOS FILES=20 less the five standard handles

  explicit MemoryFiles(uint32_t now);

  // --- the tree as a test sets it up and reads it back (paths of DOS names) ---
  // Makes the folders of `dir` that are missing; false where a file is in the way.
  bool MakeDirs(const std::vector<std::string>& dir);
  // Creates or replaces the file `name` in the folder `dir` (which must exist).
  bool PutFile(const std::vector<std::string>& dir, const std::string& name, std::string contents,
               uint8_t attr);
  // The bytes of a file; false when there is no such file.
  bool Contents(const std::vector<std::string>& path, std::string& contents) const;
  bool Exists(const std::vector<std::string>& path) const;
  bool SetAttr(const std::vector<std::string>& path, uint8_t attr);
  void SetNow(uint32_t packedTime) { Now_ = packedTime; }
  void SetFreeSpace(int64_t bytes) { FreeSpace_ = bytes; }

  // --- HostFiles ---
  int List(const HostPath& dir, std::vector<std::string>& names) override;
  int Stat(const HostPath& path, HostInfo& info) override;
  int Open(const HostPath& path, const HostOpen& how) override;
  long ReadAt(int handle, void* buffer, size_t size, int64_t offset) override;
  long WriteAt(int handle, const void* buffer, size_t size, int64_t offset) override;
  int64_t Size(int handle) override;
  int Truncate(int handle, int64_t size) override;
  int Sync(int handle) override;
  void StartWriteBack(int, int64_t, int64_t) override {}  // memory has no disk behind it
  int Reserve(int, int64_t, int64_t) override { return -EOPNOTSUPP; }  // nor blocks
  int Close(int handle) override;
  int Remove(const HostPath& path) override;
  int Rename(const HostPath& from, const HostPath& to, HostRename how) override;
  int SyncDir(const HostPath& dir) override;
  int64_t FreeSpace() override;
  bool ReachesOutside(const std::string&) const override { return false; }

 private:
  struct Node {
    bool IsDir = false;
    uint8_t Attr = 0;
    uint32_t Time = 0;
    std::shared_ptr<std::string> Data;  // shared with open files, so erasing one is safe
    std::map<std::string, std::unique_ptr<Node>> Children;
  };
  struct OpenFile {
    std::shared_ptr<std::string> Data;
    Node* Entry = nullptr;  // for the date stamp of writes; null once erased
    bool Writable = false;
    bool Exclusive = false;  // holds Entry
  };

  Node* Walk(const std::vector<std::string>& parts) const;
  // The folder that holds the last part of `path` and that part's name; null folder
  // when it is not there.
  Node* Parent(const HostPath& path, std::string& name) const;
  OpenFile* File(int handle);
  bool Held(const Node* entry) const;
  void Forget(const Node* entry);
  // Resizes a file's data, within the free space when it grows.
  bool Resize(OpenFile& file, size_t size);

  std::unique_ptr<Node> Root_;
  std::vector<std::unique_ptr<OpenFile>> Files_;
  uint32_t Now_;
  int64_t FreeSpace_ = 0;
};

}  // namespace viradav
