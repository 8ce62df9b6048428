// A device command checked and made concrete before anything touches the hardware: the
// target (target_match.h), the device range, width and buffer offset, the file's
// format, and for verify and program the file's bytes as the buffer would hold them
// after File / Load at offset 0. Every fault here is a usage or input error (exit 2)
// and names what is wrong. Pure but for reading the file (platform/files/host_file.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cli/cli_options.h"
#include "programmer/catalogue.h"

namespace viradav {

struct DeviceJob {
  CliCommand Command = CliCommand::Blank;
  Target Chosen;
  uint8_t Width = 1;  // 1 BYTE, 2 WORD odd, 3 WORD even
  int32_t Start = 0;  // device addresses, inclusive
  int32_t End = 0;
  int32_t Offset = 0;      // buffer address of the first device address
  bool BlankFirst = true;  // program: the Auto sequence; false with --no-blank
  uint8_t Format = 1;      // FILE's format (a FileFormat)
  std::string File;
  // verify, program: the file's bytes at buffer addresses 0 .. Image.size() - 1, bytes the
  // file does not set holding the device's erased value; ImageStart .. ImageEnd the
  // range a load gives the buffer.
  std::vector<uint8_t> Image;
  int32_t ImageStart = 0;
  int32_t ImageEnd = 0;
};

// The format a -f value names (bin, intel, mcs86, s19, s28, s37, tek); 0xFF for none.
uint8_t FormatOfOption(const std::string& name);
// The format of an output file by its extension; FormatBinary when none fits.
uint8_t FormatOfExtension(const std::string& path);
// A hex address as typed ("1FFF", "0x1fff", "$1FFF"); false when it is not one below
// 16 MB.
bool ParseAddress(const std::string& text, int32_t& value);

// Checks the request against the catalogue and the defaults and reads FILE where the
// command reads one. False with the message in error.
bool PrepareJob(const CliRequest& request, const Target& defaults, DeviceJob& job,
                std::string& error);

// Decodes a file's content into job.Image (format by job.Format, or recognised when
// recognise). False with the message (naming the line of a bad record).
bool DecodeImage(const std::string& content, bool recognise, uint8_t fillByte, DeviceJob& job,
                 std::string& error);

}  // namespace viradav
