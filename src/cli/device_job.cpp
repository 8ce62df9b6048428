/*
 * Turns a command-line request into a DeviceJob, or stops at the first fault with a message in
 * error. PrepareJob settles the target first, because the range limit, the buffer addresses and
 * the erased value all come from the chosen device. It then checks width, range and offset, picks
 * the file format, and for verify and program passes the file's content to DecodeImage. After a
 * failure the job may be partly filled and must not be run.
 */
#include "cli/device_job.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "cli/target_match.h"
#include "files/hex_records.h"
#include "files/hex_text.h"
#include "files/hex_writer.h"
#include "platform/files/host_file.h"
#include "programmer/device_ops.h"

namespace viradav {

namespace {

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool TakesFile(CliCommand command) {
  return command == CliCommand::Read || command == CliCommand::Verify ||
         command == CliCommand::Program;
}

// Read is absent here though it takes a file: its file is the output, written after the device has
// been read.
bool ReadsFile(CliCommand command) {
  return command == CliCommand::Verify || command == CliCommand::Program;
}

}  // namespace

uint8_t FormatOfOption(const std::string& name) {
  const struct {
    const char* Name;
    uint8_t Format;
  } names[] = {
      {"bin", FormatBinary},     {"intel", FormatIntellec8}, {"mcs86", FormatMcs86},
      {"s19", FormatMotorolaS1}, {"s28", FormatExormax},     {"s37", FormatMotorolaS3},
      {"tek", FormatTektronix},
  };
  for (const auto& row : names) {
    if (Lower(name) == row.Name) return row.Format;
  }
  return 0xFF;
}

// A dot before the last slash belongs to a directory, so "out.d/dump" has no extension and counts
// as binary, as does a plain "dump".
uint8_t FormatOfExtension(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return FormatBinary;
  const std::string ext = Lower(path.substr(dot + 1));
  if (ext == "hex" || ext == "ihx") return FormatIntellec8;
  if (ext == "s19") return FormatMotorolaS1;
  if (ext == "s28") return FormatExormax;
  if (ext == "s37" || ext == "srec") return FormatMotorolaS3;
  return FormatBinary;
}

// Six digits at most keep the result within FFFFFF, so v cannot overflow. Value is left untouched
// on failure. "1FFF" builds up as 1, 31, 511, 8191.
bool ParseAddress(const std::string& text, int32_t& value) {
  std::string digits = text;
  if (digits.rfind("0x", 0) == 0 || digits.rfind("0X", 0) == 0) digits = digits.substr(2);
  if (!digits.empty() && digits[0] == '$') digits = digits.substr(1);
  if (digits.empty() || digits.size() > 6) return false;
  int32_t v = 0;
  for (char c : digits) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    v = v * 16 +
        (std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : (std::toupper(c) - 'A' + 10));
  }
  value = v;
  return true;
}

bool DecodeImage(const std::string& content, bool recognise, uint8_t fillByte, DeviceJob& job,
                 std::string& error) {
  // The content decides here and replaces the format that PrepareJob took from the file's
  // extension.
  if (recognise) job.Format = RecogniseFormat(content);
  job.Image.clear();
  if (!IsHexFormat(job.Format)) {
    if (content.size() > size_t{LastBufferAddress} + 1) {
      error = job.File + ": larger than the buffer's 16 MB";
      return false;
    }
    job.Image.assign(content.begin(), content.end());
    job.ImageStart = 0;
    job.ImageEnd = static_cast<int32_t>(BinaryEnd(0, static_cast<int64_t>(content.size())));
    return true;
  }
  // Low starts above every valid address and high below, so the first data record sets both. High
  // still at -1 after reading means that no data came.
  int64_t low = LastBufferAddress + 1;
  int64_t high = -1;
  const HexTextResult r =
      ReadHexText(content, job.Format, [&](int64_t address, const uint8_t* data, uint16_t count) {
        // Tested before the resize below, so a record with a high address cannot grow the image
        // past the buffer's end.
        if (address + count - 1 > LastBufferAddress) return false;
        // Records may come in any order: the image grows when one ends beyond it, and gaps hold
        // fillByte. A first record of 16 bytes at 100 hex makes the image 110 hex bytes long, the
        // first 100 hex of them fill. Where records overlap, the later one wins.
        if (job.Image.size() < static_cast<size_t>(address + count)) {
          job.Image.resize(static_cast<size_t>(address + count), fillByte);
        }
        std::copy(data, data + count, job.Image.begin() + address);
        low = std::min(low, address);
        high = std::max(high, address + count - 1);
        return true;
      });
  if (!r.Ok) {
    error = job.File + (r.Line > 0 ? ":" + std::to_string(r.Line) : std::string()) + ": " + r.Error;
    return false;
  }
  // A file without data gives the range 0 .. 0, and RunDeviceJob takes an ImageEnd of 0 as no data
  // loaded.
  job.ImageStart = high < 0 ? 0 : static_cast<int32_t>(low);
  job.ImageEnd = high < 0 ? 0 : static_cast<int32_t>(high);
  return true;
}

