// File names and the small file commands. FileNameDialog is the one place where a file
// is chosen for loading, saving, deleting and renaming: it expands the name to a full
// path, opens the list browser for names with "*", checks that the file exists or asks
// before overwriting it, refuses ".EXE" files and settles the file format. Path,
// Delete, Rename and Default File are built on it and on the same one-line file window
// (MainScreen::FileDialogWindow with its key line MainScreen::SecondKeyLine). Also the
// three file lines of the status area (rows 19 to 21 from column 3).
//
// Owns the shared input line and SearchRec, the search record of the last existence
// check or browser choice (the loader takes a binary file's size from it). Keeps no
// other state between calls. The name being chosen goes to SpareBuffer (FileName,
// Format); callers copy it on when they go on. Every failure is reported here through
// Messages and leaves AbortFlag set; callers test AbortFlag and stop.
// File names are full DOS paths of at most 79 characters (code page 437).
#pragma once

#include <cstdint>
#include <string>

#include "platform/interfaces/dos.h"

namespace viradav {

class BufferStore;
class Input;
class FileList;
class MainScreen;
class Menus;
class Messages;
class Video;
class Windows;
struct BufferDescriptor;
struct RunValues;
struct Settings;

// Modes of FileNameDialog.
namespace FileDialogMode {
constexpr uint8_t Load = 0;      // must exist; format 0 for .COM/.BIN, else chosen
constexpr uint8_t Save = 1;      // question 9 when it exists; format 0 for .COM/.BIN, else 1
constexpr uint8_t Existing = 3;  // must exist (delete, rename); format unchanged
}  // namespace FileDialogMode

constexpr size_t FileNameCapacity = 79;
constexpr int FileFieldWidth = 60;

// Upper case (umlauts too), blanks trimmed from both ends of the name part, the
// extension replaced by `ext` when that is not empty (".HEX", with its dot), cut to 79.
void NormalizeFileName(std::string& name, const std::string& ext = "");

class FileNames {
 public:
  FileNames(Video& video, Windows& windows, Menus& menus, Input& input, Messages& messages,
            MainScreen& face, Dos& dos, BufferStore& store, Settings& record, FileList& browser,
            RunValues& run)
      : Video_(video),
        Windows_(windows),
        Menus_(menus),
        Input_(input),
        Messages_(messages),
        Face_(face),
        Dos_(dos),
        Store_(store),
        Record_(record),
        Browser_(browser),
        Run_(run) {}

  // Asks for a file name in the file window titled " <title> ". Mode FileDialogMode::
  // Load, Save or Existing. Starts from SpareBuffer.FileName; on success leaves the
  // normalised full name in SpareBuffer.FileName and its format in SpareBuffer.Format
  // (0 raw binary by extension .COM/.BIN, 1..7 otherwise: chosen in " HEX-Files " when
  // loading, 1 when saving, unchanged in mode Existing), with AbortFlag clear and the
  // status lines showing the name. AbortFlag set when the user gave up (Esc) or an
  // error box was shown (16 bad path or a full name above 79 characters, 4 no file,
  // 6 an .EXE name, 17 the swap file VIRADAV.$$$ itself); SpareBuffer.FileName
  // may then hold the name as far as it was entered. A mode other than 0, 1, 3 acts as
  // Existing without the existence check.
  void FileNameDialog(const std::string& title, uint8_t mode);
  // Edits InputLine in the file window (which must be shown and current) with the file
  // key line until it is not empty. InputLine comes back trimmed; after Esc (AbortFlag)
  // it is the text it started as. A text longer than the 60-character field that the
  // user takes unchanged comes back whole.
  void FileNameInput();
  // Shows the file window titled `title`, runs FileNameInput, hides the window.
  void EditInFileWindow(const std::string& title);
  // The " HEX-Files " chooser with entry `current` (FileFormat 1..7) highlighted. The
  // chosen FileFormat 1..7, or 0 on Esc or when `current` is not 1..7.
  uint8_t HexFormatChooser(uint8_t current);

  // Redraws the Path, File and Buffer lines of the main screen from a descriptor.
  void ShowFileStatus(const BufferDescriptor& d);
  // Redraws the Path line: "Path··· " and the trimmed directory, or blanks.
  void ShowPath(const std::string& directory);

  // File / Path: changes the directory part of DefaultFileName (and of the buffer's
  // name when the buffer holds data). The directory is neither tested nor entered.
  void PathCommand();
  // File / Delete: deletes a chosen existing file, without a question.
  void DeleteCommand();
  // File / Rename: renames a chosen existing file to the edited name, taken as typed.
  void RenameCommand();
  // Options / Default File: sets DefaultFileName, the buffer's file name and the
  // default-file field of the settings record (written by Save Options).
  void DefaultFileCommand();

  // The text the file window edits.
  std::string InputLine;
  // Search record of the last existence check or browser choice.
  DosDirEntry SearchRec;

 private:
  // Searches `name` with all attributes into SearchRec; the DOS code.
  uint16_t Search(const std::string& name);
  // Error 16 for a full name longer than 79 characters; true when refused.
  bool RefuseTooLong(const std::string& name);
  // The existence check of modes Load and Existing; false after an error box.
  bool CheckExists(const std::string& name);
  // Shows `name` in the file field, display only.
  void ShowName(const std::string& name);
  // Errors of delete and rename by DOS code: 4, 17, 18 (rename), else error 0.
  void ReportFileError(uint16_t code, const std::string& name, const char* operation);
  // Writes text at an absolute screen position in the screen colours.
  void WriteScreen(int col, int row, const std::string& text);

  Video& Video_;
  Windows& Windows_;
  Menus& Menus_;
  Input& Input_;
  Messages& Messages_;
  MainScreen& Face_;
  Dos& Dos_;
  BufferStore& Store_;
  Settings& Record_;  // the settings record Default File leaves its name in
  FileList& Browser_;
  RunValues& Run_;
};

}  // namespace viradav
