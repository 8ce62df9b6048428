#include "programmer/device_ops.h"

#include <algorithm>

#include "buffer/buffer_store.h"
#include "buffer/range_dialog.h"
#include "core/messages.h"
#include "core/run_values.h"
#include "files/file_names.h"
#include "programmer/detection.h"
#include "programmer/target_select.h"
#include "tui/input.h"
#include "tui/messages.h"
#include "tui/text.h"
#include "tui/video.h"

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

DeviceOps::DeviceOps(ModulePort& port, Detection& detection, TargetSelect& targets,
                     RangeDialogs& ranges, BufferStore& store, FileNames& files, Messages& messages,
                     Video& video, Input& input, RunValues& run)
    : Port_(port),
      Detection_(detection),
      Targets_(targets),
      Ranges_(ranges),
      Store_(store),
      Files_(files),
      Messages_(messages),
      Video_(video),
      Input_(input),
      Run_(run),
      Sockets_(port, run, port.Params(), SocketActive, SocketFailCount) {}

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
  const bool ready = Messages_.AskYesNo(QuestionReady, std::string(title));
  if (!ready || Run_.AbortFlag) return false;
  if (beforePowerUp && !beforePowerUp()) return false;
  Port_.Delay(BeforePowerUpMs);
  Socket().PowerUp();
  return true;
}

bool DeviceOps::PrepareAction() {
  if (!Run_.BufferModified && !Run_.BufferLoaded) {
    Messages_.ReportError(ErrorNoData, "");
    return false;
  }
  if (!Detection_.CheckTargetReady(true)) return false;
  Run_.AbortFlag = false;
  BufferDescriptor& range = Store_.SecondBuffer;
  ResetRangeToDevice(range, Run_.DeviceIndex);
  Targets_.ShowRangeLine();
  if (!Ranges_.RangeDialog(range, RangeKind::DeviceRange) || range.End < range.Start) {
    return false;
  }
  Targets_.ShowRangeLine();
  SocketActive.fill(true);
  return true;
}

void DeviceOps::StartProgress(std::string_view title) {
  const BufferDescriptor& range = Store_.SecondBuffer;
  DeviceAddress = range.Start;
  AddressStep = AddressStepFor(Run_.MemoryKind, Run_.DataWidth);
  Store_.CurrentBuffer.Cursor = FirstBufferAddress(range.Offset, Run_.MemoryKind, Run_.DataWidth);
  std::string line = FitText(std::string(title), 10);
  line += ProgressLabel;
  line += HexAddress(DeviceAddress);
  WriteScreen(ProgressCol, ProgressRow, line);
}

bool DeviceOps::ExpectedByte(uint8_t& b) {
  const BufferDescriptor& c = Store_.CurrentBuffer;
  if (c.Cursor > c.End) {
    b = Run_.FillByte;
    return true;
  }
  if (!Store_.EnsureReadPage()) return false;
  b = Store_.PageBuffer[static_cast<size_t>(c.Cursor & (SwapPageSize - 1))];
  return true;
}

void DeviceOps::Advance() {
  Store_.CurrentBuffer.Cursor += AddressStep;
  ++DeviceAddress;
  // Redrawing every address would cost more than reading it.
  if ((DeviceAddress & 0x0F) == 0) ShowProgressAddress(DeviceAddress);
}

void DeviceOps::ShowLastAddress() { ShowProgressAddress(DeviceAddress - 1); }

void DeviceOps::ShowProgressAddress(int32_t address) {
  WriteScreen(ProgressAddressCol, ProgressRow, HexAddress(address));
}

void DeviceOps::ClearProgress() { WriteScreen(ProgressCol, ProgressRow, Blanks(ProgressWidth)); }

