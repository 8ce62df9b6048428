// File / Load and File / Save as the full-screen program runs them: the questions and
// dialogs that choose the file, the offset or the range, then the engine's Loader or
// Saver on those values.
//
// Load: a loaded buffer asks "File hinzuladen?" (question 2), then the file dialog
// ("Datei lesen") and the " File-Offset " dialog; adding proposes the address behind
// the data, replacing the default name at offset 0. Esc anywhere leaves the buffer as
// it was (a merge keeps the chosen name once the file dialog accepted it).
// Save: error 14 when there is nothing to save; the file dialog ("Datei schreiben",
// question 9 before an existing file) and the " File-Bereich " dialog, which proposes
// the buffer's range when it is loaded and 0 .. 0 when it is only changed.
//
// Own nothing between calls. The file dialog's answer comes in SpareBuffer, as the
// file commands share it; questions and ranges go through the Operator.
#pragma once

namespace viradav {

class BufferStore;
class FileNames;
class Loader;
class Operator;
class Saver;
struct RunValues;

class LoadCommand {
 public:
  LoadCommand(Loader& loader, BufferStore& store, FileNames& names, Operator& person,
              RunValues& run)
      : Loader_(loader), Store_(store), Names_(names), Person_(person), Run_(run) {}

  void LoadFile();

 private:
  Loader& Loader_;
  BufferStore& Store_;
  FileNames& Names_;
  Operator& Person_;
  RunValues& Run_;
};

class SaveCommand {
 public:
  SaveCommand(Saver& saver, BufferStore& store, FileNames& names, Operator& person, RunValues& run)
      : Saver_(saver), Store_(store), Names_(names), Person_(person), Run_(run) {}

  void SaveFile();

 private:
  Saver& Saver_;
  BufferStore& Store_;
  FileNames& Names_;
  Operator& Person_;
  RunValues& Run_;
};

}  // namespace viradav
