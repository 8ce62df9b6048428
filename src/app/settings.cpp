#include "app/settings.h"

#include "core/messages.h"
#include "core/run_values.h"
#include "core/settings.h"
#include "platform/interfaces/dos.h"
#include "programmer/catalogue.h"
#include "programmer/detection.h"
#include "tui/messages.h"

namespace viradav {

std::string SettingsFile::SearchSettingsFile() { return FindSettingsFile(Dos_); }

void SettingsFile::LoadSettings() {
  bool loaded = false;
  const std::string found = SearchSettingsFile();
  if (!found.empty()) {
    // Kept whole even beyond 79 characters: a cut name would make Save Options write
    // some other file than the one read.
    SettingsFileName = found;
    const uint16_t code = ReadSettingsRecord(Dos_, SettingsFileName, Record);
    loaded = code == DosCode::Ok;
    Run_.LastIOError = code;
  }
  if (!loaded) {
    Messages_.ReportError(ErrorSettingsNotLoaded, "");
    return;
  }
  Run_.DefaultFileName = Record.DefaultFileName;
  // A target the catalogue does not know as such (a row of another memory kind, a mode
  // the row does not use, a voltage outside the table) would drive the part with the
  // wrong sequences: the run starts with none, as without a default target.
  const Target target{.MemoryKind = Record.MemoryKind,
                      .DeviceIndex = Record.DeviceIndex,
                      .VppIndex = Record.VppIndex,
                      .ModeIndex = Record.ModeIndex};
  if (TargetUsable(target)) {
    Run_.MemoryKind = target.MemoryKind;
    Run_.DeviceIndex = target.DeviceIndex;
    Run_.VppIndex = target.VppIndex;
    Run_.ModeIndex = target.ModeIndex;
  }
  // Nor is the card ever driven on the PC's own ports: the run starts on the built-in
  // base and says why, with the box IO - Adresse gives for that address.
  if (IoBaseRefused(Record.IoBase)) {
    Messages_.ReportError(ErrorSystemIo, "");
  } else {
    Run_.IoBase = Record.IoBase;
  }
  // Only 1 means allowed, as the command guard and Data Modify test it; any other
  // byte counts as locked.
  Run_.ModifyAllowed = Record.ModifyAllowed == 1;
}

void SettingsFile::SaveOptions() {
  Record.IoBase = Run_.IoBase;
  Record.ModifyAllowed = Run_.ModifyAllowed ? 1 : 0;
  const SettingsRecord bytes = EncodeSettings(Record);
  // A new file beside the old one, which it replaces in one step once it is complete
  // and on the disk: a failure on the way leaves the old settings as they were.
  DosFile f;
  std::string spare;
  const uint16_t code = Spares.Create(SettingsFileName, SettingsRecordSize, f, spare);
  if (code == DosCode::AccessDenied) {
    // No new file can be made there (a folder on the host PATH outside the drive, a
    // folder without the right to add files): the file is rewritten in place.
    SaveInPlace(bytes);
    return;
  }
  if (Messages_.IOCheckCode(ErrorOpen, SettingsFileName, code)) return;
  Dos_.BlockWrite(f, bytes.data(), 1);
  if (Messages_.IOCheck(ErrorWrite, SettingsFileName)) {
    Spares.Discard(f, spare);
    return;
  }
  Dos_.Commit(f);
  if (Messages_.IOCheck(ErrorClose, SettingsFileName)) {
    Spares.Discard(f, spare);
    return;
  }
  if (const uint16_t replaced = Spares.Replace(spare, SettingsFileName); replaced != 0) {
    Spares.Discard(f, spare);
    Messages_.IOCheckCode(ErrorOpen, SettingsFileName, replaced);
    return;
  }
  Dos_.Close(f);
  Messages_.IOCheck(ErrorClose, SettingsFileName);
}

void SettingsFile::SaveInPlace(const SettingsRecord& bytes) {
  DosFile f = Dos_.Rewrite(SettingsFileName, SettingsRecordSize);
  if (Messages_.IOCheck(ErrorOpen, SettingsFileName)) return;
  Dos_.BlockWrite(f, bytes.data(), 1);
  if (Messages_.IOCheck(ErrorWrite, SettingsFileName)) {
    // Do not leave the handle open behind the error; the write error is the one shown.
    Dos_.Close(f);
    Dos_.IOResult();
    return;
  }
  Dos_.Close(f);
  Messages_.IOCheck(ErrorClose, SettingsFileName);
}

void ToggleDataModify(RunValues& run, Messages& messages) {
  run.AbortFlag = false;
  if (run.ModifyAllowed) {
    if (messages.AskYesNo(QuestionLock, "") && !run.AbortFlag) run.ModifyAllowed = false;
  } else {
    if (messages.AskYesNo(QuestionUnlock, "")) run.ModifyAllowed = true;
  }
}

}  // namespace viradav
