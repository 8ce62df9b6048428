// One device command of the command line on the engine: the same steps as a full-screen
// session that starts (the detection of the card and the adapter), loads the file into
// the buffer, runs the command from its menu with the job's range, answers yes, and
// quits. So the port trace is the session's, sequence for sequence. Afterwards the
// result in values (cli_report.h); a read's bytes are written to FILE.
//
// The engine's objects are built by the caller (EngineParts) around a CliOperator;
// this module owns nothing and never prints.
#pragma once

#include "cli/cli_operator.h"
#include "cli/cli_report.h"
#include "cli/device_job.h"

namespace viradav {

class BufferStore;
class Detection;
class DeviceOps;
class ModulePort;
class Programming;
class PulseTimer;
struct RunValues;

struct EngineParts {
  RunValues& Run;
  BufferStore& Store;
  PulseTimer& Timer;
  ModulePort& Port;
  Detection& Detect;
  DeviceOps& Ops;
  Programming& Program;
};

// Pre: the run's IoBase holds the settings' base; person is the Operator the engine's
// objects speak through. The socket is off afterwards, whatever the outcome.
CliOutcome RunDeviceJob(DeviceJob& job, EngineParts& engine, CliOperator& person);

}  // namespace viradav