void DeviceOps::WriteScreen(int col, int row, std::string_view text) {
  const ColourScheme& c = Input_.Colours;
  Video_.WriteRun(col, row, reinterpret_cast<const uint8_t*>(text.data()),
                  static_cast<int>(text.size()), c.ScreenFg, c.ScreenBg, CharsWithAttr);
}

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

  DeviceAddress = 0;
  WriteScreen(ProgressCol, ProgressRow,
              std::string(BlanktestTitle) + std::string(ProgressLabel) + HexAddress(0));
  uint8_t expected = device->ErasedValue;
  bool blankHere = false;
  do {
    blankHere = socket.BlankAt(static_cast<uint32_t>(DeviceAddress), *device, expected);
    if (rule == BlankRule::PerByte && !blankHere) ++failures;
    ++DeviceAddress;
    if ((DeviceAddress & 0x0F) == 0) ShowProgressAddress(DeviceAddress);
    // Per socket the test ends once no socket is left (at once when nothing is read).
  } while (DeviceAddress <= last && (rule == BlankRule::PerByte || blankHere));
  ShowLastAddress();
  Port_.PowerDown();

  bool blank = false;
  switch (rule) {
    case BlankRule::PerByte:
      blank = failures == 0;
      if (!blank) {
        Input_.Beep();
        Messages_.ReportError(ErrorNotBlank, std::to_string(failures) + " Bytes");
      }
      break;
    case BlankRule::Unreadable:
      blank = Messages_.AskYesNo(QuestionNoBlankTest, "") && !Run_.AbortFlag;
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
  const int32_t end = Store_.SecondBuffer.End;
  while (DeviceAddress <= end) {
    uint8_t expected = 0;
    if (!ExpectedByte(expected)) {
      socket.LeaveProgramMode();
      Input_.Beep();
      Port_.PowerDown();
      Messages_.ReportError(ErrorSwapNotOpened, "");
      ClearProgress();
      return false;
    }
    const uint8_t r = socket.CompareAt(static_cast<uint32_t>(DeviceAddress), expected);
    if (!socket.SocketsLeft()) {
      Port_.PowerDown();
      ShowSocketStatus();
      ClearProgress();
      return false;
    }
    if (r != expected) {
      Input_.Beep();
      ++MismatchCount;
      const std::string at = HexAddress(DeviceAddress);
      WriteScreen(ProgressAddressCol, ProgressRow,
                  at + ": EPROM $" + HexByte(r) + " <> Speicher $" + HexByte(expected));
      const bool go_on = Messages_.AskYesNo(QuestionMismatch, "");
      WriteScreen(ProgressAddressCol, ProgressRow, at + Blanks(MismatchBlanks));
      if (!go_on || Run_.AbortFlag) {
        Port_.PowerDown();
        ClearProgress();
        return false;
      }
    }
    Advance();
  }
  ShowLastAddress();
  Port_.PowerDown();
  if (socket.PerSocket()) ShowSocketStatus();
  ClearProgress();
  return true;
}

void DeviceOps::ShowSocketStatus() {
  WriteScreen(SocketStatusCol, SocketStatusRow, SocketHeader);
  for (unsigned s = 1; s <= GangSocketCount; ++s) {
    WriteScreen(SocketMarkCol(s), SocketStatusRow + 1, SocketActive[s - 1] ? "OK" : "?");
  }
  Input_.Beep();
  WriteScreen(SocketStatusCol, SocketStatusRow + 3, PressAnyKey);
  Input_.GetKey();
  for (int row = SocketStatusRow; row <= SocketStatusRow + 3; ++row) {
    WriteScreen(SocketStatusCol, row, Blanks(SocketStatusWidth));
  }
}

// --- Commands ---

void DeviceOps::BlanktestCommand() {
  if (!Detection_.CheckTargetReady(true)) return;
  if (!ConfirmStart(ConfirmBlankTest)) return;
  if (BlankTest()) {
    Input_.Beep();
    Messages_.ShowNotice(NoticeBlankOk);
  }
}

void DeviceOps::VerifyCommand() {
  Store_.SecondBuffer.Offset = 0;
  if (!PrepareAction()) return;
  if (!ConfirmStart(ConfirmVerify)) return;
  MismatchCount = 0;
  const bool done = VerifyRange();
  if (done) {
    Port_.PowerDown();
    Input_.Beep();
  }
  Port_.PowerDown();
  // The socket status has told the gang adapter's result.
  if (Socket().PerSocket()) return;
  if (MismatchCount > 0) {
    Messages_.ReportError(ErrorBadBytes, std::to_string(MismatchCount));
  } else if (done) {
    Messages_.ShowNotice(NoticeVerifyOk);
  }
}

void DeviceOps::BufferFileError(bool alreadyShown) {
  Port_.PowerDown();
  // EnsureWritePage has shown error 3 itself; a second box would say nothing new.
  if (!alreadyShown) Messages_.ReportError(ErrorSwapFile, "");
  ClearProgress();
}

