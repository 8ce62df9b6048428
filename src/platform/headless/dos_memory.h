// A headless DOS drive C: held in memory, for tests of every module that uses files:
// the DOS drive over host files in memory (MemoryFiles), so it keeps the same contract
// as the host folder (directories, attributes, packed dates, records, text reading,
// error codes). Names are stored as DOS names (upper case, 8.3), so there are no
// aliases.
//
// Test seams: files and directories set up and read back directly; injectable
// failures (DosDrive::FailCall: "fail the Nth call of a kind, once or from then on",
// with the DOS code to give), a free-space value that writes cannot exceed (disk
// full), a clock for file dates, the environment, MemAvail, and counters of calls and
// open files.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/dos_drive.h"
#include "platform/headless/memory_files.h"

namespace viradav {

class DosMemory : public DosDrive {
 public:
  static constexpr int64_t DefaultFreeSpace = 64 * 1024 * 1024;
  static constexpr int32_t DefaultMemAvail = viradav::DefaultMemAvail;
  static constexpr size_t MaxOpenFiles = MemoryFiles::MaxOpenFiles;

  DosMemory();

  // --- the drive as a test sets it up and reads it back ---
  // Creates or replaces a file (missing directories are made). False on a bad name.
  bool AddFile(const std::string& path, std::string_view contents, uint8_t attr = DosAttr::Archive);
  bool AddDir(const std::string& path);
  // The bytes of a file; nullopt when there is no such file.
  std::optional<std::string> Contents(const std::string& path) const;
  bool Exists(const std::string& path) const;
  bool SetAttr(const std::string& path, uint8_t attr);
  // Packed DOS date/time given to files written from now on.
  void SetNow(uint32_t packedTime) { Files().SetNow(packedTime); }
  void SetEnv(const std::string& name, const std::string& value);
  void SetMemAvail(int32_t bytes) { MemAvail_ = bytes; }
  // Free bytes of the drive; growing files use it up, erasing gives it back. A write
  // that does not fit writes what fits and reports 101.
  void SetFreeSpace(int64_t bytes) { Files().SetFreeSpace(bytes); }

  int32_t MemAvail() override { return MemAvail_; }
  std::string GetEnv(const std::string& name) override;

 private:
  // The DOS names of a path's components below C:\ (the path itself included); false
  // on a bad name. `named`: the path ends in a name, not in "\".
  bool Parts(const std::string& path, std::vector<std::string>& parts, bool* named = nullptr) const;

  MemoryFiles& Files() const { return static_cast<MemoryFiles&>(Host()); }

  std::map<std::string, std::string> Env_;
  int32_t MemAvail_ = DefaultMemAvail;
};

}  // namespace viradav
