#include "programmer/device_ops.h"

#include <algorithm>

#include "buffer/buffer_store.h"
#include "core/messages.h"
#include "core/run_values.h"
#include "programmer/detection.h"

namespace viradav {
namespace {

// What question 16 is asked for ("Fertig zum @?").
constexpr std::string_view ConfirmBlankTest = "Leertest";
constexpr std::string_view ConfirmVerify = "Vergleichen";
constexpr std::string_view ConfirmRead = "Lesen";
constexpr std::string_view ConfirmReadGang = "(EPROM im Sockel 1)";

// The socket settles after power-up before the first access, and the user's hands
// are off the device before the socket is switched on.
constexpr uint32_t BeforePowerUpMs = 100;
constexpr uint32_t AfterBlankTestMs = 100;

}  // namespace

void PulseStats::Add(uint16_t pulses) {
  Least = Bytes == 0 ? pulses : std::min(Least, pulses);
  Most = std::max(Most, pulses);
  Total += pulses;
  ++Bytes;
}

DeviceOps::DeviceOps(ModulePort& port, Detection& detection, BufferStore& store, Operator& person,
                     RunValues& run)
    : Port_(port),
      Detection_(detection),
      Store_(store),
      Operator_(person),
      Run_(run),
      Sockets_(port, run, port.Params(), SocketActive, SocketFailCount) {}

void DeviceOps::BeginResult() { Result = DeviceResult{}; }

DeviceOutcome DeviceOps::PassOutcome(bool finished) const {
  if (!finished)
    return Result.Outcome == DeviceOutcome::Declined ? DeviceOutcome::Failed : Result.Outcome;
  const bool socketsLost = Result.Gang && !AllSocketsActive();
  return Result.Failures > 0 || socketsLost ? DeviceOutcome::Failed : DeviceOutcome::Passed;
}

void DeviceOps::Report(uint8_t error, std::string_view detail) {
  Result.Error = error;
  Operator_.ReportError(error, detail);
}

void DeviceOps::KeepMismatch(uint8_t device, uint8_t expected) {
  if (Result.Mismatches.size() < MismatchesKept) {
    Result.Mismatches.push_back({DeviceAddress, device, expected});
  }
}

uint8_t DeviceOps::RangeError(const ActionRange& range) const {
  const DeviceEntry* device = Device();
  const int32_t last = device == nullptr ? -1 : int32_t{device->DevicePages} * 256 - 1;
  if (range.Width < 1 || range.Width > 3) return ErrorBadStartParameter;
  if (range.End < range.Start) return ErrorStartAboveEnd;
  if (range.Start < 0 || range.End > last) return ErrorEpromSizeExceeded;
  if (range.Offset < 0 || range.Offset > MaxBufferAddress) return ErrorEpromSizeExceeded;
  return 0;
}

SocketAdapter& DeviceOps::Socket() { return Sockets_.For(Detection_.DetectedAdapter); }

const DeviceEntry* DeviceOps::Device() const { return FindDevice(Run_.DeviceIndex); }

int32_t DeviceOps::BufferAddress() const { return Store_.CurrentBuffer.Cursor; }

bool DeviceOps::AllSocketsActive() const {
  return std::all_of(SocketActive.begin(), SocketActive.end(), [](bool a) { return a; });
}

bool DeviceOps::AnySocketActive() const {
  return std::any_of(SocketActive.begin(), SocketActive.end(), [](bool a) { return a; });
}

// --- The frame ---

bool DeviceOps::ConfirmStart(std::string_view title, const std::function<bool()>& beforePowerUp) {
  Port_.PowerDown();
  Run_.AbortFlag = false;
  const bool ready = Operator_.Confirm(QuestionReady, title);
  if (!ready || Run_.AbortFlag) return false;
  if (beforePowerUp && !beforePowerUp()) return false;
  Port_.Delay(BeforePowerUpMs);
  Socket().PowerUp();
  return true;
}

bool DeviceOps::PrepareAction(const std::optional<ActionRange>& given) {
  if (!Run_.BufferModified && !Run_.BufferLoaded) {
    Report(ErrorNoData, "");
    return false;
  }
  if (!Detection_.CheckTargetReady(true)) return false;
  if (!TakeRange(given, true)) return false;
  SocketActive.fill(true);
  return true;
}

bool DeviceOps::TakeRange(const std::optional<ActionRange>& given, bool showFirst) {
  Run_.AbortFlag = false;
  BufferDescriptor& range = Store_.SecondBuffer;
  ResetRangeToDevice(range, Run_.DeviceIndex);
  if (given) {
    const uint8_t error = RangeError(*given);
    if (error != 0) {
      Report(error, "");
      return false;
    }
    range.Start = given->Start;
    range.End = given->End;
    range.Offset = given->Offset;
    Run_.DataWidth = given->Width;
  } else {
    if (showFirst) Operator_.ShowRange();
    RangeAnswer answer{range.Start, range.End, range.Offset, range.FillValue, Run_.DataWidth};
    if (!Operator_.AskRange(RangeQuestion::DeviceRange, answer)) return false;
    range.Start = answer.Start;
    range.End = answer.End;
    range.Offset = answer.Offset;
    range.FillValue = answer.FillValue;
    if (answer.Width >= 1 && answer.Width <= 3) Run_.DataWidth = answer.Width;
    if (range.End < range.Start) return false;
  }
  Operator_.ShowRange();
  return true;
}

void DeviceOps::StartProgress(std::string_view title) {
  const BufferDescriptor& range = Store_.SecondBuffer;
  DeviceAddress = range.Start;
  AddressStep = AddressStepFor(Run_.MemoryKind, Run_.DataWidth);
  Store_.CurrentBuffer.Cursor = FirstBufferAddress(range.Offset, Run_.MemoryKind, Run_.DataWidth);
  Operator_.BeginProgress(ProgressKind::Device, title, DeviceAddress);
}

bool DeviceOps::ExpectedByte(uint8_t& b) {
  const BufferDescriptor& c = Store_.CurrentBuffer;
  if (c.Cursor > c.End) {
    b = Run_.FillByte;
    return true;
  }
  return Store_.ReadByte(c.Cursor, b);
}

void DeviceOps::NoteDroppedSockets() {
  for (size_t s = 0; s < SocketActive.size(); ++s) {
    if (!SocketActive[s] && Result.SocketDroppedAt[s] < 0)
      Result.SocketDroppedAt[s] = DeviceAddress;
  }
}

void DeviceOps::Advance() {
  NoteDroppedSockets();
  Store_.CurrentBuffer.Cursor += AddressStep;
  ++DeviceAddress;
  // Redrawing every address would cost more than reading it.
  if ((DeviceAddress & 0x0F) == 0) ShowProgressAddress(DeviceAddress);
}

void DeviceOps::ShowLastAddress() { ShowProgressAddress(DeviceAddress - 1); }

void DeviceOps::ShowProgressAddress(int32_t address) { Operator_.ShowProgress(address); }

void DeviceOps::ClearProgress() { Operator_.EndProgress(); }

// --- Passes ---

bool DeviceOps::BlankTest() {
  const DeviceEntry* device = Device();
  SocketAdapter& socket = Socket();
  // The gate never lets an operation start without both; a blank test that read
  // nothing must not pass.
  if (device == nullptr || !socket.Fitted()) {
    Port_.PowerDown();
    return false;
  }
  const int32_t savedAddress = DeviceAddress;
  const BufferDescriptor savedRange = Store_.SecondBuffer;
  const BlankRule rule = socket.BlankRuleOf(*device);
  const int32_t last = int32_t{device->DevicePages} * 256 - 1;
  uint32_t failures = 0;
  if (socket.PerSocket()) SocketActive.fill(true);
  Result.Gang = socket.PerSocket();

  DeviceAddress = 0;
  Operator_.BeginProgress(ProgressKind::Device, BlanktestTitle, 0);
  uint8_t expected = device->ErasedValue;
  bool blankHere = false;
  do {
    blankHere = socket.BlankAt(static_cast<uint32_t>(DeviceAddress), *device, expected);
    if (rule == BlankRule::PerByte && !blankHere) ++failures;
    NoteDroppedSockets();
    ++DeviceAddress;
    if ((DeviceAddress & 0x0F) == 0) ShowProgressAddress(DeviceAddress);
    // Per socket the test ends once no socket is left (at once when nothing is read).
  } while (DeviceAddress <= last && (rule == BlankRule::PerByte || blankHere));
  ShowLastAddress();
  Port_.PowerDown();

  Result.Failures = failures;
  Result.LastAddress = DeviceAddress - 1;
  if (socket.PerSocket()) Result.Sockets = SocketActive;
  bool blank = false;
  switch (rule) {
    case BlankRule::PerByte:
      blank = failures == 0;
      if (!blank) {
        Operator_.Beep();
        Report(ErrorNotBlank, std::to_string(failures) + " Bytes");
      }
      break;
    case BlankRule::Unreadable:
      blank = Operator_.Confirm(QuestionNoBlankTest, "") && !Run_.AbortFlag;
      break;
    case BlankRule::PerSocket:
      ShowSocketStatus();
      blank = AllSocketsActive();
      break;
  }

  DeviceAddress = savedAddress;
  Store_.SecondBuffer = savedRange;
  ClearProgress();
  Port_.Delay(AfterBlankTestMs);
  return blank;
}

bool DeviceOps::VerifyRange() {
  StartProgress(VerifyTitle);
  MismatchCount = 0;
  SocketAdapter& socket = Socket();
  Result.Gang = socket.PerSocket();
  const int32_t end = Store_.SecondBuffer.End;
  while (DeviceAddress <= end) {
    uint8_t expected = 0;
    if (!ExpectedByte(expected)) {
      socket.LeaveProgramMode();
      Operator_.Beep();
      Port_.PowerDown();
      Report(ErrorSwapNotOpened, "");
      ClearProgress();
      Result.Outcome = DeviceOutcome::BufferError;
      return false;
    }
    const uint8_t r = socket.CompareAt(static_cast<uint32_t>(DeviceAddress), expected);
    if (!socket.SocketsLeft()) {
      Port_.PowerDown();
      Result.LastAddress = DeviceAddress;
      Result.Sockets = SocketActive;
      ShowSocketStatus();
      ClearProgress();
      Result.Outcome = DeviceOutcome::Failed;
      return false;
    }
    if (r != expected) {
      Operator_.Beep();
      ++MismatchCount;
      Result.Failures = MismatchCount;
      KeepMismatch(r, expected);
      Operator_.ShowMismatch(DeviceAddress, r, expected);
      const bool go_on = Operator_.Confirm(QuestionMismatch, "");
      ShowProgressAddress(DeviceAddress);
      if (!go_on || Run_.AbortFlag) {
        Port_.PowerDown();
        Result.LastAddress = DeviceAddress;
        ClearProgress();
        Result.Outcome = DeviceOutcome::Stopped;
        return false;
      }
    }
    Advance();
  }
  ShowLastAddress();
  Result.LastAddress = DeviceAddress - 1;
  Port_.PowerDown();
  if (socket.PerSocket()) {
    Result.Sockets = SocketActive;
    ShowSocketStatus();
  }
  ClearProgress();
  return true;
}

void DeviceOps::ShowSocketStatus() { Operator_.ShowSockets(SocketActive); }

// --- Commands ---

DeviceResult DeviceOps::BlanktestCommand() {
  BeginResult();
  if (!Detection_.CheckTargetReady(true)) return Result;
  if (!ConfirmStart(ConfirmBlankTest)) return Result;
  const bool blank = BlankTest();
  // A gang adapter's sockets that all stayed blank, or the yes to going on without a
  // blank test of gang EEPROMs, pass.
  Result.Outcome = blank ? DeviceOutcome::Passed : DeviceOutcome::Failed;
  if (blank) {
    Operator_.Beep();
    Operator_.ShowNotice(NoticeBlankOk);
  }
  return Result;
}

DeviceResult DeviceOps::VerifyCommand(const std::optional<ActionRange>& given) {
  BeginResult();
  Store_.SecondBuffer.Offset = 0;
  if (!PrepareAction(given)) return Result;
  if (!ConfirmStart(ConfirmVerify)) return Result;
  MismatchCount = 0;
  const bool done = VerifyRange();
  Result.Outcome = PassOutcome(done);
  if (done) {
    Port_.PowerDown();
    Operator_.Beep();
  }
  Port_.PowerDown();
  // The socket status has told the gang adapter's result.
  if (Socket().PerSocket()) return Result;
  if (MismatchCount > 0) {
    Report(ErrorBadBytes, std::to_string(MismatchCount));
  } else if (done) {
    Operator_.ShowNotice(NoticeVerifyOk);
  }
  return Result;
}

void DeviceOps::BufferFileError() {
  Port_.PowerDown();
  Report(ErrorSwapFile, "");
  ClearProgress();
}

// The buffer range after a read. The bytes go to the buffer from the dialog's buffer
// start (Offset, + 1 with WORD odd) on, every AddressStep bytes, whatever the EPROM
// start. So the new range is computed from the buffer addresses actually written, not
// from the device addresses: an empty buffer gets Offset .. the last byte stored (with
// WORD odd it starts at the even byte of the first pair, as a read at buffer start 0
// always did); a buffer with data keeps its range and widens it to take these in,
// downwards too. A read stopped by a swap-file error covers the bytes stored so far.
DeviceResult DeviceOps::ReadDevice(const std::optional<ActionRange>& given, ReadInto into) {
  BeginResult();
  Run_.AbortFlag = false;
  BufferDescriptor& current = Store_.CurrentBuffer;
  bool overwrite = false;
  if (Run_.BufferLoaded) {
    if (into == ReadInto::Ask) {
      overwrite = Operator_.Confirm(QuestionOverwriteBuffer, "");
      if (Run_.AbortFlag) return Result;
    } else {
      overwrite = into == ReadInto::Overwrite;
    }
    Store_.SpareBuffer = current;
    Store_.SpareBuffer.Offset = current.End + 1;
    // Proposed: buffer start 0 as for an emptied buffer, or behind the data to append.
    Store_.SecondBuffer.Offset = overwrite ? 0 : current.End + 1;
  }

  if (!Detection_.CheckTargetReady(true)) return Result;
  if (!TakeRange(given, false)) return Result;
  BufferDescriptor& range = Store_.SecondBuffer;
  const bool hadData = !overwrite && (Run_.BufferModified || Run_.BufferLoaded);
  const int32_t rangeEnd = range.End;
  const int32_t bufferStart = range.Offset;

  // Runs after the yes to "Fertig zum Lesen?", with the socket still off: a swap-file
  // error here is shown with it off. Only now does an overwrite empty the buffer, so a
  // read given up before it starts leaves the data alone.
  bool bufferFailed = false;
  const auto prepareBuffer = [&]() -> bool {
    bufferFailed = true;
    if (overwrite) {
      // The truncation drops every page, the resident one too: nothing to write first.
      // The reset copies the emptied buffer into SecondBuffer: the range chosen stays.
      const BufferDescriptor chosen = range;
      if (!Store_.ResetBuffer()) return false;  // error 3 shown
      range = chosen;
      ResetRangeToDevice(current, Run_.DeviceIndex);
    }
    // An empty buffer's page was filled at the reset, maybe with another device's
    // erased value; bytes the read skips (WORD odd or even, below Offset) must hold
    // this device's.
    if (!hadData) Store_.RefillEmptyBuffer();
    // The first byte's place is reached now, while the socket is still off: its page is
    // read in, or the fill pages before it are written. The read overwrites the byte
    // first, so it keeps what it holds (the FillByte where the buffer never was).
    const int32_t first = FirstBufferAddress(bufferStart, Run_.MemoryKind, Run_.DataWidth);
    uint8_t held = Run_.FillByte;
    bufferFailed =
        (Store_.Reaches(first) && !Store_.ReadByte(first, held)) || !Store_.WriteByte(first, held);
    if (bufferFailed) Report(ErrorSwapFile, "");
    return !bufferFailed;
  };

  std::string title(ConfirmRead);
  if (Socket().PerSocket()) title += ConfirmReadGang;
  if (!ConfirmStart(title, prepareBuffer)) {
    if (bufferFailed) Result.Outcome = DeviceOutcome::BufferError;
    return Result;
  }
  StartProgress(ReadTitle);

  // The bytes go to the buffer one by one; data already there between them (WORD odd
  // or even) stays. A swap-file failure stops the read; it is told once the socket is
  // off.
  int32_t lastStored = -1;
  bool failed = false;
  while (DeviceAddress <= rangeEnd) {
    const uint8_t b = Socket().ReadByte(static_cast<uint32_t>(DeviceAddress));
    if (!Store_.WriteByte(BufferAddress(), b)) {
      failed = true;
      break;
    }
    lastStored = BufferAddress();
    Advance();
  }
  if (!failed) {
    ShowLastAddress();
    failed = !Store_.Flush();
  }

  if (failed) {
    // The bytes still in memory stay only once written. When that fails again they are
    // given up, and the range ends before the first of them: the page of the last
    // byte stored is the one still in memory.
    if (!Store_.Flush()) {
      Store_.DropUnwritten();
      if (lastStored >= 0) lastStored = lastStored - lastStored % SwapPageSize - 1;
    }
    if (lastStored < FirstBufferAddress(bufferStart, Run_.MemoryKind, Run_.DataWidth)) {
      lastStored = -1;
    }
    BufferFileError();
    Result.Outcome = DeviceOutcome::BufferError;
  } else {
    Port_.PowerDown();
    ClearProgress();
    Operator_.Beep();
    Result.Outcome = DeviceOutcome::Passed;
  }
  Result.LastAddress = DeviceAddress - 1;
  if (lastStored < 0) return Result;  // nothing reached the buffer
  if (hadData) {
    current.Start = std::min(current.Start, bufferStart);
    current.End = std::max(current.End, lastStored);
  } else {
    current.Start = bufferStart;
    current.End = lastStored;
    current.Offset = bufferStart;
  }
  if (Store_.ShowFileStatusHook) Store_.ShowFileStatusHook(current);
  Store_.SpareBuffer = current;
  Run_.BufferModified = true;
  Run_.BufferLoaded = true;
  BufferFromDevice = true;
  return Result;
}

}  // namespace viradav
