/*
 * Reports the working directory and whether standard error is a terminal, and ties a file's
 * deletion to the signal cleanups of fatal_signals.h.
 */
#include "platform/host/host_process.h"

#include <unistd.h>

#include <climits>
#include <cstring>

#include "platform/host/fatal_signals.h"

namespace viradav {

bool StandardErrorIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

std::string CurrentHostFolder() {
  char buffer[PATH_MAX];
  if (getcwd(buffer, sizeof buffer) == nullptr) return ".";
  return buffer;
}

FileRemovalGuard::~FileRemovalGuard() { Watch(""); }

bool FileRemovalGuard::Watch(const std::string& hostPath) {
  // The old registration goes before Path_ changes, so a signal in between cannot unlink a
  // half-copied name.
  if (Handle_ >= 0) {
    RemoveSignalCleanup(Handle_);
    Handle_ = -1;
  }
  Path_[0] = '\0';
  // The terminating zero needs room too: 4095 characters fit, 4096 do not.
  if (hostPath.empty() || hostPath.size() >= Path_.size()) return hostPath.empty();
  std::memcpy(Path_.data(), hostPath.c_str(), hostPath.size() + 1);
  Handle_ = AddSignalCleanup(&FileRemovalGuard::Remove, this);
  return Handle_ >= 0;
}

void FileRemovalGuard::Remove(void* context) {
  const auto* guard = static_cast<const FileRemovalGuard*>(context);
  if (guard->Path_[0] != '\0') unlink(guard->Path_.data());  // async-signal-safe
}

}  // namespace viradav
