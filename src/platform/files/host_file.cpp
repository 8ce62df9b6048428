#include "platform/files/host_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace viradav {

namespace {

std::string Reason() { return std::strerror(errno); }

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// Puts the names of the folder that holds `path` on the disk. A file system that
// cannot sync a folder (EINVAL) has nothing more to do.
bool SyncFolderOf(const std::string& path, std::string& error) {
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "."
                             : slash == 0               ? "/"
                                                        : path.substr(0, slash);
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    error = "the new name may not be on the disk: " + Reason();
    return false;
  }
  int rc;
  do {
    rc = ::fsync(fd);
  } while (rc != 0 && errno == EINTR);
  const bool ok = rc == 0 || errno == EINVAL;
  if (!ok) error = "the new name may not be on the disk: " + Reason();
  ::close(fd);
  return ok;
}

}  // namespace

bool ReadHostFile(const std::string& path, std::string& data, std::string& error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = Reason();
    return false;
  }
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    error = "is a folder";
    return false;
  }
  data.clear();
  char block[65536];
  for (;;) {
    const ssize_t n = ::read(fd, block, sizeof block);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = Reason();
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    data.append(block, static_cast<size_t>(n));
  }
  ::close(fd);
  return true;
}

bool ReplaceHostFile(const std::string& path, std::string_view data, std::string& error) {
  // A device or a FIFO (/dev/null, /dev/stdout, a pipe) is written into: renaming a
  // file over it would put a plain file in the device's place.
  struct stat target {};
  if (::stat(path.c_str(), &target) == 0 && !S_ISREG(target.st_mode) && !S_ISDIR(target.st_mode)) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
      error = Reason();
      return false;
    }
    bool ok = WriteAll(fd, data);
    if (!ok) error = Reason();
    if (::close(fd) != 0 && ok) {
      ok = false;
      error = Reason();
    }
    return ok;
  }
  std::string temp = path + ".viradav-XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) {
    error = Reason();
    return false;
  }
  // A file created anew gets the permissions the umask gives; one replaced keeps its own.
  struct stat old {};
  mode_t mode = 0666;
  if (::lstat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
    mode = old.st_mode & 07777;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode &= ~mask;
  }
  bool ok = ::fchmod(fd, mode) == 0 && WriteAll(fd, data) && ::fsync(fd) == 0;
  if (!ok) error = Reason();
  if (::close(fd) != 0 && ok) {
    ok = false;
    error = Reason();
  }
  if (ok && ::rename(temp.c_str(), path.c_str()) != 0) {
    ok = false;
    error = Reason();
  }
  if (!ok) {
    ::unlink(temp.c_str());
    return false;
  }
  // The new name on the disk too: without it a power cut could bring the old file
  // back after a replacement that was reported done.
  return SyncFolderOf(path, error);
}

}  // namespace viradav
