#include "cli/cli_main.h"

#include "cli/cli_options.h"
#include "cli/device_job.h"
#include "cli/devices.h"
#include "platform/files/text_sink.h"

namespace viradav {

bool IsCliCommand(const std::vector<std::string>& args) {
  return !args.empty() && FindCommand(args[0]) != nullptr;
}

int RunCli(const std::vector<std::string>& args, CliContext& context) {
  const CliParse parse = ParseCliArguments(args);
  if (!parse.Run) {
    context.Out.Write(parse.Output);
    context.Err.Write(parse.Error);
    return parse.ExitCode;
  }
  const CliRequest& request = parse.Request;
  if (request.Command == CliCommand::Devices) {
    if (!request.Quiet) context.Out.Write(request.Json ? DevicesJson() : DevicesText());
    return ExitDone;
  }
  DeviceJob job;
  std::string error;
  if (!PrepareJob(request, context.Defaults, job, error)) {
    context.Err.Write("viradav: " + error + "\n");
    return ExitUsage;
  }
  context.Err.Write("viradav: the device commands do not run on the engine yet\n");
  return ExitHardware;
}

}  // namespace viradav
