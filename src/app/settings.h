// The settings file VIRADAV.CFG as the full-screen program uses it (the record, its
// search and its reading: core/settings.h): the values taken over at start-up, the
// writing by Save Options, and the Data Modify command.
// Owns the record in memory and the name of the file it came from. Reports its own
// failures through Messages (errors 32, 7, 2, 8); never throws.
// The values read are taken over as they are, except a default target the catalogue
// does not know as such (the run starts with none) and an IO base on the PC's own
// ports (the run starts on 300h, after error 27).
#pragma once

#include <string>

#include "core/settings.h"
#include "files/spare_files.h"

namespace viradav {

class Messages;
struct RunValues;

class SettingsFile {
 public:
  SettingsFile(Dos& dos, Messages& messages, RunValues& run)
      : Spares(dos), Dos_(dos), Messages_(messages), Run_(run) {}

  // Start-up: looks for VIRADAV.CFG as the bare name in the current directory, then in
  // each entry of PATH; reads its first 87 bytes into Record and takes the values over
  // into the run (DefaultFileName, target, IoBase, ModifyAllowed; not an unusable
  // target, nor an IO base IoBaseRefused refuses, which error 27 tells). A file not found,
  // not opened or shorter than a record gives error 32; then the run's values and
  // Record stay as they were (SettingsFileName names the file tried, if any).
  void LoadSettings();

  // Save Options: Record takes IoBase and ModifyAllowed from the run, then is written
  // to a spare file that replaces SettingsFileName in one step (created if missing), so
  // a failure leaves the old file as it was. Where no new file can be made beside it,
  // the file is rewritten in place. Create, write and close failures are reported
  // through IOCheck with errors 7, 2 and 8; Record keeps its new values.
  void SaveOptions();

  // The new files of Save Options; the application wires their Watch to the host.
  SpareFiles Spares;

  // The record in memory: every byte 0 at first; Default Prom and Default File leave
  // their values here until the next Save Options.
  Settings Record;
  // "VIRADAV.CFG" until LoadSettings finds the file; then the name it was found under.
  std::string SettingsFileName = SettingsBaseName;

 private:
  // The first existing candidate as it was tried, or "".
  std::string SearchSettingsFile();
  // The old way of Save Options: Rewrite, write, close.
  void SaveInPlace(const SettingsRecord& bytes);

  Dos& Dos_;
  Messages& Messages_;
  RunValues& Run_;
};

// Options/Data Modify: asks question 20 when changes are allowed (yes locks them) and
// question 19 when they are locked (yes allows them). Esc changes nothing.
void ToggleDataModify(RunValues& run, Messages& messages);

}  // namespace viradav
