// Test drives for the Dos contract: the in-memory drive, and a host folder under a
// fresh temporary directory behind DosPosix. Both are set up and read back by DOS
// path, so one table of cases runs against either.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "platform/files/dos_posix.h"
#include "platform/headless/dos_memory.h"
#include "platform/interfaces/dos.h"
#include "support/temp_folder.h"

namespace viradav {

class TestDrive {
 public:
  virtual ~TestDrive() = default;
  virtual Dos& dos() = 0;
  // A file by its DOS path from the root ("DATA\A.HEX"); directories are made.
  virtual void Put(const std::string& path, const std::string& contents) = 0;
  virtual void MakeDir(const std::string& path) = 0;
  virtual void MakeReadOnly(const std::string& path) = 0;
  virtual std::optional<std::string> Get(const std::string& path) = 0;
};

class MemoryTestDrive : public TestDrive {
 public:
  Dos& dos() override { return Drive; }
  void Put(const std::string& path, const std::string& contents) override {
    ASSERT_TRUE(Drive.AddFile("C:\\" + path, contents)) << path;
  }
  void MakeDir(const std::string& path) override { ASSERT_TRUE(Drive.AddDir("C:\\" + path)); }
  void MakeReadOnly(const std::string& path) override {
    ASSERT_TRUE(Drive.SetAttr("C:\\" + path, DosAttr::ReadOnly | DosAttr::Archive));
  }
  std::optional<std::string> Get(const std::string& path) override {
    return Drive.Contents("C:\\" + path);
  }
  DosMemory Drive;
};

using testing::TempFolder;  // a folder per test, removed afterwards

inline void WriteHostFile(const std::filesystem::path& path, const std::string& contents) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out << contents;
}

inline std::optional<std::string> ReadHostFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// DOS path (upper case, "\") to the lower-case host path the program would create.
inline std::filesystem::path HostPathOf(const std::filesystem::path& root,
                                        const std::string& dosPath) {
  std::string rel = dosPath;
  for (char& c : rel) {
    if (c == '\\') c = '/';
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  }
  return root / rel;
}

class PosixTestDrive : public TestDrive {
 public:
  PosixTestDrive() : Root(Temp.Path / "drive") {
    std::filesystem::create_directories(Root);
    Drive = std::make_unique<DosPosix>(Root.string(), DosPosixOptions{.HostPath = ""});
  }
  Dos& dos() override { return *Drive; }
  void Put(const std::string& path, const std::string& contents) override {
    WriteHostFile(HostPathOf(Root, path), contents);
  }
  void MakeDir(const std::string& path) override {
    std::filesystem::create_directories(HostPathOf(Root, path));
  }
  void MakeReadOnly(const std::string& path) override {
    std::filesystem::permissions(HostPathOf(Root, path),
                                 std::filesystem::perms::owner_write |
                                     std::filesystem::perms::group_write |
                                     std::filesystem::perms::others_write,
                                 std::filesystem::perm_options::remove);
  }
  std::optional<std::string> Get(const std::string& path) override {
    return ReadHostFile(HostPathOf(Root, path));
  }
  TempFolder Temp;
  std::filesystem::path Root;
  std::unique_ptr<DosPosix> Drive;
};

}  // namespace viradav