// The buffer range after a read. The bytes go to the buffer from the dialog's buffer
// start (Offset, + 1 with WORD odd) on, every AddressStep bytes, whatever the EPROM
// start. So the new range is computed from the buffer addresses actually written, not
// from the device addresses: an empty buffer gets Offset .. the last byte stored (with
// WORD odd it starts at the even byte of the first pair, as a read at buffer start 0
// always did); a buffer with data keeps its range and widens it to take these in,
// downwards too. A read stopped by a swap-file error covers the bytes stored so far.
void DeviceOps::ReadDevice() {
  Run_.AbortFlag = false;
  BufferDescriptor& current = Store_.CurrentBuffer;
  bool overwrite = false;
  if (Run_.BufferLoaded) {
    overwrite = Messages_.AskYesNo(QuestionOverwriteBuffer, "");
    if (Run_.AbortFlag) return;
    Store_.SpareBuffer = current;
    Store_.SpareBuffer.Offset = current.End + 1;
    // Proposed: buffer start 0 as for an emptied buffer, or behind the data to append.
    Store_.SecondBuffer.Offset = overwrite ? 0 : current.End + 1;
  }

  if (!Detection_.CheckTargetReady(true)) return;
  Run_.AbortFlag = false;
  BufferDescriptor& range = Store_.SecondBuffer;
  ResetRangeToDevice(range, Run_.DeviceIndex);
  if (!Ranges_.RangeDialog(range, RangeKind::DeviceRange) || range.End < range.Start) return;
  Targets_.ShowRangeLine();
  const bool hadData = !overwrite && (Run_.BufferModified || Run_.BufferLoaded);
  const int32_t rangeEnd = range.End;
  const int32_t bufferStart = range.Offset;

  // Runs after the yes to "Fertig zum Lesen?", with the socket still off: a swap-file
  // error here is shown with it off. Only now does an overwrite empty the buffer, so a
  // read given up before it starts leaves the data alone.
  const auto prepareBuffer = [&]() -> bool {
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
    if (!hadData && current.PageCount == 0) Store_.PageBuffer.fill(Run_.FillByte);
    // The first byte's page is made resident, and the fill pages before it written.
    // From there on the pass only ever moves to the next page.
    current.Cursor = FirstBufferAddress(bufferStart, Run_.MemoryKind, Run_.DataWidth);
    return Store_.EnsureWritePage();  // error 3 shown on failure
  };

  std::string title(ConfirmRead);
  if (Socket().PerSocket()) title += ConfirmReadGang;
  if (!ConfirmStart(title, prepareBuffer)) return;
  StartProgress(ReadTitle);

  // Moving on to the next page. The resident page is written first with WritePage,
  // which shows nothing, and a page the file holds is read back with EnsureReadPage
  // (its stored bytes stay: data between the bytes read, WORD odd or even, survives).
  // EnsureWritePage then only begins a new page after writing the same record once
  // more, so nearly every failure reaches the user after the socket is off.
  bool shown = false;
  const auto nextPage = [&]() -> bool {
    shown = false;
    if (!Store_.WritePage()) return false;
    if (current.Cursor > MaxBufferAddress) return false;  // the buffer ends at 16 MB
    if (current.Cursor / SwapPageSize < current.PageCount) return Store_.EnsureReadPage();
    shown = true;
    return Store_.EnsureWritePage();
  };
  int32_t lastStored = -1;
  bool failed = false;
  while (DeviceAddress <= rangeEnd) {
    const uint8_t b = Socket().ReadByte(static_cast<uint32_t>(DeviceAddress));
    const bool onPage = current.Cursor >= current.PageBase &&
                        current.Cursor <= current.PageBase + (SwapPageSize - 1);
    if (!onPage && !nextPage()) {
      failed = true;
      break;
    }
    Store_.PageBuffer[static_cast<size_t>(current.Cursor & (SwapPageSize - 1))] = b;
    lastStored = current.Cursor;
    Advance();
  }
  if (!failed) {
    ShowLastAddress();
    failed = !Store_.WritePage();
    shown = false;
  }

  if (failed) {
    // The resident page holds the last bytes read; they stay only once written. When
    // that fails again the range ends before them.
    if (!Store_.WritePage()) lastStored = std::min(lastStored, current.PageBase - 1);
    if (lastStored < FirstBufferAddress(bufferStart, Run_.MemoryKind, Run_.DataWidth)) {
      lastStored = -1;
    }
    BufferFileError(shown);
  } else {
    Port_.PowerDown();
    ClearProgress();
    Input_.Beep();
  }
  if (lastStored < 0) return;  // nothing reached the buffer
  if (hadData) {
    current.Start = std::min(current.Start, bufferStart);
    current.End = std::max(current.End, lastStored);
  } else {
    current.Start = bufferStart;
    current.End = lastStored;
    current.Offset = bufferStart;
  }
  Files_.ShowFileStatus(current);
  Store_.SpareBuffer = current;
  Run_.BufferModified = true;
  Run_.BufferLoaded = true;
  BufferFromDevice = true;
}

}  // namespace viradav
