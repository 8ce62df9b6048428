// The programming pass over the EPROM-action range, and the commands that write
// devices: Auto, Program, Clear and Security.
#include "programmer/programming.h"

#include "buffer/buffer_store.h"
#include "core/messages.h"
#include "core/run_values.h"
#include "programmer/detection.h"
#include "programmer/device_ops.h"

namespace viradav {

namespace {

constexpr std::string_view AutoTitle = "Auto-Programm";
constexpr std::string_view ProgramQuestionTitle = "Programmieren";
constexpr std::string_view ClearTitle = "L\x94schen";  // Löschen

// The socket is switched off for a while after power-up before the programming
// voltage comes on.
constexpr uint32_t BeforeVppMs = 100;

}  // namespace

Programming::Programming(ModulePort& port, DeviceOps& ops, Detection& detection, BufferStore& store,
                         RunValues& run, TargetParams& params)
    : Algorithms(port, run, params, ops.SocketActive, ops.SocketFailCount),
      Port_(port),
      Ops_(ops),
      Detection_(detection),
      Store_(store),
      Operator_(ops.Person()),
      Run_(run),
      Params_(params) {}

uint8_t Programming::ProgramRange(uint8_t kind) {
  SocketAdapter& socket = Ops_.Socket();
  const int32_t end = Store_.SecondBuffer.End;
  bool keyWaiting = false;
  do {
    uint8_t b = 0;
    Algorithms.PollCount = 0;
    if (!Ops_.ExpectedByte(b)) return ErrorSwapNotOpened;
    if (!Algorithms.ProgramOneByte(kind, socket, static_cast<uint32_t>(Ops_.DeviceAddress), b)) {
      Ops_.Result.LastAddress = Ops_.DeviceAddress;
      return ErrorProgramFailed;
    }
    // The AMD second pass closes bytes the first pass counted already.
    if (Algorithms.Pulses > 0 && kind != static_cast<uint8_t>(ProgramKind::AmdSecondPass)) {
      Ops_.Result.Pulses.Add(Algorithms.Pulses);
    }
    Ops_.Advance();
    // Asked between bytes only: a byte is never left half programmed.
    keyWaiting = Operator_.AbortRequested();
    // An EEPROM that never answered its polling stops the pass; the verify shows why.
  } while (Ops_.DeviceAddress <= end && !keyWaiting &&
           Algorithms.PollCount <= ModulePort::MaxPolls);
  Ops_.ShowLastAddress();
  Ops_.Result.LastAddress = Ops_.DeviceAddress - 1;
  return keyWaiting ? ErrorAborted : 0;
}

bool Programming::ProgramDevice() {
  SocketAdapter& socket = Ops_.Socket();
  Ops_.StartProgress(ProgramTitle);
  socket.PowerUp();
  Port_.Delay(BeforeVppMs);
  Port_.ProgrammingVoltageOn();
  socket.EnterProgramMode();
  uint8_t err = ProgramRange(Params_.Algorithm);
  socket.LeaveProgramMode();
  if (Params_.Algorithm == static_cast<uint8_t>(AlgorithmId::AmdCmos) && err == 0) {
    Ops_.StartProgress(ProgramTitle);
    Port_.SecondPassVoltageOn();
    err = ProgramRange(static_cast<uint8_t>(ProgramKind::AmdSecondPass));
  }
  Port_.PowerDown();
  if (err > 0) {
    Operator_.Beep();
    Ops_.Report(err, "");
    Ops_.Result.Outcome = err == ErrorAborted         ? DeviceOutcome::Stopped
                          : err == ErrorSwapNotOpened ? DeviceOutcome::BufferError
                                                      : DeviceOutcome::Failed;
  }
  Ops_.ClearProgress();
  return err == 0;
}

DeviceResult Programming::ProgramAndVerify(std::string_view title, bool blankTest,
                                           const std::optional<ActionRange>& given) {
  Ops_.BeginResult();
  // A buffer just read from a device starts at buffer address 0 again.
  if (Ops_.BufferFromDevice) {
    Store_.SecondBuffer.Offset = 0;
    Ops_.BufferFromDevice = false;
  }
  if (!Ops_.PrepareAction(given)) return Ops_.Result;
  Ops_.MismatchCount = 0;
  if (!Ops_.ConfirmStart(title)) return Ops_.Result;
  // Auto's blank test fills in Failures for the bytes not erased; the verify starts
  // its own count.
  if (blankTest && !Ops_.BlankTest()) {
    Ops_.Result.Outcome = DeviceOutcome::Failed;
  } else if (ProgramDevice()) {
    // The device settles unpowered before it is read back.
    Ops_.Socket().SettleBeforeVerify();
    Ops_.Socket().PowerUp();
    Ops_.Result.Failures = 0;
    const bool done = Ops_.VerifyRange();
    Ops_.Result.Outcome = Ops_.PassOutcome(done);
    if (done) {
      Port_.PowerDown();
      Operator_.Beep();
      if (Ops_.MismatchCount > 0) Ops_.Report(ErrorBadBytes, std::to_string(Ops_.MismatchCount));
    }
  }
  Port_.PowerDown();
  return Ops_.Result;
}

DeviceResult Programming::AutoProgram(const std::optional<ActionRange>& given) {
  return ProgramAndVerify(AutoTitle, true, given);
}

DeviceResult Programming::ProgramCommand(const std::optional<ActionRange>& given) {
  return ProgramAndVerify(ProgramQuestionTitle, false, given);
}

DeviceResult Programming::ClearEeprom() {
  Ops_.BeginResult();
  if (Run_.MemoryKind != static_cast<uint8_t>(MemoryKind::Eeprom)) {
    Ops_.Report(ErrorClearEeprom, "");
    return Ops_.Result;
  }
  // The gate's identification leaves the socket off, also when it refuses.
  if (!Detection_.CheckTargetReady(false)) return Ops_.Result;
  Run_.AbortFlag = false;
  if (!Ops_.ConfirmStart(ClearTitle)) return Ops_.Result;
  // Chip clear: the data lines driven with 0x00, OE raised to the programming voltage,
  // then one write strobe of 10 ms.
  Params_.PulseWidth = ClearPulseWidth;
  Port_.ClearChip();
  Port_.PowerDown();
  // The blank test, on the socket as it is, reports bytes the clear left behind and
  // switches the socket off itself; success shows nothing.
  Ops_.Result.Outcome = Ops_.BlankTest() ? DeviceOutcome::Passed : DeviceOutcome::Failed;
  return Ops_.Result;
}

DeviceResult Programming::SetSecurity() {
  Ops_.BeginResult();
  LoadTarget(Run_, Store_.CurrentBuffer, Params_);
  if (!Ops_.Socket().SetsLockBits() || !Params_.Quirks.LockBits) {
    Ops_.Report(ErrorSecurity, "");
    return Ops_.Result;
  }
  // The gate's identification ends with the socket off: it stays off while the
  // question waits and on every way out before the power-up.
  Run_.AbortFlag = false;
  if (!Detection_.CheckTargetReady(false) || !Operator_.Confirm(QuestionSecurity, "") ||
      Run_.AbortFlag) {
    return Ops_.Result;
  }
  SocketAdapter& socket = Ops_.Socket();
  socket.PowerUp();
  socket.SetLockBits();
  Port_.PowerDown();
  Operator_.Beep();
  Operator_.ShowNotice(NoticeSecurityOn);
  Ops_.Result.Outcome = DeviceOutcome::Passed;
  return Ops_.Result;
}

}  // namespace viradav
