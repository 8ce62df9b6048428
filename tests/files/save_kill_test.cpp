// A save killed at any point: the program is forked at many points of a 16 MB save
// over an existing file and the child ended there, outright (SIGKILL) or by a signal
// the program catches (SIGTERM). Whatever the point, the file's name holds the old or
// the new file, whole; a caught signal leaves no spare file behind, and the spare an
// outright kill leaves is never more than one and goes at the next save.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "platform/files/dos_posix.h"
#include "platform/host/host_process.h"
#include "support/file_program.h"
#include "support/temp_folder.h"

namespace viradav {
namespace {

using testing::TempFolder;

// The host folder drive, which ends its process by `Signal` before its KillAt-th call
// that creates, writes, commits, renames, closes or removes a file.
class KillingDos : public DosPosix {
 public:
  using DosPosix::DosPosix;
  long KillAt = 0;  // 0: never
  int Signal = SIGKILL;
  long Calls = 0;

  DosFile Rewrite(const std::string& name, uint16_t size) override {
    Step();
    return DosPosix::Rewrite(name, size);
  }
  DosFile OpenExclusive(const std::string& name, uint16_t size, bool create) override {
    Step();
    return DosPosix::OpenExclusive(name, size, create);
  }
  uint32_t BlockWrite(DosFile f, const void* buffer, uint32_t count) override {
    Step();
    return DosPosix::BlockWrite(f, buffer, count);
  }
  void Commit(DosFile f) override {
    Step();
    DosPosix::Commit(f);
  }
  void Close(DosFile& f) override {
    Step();
    DosPosix::Close(f);
  }
  uint16_t Erase(const std::string& name) override {
    Step();
    return DosPosix::Erase(name);
  }
  uint16_t Rename(const std::string& from, const std::string& to) override {
    Step();
    return DosPosix::Rename(from, to);
  }
  uint16_t Replace(const std::string& from, const std::string& to) override {
    Step();
    return DosPosix::Replace(from, to);
  }

 private:
  void Step() {
    if (++Calls == KillAt) ::kill(::getpid(), Signal);
  }
};

std::string Pattern(size_t n, unsigned seed) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * seed + i / 4093) & 0xFF);
  return s;
}

std::string ReadHost(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteHost(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// The host names of the folder's spare files (viradav.$$n ...).
std::vector<std::string> Spares(const std::filesystem::path& folder) {
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.size() == 11 && name.starts_with("viradav.$$") && name != "viradav.$$$") {
      found.push_back(name);
    }
  }
  return found;
}

struct SaveKillTest : ::testing::Test {
  static constexpr size_t NewSize = 16u << 20;  // the whole buffer, 0 .. FFFFFF
  TempFolder folder;
  std::string newBytes = Pattern(NewSize, 7);
  std::string oldBytes = Pattern(300000, 13);
  std::unique_ptr<KillingDos> dos;
  std::unique_ptr<testing::FileProgram> p;

  void SetUp() override {
    ASSERT_FALSE(folder.Path.empty());
    WriteHost(folder.Path / "big.bin", newBytes);
    WriteHost(folder.Path / "out.bin", oldBytes);
    dos = std::make_unique<KillingDos>(folder.Path.string());
    p = std::make_unique<testing::FileProgram>(*dos);
    ASSERT_TRUE(p->Start());
    p->Load("C:\\BIG.BIN");
    ASSERT_EQ(p->Current().End, 0xFFFFFF) << p->AllBoxes();
    ASSERT_TRUE(p->Boxes.empty()) << p->AllBoxes();
  }

