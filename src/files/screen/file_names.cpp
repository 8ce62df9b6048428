#include "files/screen/file_names.h"

#include <array>

#include "buffer/buffer_store.h"
#include "core/messages.h"
#include "core/run_values.h"
#include "core/settings.h"
#include "core/text.h"
#include "files/screen/file_list.h"
#include "tui/input.h"
#include "tui/main_screen.h"
#include "tui/menus.h"
#include "tui/messages.h"
#include "tui/video.h"
#include "tui/windows.h"

namespace viradav {

namespace {

// The file key line: the words stand where the key names leave blanks (code page 437:
// 0xC4 ─, 0xD9 ┘).
constexpr const char* FileKeyText =
    "                     -Exit               Dateiname (dev:\\path\\name.ext)";
constexpr const char* FileKeyNames = "    <\xC4 \xC4>  <\xC4\xD9  <ESC>     ";

// Entries of the " HEX-Files " chooser, FileFormat 1..7, 20 characters each.
const std::array<std::string, 7> HexFormatTexts = {
    " nicht konvertieren ", " Intellec 8/MDS     ", " Intel MCS86        ", " Motorola S1        ",
    " Motorola Exormax   ", " Motorola S3        ", " Tektronix          ",
};
constexpr uint8_t HexFormatCount = 7;
constexpr int HexFormatWidth = 20;

// The status area, absolute screen positions; 0xFA is the middle dot.
constexpr uint8_t TitleTopLeft = 2;  // title position: top frame row, from the left
constexpr int StatusCol = 3;
constexpr int PathRow = 19;
constexpr int FileRow = 20;
constexpr int BufferRow = 21;
constexpr int StatusWidth = 74;  // columns 3..76: never onto the frame or the next row

bool Contains(const std::string& text, const char* part) {
  return text.find(part) != std::string::npos;
}

void CutToCapacity(std::string& name) {
  if (name.size() > FileNameCapacity) name.resize(FileNameCapacity);
}

}  // namespace

void NormalizeFileName(std::string& name, const std::string& ext) {
  std::string dir, base, extension;
  Dos::FSplit(UpcaseText(name), dir, base, extension);
  if (!ext.empty()) extension = ext;
  name = dir + Trim(base) + extension;
  CutToCapacity(name);
}

void FileNames::WriteScreen(int col, int row, const std::string& text) {
  const std::string cut = text.substr(0, StatusWidth);
  const ColourScheme& c = Input_.Colours;
  Video_.WriteRun(col, row, reinterpret_cast<const uint8_t*>(cut.data()),
                  static_cast<int>(cut.size()), c.ScreenFg, c.ScreenBg, CharsWithAttr);
}

void FileNames::ShowPath(const std::string& directory) {
  WriteScreen(StatusCol, PathRow, Blanks(StatusWidth));
  const std::string dir = Trim(directory);
  if (!dir.empty()) WriteScreen(StatusCol, PathRow, "Path\xFA\xFA\xFA " + dir);
}

void FileNames::ShowFileStatus(const BufferDescriptor& d) {
  std::string dir, name, ext;
  Dos::FSplit(d.FileName, dir, name, ext);
  ShowPath(dir);
  WriteScreen(StatusCol, FileRow, "File\xFA\xFA\xFA " + Trim(name) + ext + Blanks(12));
  if (d.Start != d.End) {
    WriteScreen(StatusCol, BufferRow,
                "Buffer\xFA $" + HexAddress(d.Start) + " .. $" + HexAddress(d.End));
  } else {
    WriteScreen(StatusCol, BufferRow, Blanks(28));
  }
}

void FileNames::FileNameInput() {
  Messages_.ShowKeyLine(Face_.SecondKeyLine, FileKeyText, FileKeyNames);
  Run_.AbortFlag = false;
  do {
    // The field holds 60 characters, a name up to 79: a longer name taken back
    // unchanged must stay whole, or Enter would choose a cut-off name.
    const std::string whole = InputLine;
    Input_.EditTextField(1, 2, 1, "", InputLine, FileFieldWidth, FieldKind::FileName);
    if (!Run_.AbortFlag && !Input_.FieldChanged && Trim(whole).size() > FileFieldWidth) {
      InputLine = whole;
    }
    InputLine = Trim(InputLine);
    if (InputLine.empty()) Input_.Beep();
  } while (InputLine.empty() && !Run_.AbortFlag);
  Messages_.RestoreKeyLine(Face_.SecondKeyLine);
}

void FileNames::EditInFileWindow(const std::string& title) {
  Window* window = Face_.FileDialogWindow;
  const ColourScheme& c = Input_.Colours;
  Windows_.SetWindowTitle(window, title, c.WindowFg, c.WindowBg, TitleTopLeft);
  if (!Windows_.ShowWindow(window)) {
    // Without its window nothing was asked: the command must not go on as if answered.
    Run_.AbortFlag = true;
    return;
  }
  FileNameInput();
  Windows_.SelectWindow(window);
  Windows_.HideWindow();
}

void FileNames::ShowName(const std::string& name) {
  Windows_.SelectWindow(Face_.FileDialogWindow);
  std::string shown = name;
  Input_.EditTextField(0, 2, 1, "", shown, FileFieldWidth, FieldKind::FileName);
}

uint16_t FileNames::Search(const std::string& name) {
  viradav::SearchRec found;
  const uint16_t code = Dos_.FindFirst(name, DosAttr::AnyFile, found);
  if (code == DosCode::Ok) SearchRec = static_cast<const DosDirEntry&>(found);
  return code;
}

bool FileNames::RefuseTooLong(const std::string& name) {
  // A full name must fit its 79 characters; cut short it would name another file,
  // and saving would write that one.
  if (name.size() <= FileNameCapacity) return false;
  std::string dir, base, ext;
  Dos::FSplit(name, dir, base, ext);
  Messages_.ReportError(ErrorBadPath, dir);
  return true;
}

bool FileNames::CheckExists(const std::string& name) {
  const uint16_t code = Search(name);
  if (code == DosCode::FileNotFound || code == DosCode::PathNotFound ||
      code == DosCode::InvalidDrive) {
    std::string dir, base, ext;
    Dos::FSplit(name, dir, base, ext);
    Messages_.ReportError(ErrorBadPath, dir);
    return false;
  }
  if (code == DosCode::NoMoreFiles) {
    Messages_.ReportError(ErrorNoFile, name);
    return false;
  }
  return true;  // any other answer lets the name pass; opening it will tell
}

void FileNames::FileNameDialog(const std::string& title, uint8_t mode) {
  Window* window = Face_.FileDialogWindow;
  const ColourScheme& c = Input_.Colours;
  Windows_.SetWindowTitle(window, " " + title + " ", c.WindowFg, c.WindowBg, TitleTopLeft);
  if (!Windows_.ShowWindow(window)) {
    // Nothing was chosen: the caller must not go on with the name it had.
    Run_.AbortFlag = true;
    return;
  }
  Messages_.ShowKeyLine(Face_.KeyLine, "", "");
  BufferDescriptor& spare = Store_.SpareBuffer;

  for (;;) {
    InputLine = spare.FileName;
    FileNameInput();
    if (Run_.AbortFlag) break;

    std::string name = Dos_.FExpand(InputLine);
    if (RefuseTooLong(name)) break;
    NormalizeFileName(name);
    spare.FileName = name;
    ShowName(name);

    if (Contains(name, "*")) {
      DosDirEntry chosen;
      if (!Browser_.ChooseFile(name, chosen)) {
        if (Run_.AbortFlag) break;  // the browser showed an error
        continue;                   // Esc in the browser: enter the name again
      }
      SearchRec = chosen;
      std::string dir, base, ext;
      Dos::FSplit(name, dir, base, ext);
      name = dir + UnpaddedFileName(chosen.Name);
      if (RefuseTooLong(name)) break;
    }

    if (mode == FileDialogMode::Load || mode == FileDialogMode::Existing) {
      NormalizeFileName(name);
      if (!CheckExists(name)) break;
    }

    NormalizeFileName(name);
    ShowName(name);
    spare.FileName = name;

    if (Contains(name, ".EXE")) {
      Messages_.ReportError(ErrorExeFile, name);
      break;
    }
    // The swap file holds the buffer itself: writing, deleting or renaming it under the
    // store would lose the data, and reading it back is never meant. DOS with file
    // sharing refuses an open file the same way.
    if (!Store_.SwapFileName().empty() && name == Store_.SwapFileName()) {
      Messages_.ReportError(ErrorNoAccess, name);
      break;
    }
    ShowFileStatus(spare);

    if (mode != FileDialogMode::Load && mode != FileDialogMode::Save) break;

    if (mode == FileDialogMode::Save) {
      spare.Format = 0;
      if (Search(name) == DosCode::Ok &&
          !Messages_.AskYesNo(QuestionOverwriteFile, SearchRec.Name)) {
        if (Run_.AbortFlag) break;  // Esc gives up
        continue;                   // N: another name
      }
    }
    if (Contains(name, ".COM") || Contains(name, ".BIN")) {
      spare.Format = 0;
      break;
    }
    if (spare.Format == 0 || spare.Format > HexFormatCount) spare.Format = 1;
    if (mode == FileDialogMode::Save) {
      spare.Format = 1;  // saving writes raw binary under any other name
    } else {
      spare.Format = HexFormatChooser(spare.Format);
      if (spare.Format == 0) Run_.AbortFlag = true;
    }
    break;
  }

  Messages_.RestoreKeyLine(Face_.KeyLine);
  Windows_.SelectWindow(window);
  Windows_.HideWindow();
}

uint8_t FileNames::HexFormatChooser(uint8_t current) {
  if (current < 1 || current > HexFormatCount) return 0;
  const int y = (Video_.ScreenRows - 7) / 2 - 2;
  const int right = 71;
  Menu* menu =
      Menus_.BuildMenu(static_cast<uint8_t>(right - HexFormatWidth), static_cast<uint8_t>(y),
                       static_cast<uint8_t>(right), static_cast<uint8_t>(y + HexFormatCount - 1),
                       BarTexts[6], Input_.AppMenuStyle, HexFormatTexts, HexFormatCount);
  if (menu == nullptr) return 0;
  uint8_t result = 0;
  if (Menus_.DrawMenu(menu)) {
    KeyNumber key = 0;
    MenuItem* start = Menus_.FindMenuItem(menu, 1, current);
    MenuItem* chosen = Menus_.MenuSelect(menu, start, MenuSelectFlags::HideWhenDone, key);
    if (chosen != nullptr) result = chosen->Row;
  }
  Menus_.DisposeMenu(menu);
  return result;
}

void FileNames::ReportFileError(uint16_t code, const std::string& name, const char* operation) {
  const bool rename = std::string(operation) == "RENAME";
  if (code == DosCode::FileNotFound) {
    Messages_.ReportError(ErrorNoFile, name);
  } else if (code == DosCode::AccessDenied) {
    Messages_.ReportError(ErrorNoAccess, name);
  } else if (rename && code == DosCode::NotSameDevice) {
    Messages_.ReportError(ErrorRenameDrives, name);
  } else {
    Messages_.ReportError(ErrorFreeText,
                          "DOS-Error " + std::to_string(code) + " bei " + operation + ": " + name);
  }
}

void FileNames::PathCommand() {
  std::string dir, name, ext;
  Dos::FSplit(Run_.DefaultFileName, dir, name, ext);
  if (dir.empty()) Dos::FSplit(Dos_.FExpand(Run_.DefaultFileName), dir, name, ext);
  InputLine = dir;
  EditInFileWindow(" Path ");
  if (Run_.AbortFlag) return;
  std::string line = Trim(UpcaseText(InputLine));
  if (line.empty() || line.back() != '\\') line += '\\';
  Store_.ClearSpareRange();
  std::string fileName = line + name + ext;
  CutToCapacity(fileName);
  Store_.SpareBuffer.FileName = fileName;
  ShowPath(line);
  Run_.DefaultFileName = fileName;
  if (Run_.BufferLoaded || Run_.BufferModified) Store_.CurrentBuffer.FileName = fileName;
}

void FileNames::DeleteCommand() {
  Store_.ClearSpareRange();
  FileNameDialog("File l\x94schen", FileDialogMode::Existing);  // löschen
  if (Run_.AbortFlag) return;
  const std::string name = Store_.SpareBuffer.FileName;
  const uint16_t code = Dos_.Erase(name);
  Dos_.IOResult();  // taken here; nothing later may read it as its own
  if (code != DosCode::Ok) ReportFileError(code, name, "ERASE");
}

void FileNames::RenameCommand() {
  Store_.ClearSpareRange();
  FileNameDialog("File umbenennen", FileDialogMode::Existing);
  if (Run_.AbortFlag) return;
  const std::string oldName = Store_.SpareBuffer.FileName;
  InputLine = oldName;
  EditInFileWindow(" Neuer Name ");
  if (Run_.AbortFlag) return;
  const uint16_t code = Dos_.Rename(oldName, InputLine);
  Dos_.IOResult();
  if (code != DosCode::Ok) ReportFileError(code, oldName, "RENAME");
}

void FileNames::DefaultFileCommand() {
  InputLine = Run_.DefaultFileName;
  EditInFileWindow(" Default FileName ");
  if (Run_.AbortFlag) return;
  std::string& name = Store_.SpareBuffer.FileName;
  name = InputLine;
  NormalizeFileName(name);
  Run_.DefaultFileName = name;
  Store_.CurrentBuffer.FileName = name;
  Record_.DefaultFileName = name;
}

}  // namespace viradav
