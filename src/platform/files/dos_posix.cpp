/*
 * Connects the DOS drive to a PosixFiles built from the root folder and a search path. GetEnv
 * turns the folders kept there back into a ";" list, and HostPathOf goes from a DOS name to a host
 * path.
 */
#include "platform/files/dos_posix.h"

#include <cstdlib>
#include <memory>
#include <utility>

namespace viradav {

namespace {

std::string SearchPathOf(const DosPosixOptions& options) {
  // A HostPath that is set but empty still wins over the process's PATH.
  if (options.HostPath) return *options.HostPath;
  const char* env = std::getenv("PATH");
  return env ? env : "";
}

}  // namespace

DosPosix::DosPosix(const std::string& rootFolder, DosPosixOptions options)
    : DosDrive(std::make_unique<PosixFiles>(rootFolder, SearchPathOf(options)),
               DosDriveOptions{HostBlockSize, std::move(options.Working)}),
      MemAvail_(options.MemAvail) {}

std::string DosPosix::GetEnv(const std::string& name) {
  std::string key = name;
  for (char& c : key) c = (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
  if (key != "PATH") return "";
  std::string path;
  for (const HostPath& dir : Files().SearchPath()) {
    const std::string entry = dir.Outside.empty() ? DosPathOf(dir) : dir.Outside;
    if (entry.empty()) continue;
    path += (path.empty() ? "" : ";") + entry;
  }
  return path;
}

std::string DosPosix::HostPathOf(const std::string& name) const {
  const Target t = Locate(name);
  // Names given in host form get "" as well, not just missing ones.
  if (t.Code != 0 || !t.Exists || t.HostForm || t.Host.empty()) return "";
  return Files().AbsolutePath(t.Path());
}

}  // namespace viradav