  // Runs the save over C:\OUT.BIN in a child that is ended before its call `killAt`
  // (0: not at all). With `guard`, the child removes its spare file on a caught
  // signal as the program does. Returns how the child ended: the signal, or 0 after
  // a complete save; `calls` gets the child's count of calls when it was not ended.
  int SaveInChild(long killAt, int signal, bool guard, long* calls = nullptr) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return -1;
    dos->KillAt = killAt ? dos->Calls + killAt : 0;
    dos->Signal = signal;
    p->Type("C:\\OUT.BIN\r");
    p->Type("J");  // question 9: overwrite
    p->AnswerRange("0", "FFFFFF");
    const long before = dos->Calls;
    const pid_t child = ::fork();
    if (child == 0) {
      ::close(pipeFds[0]);
      FileRemovalGuard spareGuard;
      if (guard) {
        p->App->SpareFileWatch = [&](const std::string& name) {
          spareGuard.Watch(name.empty() ? "" : dos->HostPathOf(name));
        };
      }
      p->App->FileSaver.SaveFile();
      const long used = dos->Calls - before;
      // Question 9 is the only box of a save that completes.
      const bool clean = p->Boxes.size() == 1 && !p->Run().BufferModified;
      (void)!::write(pipeFds[1], &used, sizeof used);
      ::_exit(clean ? 0 : 1);
    }
    ::close(pipeFds[1]);
    // The parent's script still holds the keys the child took: take them off again.
    while (p->Keyboard.Pending() > 0) p->Keyboard.ReadKey();
    dos->KillAt = 0;
    long used = 0;
    if (::read(pipeFds[0], &used, sizeof used) == sizeof used && calls) *calls = used;
    ::close(pipeFds[0]);
    int status = 0;
    if (::waitpid(child, &status, 0) != child) return -1;
    if (WIFSIGNALED(status)) return WTERMSIG(status);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : -1;
  }

  // The points of a save where a child is ended: each of the first calls, every
  // 4096th record, and every call from the last records to past the end (a spare
  // left by the child before adds the calls that remove it).
  static std::vector<long> KillPoints(long total) {
    std::set<long> points;
    for (long n = 1; n <= 4; ++n) points.insert(n);
    for (long n = 4096; n < total; n += 4096) points.insert(n);
    for (long n = std::max(1L, total - 6); n <= total + 4; ++n) points.insert(n);
    return {points.begin(), points.end()};
  }
};

TEST_F(SaveKillTest, AKilledSaveLeavesTheOldOrTheNewFileWhole) {
  // How many calls a whole save takes (in a child, so the old file stays).
  long total = 0;
  ASSERT_EQ(SaveInChild(0, SIGKILL, false, &total), 0);
  ASSERT_GT(total, long(NewSize / 256));
  WriteHost(folder.Path / "out.bin", oldBytes);

  bool sawOld = false, sawNew = false;
  for (const int signal : {SIGKILL, SIGTERM}) {
    bool replaced = false;
    for (const long point : KillPoints(total)) {
      SCOPED_TRACE((signal == SIGKILL ? "SIGKILL before call " : "SIGTERM before call ") +
                   std::to_string(point) + " of " + std::to_string(total));
      const int ended = SaveInChild(point, signal, signal == SIGTERM);
      ASSERT_TRUE(ended == signal || (ended == 0 && point > total - 6)) << ended;
      const std::string now = ReadHost(folder.Path / "out.bin");
      const bool isNew = now == newBytes;
      ASSERT_TRUE(isNew || now == oldBytes) << "out.bin holds " << now.size() << " bytes";
      // Once in place, the new file stays.
      EXPECT_TRUE(isNew || !replaced);
      replaced = isNew;
      (isNew ? sawNew : sawOld) = true;
      const std::vector<std::string> spares = Spares(folder.Path);
      if (signal == SIGTERM) {
        EXPECT_TRUE(spares.empty()) << spares.front();
      } else {
        // The one spare of the killed child at most: the next save removes it.
        EXPECT_LE(spares.size(), 1u);
      }
      EXPECT_TRUE(std::filesystem::exists(folder.Path / "viradav.$$$"));  // the parent's
    }
    EXPECT_TRUE(replaced);  // the last point is past the replace
    WriteHost(folder.Path / "out.bin", oldBytes);
    for (const std::string& spare : Spares(folder.Path))
      std::filesystem::remove(folder.Path / spare);
  }
  EXPECT_TRUE(sawOld);
  EXPECT_TRUE(sawNew);

  // A spare left by a kill goes with the next save, which completes.
  ASSERT_EQ(SaveInChild(total / 2, SIGKILL, false), SIGKILL);
  ASSERT_EQ(Spares(folder.Path).size(), 1u);
  p->Type("C:\\OUT.BIN\r");
  p->Type("J");
  p->AnswerRange("0", "FFFFFF");
  p->App->FileSaver.SaveFile();
  EXPECT_EQ(p->Boxes.size(), 1u) << p->AllBoxes();  // question 9
  EXPECT_EQ(ReadHost(folder.Path / "out.bin"), newBytes);
  EXPECT_TRUE(Spares(folder.Path).empty());
}

}  // namespace
}  // namespace viradav
