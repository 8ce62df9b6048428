/*
 * Turns the outcome of a job into an exit status and into either readable text or one line of
 * JSON. Both forms draw on the same outcome: the message, the kept differences with their full
 * count, and the sockets and pulse figures where the operation supplied them. Text leaves out what
 * is absent, whereas JSON keeps the keys for differences, sockets and pulses in place with empty
 * or null values. The small word functions fix the spellings that readers of the JSON see.
 */
#include "cli/cli_report.h"

#include <cstdio>
#include <nlohmann/json.hpp>

#include "cli/target_match.h"
#include "core/text.h"
#include "files/hex_records.h"

namespace viradav {

namespace {

const char* VerdictWord(CliVerdict verdict) {
  switch (verdict) {
    case CliVerdict::Done:
      return "ok";
    case CliVerdict::DeviceFailed:
      return "failed";
    case CliVerdict::Usage:
      return "error";
    case CliVerdict::Hardware:
      return "hardware";
    case CliVerdict::Interrupted:
      return "interrupted";
  }
  // Reached only by a value outside the enum; ExitStatusOf likewise treats such a value as a usage
  // error.
  return "error";
}

// Any width other than 2 or 3 reads as "byte".
const char* WidthWord(uint8_t width) { return width == 2 ? "odd" : width == 3 ? "even" : "byte"; }

const char* FormatWord(uint8_t format) {
  switch (format) {
    case FormatIntellec8:
      return "intel";
    case FormatMcs86:
      return "mcs86";
    case FormatMotorolaS1:
      return "s19";
    case FormatExormax:
      return "s28";
    case FormatMotorolaS3:
      return "s37";
    case FormatTektronix:
      return "tek";
    // A format number without a case above is reported as binary.
    default:
      return "bin";
  }
}

// Has to agree with the TakesFile column of CommandRows; a command missing here would lose "file"
// and "format" in the JSON.
bool TakesFile(CliCommand command) {
  return command == CliCommand::Read || command == CliCommand::Verify ||
         command == CliCommand::Program;
}

}  // namespace

int ExitStatusOf(CliVerdict verdict) {
  switch (verdict) {
    case CliVerdict::Done:
      return ExitDone;
    case CliVerdict::DeviceFailed:
      return ExitDeviceFailed;
    case CliVerdict::Usage:
      return ExitUsage;
    case CliVerdict::Hardware:
      return ExitHardware;
    case CliVerdict::Interrupted:
      return ExitInterrupted;
  }
  return ExitUsage;
}

std::string CommandName(CliCommand command) {
  for (const CommandRow& row : CommandRows) {
    if (row.Command == command) return std::string(row.Name);
  }
  return "";
}

std::string OutcomeText(const CliOutcome& outcome) {
  std::string text = outcome.Message + "\n";
  if (outcome.DifferenceCount > 0) {
    text += "  address  device  expected\n";
    for (const Difference& d : outcome.Differences) {
      // An expected FF where the device holds 0F needs an erase, as the upper four bits would have
      // to go from 0 to 1. An expected 0F on a device holding FF does not.
      text += "  " + HexAddress(d.Address) + "   " + HexByte(d.Device) + "      " +
              HexByte(d.Expected) +
              (d.NeedsErase() ? "        needs an erase (a bit would go from 0 to 1)" : "") + "\n";
    }
    // Only the first differences are kept while the count goes on: with 40 found and 16 kept, the
    // line says 24 more.
    if (outcome.DifferenceCount > outcome.Differences.size()) {
      text += "  ... and " + std::to_string(outcome.DifferenceCount - outcome.Differences.size()) +
              " more\n";
    }
  }
  if (outcome.Sockets) {
    for (size_t s = 0; s < outcome.Sockets->size(); ++s) {
      const SocketLine& line = (*outcome.Sockets)[s];
      text += "  socket " + std::to_string(s + 1) + ": ";
      switch (line.Is) {
        case SocketLine::State::Ok:
          text += "OK\n";
          break;
        case SocketLine::State::Failed:
          // A negative address means that the socket failed without a known place. Sockets are
          // stored from 0 but numbered from 1.
          text += line.Address < 0 ? "failed\n" : "failed at " + HexAddress(line.Address) + "\n";
          break;
        case SocketLine::State::Empty:
          text += "empty\n";
          break;
      }
    }
  }
  // With no bytes counted, the least, most and mean would say nothing, so the line is left out.
  if (outcome.Pulses && outcome.Pulses->Bytes > 0) {
    char line[96];
    std::snprintf(line, sizeof line, "pulses per byte: least %u, most %u, mean %.2f (%u bytes)\n",
                  outcome.Pulses->Least, outcome.Pulses->Most, outcome.Pulses->Mean,
                  outcome.Pulses->Bytes);
    text += line;
  }
  return text;
}

std::string OutcomeJson(const DeviceJob& job, const CliOutcome& outcome) {
  using Json = nlohmann::ordered_json;
  const DeviceEntry* device = FindDevice(job.Chosen.DeviceIndex);
  // The mode is looked up within the device, so an unknown device leaves both names empty instead
  // of following a null pointer.
  const ModeEntry* mode = device ? FindUsedMode(*device, job.Chosen.ModeIndex) : nullptr;
  Json o;
  // The ordered JSON type keeps keys in the order they are added, so the order of these statements
  // is the order of the output. Addresses and bytes are written as hex strings, not as numbers.
  o["operation"] = CommandName(job.Command);
  o["device"] = device ? Trimmed(device->Name) : "";
  o["mode"] = mode ? Trimmed(FindAlgorithm(mode->Algorithm)->Name) : "";
  o["vpp"] = VppText(job.Chosen.VppIndex);
  o["range"] = {{"start", HexAddress(job.Start)}, {"end", HexAddress(job.End)}};
  o["offset"] = HexAddress(job.Offset);
  o["width"] = WidthWord(job.Width);
  if (TakesFile(job.Command)) {
    o["file"] = job.File;
    o["format"] = FormatWord(job.Format);
  }
  o["result"] = VerdictWord(outcome.Verdict);
  // Uses the same function as RunCli, so this number equals the exit status of the process.
  o["exit"] = ExitStatusOf(outcome.Verdict);
  o["message"] = outcome.Message;
  // Starting from an explicit array makes a run without differences print [] instead of null.
  Json first = Json::array();
  for (const Difference& d : outcome.Differences) {
    first.push_back({{"address", HexAddress(d.Address)},
                     {"device", HexByte(d.Device)},
                     {"expected", HexByte(d.Expected)},
                     {"needs_erase", d.NeedsErase()}});
  }
  o["differences"] = {{"count", outcome.DifferenceCount}, {"first", first}};
  if (outcome.Sockets) {
    Json sockets = Json::array();
    for (size_t s = 0; s < outcome.Sockets->size(); ++s) {
      const SocketLine& line = (*outcome.Sockets)[s];
      Json one = {{"socket", s + 1}};
      one["state"] = line.Is == SocketLine::State::Ok       ? "ok"
                     : line.Is == SocketLine::State::Failed ? "failed"
                                                            : "empty";
      // The "address" key exists only for a failed socket whose place is known, so readers must
      // allow for its absence.
      if (line.Is == SocketLine::State::Failed && line.Address >= 0) {
        one["address"] = HexAddress(line.Address);
      }
      sockets.push_back(one);
    }
    o["sockets"] = sockets;
  } else {
    // An explicit null keeps the key present when the operation showed no sockets.
    o["sockets"] = nullptr;
  }
  if (outcome.Pulses) {
    o["pulses"] = {{"bytes", outcome.Pulses->Bytes},
                   {"least", outcome.Pulses->Least},
                   {"most", outcome.Pulses->Most},
                   {"mean", outcome.Pulses->Mean}};
  } else {
    o["pulses"] = nullptr;
  }
  // Called without an indent, dump puts the whole object on one line, and the newline ends it.
  return o.dump() + "\n";
}

}  // namespace viradav
