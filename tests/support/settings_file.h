// The settings file the tests' programs start from, so that start-up shows no box: the
// card at 300h, "*.COM" as the default file name, changes allowed, and the target given
// (none where the indexes are left at 0).
#pragma once

#include <cstdint>
#include <string>

#include "core/settings.h"
#include "platform/interfaces/dos.h"

namespace viradav::testing {

inline Settings StartSettings(uint8_t kind = 0, uint8_t device = 0, uint8_t vpp = 0,
                              uint8_t mode = 0) {
  Settings s;
  s.IoBase = 0x300;
  s.MemoryKind = kind;
  s.DeviceIndex = device;
  s.VppIndex = vpp;
  s.ModeIndex = mode;
  s.DefaultFileName = "*.COM";
  s.ModifyAllowed = 1;
  return s;
}

// The bytes of the file as the program saves it.
inline std::string SettingsFileBytes(const Settings& s) {
  const SettingsRecord bytes = EncodeSettings(s);
  return std::string(bytes.begin(), bytes.end());
}

// Writes the file as C:\VIRADAV.CFG through the drive; false when the drive refused.
inline bool WriteSettingsFile(Dos& drive, const Settings& s) {
  const SettingsRecord bytes = EncodeSettings(s);
  DosFile f = drive.Rewrite("C:\\VIRADAV.CFG", SettingsRecordSize);
  const bool written = f.IsOpen() && drive.BlockWrite(f, bytes.data(), 1) == 1;
  if (f.IsOpen()) drive.Close(f);
  return drive.IOResult() == 0 && written;
}

}  // namespace viradav::testing
