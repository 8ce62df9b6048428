/*
 * Checks the names of hardware files and keeps a description and its images in memory in place of
 * a host folder. The calls that take an image name pass it through SafeFileName before they touch
 * the store, so a bad name is refused with the same reason everywhere. FailWrites then makes the
 * two write calls fail without changing the stored data or the write counters.
 */
#include "platform/hardware_files.h"

namespace viradav {

// Stops at the first broken rule and puts its reason in `why`, which may be null; on success `why`
// is left as it was.
bool SafeFileName(std::string_view name, std::string* why) {
  const auto fail = [&](const char* reason) {
    if (why) *why = reason;
    return false;
  };
  if (name.empty()) return fail("the file name is empty");
  if (name.front() == '/') return fail("absolute paths are not allowed; name the file relative to the folder of VIRADAV.HW");
  for (char c : name) {
    // Without the cast, a byte from 0x80 up would be negative where char is signed and be refused
    // as a control character.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return fail("the file name holds a control character");
    if (c == '\\') return fail("use / between folder names, not a backslash");
    if (c == '#') return fail("the file name may not hold \"#\" (it starts a comment)");
  }
  if (name.back() == '/') return fail("the name ends in /: a folder, not a file");
  size_t start = 0;
  // Compares whole components, so "a/../b" is refused while "a..b" passes. The last component ends
  // at name.size(), which sets `start` one past it and ends the loop.
  while (start <= name.size()) {
    size_t end = name.find('/', start);
    if (end == std::string_view::npos) end = name.size();
    const std::string_view part = name.substr(start, end - start);
    if (part == "..") return fail("\"..\" is not allowed; files stay in the folder of VIRADAV.HW or below it");
    start = end + 1;
  }
  return true;
}

FileRead MemoryHardwareFiles::ReadDescription(std::string* text, std::string* error) {
  (void)error;
  if (!HasDescription) return FileRead::Missing;
  *text = Description;
  return FileRead::Ok;
}

bool MemoryHardwareFiles::WriteDescription(const std::string& text, std::string* error) {
  if (FailWrites) {
    if (error) *error = "write refused (test)";
    return false;
  }
  HasDescription = true;
  Description = text;
  ++DescriptionWrites;
  return true;
}

bool MemoryHardwareFiles::WritablePath(const std::string& name, std::string* path, std::string* error) {
  if (!SafeFileName(name, error)) return false;
  *path = HostPath(name);
  return true;
}

FileRead MemoryHardwareFiles::ReadImage(const std::string& name, std::vector<uint8_t>* data, std::string* error) {
  // A bad name is Failed with a reason; a good name with no image is Missing and leaves `error`
  // alone.
  if (!SafeFileName(name, error)) return FileRead::Failed;
  const auto it = Images.find(name);
  if (it == Images.end()) return FileRead::Missing;
  *data = it->second;
  return FileRead::Ok;
}

bool MemoryHardwareFiles::WriteImage(const std::string& name, const std::vector<uint8_t>& data, std::string* error) {
  if (!SafeFileName(name, error)) return false;
  if (FailWrites) {
    if (error) *error = "write refused (test)";
    return false;
  }
  Images[name] = data;
  ++ImageWrites;
  return true;
}

}  // namespace viradav
