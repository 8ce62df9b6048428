#include "core/settings.h"

#include <algorithm>

#include "platform/interfaces/dos.h"

namespace viradav {

namespace {

constexpr size_t OffIoBase = 0;
constexpr size_t OffDeviceIndex = 2;
constexpr size_t OffVppIndex = 3;
constexpr size_t OffMemoryKind = 4;
constexpr size_t OffModeIndex = 5;
constexpr size_t OffDefaultFileName = 6;  // length byte, then the characters
constexpr size_t OffModifyAllowed = 86;

// What FSearch accepts: a name that exists and is neither a directory nor a volume label.
bool IsPlainFile(Dos& dos, const std::string& name) {
  uint8_t attr = 0;
  if (dos.GetFAttr(name, attr) != DosCode::Ok) return false;
  return (attr & (DosAttr::Directory | DosAttr::VolumeId)) == 0;
}

}  // namespace

SettingsRecord EncodeSettings(const Settings& s) {
  SettingsRecord r{};
  r[OffIoBase] = static_cast<uint8_t>(s.IoBase & 0xFF);
  r[OffIoBase + 1] = static_cast<uint8_t>(s.IoBase >> 8);
  r[OffDeviceIndex] = s.DeviceIndex;
  r[OffVppIndex] = s.VppIndex;
  r[OffMemoryKind] = s.MemoryKind;
  r[OffModeIndex] = s.ModeIndex;
  const size_t length = std::min(s.DefaultFileName.size(), SettingsNameCapacity);
  r[OffDefaultFileName] = static_cast<uint8_t>(length);
  std::copy_n(s.DefaultFileName.begin(), length, r.begin() + OffDefaultFileName + 1);
  r[OffModifyAllowed] = s.ModifyAllowed;
  return r;
}

bool DecodeSettings(const SettingsRecord& r, Settings& s) {
  s.IoBase = static_cast<uint16_t>(r[OffIoBase] | (r[OffIoBase + 1] << 8));
  s.DeviceIndex = r[OffDeviceIndex];
  s.VppIndex = r[OffVppIndex];
  s.MemoryKind = r[OffMemoryKind];
  s.ModeIndex = r[OffModeIndex];
  const size_t stored = r[OffDefaultFileName];
  const size_t length = std::min(stored, SettingsNameCapacity);
  const auto text = r.begin() + OffDefaultFileName + 1;
  s.DefaultFileName.assign(text, text + length);
  s.ModifyAllowed = r[OffModifyAllowed];
  return stored == length;
}

std::string FindSettingsFile(Dos& dos) {
  std::string base = SettingsBaseName;
  if (IsPlainFile(dos, base)) return base;
  const std::string path = dos.GetEnv("PATH");
  size_t from = 0;
  while (from <= path.size()) {
    size_t to = path.find(';', from);
    if (to == std::string::npos) to = path.size();
    std::string dir = path.substr(from, to - from);
    from = to + 1;
    if (dir.empty()) continue;  // an empty entry would only repeat the current directory
    if (dir.back() != '\\' && dir.back() != ':') dir += '\\';
    std::string candidate = dir + base;
    if (IsPlainFile(dos, candidate)) return candidate;
  }
  return "";
}

uint16_t ReadSettingsRecord(Dos& dos, const std::string& name, Settings& settings) {
  DosFile f = dos.Reset(name, SettingsRecordSize, DosOpenMode::ReadOnly);
  uint16_t code = dos.IOResult();
  if (code != DosCode::Ok) return code;
  // Read into a record of our own: a short file must leave the settings untouched.
  SettingsRecord bytes{};
  const uint32_t records = dos.BlockRead(f, bytes.data(), 1);
  code = dos.IOResult();
  if (code == DosCode::Ok && records != 1) code = DosCode::DiskRead;  // short read
  dos.Close(f);
  dos.IOResult();  // a failing close of a file only read loses nothing
  if (code == DosCode::Ok) DecodeSettings(bytes, settings);  // an over-long name is clamped there
  return code;
}

}  // namespace viradav
