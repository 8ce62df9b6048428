// The command line's entry: viradav COMMAND [OPTIONS] [FILE]. Parses the arguments
// (cli_options.h), answers --help and devices itself, checks a device command
// (device_job.h) and runs it on the engine with the hardware main.cpp hands in.
// Writes only to the two sinks it is given; returns the exit status (ExitRows).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "cli/cli_operator.h"
#include "cli/cli_report.h"
#include "cli/device_job.h"
#include "programmer/catalogue.h"

namespace viradav {

class Clock;
class TextSink;
struct RunValues;

struct CliContext {
  TextSink& Out;
  TextSink& Err;
  Target Defaults;          // the settings' default target (none when there is no VIRADAV.CFG)
  uint16_t IoBase = 0x300;  // the settings' I/O base of the card
  Clock& Time;              // for the progress line's rate
  bool ErrIsTerminal = false;
  std::function<bool()> Interrupted;  // Ctrl-C was pressed
  // Builds the engine on the hardware around person (which speaks for run), runs the
  // job on it (RunDeviceJob) and lets the hardware go. A usage error when left out.
  std::function<CliOutcome(DeviceJob& job, RunValues& run, CliOperator& person)> RunJob;
};

// True when the first argument names a command of the command line.
bool IsCliCommand(const std::vector<std::string>& args);

// args without the program name; args[0] is a command.
int RunCli(const std::vector<std::string>& args, CliContext& context);

}  // namespace viradav
