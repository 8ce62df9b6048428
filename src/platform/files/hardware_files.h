// The files of the hardware description as its users see them: the description's text
// and the socket images, all named relative to the folder the description lives in. A
// host backend (hardware_host.h) keeps them in a folder; MemoryHardwareFiles keeps them
// in memory for tests. Names are checked by SafeFileName before any file is touched, so
// a description can never make the program write outside its folder.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace viradav {

enum class FileRead : uint8_t { Ok, Missing, Failed };

class HardwareFiles {
 public:
  virtual ~HardwareFiles() = default;
  // Missing when there is no description (the defaults apply); Failed with `error`.
  virtual FileRead ReadDescription(std::string* text, std::string* error) = 0;
  // Replaces the description as a whole (never half-written). False with `error`.
  virtual bool WriteDescription(const std::string& text, std::string* error) = 0;
  virtual FileRead ReadImage(const std::string& name, std::vector<uint8_t>* data,
                             std::string* error) = 0;
  virtual bool WriteImage(const std::string& name, const std::vector<uint8_t>& data,
                          std::string* error) = 0;
  // Where `name` lives on the host, for messages.
  virtual std::string HostPath(const std::string& name) const = 0;
  // The host path for a file someone else writes in place (the trace and wave files):
  // checked like an image's name, and refused when a symbolic link stands there. False
  // with `error`.
  virtual bool WritablePath(const std::string& name, std::string* path, std::string* error) = 0;
  // The description's own path, for messages.
  virtual std::string DescriptionPath() const = 0;
};

// A file name of the description: relative, inside the folder (no absolute path, no
// ".." part), a file and not a folder, not empty, no "#" (it would start a comment), no
// backslash, no control characters, and none of the program's own files in the folder
// (VIRADAV.HW, VIRADAV.CFG, VIRADAV.$$$ and the save's VIRADAV.$$N ..., in any letter
// case, also behind "./"). False with the reason in `why`.
bool SafeFileName(std::string_view name, std::string* why);

// In memory, for tests. Counts writes; a write can be made to fail.
class MemoryHardwareFiles : public HardwareFiles {
 public:
  FileRead ReadDescription(std::string* text, std::string* error) override;
  bool WriteDescription(const std::string& text, std::string* error) override;
  FileRead ReadImage(const std::string& name, std::vector<uint8_t>* data,
                     std::string* error) override;
  bool WriteImage(const std::string& name, const std::vector<uint8_t>& data,
                  std::string* error) override;
  std::string HostPath(const std::string& name) const override { return "mem/" + name; }
  bool WritablePath(const std::string& name, std::string* path, std::string* error) override;
  std::string DescriptionPath() const override { return "mem/VIRADAV.HW"; }

  bool HasDescription = false;
  std::string Description;
  std::map<std::string, std::vector<uint8_t>> Images;
  unsigned DescriptionWrites = 0;
  unsigned ImageWrites = 0;
  bool FailWrites = false;
};

}  // namespace viradav
