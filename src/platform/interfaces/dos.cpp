#include "platform/interfaces/dos.h"

#include <algorithm>

namespace viradav {

uint32_t PackDosTime(int year, int month, int day, int hour, int minute, int second) {
  // A DOS directory entry cannot hold dates outside 1980..2107.
  if (year < 1980) return PackDosTime(1980, 1, 1, 0, 0, 0);
  if (year > 2107) year = 2107;
  uint32_t date = (uint32_t(year - 1980) << 9) | (uint32_t(month) << 5) | uint32_t(day);
  uint32_t time = (uint32_t(hour) << 11) | (uint32_t(minute) << 5) | uint32_t(second / 2);
  return (date << 16) | time;
}

uint16_t Dos::FindNext(SearchRec& s) {
  if (!s.Matches || s.Next >= s.Matches->size()) return SetDosError(DosCode::NoMoreFiles);
  static_cast<DosDirEntry&>(s) = (*s.Matches)[s.Next++];
  return SetDosError(DosCode::Ok);
}

std::string Dos::FExpand(const std::string& name) {
  std::string path = name;
  for (char& c : path) {
    if (c == '/') c = '\\';
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  }
  std::string drive = "C:";
  if (path.size() >= 2 && path[1] == ':') {
    drive = path.substr(0, 2);
    path.erase(0, 2);
  }
  std::string full;
  if (!path.empty() && path[0] == '\\') {
    full = path;
  } else {
    // The current directory of that drive; a drive that does not exist starts at
    // its root, as DOS's FExpand gives it without asking the drive.
    uint8_t number = uint8_t(drive[0] - 'A' + 1);
    std::string current = (drive[0] >= 'A' && drive[0] <= 'Z') ? GetDir(number) : "";
    if (current.size() >= 2) current.erase(0, 2);  // drop "C:"
    if (current.empty() || current.back() != '\\') current += '\\';
    full = current + path;
  }
  // Walk the components, resolving "." and ".."; ".." at the root stays there.
  std::vector<std::string> parts;
  size_t pos = 1;
  bool trailing = full.size() > 1 && full.back() == '\\';
  while (pos <= full.size()) {
    size_t next = full.find('\\', pos);
    if (next == std::string::npos) next = full.size();
    std::string part = full.substr(pos, next - pos);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    pos = next + 1;
  }
  std::string result = drive + "\\";
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) result += '\\';
    result += parts[i];
  }
  // "C:\DATA\" and "C:\DATA\.." keep naming a directory with its trailing "\".
  bool endsInDots = full.size() >= 2 && (full.ends_with("\\.") || full.ends_with("\\.."));
  if ((trailing || endsInDots) && !parts.empty()) result += '\\';
  return result;
}

void Dos::FSplit(const std::string& path, std::string& dir, std::string& name, std::string& ext) {
  size_t slash = path.find_last_of("\\:");
  size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  dir = path.substr(0, nameStart);
  // The extension starts at the last dot of the last component.
  size_t dot = path.rfind('.');
  if (dot == std::string::npos || dot < nameStart) dot = path.size();
  name = path.substr(nameStart, std::min<size_t>(dot - nameStart, 8));
  ext = path.substr(dot, 4);
}

}  // namespace viradav
