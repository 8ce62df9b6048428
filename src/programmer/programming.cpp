// The programming pass over the EPROM-action range, and the commands that write
// devices: Auto, Program, Clear and Security.
#include "programmer/programming.h"

#include "buffer/buffer_store.h"
#include "core/messages.h"
#include "core/run_values.h"
#include "platform/interfaces/keyboard.h"
#include "programmer/detection.h"
#include "programmer/device_ops.h"
#include "tui/input.h"
#include "tui/messages.h"
#include "tui/text.h"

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
                         Messages& messages, Input& input, Keyboard& keyboard, RunValues& run,
                         TargetParams& params)
    : Algorithms(port, run, params, ops.SocketActive, ops.SocketFailCount),
      Port_(port),
      Ops_(ops),
      Detection_(detection),
      Store_(store),
      Messages_(messages),
      Input_(input),
      Keyboard_(keyboard),
      Run_(run),
      Params_(params) {}

void Programming::DiscardKeys() {
  while (Keyboard_.KeyPressed()) Keyboard_.ReadKey();
  Input_.LastKey = 0;
}

uint8_t Programming::ProgramRange(uint8_t kind) {
  SocketAdapter& socket = Ops_.Socket();
  const int32_t end = Store_.SecondBuffer.End;
  bool keyWaiting = false;
  do {
    uint8_t b = 0;
    Algorithms.PollCount = 0;
    if (!Ops_.ExpectedByte(b)) return ErrorSwapNotOpened;
    if (!Algorithms.ProgramOneByte(kind, socket, static_cast<uint32_t>(Ops_.DeviceAddress), b)) {
      return ErrorProgramFailed;
    }
    Ops_.Advance();
    // Polled, not read: the key is taken below, once the byte is done.
    keyWaiting = Keyboard_.KeyPressed();
    // An EEPROM that never answered its polling stops the pass; the verify shows why.
  } while (Ops_.DeviceAddress <= end && !keyWaiting &&
           Algorithms.PollCount <= ModulePort::MaxPolls);
  Ops_.ShowLastAddress();
  if (!keyWaiting) return 0;
  DiscardKeys();
  return ErrorAborted;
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
    Input_.Beep();
    Messages_.ReportError(err, "");
  }
  Ops_.ClearProgress();
  return err == 0;
}

void Programming::ProgramAndVerify(std::string_view title, bool blankTest) {
  // A buffer just read from a device starts at buffer address 0 again.
  if (Ops_.BufferFromDevice) {
    Store_.SecondBuffer.Offset = 0;
    Ops_.BufferFromDevice = false;
  }
  if (!Ops_.PrepareAction()) return;
  Ops_.MismatchCount = 0;
  if (!Ops_.ConfirmStart(title)) return;
  if ((!blankTest || Ops_.BlankTest()) && ProgramDevice()) {
    // The device settles unpowered before it is read back.
    Ops_.Socket().SettleBeforeVerify();
    Ops_.Socket().PowerUp();
    if (Ops_.VerifyRange()) {
      Port_.PowerDown();
      Input_.Beep();
      if (Ops_.MismatchCount > 0) {
        Messages_.ReportError(ErrorBadBytes,
                              DecimalText(static_cast<int32_t>(Ops_.MismatchCount), 0));
      }
    }
  }
  Port_.PowerDown();
}

void Programming::AutoProgram() { ProgramAndVerify(AutoTitle, true); }

void Programming::ProgramCommand() { ProgramAndVerify(ProgramQuestionTitle, false); }

void Programming::ClearEeprom() {
  if (Run_.MemoryKind != static_cast<uint8_t>(MemoryKind::Eeprom)) {
    Messages_.ReportError(ErrorClearEeprom, "");
    return;
  }
  // The gate's identification leaves the socket off, also when it refuses.
  if (!Detection_.CheckTargetReady(false)) return;
  Run_.AbortFlag = false;
  if (!Ops_.ConfirmStart(ClearTitle)) return;
  // Chip clear: the data lines driven with 0x00, OE raised to the programming voltage,
  // then one write strobe of 10 ms.
  Params_.PulseWidth = ClearPulseWidth;
  Port_.ClearChip();
  Port_.PowerDown();
  // The blank test, on the socket as it is, reports bytes the clear left behind and
  // switches the socket off itself; success shows nothing.
  Ops_.BlankTest();
}

void Programming::SetSecurity() {
  LoadTarget(Run_, Store_.CurrentBuffer, Params_);
  if (!Ops_.Socket().SetsLockBits() || !Params_.Quirks.LockBits) {
    Messages_.ReportError(ErrorSecurity, "");
    return;
  }
  // The gate's identification ends with the socket off: it stays off while the
  // question waits and on every way out before the power-up.
  Run_.AbortFlag = false;
  if (!Detection_.CheckTargetReady(false) || !Messages_.AskYesNo(QuestionSecurity, "") ||
      Run_.AbortFlag) {
    return;
  }
  SocketAdapter& socket = Ops_.Socket();
  socket.PowerUp();
  socket.SetLockBits();
  Port_.PowerDown();
  Input_.Beep();
  Messages_.ShowNotice(NoticeSecurityOn);
}

}  // namespace viradav
