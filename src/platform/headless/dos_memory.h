// A headless DOS drive C: held in memory, for tests of every module that uses files.
// Same contract as the host backend (directories, attributes, packed dates, records,
// text reading, error codes); names are stored as DOS names (upper case, 8.3), so
// there are no aliases. Owns its tree and its open files.
//
// Test seams: files and directories set up and read back directly; injectable
// failures ("fail the Nth call of a kind, once or from then on", with the DOS code to
// give), a free-space value that writes cannot exceed (disk full), a clock for file
// dates, the environment, MemAvail, and counters of calls and open files.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files/dos_names.h"
#include "platform/interfaces/dos.h"

namespace viradav {

// The kinds of call a fault can hit. Open covers Rewrite, Reset, TextReset and
// OpenExclusive; Read covers BlockRead and each refill of a text buffer; Write covers
// BlockWrite and Truncate; Close covers Close and Commit (both are where DOS writes a
// file's buffers out); Rename covers Rename and Replace; Find covers FindFirst.
enum class DosCall : uint8_t { Open, Read, Write, Close, Seek, Erase, Rename, Find };
constexpr size_t DosCallKinds = 8;

enum class DosFailMode : uint8_t { Once, FromThenOn };

class DosMemory : public Dos {
 public:
  static constexpr int64_t DefaultFreeSpace = 64 * 1024 * 1024;
  static constexpr int32_t DefaultMemAvail = viradav::DefaultMemAvail;
  static constexpr size_t MaxOpenFiles = 15;  // DOS FILES=20 less the five standard handles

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
  void SetNow(uint32_t packedTime) { Now_ = packedTime; }
  void SetEnv(const std::string& name, const std::string& value);
  void SetMemAvail(int32_t bytes) { MemAvail_ = bytes; }
  // Free bytes of the drive; growing files use it up, erasing gives it back. A write
  // that does not fit writes what fits and reports 101.
  void SetFreeSpace(int64_t bytes) { FreeSpace_ = bytes; }

  // --- fault injection and counters ---
  // The `nth` call of that kind from now on (1 = the next one) fails with `code`
  // (0: the kind's usual code: Open 5, Read 100, Write 101, Close 6, Seek 6, Erase 5,
  // Rename 5, Find 3); with FromThenOn every later call fails too. A failing open opens
  // nothing, a failing read or write moves no record. Arming a kind again replaces it.
  void FailCall(DosCall call, unsigned nth, DosFailMode mode = DosFailMode::Once,
                uint16_t code = 0);
  void ClearFaults();
  unsigned Calls(DosCall call) const { return Calls_[size_t(call)]; }
  size_t OpenFiles() const;

  // --- Dos ---
  DosFile Rewrite(const std::string& name, uint16_t recordSize) override;
  DosFile Reset(const std::string& name, uint16_t recordSize, DosOpenMode mode) override;
  void Seek(DosFile f, uint32_t record) override;
  uint32_t BlockRead(DosFile f, void* buffer, uint32_t count) override;
  uint32_t BlockWrite(DosFile f, const void* buffer, uint32_t count) override;
  uint32_t FileSize(DosFile f) override;
  uint32_t FilePos(DosFile f) override;
  void Close(DosFile& f) override;
  DosFile OpenExclusive(const std::string& name, uint16_t recordSize, bool create) override;
  void Commit(DosFile f) override;
  void Truncate(DosFile f) override;
  DosFile TextReset(const std::string& name) override;
  bool ReadLn(DosFile f, std::string& line) override;
  bool TextEof(DosFile f) override;
  uint16_t FindFirst(const std::string& mask, uint8_t attr, SearchRec& s) override;
  uint16_t GetFAttr(const std::string& name, uint8_t& attr) override;
  uint16_t Erase(const std::string& name) override;
  uint16_t Rename(const std::string& oldName, const std::string& newName) override;
  uint16_t Replace(const std::string& source, const std::string& target) override;
  uint16_t ChDir(const std::string& dir) override;
  std::string GetDir(uint8_t drive) override;
  int64_t DiskFree(uint8_t drive) override;
  int32_t MemAvail() override { return MemAvail_; }
  std::string GetEnv(const std::string& name) override;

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
    uint16_t RecordSize = 0;
    bool Writable = false;
    bool Exclusive = false;  // opened by OpenExclusive: holds Entry
    size_t Pos = 0;
    std::unique_ptr<DosTextReader> Text;
    uint16_t FillCode = DosCode::DiskRead;  // code of the last failed text refill
  };
  struct Fault {
    bool Armed = false;
    unsigned Countdown = 0;
    DosFailMode Mode = DosFailMode::Once;
    uint16_t Code = 0;
  };
  struct Located {
    uint16_t Code = 0;    // 0, or 3 / 15 when the directory is not there
    Node* Dir = nullptr;  // the directory that holds (or would hold) the entry
    std::string Name;     // the entry's DOS name; "" for a directory itself
    bool NameValid = false;
    Node* Entry = nullptr;  // null when there is no such entry
  };

  // Counts a call and tells whether an armed fault hits it (0 = no).
  uint16_t Hit(DosCall call);
  Located Locate(const std::string& name) const;
  Node* WalkDirs(const std::vector<std::string>& dirs) const;
  OpenFile* Record(DosFile f);
  DosFile Open(const std::string& name, uint16_t recordSize, bool create, bool writable, bool text,
               bool exclusive = false);
  bool Held(const Node* entry) const;
  DosFile AddHandle(OpenFile file);
  void ForgetEntry(Node* entry);
  DosTextReader::Fill TextFill(OpenFile& file);

  std::unique_ptr<Node> Root_;
  std::vector<std::string> Current_;
  std::vector<std::unique_ptr<OpenFile>> Files_;
  std::array<unsigned, DosCallKinds> Calls_{};
  std::array<Fault, DosCallKinds> Faults_{};
  std::map<std::string, std::string> Env_;
  uint32_t Now_;
  int64_t FreeSpace_ = DefaultFreeSpace;
  int32_t MemAvail_ = DefaultMemAvail;
};

}  // namespace viradav
