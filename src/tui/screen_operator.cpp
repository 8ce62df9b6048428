/*
 * Translates the engine's operator calls into message boxes, range dialogs, key line changes and
 * direct screen writes. Questions, errors and notices pass straight through, while the progress
 * calls share state. BeginProgress records the kind in Kind_, which decides whether EndProgress
 * works on row 16 or on the key line and whether ShowProgress draws at all. ShowMismatch leaves
 * MismatchShown_ set so that the next ShowProgress wipes its longer text.
 */
#include "tui/screen_operator.h"

#include <string>

#include "buffer/buffer_descriptor.h"
#include "buffer/screen/range_dialog.h"
#include "core/run_values.h"
#include "core/text.h"
#include "platform/interfaces/keyboard.h"
#include "programmer/screen/target_select.h"
#include "tui/input.h"
#include "tui/main_screen.h"
#include "tui/messages.h"
#include "tui/video.h"

namespace viradav {
namespace {

RangeKind KindOf(RangeQuestion question) {
  switch (question) {
    case RangeQuestion::FileRange:
      return RangeKind::FileRange;
    case RangeQuestion::FillRange:
      return RangeKind::FillRange;
    case RangeQuestion::DeviceRange:
      return RangeKind::DeviceRange;
    case RangeQuestion::FileOffset:
      return RangeKind::FileOffset;
    case RangeQuestion::DataRange:
      return RangeKind::DataRange;
    case RangeQuestion::IoRange:
      return RangeKind::IoRange;
  }
  // A value that matches no case is treated as a file range.
  return RangeKind::FileRange;
}

}  // namespace

bool ScreenOperator::Confirm(uint8_t question, std::string_view parameter) {
  return Messages_.AskYesNo(question, std::string(parameter));
}

void ScreenOperator::ReportError(uint8_t error, std::string_view detail) {
  Messages_.ReportError(error, std::string(detail));
}

void ScreenOperator::ShowNotice(uint8_t notice) { Messages_.ShowNotice(notice); }

bool ScreenOperator::AskRange(RangeQuestion question, RangeAnswer& answer) {
  // The dialog edits these four fields of a descriptor and nothing else.
  BufferDescriptor d;
  d.Start = answer.Start;
  d.End = answer.End;
  d.Offset = answer.Offset;
  d.FillValue = answer.FillValue;
  // A refused dialog returns before the copy back, so the caller's answer keeps its proposed
  // values.
  if (!Ranges_.RangeDialog(d, KindOf(question))) return false;
  answer.Start = d.Start;
  answer.End = d.End;
  answer.Offset = d.Offset;
  answer.FillValue = d.FillValue;
  // Read after the dialog has run, because the dialog keeps the chosen width in DataWidth; filled
  // in whatever the question was.
  answer.Width = Run_.DataWidth;
  return true;
}

void ScreenOperator::BeginProgress(ProgressKind kind, std::string_view title, int32_t address) {
  Kind_ = kind;
  MismatchShown_ = false;
  // A file shows no running address: the title alone goes on the key line and `address` is not
  // used.
  if (kind == ProgressKind::File) {
    Messages_.ShowKeyLine(Face_.KeyLine, std::string(title), "");
    return;
  }
  // Ten title characters and the 18 of the label put the address at column 5 + 28 = 33.
  // ShowProgress overwrites it there, so these widths and ProgressAddressCol have to change
  // together.
  std::string line = FitText(std::string(title), 10);
  line += ProgressLabel;
  line += HexAddress(address);
  WriteScreen(ProgressCol, ProgressRow, line);
}

void ScreenOperator::ShowProgress(int32_t address) {
  if (Kind_ == ProgressKind::File) return;
  std::string text = HexAddress(address);
  // The mismatch text runs 27 characters past the address digits, which the 28 blanks cover.
  if (MismatchShown_) text += Blanks(MismatchBlanks);
  MismatchShown_ = false;
  WriteScreen(ProgressAddressCol, ProgressRow, text);
}

void ScreenOperator::EndProgress() {
  MismatchShown_ = false;
  if (Kind_ == ProgressKind::File) {
    Messages_.RestoreKeyLine(Face_.KeyLine);
    Kind_ = ProgressKind::Device;
    return;
  }
  WriteScreen(ProgressCol, ProgressRow, Blanks(ProgressWidth));
}

void ScreenOperator::ShowMismatch(int32_t address, uint8_t device, uint8_t expected) {
  WriteScreen(
      ProgressAddressCol, ProgressRow,
      HexAddress(address) + ": EPROM $" + HexByte(device) + " <> Speicher $" + HexByte(expected));
  MismatchShown_ = true;
}

void ScreenOperator::ShowSockets(const SocketStates& active) {
  WriteScreen(SocketStatusCol, SocketStatusRow, SocketHeader);
  // Sockets count from 1, the array from 0. Socket 1 falls in column 28, under the header's "1";
  // socket 8 falls in column 63, so its "OK" ends in column 64, the last one the 50 blanks reach.
  for (unsigned s = 1; s <= active.size(); ++s) {
    WriteScreen(SocketMarkCol(s), SocketStatusRow + 1, active[s - 1] ? "OK" : "?");
  }
  Input_.Beep();
  WriteScreen(SocketStatusCol, SocketStatusRow + 3, PressAnyKey);
  Input_.GetKey();
  for (int row = SocketStatusRow; row <= SocketStatusRow + 3; ++row) {
    WriteScreen(SocketStatusCol, row, Blanks(SocketStatusWidth));
  }
}

bool ScreenOperator::AbortRequested() {
  // Polled, not read, while the work runs; the keys are taken only once it stops.
  if (!Keyboard_.KeyPressed()) return false;
  while (Keyboard_.KeyPressed()) Keyboard_.ReadKey();
  Input_.LastKey = 0;
  return true;
}

void ScreenOperator::Beep() { Input_.Beep(); }

void ScreenOperator::ShowAdapter(std::string_view line) {
  WriteScreen(AdapterLineCol, AdapterLineRow, line);
  if (Targets_ != nullptr) Targets_->ShowTarget();
}

void ScreenOperator::ShowRange() {
  if (Targets_ != nullptr) Targets_->ShowRangeLine();
}

void ScreenOperator::ChooseTarget() {
  if (Targets_ != nullptr) Targets_->DeviceSelect();
}

void ScreenOperator::WriteScreen(int col, int row, std::string_view text) {
  const ColourScheme& c = Input_.Colours;
  // The length goes along, so the view needs no closing zero. Column and row are screen positions
  // counted from 1, not positions inside a window.
  Video_.WriteRun(col, row, reinterpret_cast<const uint8_t*>(text.data()),
                  static_cast<int>(text.size()), c.ScreenFg, c.ScreenBg, CharsWithAttr);
}

}  // namespace viradav
