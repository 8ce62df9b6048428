// The list browser: a scrollable list in a framed window in the middle of the screen,
// from which the user picks one line with the cursor keys and Enter. Two lists: the
// disk files matching a mask (file mode, for the file-name dialog), sorted by their
// padded 8.3 name, and the device types of one memory kind (device mode, for the
// target selection), in catalogue order.
//
// Owns its entries and its two windows only while a call runs; nothing is kept between
// calls. Reports its own failures through Messages (errors 3, 4, 16, and 0 for "no
// device of that kind"), each of which sets AbortFlag. Never touches the Target: device
// mode hands the chosen catalogue row back and the target selection applies it.
// Screen positions are columns and rows of the 80 x 25 screen, counted from 1.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/interfaces/dos.h"

namespace viradav {

class Input;
class Messages;
class Video;
class Windows;
struct RunValues;

// Padded 8.3 name in fixed columns: the name part over 8 blanks, then the extension
// with its dot over 4 blanks ("TEST.BIN" -> "TEST    .BIN"). 12 characters; a longer
// part is cut (DOS names never have one).
std::string PaddedFileName(const std::string& name);
// The plain "NAME.EXT" of a padded name (blanks dropped; no dot without an extension).
std::string UnpaddedFileName(const std::string& padded);
// One line of the file list: " " + padded name + "  " + size (6 wide, more when
// larger) + "  " + dd.mm.yy + "  " + hh:mm:ss + " ". 42 characters for sizes below 1 MB.
std::string FileLineText(const DosDirEntry& entry);
// One line of the device list: Name right-aligned in 12, "  ", SizeText, " x ",
// DataBits right-aligned in 2, " ". Empty for a row outside the catalogue.
std::string DeviceLineText(uint8_t deviceIndex);

class ListBrowser {
 public:
  ListBrowser(Video& video, Windows& windows, Input& input, Messages& messages, Dos& dos,
              RunValues& run)
      : Video_(video),
        Windows_(windows),
        Input_(input),
        Messages_(messages),
        Dos_(dos),
        Run_(run) {}

  // File mode. Lists the files matching `mask` (trimmed; empty means "*.*"; expanded to
  // a full path) whose size is above 0, sorted by padded name (equal keys: the one found
  // later first). True on Enter, with `chosen` the file's search record whose Name is
  // the 12-character padded name. False on Esc (AbortFlag clear); when only empty
  // files or directories matched (the empty window opens and closes with the error
  // beep; AbortFlag clear, so the file-name dialog asks for the name again); or after an
  // error box (AbortFlag set): 3 too little memory, 16 with the directory when the path
  // is bad, 4 with the mask when nothing matches. `chosen` changes only on Enter.
  //
  // There is no limit of 127 lines: every match is listed, in sort order, up to as many
  // entries as the free-memory rule allows ((MemAvail - 16384) div 111); beyond that
  // the first ones in sort order are kept.
  bool ChooseFile(const std::string& mask, DosDirEntry& chosen);

  // Device mode. Lists the catalogue rows whose Kind is `memoryKind`, in row order; the
  // line of `currentDevice` is selected first when it is in the list (else the first).
  // True on Enter with `chosenDevice` the catalogue row (1..18) of the chosen line.
  // False on Esc (AbortFlag clear, `chosenDevice` unchanged) or after an error box
  // (AbortFlag set): 3 too little memory, 0 " <kind> nicht vorhanden" when no row has
  // that kind.
  bool ChooseDevice(uint8_t memoryKind, uint8_t currentDevice, uint8_t& chosenDevice);

  // Entries the free-memory rule allows now; below 10 the browser refuses with error 3.
  size_t EntryLimit();

  static constexpr uint8_t MaxRows = 15;

 private:
  struct Entry {
    std::string SortKey;  // padded file name, or the device Name
    DosDirEntry File;     // file mode: the search record, Name padded
    uint8_t Device = 0;   // device mode: catalogue row
  };
  enum class Kind : uint8_t { File = 0, Device = 1 };

  // Opens the windows, runs the keys, closes the windows. The index of the chosen entry
  // (0-based), or -1 for Esc / nothing to choose.
  long RunList(Kind kind, const std::string& title, size_t initial);
  std::string LineText(Kind kind, size_t index) const;
  // Collects and sorts the file entries; false after an error box.
  bool CollectFiles(const std::string& mask, std::string& directory, std::string& shownMask);
  bool MemoryTooLow();

  Video& Video_;
  Windows& Windows_;
  Input& Input_;
  Messages& Messages_;
  Dos& Dos_;
  RunValues& Run_;
  std::vector<Entry> Entries_;
};

}  // namespace viradav
