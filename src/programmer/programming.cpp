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

// Port 4: bit 1 always set, bit 0 clear (data lines inputs), bits 2-7 the voltage code.
constexpr uint8_t VppOn(uint8_t code) { return (code & 0xFC) | 0x02; }
// The AMD second pass and the 8751 clear bits 2 and 3 of the code as well.
constexpr uint8_t VppHighOn(uint8_t code) { return (code & 0xF0) | 0x02; }
// Port 1 and port 2 as the single socket writes them.
constexpr uint8_t Port1Of(uint8_t logical) { return logical ^ 0xAA; }
constexpr uint8_t Port2Single(uint8_t logical) { return (logical ^ 0x3A) | 0x80; }

// 8751 socket, raw port 3: bit 0 Vcc, bit 1 EA/Vpp (0: programming voltage), bit 2
// ALE/PROG (the pulse is low).
constexpr uint8_t Control8751Vpp = 0x3D;    // EA/Vpp raised, ALE/PROG high
constexpr uint8_t Control8751Pulse = 0x39;  // ALE/PROG low: the pulse
constexpr uint8_t Control8751Idle = 0x3F;   // EA/Vpp back to logic high
constexpr uint8_t Control8751Off = 0x3E;    // Vcc off, before the power-down
// Raw port 1 in the two lock-bit modes (P2.6, P2.7, P3.6, P3.7 set for lock bit 1, then
// lock bit 2).
constexpr uint8_t Lock1Mode8751 = 0xA5;
constexpr uint8_t Lock2Mode8751 = 0xA9;

bool SecurityName(const std::string& name) {
  return name == "8751" || name == "8751FB" || name == "8752";
}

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
  const AdapterKind adapter = Ops_.Adapter();
  const int32_t end = Store_.SecondBuffer.End;
  bool keyWaiting = false;
  do {
    uint8_t b = 0;
    Algorithms.PollCount = 0;
    if (!Ops_.ExpectedByte(b)) return ErrorSwapNotOpened;
    if (!Algorithms.ProgramOneByte(kind, adapter, static_cast<uint32_t>(Ops_.DeviceAddress), b)) {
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
  const AdapterKind adapter = Ops_.Adapter();
  const uint8_t code = Params_.Port4Code;
  Ops_.StartProgress(ProgramTitle);
  Port_.PowerUp(adapter);
  Port_.Delay(100);
  Port_.Write(PortVpp, VppOn(code));  // programming voltage on
  Port_.Delay(100);
  if (adapter == AdapterKind::Socket8751) {
    Port_.Write(PortControl, Control8751Vpp);
    Port_.Delay(500);
  }
  uint8_t err = ProgramRange(Params_.Algorithm);
  if (adapter == AdapterKind::Socket8751) {
    Port_.Write(PortControl, Control8751Idle);
    Port_.Delay(500);
  }
  if (Params_.Algorithm == static_cast<uint8_t>(AlgorithmId::AmdCmos) && err == 0) {
    Ops_.StartProgress(ProgramTitle);
    Port_.Write(PortVpp, VppHighOn(code));
    Port_.Delay(100);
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
    // The device settles unpowered before it is read back; the 8751 needs longer.
    Port_.Delay(300);
    if (Ops_.Adapter() == AdapterKind::Socket8751) Port_.Delay(700);
    Port_.PowerUp(Ops_.Adapter());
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
  Port_.Write(PortData, 0x00);
  Port_.Write(PortVpp, 0x03);
  Params_.PulseWidth = ClearPulseWidth;
  Port_.Write(PortAddressLow, 0x00);
  Port_.Write(PortAddressMid, Port1Of(Params_.ProgramSetup.Port1));
  Port_.Write(PortAddressHigh, Port2Single(Params_.ProgramSetup.Port2));
  Port_.Write(PortControl, 0x3D);  // logical 07: OE to the programming voltage
  Port_.ShortWait();
  Port_.Write(PortControl, 0x39);  // logical 03: CE low
  Port_.ShortWait();
  Port_.Write(PortAddressMid, Port1Of(Params_.ProgramPulse.Port1));
  Port_.Write(PortAddressHigh, Port2Single(Params_.ProgramPulse.Port2));
  Port_.PulseDelay(Params_.PulseWidth);
  Port_.Write(PortAddressMid, Port1Of(Params_.ProgramSetup.Port1));
  Port_.Write(PortAddressHigh, Port2Single(Params_.ProgramSetup.Port2));
  Port_.ShortWait();
  Port_.Write(PortControl, 0x3D);
  Port_.ShortWait();
  Port_.Write(PortControl, 0x3F);
  Port_.PowerDown();
  // The blank test, on the socket as it is, reports bytes the clear left behind and
  // switches the socket off itself; success shows nothing.
  Ops_.BlankTest();
}

void Programming::SecurityPulses() {
  for (unsigned pulse = 0; pulse < Params_.MaxPulses; ++pulse) {
    Port_.Write(PortControl, Control8751Pulse);
    Port_.PulseDelay(Params_.PulseWidth);
    Port_.Write(PortControl, Control8751Vpp);
    Port_.PulseDelay(1);
  }
}

void Programming::SetSecurity() {
  LoadTarget(Run_, Store_.CurrentBuffer, Params_);
  const std::string name = Trim(std::string(Params_.Name));
  if (Ops_.Adapter() != AdapterKind::Socket8751 || !SecurityName(name)) {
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
  Port_.PowerUp(Ops_.Adapter());
  Port_.Write(PortAddressMid, Lock1Mode8751);
  Port_.PulseDelay(1);
  Port_.Write(PortControl, Control8751Vpp);
  Port_.PulseDelay(15);
  SecurityPulses();
  Port_.Write(PortAddressMid, Lock2Mode8751);
  Port_.PulseDelay(2);
  SecurityPulses();
  Port_.Write(PortControl, Control8751Idle);
  Port_.PulseDelay(500);
  Port_.Write(PortControl, Control8751Off);
  Port_.PulseDelay(50);
  Port_.PowerDown();
  Input_.Beep();
  Messages_.ShowNotice(NoticeSecurityOn);
}

}  // namespace viradav
