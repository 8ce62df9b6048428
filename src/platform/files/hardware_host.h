// The hardware description's files on the host: VIRADAV.HW (found in any letter case,
// created as viradav.hw like the program's other files) and the socket images, in one
// folder (the current directory for the program and viradav-hw).
// Every file is replaced as a whole through a temporary file and a rename, so a reader
// never sees half of one and a symbolic link in its place is replaced, not followed. A
// name must pass SafeFileName, and the folder it lands in must lie inside the
// description's folder after symbolic links are resolved.
#pragma once

#include <string>
#include <vector>

#include "platform/files/hardware_files.h"

namespace viradav {

class HostHardwareFolder final : public HardwareFiles {
 public:
  explicit HostHardwareFolder(std::string folder);

  FileRead ReadDescription(std::string* text, std::string* error) override;
  bool WriteDescription(const std::string& text, std::string* error) override;
  FileRead ReadImage(const std::string& name, std::vector<uint8_t>* data,
                     std::string* error) override;
  bool WriteImage(const std::string& name, const std::vector<uint8_t>& data,
                  std::string* error) override;
  std::string HostPath(const std::string& name) const override { return Folder_ + "/" + name; }
  bool WritablePath(const std::string& name, std::string* path, std::string* error) override;
  std::string DescriptionPath() const override { return HostPath(DescriptionName()); }

 private:
  std::string DescriptionName() const;
  bool Inside(const std::string& name, std::string* error) const;
  bool Replace(const std::string& name, const char* data, size_t size, std::string* error) const;
  FileRead Read(const std::string& path, std::string* data, std::string* error) const;

  std::string Folder_;
};

}  // namespace viradav
