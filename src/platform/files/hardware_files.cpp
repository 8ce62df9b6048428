/*
 * Decides which file names a hardware description may use, and keeps a description and its images
 * in memory. SafeFileName works on the text alone and touches no file. The image calls and
 * WritablePath run it first, so a bad name gets its own reason even when writes are set to fail. A
 * refused write leaves the stored data and the counters as they were.
 */
#include "platform/files/hardware_files.h"

#include <algorithm>
#include <cctype>

namespace viradav {

namespace {

bool SameLetters(std::string_view a, std::string_view b) {
  // The sizes are compared first because std::equal reads b for as long as a lasts.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // toupper is undefined for negative values, which a plain char above 0x7F can be; hence
           // the casts.
           return std::toupper(static_cast<unsigned char>(x)) ==
                  std::toupper(static_cast<unsigned char>(y));
         });
}

// The description, the settings file, the swap file VIRADAV.$$$ and the save's
// temporary files VIRADAV.$$N, VIRADAV.$$O and on, in any letter case.
bool IsProgramFile(std::string_view name) {
  // The last test is on the first ten characters, so viradav.$$n and VIRADAV.$$$ both match
  // whatever follows.
  return SameLetters(name, "VIRADAV.HW") || SameLetters(name, "VIRADAV.CFG") ||
         (name.size() >= 10 && SameLetters(name.substr(0, 10), "VIRADAV.$$"));
}

}  // namespace

bool SafeFileName(std::string_view name, std::string* why) {
  const auto fail = [&](const char* reason) {
    if (why) *why = reason;
    return false;
  };
  if (name.empty()) return fail("the file name is empty");
  if (name.front() == '/')
    return fail(
        "absolute paths are not allowed; name the file relative to the folder of VIRADAV.HW");
  for (char c : name) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
      return fail("the file name holds a control character");
    if (c == '\\') return fail("use / between folder names, not a backslash");
    if (c == '#') return fail("the file name may not hold \"#\" (it starts a comment)");
  }
  if (name.back() == '/') return fail("the name ends in /: a folder, not a file");
  // The parts that name something: "a/./b" and "a//b" are "a/b".
  std::vector<std::string_view> parts;
  size_t start = 0;
  // Each round takes the text up to the next slash: "a//b" gives "a", "" and "b", and the empty
  // part is dropped below.
  while (start <= name.size()) {
    size_t end = name.find('/', start);
    if (end == std::string_view::npos) end = name.size();
    const std::string_view part = name.substr(start, end - start);
    // Just a whole part of two dots is refused; "a..b" is an ordinary name.
    if (part == "..")
      return fail("\"..\" is not allowed; files stay in the folder of VIRADAV.HW or below it");
    if (!part.empty() && part != ".") parts.push_back(part);
    start = end + 1;
  }
  // "a/." leaves the part "a" in the list, so the ending needs a test of its own.
  if (parts.empty() || name.ends_with("/.") || name == ".")
    return fail("the name is a folder, not a file");
  // The program keeps its own files in this folder: an image or a trace written over
  // the description, the settings, the swap file or a save's temporary file would
  // destroy them while the program runs.
  if (parts.size() == 1 && IsProgramFile(parts[0])) {
    // "./viradav.cfg" comes down to one part and is refused, while "sub/viradav.cfg" has two and
    // passes.
    return fail(
        "the name is one of the program's own files (VIRADAV.HW, VIRADAV.CFG, VIRADAV.$$...)");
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

bool MemoryHardwareFiles::WritablePath(const std::string& name, std::string* path,
                                       std::string* error) {
  if (!SafeFileName(name, error)) return false;
  *path = HostPath(name);
  return true;
}

FileRead MemoryHardwareFiles::ReadImage(const std::string& name, std::vector<uint8_t>* data,
                                        std::string* error) {
  if (!SafeFileName(name, error)) return FileRead::Failed;
  // Images are keyed by the name as spelled, so "./a" and "a" are separate entries here.
  const auto it = Images.find(name);
  if (it == Images.end()) return FileRead::Missing;
  *data = it->second;
  return FileRead::Ok;
}

bool MemoryHardwareFiles::WriteImage(const std::string& name, const std::vector<uint8_t>& data,
                                     std::string* error) {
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
