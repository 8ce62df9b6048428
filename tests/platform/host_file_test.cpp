// Whole host files by path: a replace puts the new file in the old one's place in one
// step, keeping its permissions; a FIFO there (as a device would be) is written into
// and stays what it is.
#include "platform/files/host_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/temp_folder.h"

namespace viradav {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(HostFile, AReplacedFileKeepsItsPermissionsAndLeavesNoTemporaryFile) {
  TempFolder temp;
  const fs::path file = temp.Path / "out.bin";
  std::ofstream(file) << "old contents";
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
  std::string error;
  ASSERT_TRUE(ReplaceHostFile(file.string(), "new", error)) << error;
  EXPECT_EQ(Slurp(file), "new");
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(temp.Path)) ++entries;
  EXPECT_EQ(entries, 1u);
  std::string back;
  ASSERT_TRUE(ReadHostFile(file.string(), back, error)) << error;
  EXPECT_EQ(back, "new");
  EXPECT_FALSE(ReadHostFile(temp.Path.string(), back, error));
  EXPECT_EQ(error, "is a folder");
}

TEST(HostFile, AFifoIsWrittenIntoAndStaysAFifo) {
  // As /dev/null or a pipe given as the output: renaming a file over it would leave a
  // plain file where the device or the pipe was.
  TempFolder temp;
  const fs::path fifo = temp.Path / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The read end is opened first (without waiting for a writer), so that the write
  // finds a reader and what it writes waits in the pipe.
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  std::string error;
  EXPECT_TRUE(ReplaceHostFile(fifo.string(), "through the pipe", error)) << error;
  char got[64] = {};
  const ssize_t n = ::read(reader, got, sizeof got);
  ::close(reader);
  EXPECT_EQ(std::string(got, n > 0 ? size_t(n) : 0), "through the pipe");
  EXPECT_TRUE(fs::is_fifo(fs::symlink_status(fifo)));
  size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(temp.Path)) ++entries;
  EXPECT_EQ(entries, 1u) << "no temporary file beside it";
}

}  // namespace
}  // namespace viradav
