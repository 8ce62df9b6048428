// libFuzzer target for the hardware description (VIRADAV.HW): any text.
//
// A description the parser accepts must survive its own writer: parsed, written back
// and parsed again it gives the same description, and the text written is written the
// same way again. Every file name it accepts (the trace file, the socket images) stays
// inside the description's folder by rules checked here on their own, and names none of
// the program's own files. The simulated card is then built from the description (on
// in-memory files; the real card and the trace file are left out, they would reach the
// host), its sockets are switched off and the images stored, as the program does at
// every switch-off.
// Build and run: fuzz/run.sh hardware.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/hardware_files.h"
#include "platform/headless/headless.h"
#include "sim/hardware.h"
#include "sim/hardware_backend.h"

using namespace viradav;

namespace {

[[noreturn]] void Broken(const char* what, std::string_view detail = {}) {
  std::fprintf(stderr, "broken promise: %s: \"%.*s\"\n", what, static_cast<int>(detail.size()),
               detail.data());
  std::abort();
}

std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

// Relative, inside the folder, no byte the text format or the host would read
// differently, and not one of the files the program itself keeps in its folder.
void CheckName(std::string_view name) {
  if (name.empty()) Broken("an empty file name accepted");
  if (name.front() == '/') Broken("an absolute file name accepted", name);
  if (name.back() == '/') Broken("a folder accepted as a file name", name);
  for (char c : name) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) Broken("a file name with a control character accepted", name);
    if (c == '\\' || c == '#') Broken("a file name with \\ or # accepted", name);
  }
  if (name.front() == ' ' || name.back() == ' ') Broken("a file name the trim would change", name);
  // What the host makes of it: "." and empty parts name nothing.
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find('/', start);
    if (end == std::string_view::npos) end = name.size();
    const std::string_view part = name.substr(start, end - start);
    if (part == "..") Broken("a file name with a .. part accepted", name);
    if (!part.empty() && part != ".") parts.push_back(Upper(part));
    start = end + 1;
  }
  if (parts.empty() || name.ends_with("/.")) Broken("a folder accepted as a file name", name);
  if (parts.size() == 1) {
    const std::string& n = parts[0];
    if (n == "VIRADAV.HW" || n == "VIRADAV.CFG" || n.rfind("VIRADAV.$$", 0) == 0) {
      Broken("a file name of the program's own accepted", name);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const HardwareParse first = ParseHardware(text);
  if (!first.Ok()) {
    if (first.Errors.size() > 51) Broken("more error lines than the cap");
    return 0;
  }
  const HardwareDescription& hw = first.Hardware;
  if (!hw.Trace.empty()) CheckName(hw.Trace);
  for (const SocketSetup& socket : hw.Sockets) {
    if (!socket.Image.empty()) CheckName(socket.Image);
    if (socket.Type.empty() && (!socket.Image.empty() || socket.Faults.Any() || socket.LockBits)) {
      Broken("an empty socket with a setup");
    }
  }

  const std::string written = FormatHardware(hw);
  const HardwareParse second = ParseHardware(written);
  if (!second.Ok()) Broken("the written description does not parse", second.Errors.front());
  if (!(second.Hardware == hw)) Broken("the written description parses to another one", written);
  if (FormatHardware(second.Hardware) != written) Broken("writing is not stable", written);

  // The simulated card as the description sets it up, without the host.
  HardwareDescription sim = hw;
  sim.Card = CardBackend::Sim;
  sim.Trace.clear();
  MemoryHardwareFiles files;
  files.HasDescription = true;
  files.Description = FormatHardware(sim);
  VirtualClock hostClock;
  HardwareBackend backend(files, hostClock);
  std::vector<std::string> messages;
  if (!backend.Open(&messages)) {
    for (const std::string& m : messages) std::fprintf(stderr, "%s\n", m.c_str());
    Broken("an accepted description does not build the simulated card");
  }
  for (uint16_t port = 0; port < 8; ++port)
    backend.Card().In(static_cast<uint16_t>(hw.Jumper + port));
  std::vector<std::string> problems;
  backend.Close(&problems);
  return 0;
}
