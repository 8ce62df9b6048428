#include "cli/device_run.h"

#include <algorithm>
#include <span>

#include "buffer/buffer_store.h"
#include "cli/target_match.h"
#include "core/messages.h"
#include "core/run_values.h"
#include "core/text.h"
#include "files/hex_records.h"
#include "files/hex_writer.h"
#include "platform/files/host_file.h"
#include "platform/terminal/cp437.h"
#include "programmer/detection.h"
#include "programmer/device_ops.h"
#include "programmer/programming.h"
#include "programmer/pulse_timer.h"

namespace viradav {

namespace {

// The error that best tells what went wrong, by its number.
bool Reported(const CliOperator& person, uint8_t error) {
  for (const CliOperator::Report& r : person.Errors) {
    if (r.Number == error) return true;
  }
  return false;
}

// The program's own texts are code page 437; a terminal today reads UTF-8.
std::string Utf8(std::string_view cp437) {
  std::string text;
  for (char c : cp437) text += Cp437Utf8(static_cast<uint8_t>(c));
  return text;
}

std::string ErrorLine(const CliOperator::Report& r) {
  std::string text = Utf8(ErrorTexts[r.Number <= LastError ? r.Number : 0]);
  if (!r.Detail.empty()) text += Utf8(r.Detail[0] == ' ' ? r.Detail : " " + r.Detail);
  return text;
}

// The buffer as a load of the job's file leaves it: its bytes from address 0, its range,
// the flags a completed fresh load sets.
bool LoadImage(const DeviceJob& job, EngineParts& engine) {
  BufferStore& store = engine.Store;
  if (!job.Image.empty() &&
      !store.Write(0, std::span<const uint8_t>(job.Image.data(), job.Image.size()))) {
    return false;
  }
  if (!store.Flush()) return false;
  store.CurrentBuffer.FileName = "C:\\" + job.File;
  store.CurrentBuffer.Format = job.Format;
  store.CurrentBuffer.Start = job.ImageStart;
  store.CurrentBuffer.End = job.ImageEnd;
  // An End of 0 counts as no data, as after File / Load.
  engine.Run.BufferLoaded = job.ImageEnd != 0;
  engine.Run.BufferModified = false;
  return true;
}

// The read's bytes, from the buffer, into FILE in its format. False with the reason.
bool SaveImage(const DeviceJob& job, EngineParts& engine, std::string& error) {
  const DeviceEntry& device = *FindDevice(job.Chosen.DeviceIndex);
  const auto last = static_cast<int32_t>(BufferAddressOf(
      job.End, job.Start, job.Offset, static_cast<uint8_t>(device.Kind), job.Width));
  // A read with WORD odd or even fills every second byte: the file takes the buffer's
  // range from the offset, as File / Save would write it.
  const int32_t from = job.Offset;
  const int32_t to = last;
  std::vector<uint8_t> bytes(static_cast<size_t>(to - from + 1));
  if (!engine.Store.Read(from, std::span<uint8_t>(bytes.data(), bytes.size()))) {
    error = "the buffer could not be read";
    return false;
  }
  std::string text;
  if (IsHexFormat(job.Format)) {
    HexWriter writer(job.Format);
    writer.Begin(text);
    writer.Write(from, bytes.data(), bytes.size(), text);
    writer.Finish(text);
  } else {
    text.assign(bytes.begin(), bytes.end());
  }
  std::string why;
  if (!ReplaceHostFile(job.File, text, why)) {
    error = job.File + ": " + why;
    return false;
  }
  return true;
}

std::optional<PulseSummary> PulsesOf(const DeviceResult& r) {
  if (r.Pulses.Bytes == 0) return std::nullopt;
  return PulseSummary{r.Pulses.Bytes, r.Pulses.Least, r.Pulses.Most, r.Pulses.Mean()};
}

}  // namespace

CliOutcome RunDeviceJob(DeviceJob& job, EngineParts& engine, CliOperator& person) {
  CliOutcome outcome;
  RunValues& run = engine.Run;
  const DeviceEntry& device = *FindDevice(job.Chosen.DeviceIndex);
  const auto hardware = [&](std::string message) {
    outcome.Verdict = CliVerdict::Hardware;
    outcome.Message = std::move(message);
    return outcome;
  };

  // Start-up as the full-screen program makes it: the target of the settings (here the
  // job's), the buffer emptied, the card and the adapter looked for once.
  run.MemoryKind = job.Chosen.MemoryKind;
  run.DeviceIndex = job.Chosen.DeviceIndex;
  run.VppIndex = job.Chosen.VppIndex;
  run.ModeIndex = job.Chosen.ModeIndex;
  run.FillByte = device.ErasedValue;
  run.DataWidth = job.Width;
  engine.Timer.TimerInit();
  engine.Port.SetBase(run.IoBase);
  if (!engine.Store.ResetBuffer() || !engine.Store.OpenSwapFile()) {
    outcome.Verdict = CliVerdict::Usage;
    outcome.Message = "the buffer could not be set up";
    return outcome;
  }
  engine.Detect.StartupDetection();
  if (!engine.Detect.CardPresent) return hardware("no card answers at the I/O address");
  if (engine.Detect.DetectedAdapter == AdapterKind::None)
    return hardware("no socket adapter is fitted");

  // File / Load.
  if (job.Command == CliCommand::Verify || job.Command == CliCommand::Program) {
    if (!LoadImage(job, engine)) {
      outcome.Verdict = CliVerdict::Usage;
      outcome.Message = "the buffer could not take the file";
      return outcome;
    }
  }

  const ActionRange range{job.Start, job.End, job.Offset, job.Width};
  person.SetDeviceRange({job.Start, job.End, job.Offset, 0, job.Width});
  DeviceResult result;
  switch (job.Command) {
    case CliCommand::Blank:
      result = engine.Ops.BlanktestCommand();
      break;
    case CliCommand::Read:
      result = engine.Ops.ReadDevice(range, ReadInto::Overwrite);
      break;
    case CliCommand::Verify:
      result = engine.Ops.VerifyCommand(range);
      break;
    case CliCommand::Program:
      result =
          job.BlankFirst ? engine.Program.AutoProgram(range) : engine.Program.ProgramCommand(range);
      break;
    case CliCommand::Erase:
      result = engine.Program.ClearEeprom();
      break;
    case CliCommand::Protect:
      result = engine.Program.SetSecurity();
      break;
    case CliCommand::Devices:
      break;
  }
  // Off on every way out already; switched off here only should an operation have left
  // it on, which the full-screen program would not notice.
  engine.Port.EnsureSwitchedOff();
  engine.Timer.TimerRestore();

  outcome.DifferenceCount = result.Failures;
  for (const Mismatch& m : result.Mismatches) {
    outcome.Differences.push_back({m.Address, m.Device, m.Expected});
  }
  if (job.Command != CliCommand::Verify && job.Command != CliCommand::Program) {
    // A blank test's failures are bytes not erased, not differences from a file.
    outcome.DifferenceCount = 0;
    outcome.Differences.clear();
  }
  outcome.Pulses = PulsesOf(result);
  if (result.Gang) {
    // A socket that dropped out at the first byte the command had to write took no byte
    // at all: it is empty (or its part is dead from the start, which looks the same).
    int32_t firstWritten = -1;
    if (job.Command == CliCommand::Program) {
      for (int32_t a = job.Start; a <= job.End && firstWritten < 0; ++a) {
        const int64_t at =
            BufferAddressOf(a, job.Start, job.Offset, static_cast<uint8_t>(device.Kind), job.Width);
        const uint8_t expected = at < static_cast<int64_t>(job.Image.size())
                                     ? job.Image[static_cast<size_t>(at)]
                                     : device.ErasedValue;
        if (expected != device.ErasedValue) firstWritten = a;
      }
    }
    std::array<SocketLine, 8> lines{};
    for (size_t s = 0; s < 8; ++s) {
      if (result.Sockets[s]) continue;
      lines[s].Address = result.SocketDroppedAt[s];
      lines[s].Is = firstWritten >= 0 && lines[s].Address == firstWritten
                        ? SocketLine::State::Empty
                        : SocketLine::State::Failed;
    }
    outcome.Sockets = lines;
  }

  const std::string what = CommandName(job.Command);
  if (person.Interrupted) {
    outcome.Verdict = CliVerdict::Interrupted;
    outcome.Message = what + ": stopped by Ctrl-C at " +
                      HexAddress(result.LastAddress < 0 ? 0 : result.LastAddress) +
                      "; the socket is off";
    return outcome;
  }
  const bool wrongAdapter =
      !person.HardwareChange.empty() || std::find(person.Declined.begin(), person.Declined.end(),
                                                  QuestionWrongAdapter) != person.Declined.end();
  if (wrongAdapter) {
    const std::string needed = person.HardwareChange.empty()
                                   ? std::string(ShownAdapterName(
                                         device.Adapter, NameNeeds8752Socket(Trimmed(device.Name))))
                                   : person.HardwareChange;
    return hardware(
        what + ": the " + Trimmed(device.Name) + " needs the " + Trimmed(needed) + ", not the " +
        Trimmed(ShownAdapterName(engine.Detect.DetectedAdapter, engine.Detect.Socket8752Variant)));
  }
  if (Reported(person, ErrorNoCard)) return hardware(what + ": no card answers");
  if (Reported(person, ErrorNoSocket)) return hardware(what + ": no socket adapter is fitted");
  switch (result.Outcome) {
    case DeviceOutcome::Passed:
      outcome.Verdict = CliVerdict::Done;
      break;
    case DeviceOutcome::Failed:
    case DeviceOutcome::Stopped:
      outcome.Verdict = CliVerdict::DeviceFailed;
      break;
    case DeviceOutcome::Declined:
    case DeviceOutcome::BufferError:
      outcome.Verdict = CliVerdict::Usage;
      break;
  }
  // The message: the last error in the program's words, else what passed.
  if (!person.Errors.empty()) {
    outcome.Message = what + ": " + ErrorLine(person.Errors.back());
    if (person.Errors.back().Number == ErrorProgramFailed && result.LastAddress >= 0) {
      outcome.Message += " at " + HexAddress(result.LastAddress);
    }
  } else if (!person.Notices.empty()) {
    const uint8_t notice = person.Notices.back();
    outcome.Message = what + ": " + Utf8(NoticeTexts[notice <= LastNotice ? notice : 0]);
  } else if (outcome.Sockets && outcome.Verdict != CliVerdict::Done) {
    const auto lost =
        std::count_if(outcome.Sockets->begin(), outcome.Sockets->end(),
                      [](const SocketLine& l) { return l.Is != SocketLine::State::Ok; });
    outcome.Message = what + ": " + std::to_string(lost) + " of 8 sockets failed or are empty";
  } else {
    outcome.Message = what + (outcome.Verdict == CliVerdict::Done ? ": OK" : ": failed");
  }
  if (outcome.Verdict == CliVerdict::Done && job.Command == CliCommand::Read) {
    std::string error;
    if (!SaveImage(job, engine, error)) {
      outcome.Verdict = CliVerdict::Usage;
      outcome.Message = "read: " + error;
      return outcome;
    }
    outcome.File = job.File;
    outcome.Message =
        "read: " + HexAddress(job.Start) + " .. " + HexAddress(job.End) + " into " + job.File;
  }
  return outcome;
}

}  // namespace viradav
