#include "files/screen/file_list.h"

#include <algorithm>
#include <vector>

#include "core/messages.h"
#include "core/run_values.h"
#include "core/text.h"
#include "tui/input.h"
#include "tui/list_view.h"
#include "tui/messages.h"

namespace viradav {

namespace {

// Code page 437: 0x94 ö, 0xE1 ß.
constexpr ListLayout FileLayout = {42,
                                   "   Datei-Name   Gr\x94\xE1"
                                   "e     Datum     Zeit"};
constexpr std::string_view FileKindTitle = " Datei ";
constexpr size_t KeyLength = 12;  // how much of the padded name the order looks at

// Key order: the first KeyLength characters by their code.
bool KeyBelow(const std::string& a, const std::string& b) {
  for (size_t i = 0; i < KeyLength; ++i) {
    const int ca = i < a.size() ? static_cast<uint8_t>(a[i]) : -1;
    const int cb = i < b.size() ? static_cast<uint8_t>(b[i]) : -1;
    if (ca != cb) return ca < cb;
    if (ca < 0) return false;
  }
  return false;
}

}  // namespace

std::string PaddedFileName(const std::string& name) {
  const size_t dot = name.find('.');
  const std::string base = name.substr(0, dot);
  const std::string ext = dot == std::string::npos ? "" : name.substr(dot);
  return FitText(base, 8) + FitText(ext, 4);
}

std::string UnpaddedFileName(const std::string& padded) {
  const std::string base = Trim(padded.substr(0, std::min<size_t>(padded.size(), 8)));
  const std::string ext = padded.size() > 8 ? Trim(padded.substr(8)) : "";
  return ext == "." ? base : base + ext;
}

std::string FileLineText(const DosDirEntry& entry) {
  const unsigned date = entry.Time >> 16;
  const unsigned time = entry.Time & 0xFFFF;
  // Sizes stay unsigned: a file above 2 GB must not show as negative.
  std::string size = PadLeft(std::to_string(entry.Size), 6);
  return " " + FitText(entry.Name, 12) + "  " + size + "  " +
         DateText(date & 0x1F, (date >> 5) & 0x0F, 1980 + (date >> 9)) + "  " +
         TimeText(time >> 11, (time >> 5) & 0x3F, (time & 0x1F) * 2) + " ";
}

bool FileList::ChooseFile(const std::string& mask, DosDirEntry& chosen) {
  Run_.AbortFlag = false;
  if (!View_.RoomForList()) return false;

  std::string m = Trim(mask);
  if (m.empty()) m = "*.*";
  const std::string shownMask = Dos_.FExpand(m);
  std::string directory, name, ext;
  Dos::FSplit(shownMask, directory, name, ext);

  SearchRec search;
  uint16_t code = Dos_.FindFirst(shownMask, DosAttr::AnyFile, search);
  if (code == DosCode::NoMoreFiles) {
    Messages_.ReportError(ErrorNoFile, shownMask);
    return false;
  }
  if (code != DosCode::Ok) {
    // 2 or 3 (the directory is not there), 15 (no such drive) and whatever else keeps
    // the directory from being read: the path is no good.
    Messages_.ReportError(ErrorBadPath, directory);
    return false;
  }
  std::vector<DosDirEntry> files;
  while (code == DosCode::Ok) {
    // Directories, volume labels and empty files are no use to load or delete.
    if (search.Size > 0 && (search.Attr & (DosAttr::Directory | DosAttr::VolumeId)) == 0) {
      DosDirEntry e = static_cast<const DosDirEntry&>(search);
      e.Name = PaddedFileName(search.Name);
      files.push_back(std::move(e));
    }
    code = Dos_.FindNext(search);
  }
  // Sorted by key; of equal keys the one found later comes first, as an insertion
  // before the first key that is not below the new one gives.
  std::reverse(files.begin(), files.end());
  std::stable_sort(files.begin(), files.end(), [](const DosDirEntry& a, const DosDirEntry& b) {
    return KeyBelow(a.Name, b.Name);
  });
  // More than memory allows: keep the first ones in sort order, so the list stays an
  // unbroken alphabetical run and a narrower mask reaches the rest.
  const size_t limit = View_.EntryLimit();
  if (files.size() > limit) files.resize(limit);

  std::vector<std::string> lines;
  lines.reserve(files.size());
  for (const DosDirEntry& e : files) lines.push_back(FileLineText(e));
  const std::string title =
      directory.size() < 50 ? " " + directory + " " : std::string(FileKindTitle);
  const long index = View_.Run(FileLayout, title, lines, 0);
  // Only empty files or directories matched: the empty window has come and gone, and
  // the error beep tells the user why nothing is offered.
  if (files.empty()) Input_.Beep();
  const bool choice = index >= 0 && !Run_.AbortFlag;
  if (choice) chosen = files[static_cast<size_t>(index)];
  return choice;
}

}  // namespace viradav
