/*
 * Carries one command line through to its exit status. A request the parser does not release ends
 * at once with the parser's texts and code, and the device list is printed without a job. Other
 * commands become a DeviceJob, which RunJob carries out with fresh run values and an operator. The
 * outcome's verdict gives the status returned.
 */
#include "cli/cli_main.h"

#include "cli/cli_options.h"
#include "cli/device_job.h"
#include "cli/devices.h"
#include "core/run_values.h"
#include "platform/files/text_sink.h"

namespace viradav {

namespace {

// Text that came from outside (a name, a file's line) as it may reach a terminal:
// control bytes would be taken as terminal commands, so they show as "?".
std::string Printable(std::string text) {
  for (char& ch : text) {
    // Where char is signed, a byte such as 0x84 would be negative and compare below 0x20; as
    // unsigned it passes unchanged.
    const auto byte = static_cast<unsigned char>(ch);
    if ((byte < 0x20 && ch != '\n') || byte == 0x7F) ch = '?';
  }
  return text;
}

}  // namespace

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
    context.Err.Write(Printable("viradav: " + error + "\n"));
    return ExitUsage;
  }
  // An empty std::function throws when called, so a context without RunJob ends here.
  if (!context.RunJob) {
    context.Err.Write("viradav: no hardware to run the command on\n");
    return ExitHardware;
  }
  // Declared before the operator, which keeps a reference to it and sets its AbortFlag on an
  // error.
  RunValues run;
  run.IoBase = context.IoBase;
  CliOperator person(run, context.Err, context.ErrIsTerminal && !request.Quiet, context.Time,
                     context.Interrupted);
  const CliOutcome outcome = context.RunJob(job, run, person);
  if (request.Json) {
    context.Out.Write(OutcomeJson(job, outcome));
  } else if (!request.Quiet) {
    context.Out.Write(Printable(OutcomeText(outcome)));
  }
  // In plain text mode OutcomeText has already shown the message; JSON and quiet runs still need
  // it on standard error.
  if (outcome.Verdict != CliVerdict::Done && (request.Json || request.Quiet)) {
    context.Err.Write(Printable("viradav: " + outcome.Message + "\n"));
  }
  return ExitStatusOf(outcome.Verdict);
}

}  // namespace viradav
