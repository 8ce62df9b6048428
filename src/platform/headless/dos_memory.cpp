/*
 * A DOS drive over a MemoryFiles tree, with direct access for tests. The set-up and read-back
 * calls turn a DOS path into normalized components with Parts and hand these to the tree,
 * bypassing the file calls of DosDrive. The environment is a separate map kept here.
 */
#include "platform/headless/dos_memory.h"

#include <memory>

namespace viradav {

namespace {

// DOS keeps environment names in upper case.
std::string EnvKey(std::string name) {
  // Changes ASCII letters only, whatever the locale; other bytes stay as they are.
  for (char& c : name) c = (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
  return name;
}

}  // namespace

DosMemory::DosMemory()
    : DosDrive(std::make_unique<MemoryFiles>(PackDosTime(1990, 1, 1, 12, 0, 0)), {}) {
  // Files() casts the host to MemoryFiles, which holds because this constructor hands one to
  // DosDrive.
  Files().SetFreeSpace(DefaultFreeSpace);
}

// Relative paths are resolved against CurrentDirs(). The final name joins the folders, so
// "C:\A\B.TXT" gives {"A", "B.TXT"} with `named` true, and "C:\A\" gives {"A"} with `named` false.
// After a false return `parts` may hold the components done so far.
bool DosMemory::Parts(const std::string& path, std::vector<std::string>& parts, bool* named) const {
  std::vector<std::string> dirs;
  std::string last;
  if (ParseDosPath(path, CurrentDirs(), dirs, last) != DosCode::Ok) return false;
  if (named) *named = !last.empty();
  if (!last.empty()) dirs.push_back(last);
  parts.clear();
  for (const std::string& part : dirs) {
    std::string name;
    if (!NormalizeDosComponent(part, name)) return false;
    parts.push_back(name);
  }
  return true;
}

bool DosMemory::AddDir(const std::string& path) {
  std::vector<std::string> parts;
  return Parts(path, parts) && Files().MakeDirs(parts);
}

bool DosMemory::AddFile(const std::string& path, std::string_view contents, uint8_t attr) {
  std::vector<std::string> parts;
  bool named = false;
  // A path without a final name is refused, which also guarantees that parts.back() below has an
  // element.
  if (!Parts(path, parts, &named) || !named) return false;
  const std::string name = parts.back();
  parts.pop_back();
  return Files().MakeDirs(parts) && Files().PutFile(parts, name, std::string(contents), attr);
}

std::optional<std::string> DosMemory::Contents(const std::string& path) const {
  std::vector<std::string> parts;
  std::string contents;
  if (!Parts(path, parts) || !Files().Contents(parts, contents)) return std::nullopt;
  return contents;
}

bool DosMemory::Exists(const std::string& path) const {
  std::vector<std::string> parts;
  return Parts(path, parts) && Files().Exists(parts);
}

bool DosMemory::SetAttr(const std::string& path, uint8_t attr) {
  std::vector<std::string> parts;
  bool named = false;
  return Parts(path, parts, &named) && named && Files().SetAttr(parts, attr);
}

void DosMemory::SetEnv(const std::string& name, const std::string& value) {
  Env_[EnvKey(name)] = value;
}

std::string DosMemory::GetEnv(const std::string& name) {
  auto it = Env_.find(EnvKey(name));
  // A variable that is not set reads the same as one set to an empty value.
  return it == Env_.end() ? "" : it->second;
}

}  // namespace viradav
