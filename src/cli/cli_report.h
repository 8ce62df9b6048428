// What a device command found, as the person reads it (a few lines of text) and as a
// script reads it (one JSON object), and the exit status it ends with. Pure: values in,
// text out.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/cli_operator.h"
#include "cli/device_job.h"

namespace viradav {

enum class CliVerdict : uint8_t {
  Done,          // exit 0
  DeviceFailed,  // exit 1: not blank, differs, a byte did not program, protected
  Usage,         // exit 2
  Hardware,      // exit 3: no card, no or wrong adapter, another socket needed
  Interrupted,   // exit 130: Ctrl-C
};
int ExitStatusOf(CliVerdict verdict);

// One gang socket after the command.
struct SocketLine {
  enum class State : uint8_t { Ok, Failed, Empty } Is = State::Ok;
  int32_t Address = -1;  // Failed: the device address it dropped out at; -1 not known
};

struct PulseSummary {
  uint32_t Bytes = 0;  // bytes programmed (left erased ones are not counted)
  uint32_t Least = 0;
  uint32_t Most = 0;
  double Mean = 0;
};

struct CliOutcome {
  CliVerdict Verdict = CliVerdict::Done;
  std::string Message;  // what happened, one line ("Verify OK", "not blank: 12 bytes")
  uint32_t DifferenceCount = 0;
  std::vector<Difference> Differences;               // the first of them
  std::optional<std::array<SocketLine, 8>> Sockets;  // the gang adapter
  std::optional<PulseSummary> Pulses;                // program
  std::string File;                                  // read: the file written
};

// The name a command has in the result ("program", "verify", ...).
std::string CommandName(CliCommand command);

// The text for standard output: the message, the differences (at most the kept ones,
// then "... and n more"), one line per gang socket, the pulse statistics.
std::string OutcomeText(const CliOutcome& outcome);
// The JSON object (one line): operation, device, mode, vpp, range, offset, width, file,
// format, result, exit, message, differences, sockets, pulses.
std::string OutcomeJson(const DeviceJob& job, const CliOutcome& outcome);

}  // namespace viradav
