// The command line's entry: viradav COMMAND [OPTIONS] [FILE]. Parses the arguments
// (cli_options.h), answers --help and devices itself, checks a device command
// (device_job.h) and runs it on the engine with the hardware main.cpp hands in.
// Writes only to the two sinks it is given; returns the exit status (ExitRows).
#pragma once

#include <string>
#include <vector>

#include "programmer/catalogue.h"

namespace viradav {

class TextSink;

struct CliContext {
  TextSink& Out;
  TextSink& Err;
  Target Defaults;  // the settings' default target (none when there is no VIRADAV.CFG)
};

// True when the first argument names a command of the command line.
bool IsCliCommand(const std::vector<std::string>& args);

// args without the program name; args[0] is a command.
int RunCli(const std::vector<std::string>& args, CliContext& context);

}  // namespace viradav
