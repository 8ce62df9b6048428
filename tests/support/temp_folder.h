// A fresh folder under the system's temporary directory, removed with everything in
// it when the object goes. For tests and benchmarks that need real host files.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace viradav::testing {

class TempFolder {
 public:
  explicit TempFolder(const std::string& prefix = "viradav") {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) != nullptr) Path = pattern;
  }
  ~TempFolder() {
    std::error_code ignored;
    if (!Path.empty()) std::filesystem::remove_all(Path, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  std::filesystem::path Path;  // empty when the folder could not be made
};

}  // namespace viradav::testing
