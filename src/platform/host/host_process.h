// What the program needs of its host process beyond the platform interfaces: the
// folder it was started in (which becomes drive C:), and a guard that removes a file
// (the swap file) when the process is killed by a signal before it could do so itself.
#pragma once

#include <array>
#include <string>

namespace viradav {

// The absolute path of the current working directory; "." when it cannot be read.
std::string CurrentHostFolder();

// True when standard error is a terminal (a progress line may be drawn there).
bool StandardErrorIsTerminal();

// Removes the watched file from the signal path (SIGTERM, SIGHUP, SIGINT, a crash).
// The normal way out deletes the file itself and then clears the watch.
class FileRemovalGuard {
 public:
  FileRemovalGuard() = default;
  ~FileRemovalGuard();
  FileRemovalGuard(const FileRemovalGuard&) = delete;
  FileRemovalGuard& operator=(const FileRemovalGuard&) = delete;

  // Watches `hostPath` ("" clears the watch). A path too long for the guard's buffer
  // is not watched; false then.
  bool Watch(const std::string& hostPath);
  const char* Path() const { return Path_.data(); }

 private:
  static void Remove(void* context);
  std::array<char, 4096> Path_{};  // fixed storage: the signal handler may not allocate
  int Handle_ = -1;
};

}  // namespace viradav