bool PrepareJob(const CliRequest& request, const Target& defaults, DeviceJob& job,
                std::string& error) {
  job.Command = request.Command;
  const TargetChoice choice = ChooseTarget(
      TargetRequest{request.Device, request.Mode, request.Vpp, request.Force}, defaults);
  if (!choice.Ok) {
    error = choice.Refusal;
    return false;
  }
  job.Chosen = choice.Chosen;
  const DeviceEntry& device = *FindDevice(job.Chosen.DeviceIndex);
  // Last device address, inclusive: 32 pages give 32 * 256 - 1 = 8191, which is 1FFF.
  const int32_t last = device.DevicePages * 256 - 1;

  if (request.Width) {
    const std::string w = Lower(*request.Width);
    // 0 is no valid width and marks an unknown word for the test below.
    job.Width = w == "byte" ? 1 : w == "odd" ? 2 : w == "even" ? 3 : 0;
    if (job.Width == 0) {
      error = "--width takes byte, odd or even, not \"" + *request.Width + "\"";
      return false;
    }
  }
  job.Start = 0;
  job.End = last;
  if (request.Range) {
    const size_t colon = request.Range->find(':');
    // Both halves must be given: ParseAddress refuses empty text, so ":1FFF" and "0:" end in the
    // message.
    if (colon == std::string::npos || !ParseAddress(request.Range->substr(0, colon), job.Start) ||
        !ParseAddress(request.Range->substr(colon + 1), job.End)) {
      error = "--range takes START:END in hex, e.g. 0:1FFF, not \"" + *request.Range + "\"";
      return false;
    }
    if (job.Start > job.End) {
      error = "--range: START is above END";
      return false;
    }
    if (job.End > last) {
      char text[16];
      std::snprintf(text, sizeof text, "%06X", static_cast<unsigned>(last));
      error = "--range: the " + Trimmed(device.Name) + " ends at " + text;
      return false;
    }
  }
  if (request.Offset && !ParseAddress(*request.Offset, job.Offset)) {
    error = "--offset takes a hex address below 1000000, not \"" + *request.Offset + "\"";
    return false;
  }
  // The buffer address of the last device byte, kept in 64 bits for the comparison. It depends on
  // the width as well as the offset, since odd and even use every second buffer byte.
  const int64_t lastBuffer =
      BufferAddressOf(job.End, job.Start, job.Offset, static_cast<uint8_t>(device.Kind), job.Width);
  if (lastBuffer > LastBufferAddress) {
    error = "--offset: the range would reach past the buffer's last address FFFFFF";
    return false;
  }
  job.BlankFirst = !request.NoBlank;
  job.File = request.File;
  if (!TakesFile(job.Command)) return true;

  const bool named = request.Format.has_value();
  if (named) {
    job.Format = FormatOfOption(*request.Format);
    if (job.Format == 0xFF) {
      error =
          "--format takes bin, intel, mcs86, s19, s28, s37 or tek, not \"" + *request.Format + "\"";
      return false;
    }
  } else {
    job.Format = FormatOfExtension(job.File);
  }
  // A read has no content to decode. Its HEX format is checked now, so that a range the format
  // cannot address is refused before the device is read.
  if (!ReadsFile(job.Command)) {
    if (IsHexFormat(job.Format)) {
      const int64_t top = std::max<int64_t>(lastBuffer, job.Offset);
      if (top > HexLastAddress(job.Format)) {
        error = job.File + ": the range reaches past the addresses its HEX format can hold";
        return false;
      }
    }
    return true;
  }
  std::string content;
  std::string why;
  if (!ReadHostFile(job.File, content, why)) {
    error = job.File + ": " + why;
    return false;
  }
  // Without --format the content is recognised. The erased value as fill makes bytes the file
  // leaves out count as erased.
  return DecodeImage(content, !named, device.ErasedValue, job, error);
}

}  // namespace viradav
