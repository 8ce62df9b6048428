// The file list of the file-name dialog: the disk files matching a mask, sorted by
// their padded 8.3 name, shown in the list view for the user to pick one.
//
// Owns the lines only while a call runs; nothing is kept between calls. Reports its own
// failures through Messages (errors 3, 4 and 16), each of which sets AbortFlag.
#pragma once

#include <string>

#include "platform/interfaces/dos.h"

namespace viradav {

class Input;
class ListView;
class Messages;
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

class FileList {
 public:
  FileList(ListView& view, Input& input, Messages& messages, Dos& dos, RunValues& run)
      : View_(view), Input_(input), Messages_(messages), Dos_(dos), Run_(run) {}

  // Lists the files matching `mask` (trimmed; empty means "*.*"; expanded to a full
  // path) whose size is above 0, sorted by padded name (equal keys: the one found later
  // first). True on Enter, with `chosen` the file's search record whose Name is the
  // 12-character padded name. False on Esc (AbortFlag clear); when only empty files or
  // directories matched (the empty window opens and closes with the error beep;
  // AbortFlag clear, so the file-name dialog asks for the name again); or after an
  // error box (AbortFlag set): 3 too little memory, 16 with the directory when the path
  // is bad, 4 with the mask when nothing matches. `chosen` changes only on Enter.
  //
  // There is no limit of 127 lines: every match is listed, in sort order, up to as many
  // entries as the free-memory rule allows (ListView::EntryLimit); beyond that the
  // first ones in sort order are kept.
  bool ChooseFile(const std::string& mask, DosDirEntry& chosen);

 private:
  ListView& View_;
  Input& Input_;
  Messages& Messages_;
  Dos& Dos_;
  RunValues& Run_;
};

}  // namespace viradav
