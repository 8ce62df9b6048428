// One File / Load and one File / Save of a whole program as a process of its own, for
// bench/hex_load_compare.sh to time beside srec_cat, cp and bench_tight_decode on the
// same files: loads C:\<input> from <folder> in <format> (the number of the
// " HEX-Files " entry, 0 for a .BIN/.COM name) and saves the loaded range as the
// binary file C:\<output> (an existing one is removed first). Exit status 0 when
// neither command showed a box, 1 when one did, 2 on bad arguments.
//
// Usage: bench_file_roundtrip <folder> <input> <format> <output>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/files/dos_posix.h"
#include "platform/headless/headless.h"
#include "platform/terminal/pc_video.h"
#include "support/file_program.h"
#include "support/screen_text.h"

namespace viradav {
namespace {

std::string DosName(const std::string& host) {
  std::string name = "C:\\" + host;
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name;
}

int Run(const std::string& folder, const std::string& input, int format,
        const std::string& output) {
  std::error_code ignored;
  std::filesystem::remove(std::filesystem::path(folder) / output, ignored);
  DosPosix drive(folder);
  if (!drive.IsReady()) return 2;
  testing::FileProgram p(drive);  // a target is chosen: no selection before the load
  if (!p.Start()) return 1;

  const ScriptedKeyboard& keys = p.Keyboard;
  p.Load(DosName(input), static_cast<uint8_t>(format));  // the offset as proposed
  const bool loaded = p.Run().BufferLoaded && keys.Pending() == 0 && keys.ReadsPastEnd == 0;

  p.Type(DosName(output) + "\r");
  p.AnswerRange();  // the proposed range
  if (loaded) p.App->FileSaver.SaveFile();
  const bool saved = loaded && keys.Pending() == 0 && keys.ReadsPastEnd == 0 &&
                     std::filesystem::exists(std::filesystem::path(folder) / output);
  p.Store().CloseSwapFile();
  if (!saved && std::getenv("VIRADAV_ROUNDTRIP_DEBUG")) {
    for (int row = 1; row <= 25; ++row)
      std::fprintf(stderr, "%s\n", testing::RowText(p.Screen, row).c_str());
    std::fprintf(stderr, "%s", p.AllBoxes().c_str());
    std::fprintf(stderr, "loaded %d pending %zu past %u\n", int(loaded), keys.Pending(),
                 keys.ReadsPastEnd);
  }
  return saved ? 0 : 1;
}

}  // namespace
}  // namespace viradav

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s <folder> <input> <format> <output>\n", argv[0]);
    return 2;
  }
  return viradav::Run(argv[1], argv[2], std::atoi(argv[3]), argv[4]);
}
