/*
 * Reads and writes the description and the images in one host folder. Image names and WritablePath
 * go through Inside, which checks the text of the name and then where its parent folder really
 * lies. The description skips that check, since its name comes from DescriptionName and not from a
 * user. Reads end in Read and writes in Replace, which builds the new content beside the old file
 * and swaps it in at the end. WritablePath hands out a path and writes nothing itself.
 */
#include "platform/files/hardware_host.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace viradav {
namespace {

constexpr const char* DescriptionFile = "viradav.hw";
// No image of a part the card knows comes near this; a larger file is not an image.
constexpr off_t MaxFileSize = 16 * 1024 * 1024;

std::string Reason(const std::string& path, int err) { return path + ": " + std::strerror(err); }

// Empty when the path cannot be resolved, with the cause left in errno.
std::string RealFolder(const std::string& path) {
  char resolved[PATH_MAX];
  return realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

}  // namespace

HostHardwareFolder::HostHardwareFolder(std::string folder) : Folder_(std::move(folder)) {
  // With an empty folder HostPath would give "/name", a file at the root of the host.
  if (Folder_.empty()) Folder_ = ".";
  while (Folder_.size() > 1 && Folder_.back() == '/') Folder_.pop_back();
}

std::string HostHardwareFolder::DescriptionName() const {
  // VIRADAV.HW in any letter case, as the program finds its other files.
  std::string found = DescriptionFile;
  // A folder that cannot be opened, or holds no match, gives the default lower-case name. With
  // several spellings present, the first one readdir returns is used.
  if (DIR* dir = opendir(Folder_.c_str())) {
    while (const dirent* entry = readdir(dir)) {
      if (strcasecmp(entry->d_name, DescriptionFile) == 0) {
        found = entry->d_name;
        break;
      }
    }
    closedir(dir);
  }
  return found;
}

bool HostHardwareFolder::Inside(const std::string& name, std::string* error) const {
  if (!SafeFileName(name, error)) return false;
  const size_t slash = name.rfind('/');
  if (slash == std::string::npos) return true;
  // A folder below may be a symbolic link: what counts is where it really is.
  const std::string folder = RealFolder(Folder_);
  // Resolved after the root folder, so that errno belongs to this call when the result is empty.
  const std::string parent = RealFolder(HostPath(name.substr(0, slash)));
  if (parent.empty()) {
    if (error) *error = Reason(HostPath(name.substr(0, slash)), errno);
    return false;
  }
  // The added slash keeps siblings out: /srv/hw2 starts with /srv/hw but not with /srv/hw/.
  if (folder.empty() || (parent != folder && parent.rfind(folder + "/", 0) != 0)) {
    if (error) *error = name + " leads out of the folder of VIRADAV.HW (through a symbolic link)";
    return false;
  }
  return true;
}

FileRead HostHardwareFolder::Read(const std::string& path, std::string* data,
                                  std::string* error) const {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // A file that is not there is an answer of its own and sets no error text.
    if (errno == ENOENT) return FileRead::Missing;
    if (error) *error = Reason(path, errno);
    return FileRead::Failed;
  }
  struct stat st {};
  // Tested on the open descriptor, so the file examined is the one read below.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > MaxFileSize) {
    if (error) *error = path + ": not a plain file of at most 16 MiB";
    close(fd);
    return FileRead::Failed;
  }
  data->clear();
  char buffer[65536];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      if (error) *error = Reason(path, errno);
      close(fd);
      return FileRead::Failed;
    }
    data->append(buffer, static_cast<size_t>(n));
    if (data->size() > static_cast<size_t>(MaxFileSize)) break;
  }
  close(fd);
  return FileRead::Ok;
}

bool HostHardwareFolder::Replace(const std::string& name, const char* data, size_t size,
                                 std::string* error) const {
  const std::string path = HostPath(name);
  const size_t slash = path.rfind('/');
  // The temporary file goes into the target's own folder because rename cannot cross file systems:
  // ./roms/a.bin is built as ./roms/.viradav-XXXXXX. HostPath puts a slash in the path, so rfind
  // finds one.
  std::string temp = path.substr(0, slash + 1) + ".viradav-XXXXXX";
  const int fd = mkstemp(temp.data());
  if (fd < 0) {
    if (error) *error = Reason(path, errno);
    return false;
  }
  // The new file keeps the mode of the one it replaces (mkstemp makes it 0600).
  struct stat old {};
  // The mask drops the file type bits and keeps the permissions; a name not yet in use gets 0644.
  fchmod(fd, stat(path.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644);
  bool ok = true;
  size_t done = 0;
  while (ok && done < size) {
    // write may take less than asked, so the loop goes on from the bytes already done.
    const ssize_t n = write(fd, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0)
      ok = false;
    else
      done += static_cast<size_t>(n);
  }
  // Saved now because the close and unlink below can overwrite errno.
  int err = ok ? 0 : errno;
  // The data must reach the disk before the rename, or a crash could leave the new name on
  // incomplete content.
  if (ok && fsync(fd) != 0) {
    ok = false;
    err = errno;
  }
  // The descriptor is closed after a failure too, but an earlier error is the one reported.
  if (close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (ok && rename(temp.c_str(), path.c_str()) != 0) {
    ok = false;
    err = errno;
  }
  if (!ok) {
    unlink(temp.c_str());
    if (error) *error = Reason(path, err ? err : EIO);
  }
  return ok;
}

bool HostHardwareFolder::WritablePath(const std::string& name, std::string* path,
                                      std::string* error) {
  if (!Inside(name, error)) return false;
  struct stat st {};
  // lstat looks at the link itself, where stat would look at its target. A name that does not
  // exist yet passes.
  if (lstat(HostPath(name).c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    if (error) *error = HostPath(name) + " is a symbolic link; nothing is written through it";
    return false;
  }
  *path = HostPath(name);
  return true;
}

FileRead HostHardwareFolder::ReadDescription(std::string* text, std::string* error) {
  return Read(DescriptionPath(), text, error);
}

bool HostHardwareFolder::WriteDescription(const std::string& text, std::string* error) {
  // The spelling found in the folder is reused, so saving over VIRADAV.HW does not add a second
  // viradav.hw.
  return Replace(DescriptionName(), text.data(), text.size(), error);
}

FileRead HostHardwareFolder::ReadImage(const std::string& name, std::vector<uint8_t>* data,
                                       std::string* error) {
  if (!Inside(name, error)) return FileRead::Failed;
  std::string bytes;
  const FileRead result = Read(HostPath(name), &bytes, error);
  // The caller's data stays untouched unless the whole read succeeded.
  if (result == FileRead::Ok) data->assign(bytes.begin(), bytes.end());
  return result;
}

bool HostHardwareFolder::WriteImage(const std::string& name, const std::vector<uint8_t>& data,
                                    std::string* error) {
  if (!Inside(name, error)) return false;
  return Replace(name, reinterpret_cast<const char*>(data.data()), data.size(), error);
}

}  // namespace viradav
