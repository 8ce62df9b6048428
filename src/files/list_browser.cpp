#include "files/list_browser.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "core/messages.h"
#include "core/run_values.h"
#include "programmer/catalogue.h"
#include "tui/input.h"
#include "tui/messages.h"
#include "tui/text.h"
#include "tui/video.h"
#include "tui/windows.h"

namespace viradav {

namespace {

// One record per list kind: the narrowest window, how much of a key counts, the title
// part of the kind and the column header (code page 437: 0x84 ä, 0x94 ö, 0xE1 ß).
struct ListKind {
  uint8_t MinWidth;
  uint8_t KeyLength;
  std::string_view KindTitle;
  std::string_view Header;
};

constexpr std::array<ListKind, 2> ListKinds = {{
    {42, 12, " Datei ",
     "   Datei-Name   Gr\x94\xE1"
     "e     Datum     Zeit"},                           // file mode
    {26, 12, "-Typ ", "         Typ  L\x84nge  Bit "},  // device mode
}};

// The memory rule: every entry counts 111 bytes, and 16 KB stay free for the rest of
// the program.
constexpr int32_t MemoryReserve = 16384;
constexpr int32_t EntryBytes = 111;
constexpr size_t MinimumEntries = 10;

constexpr int FirstRow = 5;          // the header row; lines start on the row below
constexpr uint8_t TitleTopLeft = 2;  // title position: top frame row, from the left

// Key order: the first KeyLength characters by their code.
bool KeyBelow(const std::string& a, const std::string& b, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    const int ca = i < a.size() ? static_cast<uint8_t>(a[i]) : -1;
    const int cb = i < b.size() ? static_cast<uint8_t>(b[i]) : -1;
    if (ca != cb) return ca < cb;
    if (ca < 0) return false;
  }
  return false;
}

void WriteAbsolute(Video& video, int col, int row, const std::string& text, uint8_t fg,
                   uint8_t bg) {
  video.WriteRun(col, row, reinterpret_cast<const uint8_t*>(text.data()),
                 static_cast<int>(text.size()), fg, bg, CharsWithAttr);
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

std::string DeviceLineText(uint8_t deviceIndex) {
  const DeviceEntry* d = FindDevice(deviceIndex);
  if (d == nullptr) return {};
  return PadLeft(std::string(d->Name), 12) + "  " + std::string(d->SizeText) + " x " +
         DecimalText(d->DataBits, 2) + " ";
}

size_t ListBrowser::EntryLimit() {
  const int32_t free = Dos_.MemAvail();
  if (free <= MemoryReserve) return 0;
  return static_cast<size_t>((free - MemoryReserve) / EntryBytes);
}

bool ListBrowser::MemoryTooLow() {
  if (EntryLimit() >= MinimumEntries) return false;
  Messages_.ReportError(ErrorSwapFile, "");
  return true;
}

bool ListBrowser::ChooseFile(const std::string& mask, DosDirEntry& chosen) {
  Run_.AbortFlag = false;
  Entries_.clear();
  if (MemoryTooLow()) return false;
  std::string directory, shownMask;
  if (!CollectFiles(mask, directory, shownMask)) {
    Entries_.clear();
    return false;
  }
  const std::string title =
      directory.size() < 50 ? " " + directory + " " : std::string(ListKinds[0].KindTitle);
  const long index = RunList(Kind::File, title, 0);
  // Only empty files or directories matched: the empty window has come and gone, and
  // the error beep tells the user why nothing is offered.
  if (Entries_.empty()) Input_.Beep();
  const bool choice = index >= 0 && !Run_.AbortFlag;
  if (choice) chosen = Entries_[static_cast<size_t>(index)].File;
  Entries_.clear();
  return choice;
}

bool ListBrowser::CollectFiles(const std::string& mask, std::string& directory,
                               std::string& shownMask) {
  std::string m = Trim(mask);
  if (m.empty()) m = "*.*";
  shownMask = Dos_.FExpand(m);
  std::string name, ext;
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
  std::vector<Entry> found;
  while (code == DosCode::Ok) {
    // Directories, volume labels and empty files are no use to load or delete.
    if (search.Size > 0 && (search.Attr & (DosAttr::Directory | DosAttr::VolumeId)) == 0) {
      Entry e;
      e.File = static_cast<const DosDirEntry&>(search);
      e.File.Name = PaddedFileName(search.Name);
      e.SortKey = e.File.Name;
      found.push_back(std::move(e));
    }
    code = Dos_.FindNext(search);
  }
  // Sorted by key; of equal keys the one found later comes first, as an insertion
  // before the first key that is not below the new one gives.
  std::reverse(found.begin(), found.end());
  const size_t keyLength = ListKinds[0].KeyLength;
  std::stable_sort(found.begin(), found.end(), [keyLength](const Entry& a, const Entry& b) {
    return KeyBelow(a.SortKey, b.SortKey, keyLength);
  });
  // More than memory allows: keep the first ones in sort order, so the list stays an
  // unbroken alphabetical run and a narrower mask reaches the rest.
  const size_t limit = EntryLimit();
  if (found.size() > limit) found.resize(limit);
  Entries_ = std::move(found);
  return true;
}

bool ListBrowser::ChooseDevice(uint8_t memoryKind, uint8_t currentDevice, uint8_t& chosenDevice) {
  Run_.AbortFlag = false;
  Entries_.clear();
  if (MemoryTooLow()) return false;
  size_t initial = 0;
  for (uint8_t row = 1; row <= DeviceCount; ++row) {
    const DeviceEntry* d = FindDevice(row);
    if (d == nullptr || static_cast<uint8_t>(d->Kind) != memoryKind) continue;
    if (row == currentDevice) initial = Entries_.size();
    Entry e;
    e.SortKey = std::string(d->Name);
    e.Device = row;
    Entries_.push_back(std::move(e));
  }
  const std::string kindName = Trim(std::string(MemoryKindName(memoryKind)));
  if (Entries_.empty()) {
    Messages_.ReportError(ErrorFreeText, " " + kindName + " " + "nicht vorhanden");
    return false;
  }
  const long index = RunList(Kind::Device, kindName + std::string(ListKinds[1].KindTitle), initial);
  const bool choice = index >= 0 && !Run_.AbortFlag;
  if (choice) chosenDevice = Entries_[static_cast<size_t>(index)].Device;
  Entries_.clear();
  return choice;
}

std::string ListBrowser::LineText(Kind kind, size_t index) const {
  if (index >= Entries_.size()) return Blanks(70);
  const Entry& e = Entries_[index];
  return kind == Kind::File ? FileLineText(e.File) : DeviceLineText(e.Device);
}

long ListBrowser::RunList(Kind kind, const std::string& title, size_t initial) {
  const ListKind& k = ListKinds[static_cast<size_t>(kind)];
  const MenuStyle& style = Input_.AppMenuStyle;
  // Counts and indexes are 1-based as the user sees the lines: s selected, f and l the
  // first and last visible, r the visible rows.
  const long n = static_cast<long>(Entries_.size());
  const int w = std::max<int>(static_cast<int>(title.size()), k.MinWidth);
  const int x = (79 - w) / 2;
  const long r = n == 0 ? 3 : std::min<long>(n, MaxRows);
  const int right = x + w - 1;
  const int bottom = FirstRow + static_cast<int>(r);

  Window* outer = Windows_.CreateWindow(x, FirstRow, right, bottom, 0, 0, style.TextFg,
                                        style.TextBg, 0, style.FrameFg, style.FrameBg);
  Window* inner = Windows_.CreateWindow(x, FirstRow + 1, right, bottom, 0, 0, style.TextFg,
                                        style.TextBg, NoFrame, style.TextFg, style.TextBg);
  if (outer != nullptr) {
    Windows_.SetWindowTitle(outer, title, style.FrameFg, style.FrameBg, TitleTopLeft);
  }
  const bool shown = outer != nullptr && inner != nullptr && Windows_.ShowWindow(outer) &&
                     Windows_.ShowWindow(inner);
  long result = -1;
  if (shown) {
    WriteAbsolute(Video_, x, FirstRow, std::string(k.Header), style.HotFg, style.HotBg);
  }
  if (shown && n > 0) {
    long s = static_cast<long>(initial) + 1;
    if (s > n) s = 1;
    long f = 1;
    long l = r;
    // An initial line below the first page: show the page that ends with it.
    if (s > l) {
      l = s;
      f = s - r + 1;
    }
    auto drawRow = [&](long row) {
      const std::string text = LineText(kind, static_cast<size_t>(f + row - 2));
      Windows_.WindowWrite(1, static_cast<uint8_t>(row), text, style.TextFg, style.TextBg,
                           CharsWithAttr);
    };
    auto drawAll = [&] {
      for (long row = 1; row <= r; ++row) drawRow(row);
    };
    Video_.SetCursorType(6);
    drawAll();
    for (;;) {
      if (n > r) {
        std::string marks = " ";
        marks += f == 1 ? ' ' : '\x18';
        marks += l >= n ? ' ' : '\x19';
        marks += ' ';
        WriteAbsolute(Video_, x + w - 5, bottom + 1, marks, style.HotFg, style.HotBg);
      }
      for (long row = 1; row <= l - f + 1; ++row) {
        const bool selected = f + row - 1 == s;
        Windows_.WindowFillAttr(1, static_cast<uint8_t>(row), k.MinWidth,
                                selected ? style.HighlightFg : style.TextFg,
                                selected ? style.HighlightBg : style.TextBg);
      }
      const uint8_t key = Input_.GetKey();
      if (key == InputKey::Enter) {
        result = s - 1;
        break;
      }
      if (key == InputKey::Esc) break;
      switch (key) {
        case InputKey::Up:
          if (s >= 2) {
            --s;
            if (s < f && f > 1) {
              --f;
              --l;
              Windows_.WindowScroll(1, style.TextFg, style.TextBg, false);
              drawRow(1);
            }
          }
          break;
        case InputKey::Down:
          if (s < n) {
            ++s;
            if (s > l && l < n) {
              ++f;
              ++l;
              Windows_.WindowScroll(1, style.TextFg, style.TextBg, true);
              drawRow(r);
            }
          }
          break;
        case InputKey::Home:
          if (s >= 2) {
            s = 1;
            f = 1;
            l = r;
            drawAll();
          }
          break;
        case InputKey::PgUp:
          if (s >= 2) {
            if (f > r) {
              f -= r;
              s -= r;
              l -= r;
            } else {
              f = 1;
              s = 1;
              l = r;
            }
            drawAll();
          }
          break;
        case InputKey::End:
          if (s < n) {
            s = n;
            if (n > r) {
              f = n - r + 1;
              l = n;
              drawAll();
            }
          }
          break;
        case InputKey::PgDn:
          if (s < n) {
            if (n < l + r) {
              f = n - r + 1;
              s = n;
              l = n;
            } else {
              f += r;
              s += r;
              l += r;
            }
            drawAll();
          }
          break;
        default:
          break;  // any other key: ignored, without a beep
      }
    }
    Video_.SetCursorType(7);
  }
  Windows_.DisposeWindow(inner);
  Windows_.DisposeWindow(outer);
  return result;
}

}  // namespace viradav
