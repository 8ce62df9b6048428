// The persisted options as a record: the 87 bytes of the settings file VIRADAV.CFG
// (I/O base, default target, default file name, Data Modify lock), field by field,
// with their encoding and decoding, and the file's search and reading over Dos. Shows
// nothing: the full-screen program's start-up and Save Options report their failures
// themselves (app/settings.h), the command line its own way.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace viradav {

class Dos;

constexpr uint16_t SettingsRecordSize = 87;
constexpr size_t SettingsNameCapacity = 79;  // PString capacity of DefaultFileName
constexpr const char* SettingsBaseName = "VIRADAV.CFG";

// The record, field by field. Byte layout (little-endian, no header):
//   0  IoBase (2)        2 DeviceIndex     3 VppIndex     4 MemoryKind    5 ModeIndex
//   6  DefaultFileName: length byte, then 79 character bytes (those after the text
//      carry no meaning; written as 0)
//   86 ModifyAllowed: 1 changes allowed, 0 locked
// A record nobody has filled is every byte 0: what Save Options writes for the fields
// no command has set yet.
struct Settings {
  uint16_t IoBase = 0;
  uint8_t DeviceIndex = 0;
  uint8_t VppIndex = 0;
  uint8_t MemoryKind = 0;
  uint8_t ModeIndex = 0;
  std::string DefaultFileName;  // code page 437, at most 79 characters
  uint8_t ModifyAllowed = 0;

  bool operator==(const Settings&) const = default;
};

using SettingsRecord = std::array<uint8_t, SettingsRecordSize>;

// The record's bytes. A DefaultFileName longer than 79 characters is cut to 79.
SettingsRecord EncodeSettings(const Settings& settings);
// The record read from bytes. A length byte above 79 (a hand-edited file) would reach
// past the field: it is clamped to 79 and the result is false; otherwise true.
bool DecodeSettings(const SettingsRecord& bytes, Settings& settings);

// The settings file as LoadSettings looks for it: the bare name in the current
// directory, then in each entry of PATH. The name it was found under, "" for none.
std::string FindSettingsFile(Dos& dos);
// Reads the record of the file `name` into settings: the DOS code, DiskRead (100) for a
// file shorter than a record; settings untouched on any failure.
uint16_t ReadSettingsRecord(Dos& dos, const std::string& name, Settings& settings);

}  // namespace viradav
